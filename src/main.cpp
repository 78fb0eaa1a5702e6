// The program: reads its options, answers --help and --version, writes an export, or
// takes the terminal and runs the register until the user quits.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/account_names.h"
#include "account/typed_record.h"
#include "export/export.h"
#include "frame/state.h"
#include "platform/console_io.h"
#include "platform/printer.h"
#include "platform/run_lock.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/terminal_console.h"
#include "shell/main_menu.h"
#include "statement/match_report.h"

namespace {
// From the build, so the program, the manual page and the package agree.
constexpr const char* Version = TAVOLIN_VERSION;

// What --help writes to standard output. The options, keys and file names are spelled out here as
// plain text, so a change to LongOptions or to a key has to be repeated in it by hand.
constexpr const char* Usage =
    "Usage: tavolin [-C DIR] [--statement=STATEMENT] [--register]\n"
    "       tavolin [-C DIR] --export=ledger|csv [FILE...]\n"
    "       tavolin [-C DIR] --match=STATEMENT [--before-file]\n"
    "       tavolin -h | --help | -V | --version\n"
    "\n"
    "Tavolin is a full-screen checkbook register for one checking account, in a\n"
    "terminal of at least 80 x 25.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory=DIR  work on the account in DIR, not the current\n"
    "                           directory (default: TAVOLIN_DIR when it is set)\n"
    "  --export=ledger          write the account to standard output as a journal\n"
    "                           for ledger and hledger, then exit\n"
    "  --export=csv             write it as CSV: date,number,code,amount,cleared,text\n"
    "  FILE...                  with --export: these account files of DIR, such as\n"
    "                           NOV90.DAT, in place of Tavol1.DAT and Tavol3.DAT;\n"
    "                           several (archives, Tavol1.DAT) in their periods' order\n"
    "  --match=STATEMENT        match the bank's statement file (OFX, QFX, QIF or\n"
    "                           CSV) to the account and write each line and entry\n"
    "                           as CSV: cleared, differs, probable, outstanding,\n"
    "                           before-file, missing, earlier, before-period; the\n"
    "                           balances go to standard error; nothing is changed\n"
    "  --before-file            with --match: list each entry dated before the file\n"
    "                           (without it they are counted on standard error)\n"
    "  --statement=STATEMENT    start with balancing (5), the statement file read\n"
    "                           and matched as F3 reads it\n"
    "  --register               start with the register (8)\n"
    "  -h, --help               show this help\n"
    "  -V, --version            show the version\n"
    "\n"
    "Main menu keys:\n"
    "  1  list the activity        2  add entries (type QUIT as the number to finish)\n"
    "  3  print the activity       4  edit amounts, Del deletes, Esc restores\n"
    "  5  balance: Up/Down move, F9 tags an uncleared entry, F1 saves, Esc leaves;\n"
    "     PgDn/PgUp move 16 entries, Home/End go to the first/last; F2 takes the\n"
    "     statement's ending balance and shows the difference as entries are tagged;\n"
    "     ';' saves like F1 (some terminal windows keep F1 for themselves);\n"
    "     F3 or '=' reads the bank's statement file (OFX, QFX, QIF, CSV; Tab\n"
    "     completes the name, the newest here or in DIR is offered), tags what the\n"
    "     bank has not cleared and takes its ending balance; where they disagree a\n"
    "     review comes first: Up/Down/PgUp/PgDn/Home/End move, F9 adds a missing\n"
    "     line or not, F4 changes its code (SC/TELR, DEP/XDEP), F5 pairs it with an\n"
    "     outstanding entry by hand, F6 takes the bank's amount on a difference\n"
    "     or a probable pair, F1 applies, Esc returns without any of it\n"
    "  6  archive and start anew   7  quit (answer Y)\n"
    "  8  the register: every entry in date order with its text and the running\n"
    "     balance; Up/Down/PgUp/PgDn/Home/End move, Enter changes the row's date,\n"
    "     number, text and amount in place (Enter or Tab to the next field, Esc\n"
    "     gives the row up), Ins or the last row adds an entry, / finds a text, a\n"
    "     number or an amount (again: the next), U undoes the last change, Esc saves\n"
    "     and leaves\n"
    "  Ctrl-C ends at once without saving what is being typed.\n"
    "\n"
    "Files, in the account's directory:\n"
    "  Tavol1.DAT   the current account\n"
    "  Tavol3.DAT   the entries not yet cleared, written by balancing\n"
    "  NOV90.DAT    archived periods, named after the previous month\n"
    "  Tavol1.TXT   the entries' texts beside Tavol1.DAT (Tavol3.TXT, NOV90.TXT, ...)\n"
    "\n"
    "Printing: each report is one job. It goes to TAVOLIN_PRINTER when that is set,\n"
    "either a path (a printer device, a FIFO or a file, appended to) or |command\n"
    "(for example '|lp'), run for the report and waited for; otherwise it is appended\n"
    "to LPT1.PRN in the account's directory. PRINTER ERROR shows when the destination\n"
    "cannot be opened, a write fails, the command fails or does not read it all, or\n"
    "the printer takes nothing for TAVOLIN_PRINTER_TIMEOUT seconds (default 30).\n"
    "\n"
    "The manual page tells more: man tavolin\n";

// What the run does. ParseOptions chooses one when the whole command line is read; main returns
// early for each but FullScreen, the one that goes on to take the terminal.
enum class Action { FullScreen, Help, Version, Export, Match };

// The command line as ParseOptions read it. The defaults are those of a run without arguments: the
// full screen, with no files and no statement named.
struct Options {
    Action Chosen = Action::FullScreen;
    ExportFormat Format = ExportFormat::Journal;
    // From -C, or filled in by main from TAVOLIN_DIR. DirectoryGiven tells the two apart, so an
    // empty value given to -C is still tried as a directory and the environment does not replace
    // it.
    std::string Directory;
    bool DirectoryGiven = false;
    // The arguments that are not options. ParseOptions refuses them without --export, unless help
    // or the version is asked for.
    std::vector<std::string> Files;
    // The file --match names. Like BalanceWith, it is made absolute by main before the directory
    // changes.
    std::string Statement;
    std::string BalanceWith;  // --statement
    bool BeforeFile = false;  // --before-file
    bool Register = false;    // --register
};

// Values for the long options that have no letter, above the range of a char so that getopt_long's
// result cannot be mistaken for one of the letters.
constexpr int ExportOption = 1000;
constexpr int MatchOption = 1001;
constexpr int StatementOption = 1002;
constexpr int BeforeFileOption = 1003;
constexpr int RegisterOption = 1004;

// The years the calendar counts; a clock outside them would date every entry "no date".
constexpr int FirstCalendarYear = 1600, LastCalendarYear = 3999;

// False, with the reason, when the system clock's local year is outside the calendar.
bool ClockWithinCalendar(std::string& whyNot) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == std::time_t(-1) || localtime_r(&now, &local) == nullptr) {
        whyNot = "the system clock cannot be read";
        return false;
    }
    // tm_year counts from 1900, so 90 means 1990. The sum is made in long long because a clock far
    // off could bring an int to its limit.
    long long year = 1900LL + local.tm_year;
    if (year >= FirstCalendarYear && year <= LastCalendarYear) return true;
    whyNot = "the system clock says the year " + std::to_string(year) +
             "; dates are kept for the years " + std::to_string(FirstCalendarYear) + " to " +
             std::to_string(LastCalendarYear) + ", so set the clock first";
    return false;
}

