// The terminal console: shows the screen model on a Linux terminal through ncursesw and
// reads keys as the PC keyboard gives them; every way out leaves the terminal whole.
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/clocks.h"

// Last: terminfo's header defines a macro for every capability name (lines, columns, ...).
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {
// DOS colour numbers in curses order: blue and red, cyan and brown swap places.
const short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr uint8_t CtrlZ = 26;
// Bytes found waiting after the program last looked longer ago than this had piled up
// while it worked, so what arrived together is not known.
constexpr int TypeAheadGapMs = 10;
constexpr size_t ReadChunk = 4096;
// A wait without end still wakes now and then to notice a break sent by a signal.
constexpr int BreakCheckMs = 250;
// A wait for the next second ends this much after it: the wait's own deadline is kept in
// whole milliseconds, and the clock read on waking must show the new second.
constexpr int PastTheSecondMs = 2;
constexpr long NanosecondsPerMs = 1000000;

// What a signal handler needs to put the terminal back: plain data written at start.
struct Restorer {
    struct termios Modes {};
    bool HaveModes = false;
    char Leave[256] = {};  // attributes off, cursor on, keypad off, normal screen or cleared
    size_t LeaveSize = 0;
    int OriginalLeds = -1;  // -1: not a virtual console
    volatile std::sig_atomic_t InCurses = 0;
};
Restorer Saved;

bool HasCapability(const char* capability) {
    char* text = tigetstr(capability);
    return text != nullptr && text != reinterpret_cast<char*>(-1) && *text != '\0';
}

// A capability's bytes as written without curses: its padding ("$<50>", a delay for
// terminals of old) is no text to send.
std::string PlainCapability(const char* capability) {
    if (!HasCapability(capability)) return {};
    std::string text = tigetstr(capability);
    for (size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        size_t end = text.find('>', at);
        if (end == std::string::npos) break;
        text.erase(at, end + 1 - at);
    }
    return text;
}

void AddLeaveString(const char* capability) {
    std::string text = PlainCapability(capability);
    if (Saved.LeaveSize + text.size() >= sizeof Saved.Leave) return;
    std::memcpy(Saved.Leave + Saved.LeaveSize, text.data(), text.size());
    Saved.LeaveSize += text.size();
}

// Async-signal-safe: only write, tcsetattr and ioctl.
void RestoreFromSignal() {
    if (Saved.InCurses && Saved.LeaveSize > 0) {
        ssize_t ignored = ::write(STDOUT_FILENO, Saved.Leave, Saved.LeaveSize);
        (void)ignored;
    }
    Saved.InCurses = 0;
    if (Saved.HaveModes) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &Saved.Modes);
    if (Saved.OriginalLeds >= 0) ::ioctl(STDIN_FILENO, KDSKBLED, (unsigned long)Saved.OriginalLeds);
}

void OnFatalSignal(int signal) {
    KillPrinterCommandFromSignal();
    RestoreFromSignal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A SIGINT from outside acts as the break key; from the keyboard it is a key in raw mode.
void OnBreakSignal(int) {
    RequestBreak();
}

// Stopping and going on again are done where curses is between two outputs: the key
// wait and the showing of the screen look at these.
volatile std::sig_atomic_t StopRequested = 0;
volatile std::sig_atomic_t Continued = 0;

void OnStopSignal(int) {
    StopRequested = 1;
}

volatile std::sig_atomic_t Continues = 0;  // how often the program went on after a stop

void OnContinueSignal(int) {
    Continued = 1;
    Continues = Continues + 1;
}

// The keys are read without curses, so the size change is noticed here.
volatile std::sig_atomic_t Resized = 0;

void OnResizeSignal(int) {
    Resized = 1;
}

const int FatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

void InstallSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnFatalSignal;
    for (int signal : FatalSignals) sigaction(signal, &action, nullptr);
    // File and pipe calls carry on; the wait for a key still wakes, since poll is never
    // restarted.
    action.sa_handler = OnBreakSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    // Before curses starts, so that it keeps its own stop handling out of the way.
    action.sa_handler = OnStopSignal;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = OnContinueSignal;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = OnResizeSignal;
    sigaction(SIGWINCH, &action, nullptr);
}

