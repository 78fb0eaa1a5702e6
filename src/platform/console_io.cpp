// The console as the program uses it: the screen's text and the keyboard's keys, each
// with the break honoured first.
#include "platform/console_io.h"

#include <csignal>
#include <cstdlib>

#include "platform/console.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace {
constexpr size_t LineLimit = 126;
}  // namespace

void InitScreenServices() {
    // A file size limit must turn into a failed write that the save reports, not kill the
    // program; a printer command that went away likewise.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    StartScreenModel();
    ResetKeyboard();
    // The console's own locks are the starting point; nothing is written back yet.
    KeyboardFlagsByte = ActiveConsole().InitialLockFlags();
}

void HonourBreak() {
    ForgetBreak();
    AbandonPrinterJob();
    // Seen even while an I/O error is pending.
    WriteScreenText("^C\r\n");
    PresentScreen();
    ActiveConsole().Exit(BreakExitCode);
    std::abort();  // a console's Exit does not come back
}

void ConsoleWrite(std::string_view text) {
    if (BreakRequested()) HonourBreak();
    if (IoErrorPending()) return;
    WriteScreenText(text);
    PresentNowAndThen();
}

void ConsoleWriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    ConsoleWrite(line);
}

uint8_t NextKey() {
    uint8_t code = 0;
    if (!NextKeyOrBreak(code)) HonourBreak();
    return code;
}

std::string ConsoleReadLine() {
    std::string line;
    if (IoErrorPending()) return line;
    for (;;) {
        uint8_t c = NextKey();
        if (c == 0) {
            NextKey();  // the scan code of an extended key
            continue;
        }
        if (c == 13) {
            ConsoleWrite("\r\n");
            return line;
        }
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                ConsoleWrite("\b \b");
            }
        } else if (c == 27) {
            for (; !line.empty(); line.pop_back()) ConsoleWrite("\b \b");
        } else if (c >= 32 && c != 127 && line.size() < LineLimit) {
            line.push_back(char(c));
            ConsoleWrite(std::string(1, char(c)));
        }
    }
}