// Fills options from the command line; false after saying on standard error what is wrong.
bool ParseOptions(int argc, char** argv, Options& options) {
    // With a null third field getopt_long returns the fourth, so --help comes back as 'h' and
    // shares its case with -h. The row of zeros ends the table.
    static const option LongOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"directory", required_argument, nullptr, 'C'},
        {"export", required_argument, nullptr, ExportOption},
        {"match", required_argument, nullptr, MatchOption},
        {"statement", required_argument, nullptr, StatementOption},
        {"before-file", no_argument, nullptr, BeforeFileOption},
        {"register", no_argument, nullptr, RegisterOption},
        {nullptr, 0, nullptr, 0},
    };
    // Options come in any order, so the loop only notes what was asked for; the conflicts and the
    // choice of action wait until all are read.
    bool help = false, version = false, exporting = false, matching = false, balancing = false;
    opterr = 0;  // the messages are the program's own
    int c;
    // The colon that opens the short options makes a missing value come back as ':' and not as
    // '?', which lets it have its own message. The one after C says that -C takes a value.
    while ((c = getopt_long(argc, argv, ":hVC:", LongOptions, nullptr)) != -1) {
        switch (c) {
            case 'h':
                help = true;
                break;
            case 'V':
                version = true;
                break;
            case 'C':
                options.Directory = optarg;
                options.DirectoryGiven = true;
                break;
            case ExportOption:
                if (!ExportFormatFromName(optarg, options.Format)) {
                    std::fprintf(stderr, "tavolin: unknown export format '%s' (ledger or csv)\n",
                                 optarg);
                    return false;
                }
                exporting = true;
                break;
            case MatchOption:
                options.Statement = optarg;
                matching = true;
                break;
            case StatementOption:
                options.BalanceWith = optarg;
                balancing = true;
                break;
            case BeforeFileOption:
                options.BeforeFile = true;
                break;
            case RegisterOption:
                options.Register = true;
                break;
            case ':':
                // The value is missing only when the option stands last, so the argument just
                // before optind is the option itself.
                std::fprintf(stderr, "tavolin: '%s' needs a value (try tavolin --help)\n",
                             argv[optind - 1]);
                return false;
            default:
                if (optopt != 0)
                    std::fprintf(stderr, "tavolin: unknown argument '-%c' (try tavolin --help)\n",
                                 optopt);
                else
                    std::fprintf(stderr, "tavolin: unknown argument '%s' (try tavolin --help)\n",
                                 argv[optind - 1]);
                return false;
        }
    }
    // getopt_long has moved the other arguments behind the options by now, unless POSIXLY_CORRECT
    // is set, so "NOV90.DAT --export=csv" works as well as the reverse.
    for (int i = optind; i < argc; ++i) options.Files.push_back(argv[i]);
    // --help and --version excuse stray names here and a lone --before-file below. They do not
    // excuse the pairs of options refused without looking at them, such as --export with --match.
    if (!options.Files.empty() && !exporting && !help && !version) {
        std::fprintf(stderr, "tavolin: unknown argument '%s' (try tavolin --help)\n",
                     options.Files.front().c_str());
        return false;
    }
    if (exporting && matching) {
        std::fprintf(stderr, "tavolin: --export and --match cannot go together\n");
        return false;
    }
    // --statement is for the full screen, which an export or a match returns before reaching. The
    // same holds for --register below; the two may be given together.
    if (balancing && (exporting || matching)) {
        std::fprintf(stderr, "tavolin: --statement cannot go with %s\n",
                     exporting ? "--export" : "--match");
        return false;
    }
    if (options.BeforeFile && !matching && !help && !version) {
        std::fprintf(stderr, "tavolin: --before-file goes with --match\n");
        return false;
    }
    if (options.Register && (exporting || matching)) {
        std::fprintf(stderr, "tavolin: --register cannot go with %s\n",
                     exporting ? "--export" : "--match");
        return false;
    }
    // "--statement=" counts as having a value for getopt_long, an empty one, so the ':' case above
    // does not catch it.
    if (balancing && options.BalanceWith.empty()) {
        std::fprintf(stderr, "tavolin: '--statement' needs a value (try tavolin --help)\n");
        return false;
    }
    // The first that holds wins: "--export=csv -V" shows the version and exports nothing.
    options.Chosen = help        ? Action::Help
                     : version   ? Action::Version
                     : exporting ? Action::Export
                     : matching  ? Action::Match
                                 : Action::FullScreen;
    return true;
}