void RemoveSignalHandlers() {
    for (int signal : FatalSignals) std::signal(signal, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, SIG_DFL);
    std::signal(SIGWINCH, SIG_DFL);
}

// Reports of the terminal that a shell or an earlier program may have left switched on:
// bracketed paste, the mouse in all its forms, focus events.
constexpr char ReportsOff[] =
    "\033[?2004l\033[?1000l\033[?1002l\033[?1003l\033[?1004l\033[?1005l\033[?1006l"
    "\033[?1015l";

// The keys terminfo names, by capability.
struct NamedKey {
    const char* Capability;
    KeyPress Key;
    uint8_t KeypadDigit;
};
const NamedKey NamedKeys[] = {
    {"kcuu1", {0, Scan::Up}, 0},
    {"kcud1", {0, Scan::Down}, 0},
    {"kcub1", {0, Scan::Left}, 0},
    {"kcuf1", {0, Scan::Right}, 0},
    {"khome", {0, Scan::Home}, 0},
    {"kend", {0, Scan::End}, 0},
    {"kpp", {0, Scan::PgUp}, 0},
    {"knp", {0, Scan::PgDn}, 0},
    {"kich1", {0, Scan::Ins}, 0},
    {"kdch1", {0, Scan::Del}, 0},
    {"kfnd", {0, Scan::Home}, 0},
    {"kslt", {0, Scan::End}, 0},
    {"kll", {0, Scan::End}, 0},
    {"kcbt", {0, 15}, 0},
    {"kent", {13, 0}, 0},
    {"kbs", {8, 0}, 0},
    {"kf1", {0, Scan::F1}, 0},
    {"kf2", {0, Scan::F2}, 0},
    {"kf3", {0, Scan::F3}, 0},
    {"kf4", {0, Scan::F4}, 0},
    {"kf5", {0, Scan::F5}, 0},
    {"kf6", {0, Scan::F6}, 0},
    {"kf7", {0, Scan::F7}, 0},
    {"kf8", {0, Scan::F8}, 0},
    {"kf9", {0, Scan::F9}, 0},
    {"kf10", {0, Scan::F10}, 0},
    {"kf11", {0, Scan::F11}, 0},
    {"kf12", {0, Scan::F12}, 0},
    // Keypad keys reported on their own: the digit with Num Lock on, else the cursor key
    // (the keypad's 5 gives nothing).
    {"ka1", {0, Scan::Home}, '7'},
    {"ka3", {0, Scan::PgUp}, '9'},
    {"kb2", {0, 0}, '5'},
    {"kc1", {0, Scan::End}, '1'},
    {"kc3", {0, Scan::PgDn}, '3'},
};

// Modified cursor keys (Ctrl-Up, ...): the name, then the modifier's number (none for
// Shift); the plain key will do, unless Alt is held.
struct ModifiedKey {
    const char* Prefix;
    uint8_t Scan;
};
const ModifiedKey ModifiedKeys[] = {
    {"kUP", Scan::Up},    {"kDN", Scan::Down}, {"kLFT", Scan::Left}, {"kRIT", Scan::Right},
    {"kHOM", Scan::Home}, {"kEND", Scan::End}, {"kPRV", Scan::PgUp}, {"kNXT", Scan::PgDn},
    {"kIC", Scan::Ins},   {"kDC", Scan::Del},
};

// xterm numbers a modifier 1 + Shift 1 + Alt 2 + Ctrl 4.
bool AltHeld(int modifier) {
    return ((modifier - 1) & 2) != 0;
}

// A key's sequence from terminfo; only those that start with Esc are sequences, the
// other keys arrive as the bytes they are.
bool TerminfoSequence(const char* capability, std::string& bytes) {
    char* text = tigetstr(capability);
    if (text == nullptr || text == reinterpret_cast<char*>(-1) || text[0] != '\033' ||
        text[1] == '\0')
        return false;
    bytes = text;
    return true;
}


class TerminalConsole;
TerminalConsole* Running = nullptr;
void LeaveAtExit();

