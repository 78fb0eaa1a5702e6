// The program: answers --help and --version, else takes the terminal and runs the
// register until the user quits.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/account_directory.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "shell/main_menu.h"

namespace {
// From the build, so the program, the manual page and the package agree.
constexpr const char* Version = TAVOLIN_VERSION;

constexpr const char* Usage =
    "Usage: tavolin [--help | --version]\n"
    "\n"
    "Tavolin is a full-screen checkbook register for one checking account, in a\n"
    "terminal of at least 80 x 25.\n"
    "\n"
    "Main menu keys:\n"
    "  1  list the activity        2  add entries (type QUIT as the number to finish)\n"
    "  3  print the activity       4  edit amounts, Del deletes, Esc restores\n"
    "  5  balance: Up/Down move, F9 tags an uncleared entry, F1 saves, Esc leaves\n"
    "  6  archive and start anew   7  quit (answer Y)\n"
    "  Ctrl-C ends at once without saving what is being typed.\n"
    "\n"
    "Files, in the current directory:\n"
    "  Tavol1.DAT   the current account\n"
    "  Tavol3.DAT   the entries not yet cleared, written by balancing\n"
    "  NOV90.DAT    archived periods, named after the previous month\n"
    "\n"
    "Printing: the report goes to TAVOLIN_PRINTER when it is set, either a path\n"
    "(a printer device or a file, appended to) or |command (for example '|lp');\n"
    "otherwise it is appended to LPT1.PRN in the current directory.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("tavolin %s\n", Version);
            return 0;
        }
        std::fprintf(stderr, "tavolin: unknown argument '%s' (try tavolin --help)\n", argv[1]);
        return 2;
    }

    std::string whyNot;
    // Before the terminal: a second copy takes nothing of it.
    if (!TakeAccountDirectory(whyNot)) {
        std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
        return 1;
    }
    std::unique_ptr<Console> console = StartTerminalConsole(whyNot);
    if (!console) {
        std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
        return 1;
    }
    UseConsole(console.get());
    InitScreenServices();
    OpenPrinterStream();
    int code = RunTavolin();
    ClosePrinterStream();
    console->Exit(code);
}