// A reader of the current account from the command line (the export, the match) reads
// Tavol1.DAT alone: what a killed adding or editing kept is said on standard error.
void NoteTypedEntriesLeftOut(const std::vector<std::string>& names) {
    // No names stand for the current account, so the search starts out true. When only archives
    // are named it ends false and nothing is said.
    bool current = names.empty();
    for (const std::string& name : names) current = current || name == CurrentAccountName;
    if (!current) return;
    std::string note = TypedPendingNote();
    if (!note.empty()) std::fprintf(stderr, "tavolin: %s\n", note.c_str());
}
}  // namespace

// The order of the steps counts. Help and version need no account; relative statement names are
// completed before the directory changes; the export and the match return before the account's
// directory or the terminal is taken. The status is 2 for a wrong command line and 1 for a step
// that failed; a full-screen run hands on RunTavolin's result.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    if (options.Chosen == Action::Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (options.Chosen == Action::Version) {
        std::printf("tavolin %s\n", Version);
        return 0;
    }

    // The statement is named from where the user is, before the account's directory
    // becomes the current one.
    for (std::string* named : {&options.Statement, &options.BalanceWith}) {
        // An empty name means the option was not given, and an absolute one holds from any
        // directory.
        if (named->empty() || named->front() == '/') continue;
        std::string here = CurrentDirectory();
        // Started in /work, "--match=bank.ofx -C /data" reads /work/bank.ofx. When the current
        // directory cannot be told the name stays relative, and is then looked for from the
        // account's directory.
        if (!here.empty()) *named = here + "/" + *named;
    }
    // And so is a name typed at F3.
    RunState.TypedNamesFrom = CurrentDirectory();

    // Every file name is relative, so the account's directory becomes the current one.
    const char* fromEnvironment = std::getenv("TAVOLIN_DIR");
    // -C goes before TAVOLIN_DIR, and a variable that is set but empty counts as not set.
    if (!options.DirectoryGiven && fromEnvironment != nullptr && *fromEnvironment != '\0')
        options.Directory = fromEnvironment;
    std::string whyNot;
    // With neither -C nor the variable the run stays in the directory it was started in. whyNot is
    // filled by the failing call and completes the message.
    if ((options.DirectoryGiven || !options.Directory.empty()) &&
        !ChangeDirectory(options.Directory, whyNot)) {
        std::fprintf(stderr, "tavolin: the account directory '%s'%s %s\n",
                     options.Directory.c_str(), options.DirectoryGiven ? "" : " (TAVOLIN_DIR)",
                     whyNot.c_str());
        return 1;
    }

    GuardPrinterAgainst(&AccountChangeNames());

    // Standard output carries the export alone; notes and errors go to standard error, so that
    // redirecting the output to a file keeps them out of it. The notes are written only after the
    // export has succeeded.
    if (options.Chosen == Action::Export) {
        NoteTypedEntriesLeftOut(options.Files);
        std::vector<std::string> notes;
        if (!ExportAccount(options.Format, options.Files, stdout, notes, whyNot)) {
            std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
            return 1;
        }
        for (const std::string& note : notes) std::fprintf(stderr, "tavolin: %s\n", note.c_str());
        return 0;
    }

    if (options.Chosen == Action::Match) {
        // A match reads the current account, which is what an empty list of names stands for.
        NoteTypedEntriesLeftOut({});
        // The account is read whole: never half of a change.
        bool shared = ShareWholeAccount(whyNot);
        // When the share is refused RunMatch is not called, and whyNot still holds the reason for
        // the message below.
        bool matched = shared && RunMatch(options.Statement, "", options.BeforeFile, stdout,
                                          stderr, whyNot);
        // Given back before either return, and only when it was taken.
        if (shared) UnshareWholeAccount();
        if (!matched) {
            std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
            return 1;
        }
        return 0;
    }

    // Before the terminal: a wrong clock and a second copy take nothing of it.
    if (!ClockWithinCalendar(whyNot)) {
        std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
        return 1;
    }
    // This has to follow ChangeDirectory: the call is given no path, and the account's directory
    // is by now the current one. Nothing in main gives it back.
    if (!TakeAccountDirectory(whyNot)) {
        std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
        return 1;
    }

    // Null when the terminal cannot be had, with the reason in whyNot. The pointer is owned here
    // and UseConsole below gets only a bare copy, so it has to stay alive for as long as the
    // screens run.
    std::unique_ptr<Console> console = StartTerminalConsole(whyNot);
    if (!console) {
        std::fprintf(stderr, "tavolin: %s\n", whyNot.c_str());
        return 1;
    }
    // Both are set before RunTavolin, since they say how the session starts.
    RunState.StatementFileAtStart = options.BalanceWith;
    RunState.RegisterAtStart = options.Register;
    UseConsole(console.get());
    InitScreenServices();
    // The argument is worked out first: the whole session runs inside RunTavolin, and Exit is
    // called with its result once that returns.
    console->Exit(RunTavolin());
}