class TerminalConsole : public Console {
  public:
    bool Start(std::string& whyNot);
    ~TerminalConsole() override {
        Leave();
        if (Running == this) Running = nullptr;
    }

    void Show(const ScreenModel& model) override;
    bool PollKey(KeyPress& key, int waitMs) override;
    ClockReading ReadClock() override;
    int MsToNextSecond() override;
    void Bell() override {
        if (Saved.InCurses) beep();
    }
    void ApplyLockFlags(uint8_t flags) override;
    uint8_t InitialLockFlags() override { return StartFlags; }
    void HandBack() override;
    void WriteThrough(std::string_view cp437) override;
    [[noreturn]] void Exit(int code) override;

    // Back to the terminal as it was found; safe to call more than once.
    void Leave();

    // Stops the program with the terminal given back, and takes it again after.
    void Suspend();
    // The terminal is the program's again: modes, screen, locks, everything repainted.
    void TakeBack();
    void NoticeSignals();

  private:
    enum class Colours { None, Eight, Sixteen };

    SCREEN* Term = nullptr;
    bool AlternateScreen = true;  // smcup/rmcup: the user's screen comes back by itself
    bool Utf8 = true;
    bool Ecma48 = false;  // the terminal takes CSI sequences (its cursor moves with them)
    Colours Palette = Colours::None;
    chtype Narrow[256] = {};  // glyphs where the locale is not UTF-8

    ScreenModel Wanted;  // the model as last given to Show
    bool HaveWanted = false;
    ScreenCell Shown[ScreenRows][ScreenColumns];
    bool ShownValid = false;
    int ShownCursorVisible = -1;
    bool TooSmall = false;

    uint8_t StartFlags = 0;
    uint8_t LockFlags = 0;
    bool HandedBack = false;
    bool WroteThrough = false;
    bool ThroughEndsLine = false;

    void EndCurses();
    void SetUpColours();
    void SetUpNarrowGlyphs();
    void SetUpKeys();
    void CheckSize();
    void Paint();
    void PutCell(int row, int column, ScreenCell cell);
    void ReportsOffNow();
    void FollowSize();
    bool ReadInput(int waitMs, bool typedAhead);
    bool TakeKey(KeyPress& key);

    KeyDecoder Keys;
    long long LastLookedMs = 0;  // when a wait for keys last ended
    std::sig_atomic_t ContinuesSeen = 0;
    bool InputClosed = false;
};

bool TerminalConsole::Start(std::string& whyNot) {
    if (!::isatty(STDIN_FILENO)) {
        whyNot = "standard input is not a terminal";
        return false;
    }
    if (!::isatty(STDOUT_FILENO)) {
        whyNot = "standard output is not a terminal";
        return false;
    }
    // Only the character set: numbers must keep their decimal point in the account files.
    std::setlocale(LC_CTYPE, "");
    Utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        whyNot = "TERM is not set, so the terminal type is unknown";
        return false;
    }
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        whyNot = status == -1
                     ? "no terminfo database was found"
                     : std::string("the terminal type '") + type + "' is not known to terminfo";
        return false;
    }
    char* placing = tigetstr("cup");
    bool canMove = placing != nullptr && placing != reinterpret_cast<char*>(-1);
    Ecma48 = canMove && std::strncmp(placing, "\033[", 2) == 0;
    if (canMove) {
        AddLeaveString("sgr0");
        AddLeaveString("cnorm");
        AddLeaveString("rmkx");
        // A terminal without a screen of its own for the program keeps the program's
        // last screen when it ends: cleared, the farewell starts on a clean one.
        AlternateScreen = HasCapability("rmcup");
        AddLeaveString(AlternateScreen ? "rmcup" : "clear");
    }
    del_curterm(cur_term);
    if (!canMove) {
        whyNot = std::string("the terminal type '") + type + "' cannot place the cursor";
        return false;
    }

    Saved.HaveModes = ::tcgetattr(STDIN_FILENO, &Saved.Modes) == 0;
    char leds = 0;
    if (::ioctl(STDIN_FILENO, KDGKBLED, &leds) == 0) {
        Saved.OriginalLeds = (unsigned char)leds;
        StartFlags =
            uint8_t(((leds & K_CAPSLOCK) ? CapsLockBit : 0) |
                    ((leds & K_NUMLOCK) ? NumLockBit : 0) | ((leds & K_SCROLLLOCK) ? 0x10 : 0));
    }
    LockFlags = StartFlags;

    // Ours before curses starts, so that curses leaves them alone.
    InstallSignalHandlers();
    Term = newterm(nullptr, stdout, stdin);
    if (Term == nullptr) {
        RemoveSignalHandlers();
        whyNot = std::string("the terminal '") + type + "' could not be started";
        return false;
    }
    Saved.InCurses = 1;
    Running = this;
    std::atexit(LeaveAtExit);
    ReportsOffNow();

    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Keys are read from the terminal directly; curses must not look for them either.
    typeahead(-1);
    SetUpColours();
    SetUpNarrowGlyphs();
    SetUpKeys();
    CheckSize();
    return true;
}

void TerminalConsole::SetUpColours() {
    // NO_COLOR, set and not empty: the bold and reverse forms of a terminal without
    // colours stand in, so that tagged entries and messages still stand out.
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && *noColour != '\0') return;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS > 8 * 16) {
        Palette = Colours::Sixteen;
        for (int back = 0; back < 8; ++back)
            for (int fore = 0; fore < 16; ++fore)
                init_pair(short(1 + back * 16 + fore),
                          short(CursesColour[fore & 7] + ((fore & 8) ? 8 : 0)), CursesColour[back]);
    } else if (COLORS >= 8 && COLOR_PAIRS > 1) {
        Palette = Colours::Eight;
        for (int combination = 0; combination < 64 && combination + 1 < COLOR_PAIRS; ++combination)
            init_pair(short(combination + 1), CursesColour[combination & 7],
                      CursesColour[combination >> 3]);
    }
}

void TerminalConsole::SetUpNarrowGlyphs() {
    for (int code = 0; code < 256; ++code)
        Narrow[code] = (code > 32 && code < 127) ? chtype(code) : '?';
    Narrow[0] = Narrow[32] = ' ';
    struct Line {
        uint8_t Code;
        chtype Glyph;
    };
    // Double lines have no narrow form of their own: the single ones stand in.
    const Line drawn[] = {
        {179, ACS_VLINE},    {186, ACS_VLINE},    {196, ACS_HLINE},    {205, ACS_HLINE},
        {218, ACS_ULCORNER}, {201, ACS_ULCORNER}, {213, ACS_ULCORNER}, {214, ACS_ULCORNER},
        {191, ACS_URCORNER}, {187, ACS_URCORNER}, {184, ACS_URCORNER}, {183, ACS_URCORNER},
        {192, ACS_LLCORNER}, {200, ACS_LLCORNER}, {212, ACS_LLCORNER}, {211, ACS_LLCORNER},
        {217, ACS_LRCORNER}, {188, ACS_LRCORNER}, {190, ACS_LRCORNER}, {189, ACS_LRCORNER},
        {195, ACS_LTEE},     {204, ACS_LTEE},     {198, ACS_LTEE},     {199, ACS_LTEE},
        {180, ACS_RTEE},     {185, ACS_RTEE},     {181, ACS_RTEE},     {182, ACS_RTEE},
        {194, ACS_TTEE},     {203, ACS_TTEE},     {209, ACS_TTEE},     {210, ACS_TTEE},
        {193, ACS_BTEE},     {202, ACS_BTEE},     {207, ACS_BTEE},     {208, ACS_BTEE},
        {197, ACS_PLUS},     {206, ACS_PLUS},     {215, ACS_PLUS},     {216, ACS_PLUS},
        {176, ACS_BOARD},    {177, ACS_CKBOARD},  {178, ACS_CKBOARD},  {219, ACS_BLOCK},
        {254, ACS_BLOCK},    {248, ACS_DEGREE},   {241, ACS_PLMINUS},  {250, ACS_BULLET},
        {249, ACS_BULLET},   {7, ACS_BULLET},     {243, ACS_LEQUAL},   {242, ACS_GEQUAL},
        {227, ACS_PI},       {156, ACS_STERLING}, {24, ACS_UARROW},    {25, ACS_DARROW},
        {26, ACS_RARROW},    {27, ACS_LARROW},    {16, ACS_RARROW},    {17, ACS_LARROW},
        {30, ACS_UARROW},    {31, ACS_DARROW},    {4, ACS_DIAMOND},
    };
    for (const Line& line : drawn) Narrow[line.Code] = line.Glyph;
}

void TerminalConsole::SetUpKeys() {
    Keys = KeyDecoder{};
    Keys.Utf8 = Utf8;
    std::string bytes;
    for (const NamedKey& named : NamedKeys)
        if (TerminfoSequence(named.Capability, bytes))
            Keys.Sequences.push_back(KeySequence{bytes, named.Key, named.KeypadDigit});
    for (const ModifiedKey& modified : ModifiedKeys)
        for (int modifier = 2; modifier <= 8; ++modifier) {
            std::string name = modified.Prefix;
            if (modifier > 2) name += std::to_string(modifier);
            if (!TerminfoSequence(name.c_str(), bytes)) continue;
            KeyPress key = AltHeld(modifier) ? KeyPress{} : KeyPress{0, modified.Scan};
            Keys.Sequences.push_back(KeySequence{bytes, key, 0});
        }
    for (const KeySequence& common : CommonKeySequences()) {
        bool known = false;
        for (const KeySequence& sequence : Keys.Sequences) known |= sequence.Bytes == common.Bytes;
        if (!known) Keys.Sequences.push_back(common);
    }
    LastLookedMs = NowMs();
}

void TerminalConsole::ReportsOffNow() {
    if (!Ecma48) return;
    ssize_t ignored = ::write(STDOUT_FILENO, ReportsOff, sizeof ReportsOff - 1);
    (void)ignored;
}

void TerminalConsole::CheckSize() {
    bool small = COLS < ScreenColumns || LINES < ScreenRows;
    ShownValid = false;
    erase();
    if (small) {
        std::string notice = "Tavolin needs a terminal of at least 80 x 25; this one is " +
                             std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
        attrset(A_NORMAL);
        mvaddnstr(0, 0, notice.c_str(), int(notice.size()));
        curs_set(0);
        ShownCursorVisible = 0;
        leaveok(stdscr, TRUE);
    }
    clearok(curscr, TRUE);
    TooSmall = small;
    if (!small && HaveWanted)
        Paint();
    else
        refresh();
}

void TerminalConsole::PutCell(int row, int column, ScreenCell cell) {
    int fore = cell.Attr & 0x0F;
    int back = (cell.Attr >> 4) & 0x07;
    attr_t attrs = (cell.Attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (Palette) {
        case Colours::Sixteen:
            pair = short(1 + back * 16 + fore);
            break;
        case Colours::Eight:
            if (back * 8 + (fore & 7) + 1 < COLOR_PAIRS) {
                pair = short(back * 8 + (fore & 7) + 1);
                if (fore & 8) attrs |= A_BOLD;
                break;
            }
            [[fallthrough]];
        case Colours::None:
            if (back != 0) attrs |= A_REVERSE;
            if (fore & 8) attrs |= A_BOLD;
            break;
    }
    if (Utf8) {
        wchar_t text[2] = {wchar_t(Cp437ToUnicode(cell.Char)), 0};
        cchar_t glyph;
        setcchar(&glyph, text, attrs, pair, nullptr);
        mvadd_wch(row, column, &glyph);
    } else {
        mvaddch(row, column, Narrow[cell.Char] | attrs | COLOR_PAIR(pair));
    }
}

void TerminalConsole::Paint() {
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            const ScreenCell& cell = Wanted.Cells[row][column];
            ScreenCell& shown = Shown[row][column];
            if (ShownValid && shown.Char == cell.Char && shown.Attr == cell.Attr) continue;
            PutCell(row, column, cell);
            shown = cell;
        }
    ShownValid = true;
    int visible = (Wanted.CursorShape & CursorShapeHidden) ? 0 : 1;
    if (visible != ShownCursorVisible) {
        curs_set(visible);
        ShownCursorVisible = visible;
    }
    // A hidden cursor need not be moved about, which saves bytes on every clock tick.
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (visible) {
        int row = Wanted.CursorY < 1            ? 1
                  : Wanted.CursorY > ScreenRows ? ScreenRows
                                                : Wanted.CursorY;
        int column = Wanted.CursorX < 1               ? 1
                     : Wanted.CursorX > ScreenColumns ? ScreenColumns
                                                      : Wanted.CursorX;
        move(row - 1, column - 1);
    }
    refresh();
}

void TerminalConsole::Show(const ScreenModel& model) {
    NoticeSignals();
    if (!Saved.InCurses) return;
    bool same = HaveWanted && ShownValid &&
                std::memcmp(model.Cells, Wanted.Cells, sizeof model.Cells) == 0 &&
                model.CursorShape == Wanted.CursorShape &&
                ((model.CursorShape & CursorShapeHidden) ||
                 (model.CursorX == Wanted.CursorX && model.CursorY == Wanted.CursorY));
    Wanted = model;
    HaveWanted = true;
    if (same || TooSmall) return;
    Paint();
}

// The terminal's size now, for curses and the notice of a small terminal.
void TerminalConsole::FollowSize() {
    Resized = 0;
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
        resize_term(size.ws_row, size.ws_col);
    CheckSize();
}

// Waits up to waitMs for input, then reads all that is waiting as one piece.
bool TerminalConsole::ReadInput(int waitMs, bool typedAhead) {
    if (InputClosed) {
        ::poll(nullptr, 0, waitMs);
        return false;
    }
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    if (::poll(&input, 1, waitMs) <= 0) return false;
    // A stopped program works no more than a busy one: what waits came while it did.
    if (Continues != ContinuesSeen) typedAhead = true;
    ContinuesSeen = Continues;
    std::string bytes;
    char buffer[ReadChunk];
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The terminal has gone; its hangup signal ends the program.
            if (bytes.empty() && (got == 0 || errno != EAGAIN)) InputClosed = true;
            break;
        }
        bytes.append(buffer, size_t(got));
        if (size_t(got) < sizeof buffer || ::poll(&input, 1, 0) <= 0) break;
    }
    if (bytes.empty()) return false;
    FeedKeyBytes(Keys, bytes, NowMs(), typedAhead);
    return true;
}

bool TerminalConsole::TakeKey(KeyPress& key) {
    while (TakeDecodedKey(Keys, LockFlags, key)) {
        if (key.Char != CtrlZ) return true;
        Suspend();
    }
    return false;
}

void TerminalConsole::NoticeSignals() {
    if (StopRequested) Suspend();
    if (Resized && Saved.InCurses) FollowSize();
    if (Continued) {
        // Stopped by a signal that could not be caught: whatever ran meanwhile may have
        // changed the modes and the screen.
        Continued = 0;
        if (Saved.InCurses) {
            endwin();
            TakeBack();
        }
    }
}

void TerminalConsole::Suspend() {
    StopRequested = 0;
    bool onScreen = Saved.InCurses;
    Leave();
    // The whole process group stops, as at the terminal's own suspend key, so that the
    // shell sees its job stopped even when a script started the program.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &action, nullptr);
    ::kill(0, SIGTSTP);
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
    Continued = 0;
    if (onScreen) TakeBack();
}

void TerminalConsole::TakeBack() {
    Saved.InCurses = 1;
    ReportsOffNow();
    ApplyLockFlags(LockFlags);
    ShownCursorVisible = -1;
    // The next refresh puts the program's modes and screen back; this one draws it all,
    // at the size the terminal has now.
    FollowSize();
}

bool TerminalConsole::PollKey(KeyPress& key, int waitMs) {
    NoticeSignals();
    if (!Saved.InCurses) {
        // The screen is handed back: there are no keys to read.
        ::poll(nullptr, 0, waitMs < 0 ? BreakCheckMs : waitMs);
        return false;
    }
    long long now = NowMs();
    long long deadline = now + (waitMs < 0 ? 0 : waitMs);
    // What waits after the program has worked is split by the rules for keys typed ahead.
    if (now - LastLookedMs > TypeAheadGapMs) ReadInput(0, true);
    bool found = false;
    for (;;) {
        if (TakeKey(key)) {
            found = true;
            break;
        }
        now = NowMs();
        long long left = waitMs < 0 ? BreakCheckMs : deadline - now;
        long long sequenceEnds = KeyDecoderDeadline(Keys);
        if (sequenceEnds >= 0 && sequenceEnds - now < left) left = sequenceEnds - now;
        if (left < 0) left = 0;
        if (!ReadInput(int(left), false)) KeyDecoderTick(Keys, NowMs());
        if (TakeKey(key)) {
            found = true;
            break;
        }
        NoticeSignals();
        if (BreakRequested()) break;
        if (waitMs >= 0 && NowMs() >= deadline) break;
    }
    LastLookedMs = NowMs();
    return found;
}

ClockReading TerminalConsole::ReadClock() {
    return ReadWallClock();
}

int TerminalConsole::MsToNextSecond() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    long left = 1000 * NanosecondsPerMs - now.tv_nsec;
    return int((left + NanosecondsPerMs - 1) / NanosecondsPerMs) + PastTheSecondMs;
}

void TerminalConsole::ApplyLockFlags(uint8_t flags) {
    LockFlags = flags;
    if (Saved.OriginalLeds < 0) return;
    unsigned long leds = (unsigned long)(Saved.OriginalLeds & 0xF0);
    if (flags & CapsLockBit) leds |= K_CAPSLOCK;
    if (flags & NumLockBit) leds |= K_NUMLOCK;
    if (flags & 0x10) leds |= K_SCROLLLOCK;
    ::ioctl(STDIN_FILENO, KDSKBLED, leds);
}

void TerminalConsole::EndCurses() {
    endwin();
    Saved.InCurses = 0;
    if (AlternateScreen) return;
    // Cleared with the cursor at the top, where the user's next lines start.
    std::fputs(PlainCapability("clear").c_str(), stdout);
    std::fflush(stdout);
}

void TerminalConsole::HandBack() {
    if (Saved.InCurses) EndCurses();
    HandedBack = true;
}

void TerminalConsole::WriteThrough(std::string_view cp437) {
    if (cp437.empty()) return;
    std::string out;
    for (char c : cp437) {
        uint8_t byte = uint8_t(c);
        if (byte == 13 || byte == 10 || byte == 8 || byte == 7)
            out.push_back(c);
        else if (Utf8)
            AppendUtf8(out, Cp437ToUnicode(byte));
        else
            out.push_back(byte >= 32 && byte < 127 ? c : '?');
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    WroteThrough = true;
    ThroughEndsLine = cp437.back() == '\n';
}

void TerminalConsole::Leave() {
    if (Saved.InCurses) EndCurses();
    if (Saved.OriginalLeds >= 0) ::ioctl(STDIN_FILENO, KDSKBLED, (unsigned long)Saved.OriginalLeds);
    if (Saved.HaveModes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &Saved.Modes);
    std::fflush(stdout);
}

void TerminalConsole::Exit(int code) {
    bool wasOnOwnScreen = !HandedBack;
    Leave();
    // The break's ^C was drawn on the program's own screen, which is gone now.
    if (code == BreakExitCode && wasOnOwnScreen) std::fputs("^C\n", stdout);
    // The shell does not end the farewell's line as the old command interpreter did.
    if (WroteThrough && !ThroughEndsLine) std::fputc('\n', stdout);
    std::fflush(stdout);
    if (code == BreakExitCode) EndByInterrupt();
    std::exit(code);
}

void LeaveAtExit() {
    if (Running != nullptr) Running->Leave();
}
}  // namespace

std::unique_ptr<Console> StartTerminalConsole(std::string& whyNot) {
    auto console = std::make_unique<TerminalConsole>();
    if (!console->Start(whyNot)) return nullptr;
    return console;
}
