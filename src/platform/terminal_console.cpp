// The terminal console: shows the screen model on a Linux terminal through ncursesw and
// reads keys as the PC keyboard gives them; every way out leaves the terminal whole.
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/platform_shared.h"

// Last: terminfo's header defines a macro for every capability name (lines, columns, ...).
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {
// DOS colour numbers in curses order: blue and red, cyan and brown swap places.
const short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int EscapeDelayMs = 25;
// The longest pause inside one report of the terminal before the rest is given up.
constexpr int SequenceGapMs = 100;
constexpr wint_t CtrlZ = 26;
// A wait without end still wakes now and then to notice a break sent by a signal.
constexpr int BreakCheckMs = 250;
constexpr int BreakExitCode = 255;

// What a signal handler needs to put the terminal back: plain data written at start.
struct Restorer {
    struct termios Modes {};
    bool HaveModes = false;
    char Leave[256] = {};  // attributes off, cursor on, keypad off, normal screen
    size_t LeaveSize = 0;
    int OriginalLeds = -1;  // -1: not a virtual console
    volatile std::sig_atomic_t InCurses = 0;
};
Restorer Saved;

void AddLeaveString(const char* capability) {
    char* text = tigetstr(capability);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
    size_t size = std::strlen(text);
    if (Saved.LeaveSize + size >= sizeof Saved.Leave) return;
    std::memcpy(Saved.Leave + Saved.LeaveSize, text, size);
    Saved.LeaveSize += size;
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
    PlatformShared::KillPrinterCommandFromSignal();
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

void OnContinueSignal(int) {
    Continued = 1;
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
}

void RemoveSignalHandlers() {
    for (int signal : FatalSignals) std::signal(signal, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, SIG_DFL);
}

// Reports of the terminal that a shell or an earlier program may have left switched on:
// bracketed paste, the mouse in all its forms, focus events.
constexpr char ReportsOff[] =
    "\033[?2004l\033[?1000l\033[?1002l\033[?1003l\033[?1004l\033[?1005l\033[?1006l"
    "\033[?1015l";

// Sequences of common terminals that a terminfo entry may not list.
struct ExtraKey {
    const char* Sequence;
    int Code;
};
const ExtraKey ExtraKeys[] = {
    {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},
    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
    {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},
};

struct NamedKey {
    int Code;
    uint8_t Scan;
};
const NamedKey ExtendedKeys[] = {
    {KEY_UP, Scan::Up},       {KEY_DOWN, Scan::Down},  {KEY_LEFT, Scan::Left},
    {KEY_RIGHT, Scan::Right}, {KEY_HOME, Scan::Home},  {KEY_END, Scan::End},
    {KEY_PPAGE, Scan::PgUp},  {KEY_NPAGE, Scan::PgDn}, {KEY_IC, Scan::Ins},
    {KEY_DC, Scan::Del},      {KEY_FIND, Scan::Home},  {KEY_SELECT, Scan::End},
    {KEY_LL, Scan::End},      {KEY_BTAB, 15},          {KEY_F(1), Scan::F1},
    {KEY_F(2), Scan::F2},     {KEY_F(3), Scan::F3},    {KEY_F(4), Scan::F4},
    {KEY_F(5), Scan::F5},     {KEY_F(6), Scan::F6},    {KEY_F(7), Scan::F7},
    {KEY_F(8), Scan::F8},     {KEY_F(9), Scan::F9},    {KEY_F(10), Scan::F10},
    {KEY_F(11), Scan::F11},   {KEY_F(12), Scan::F12},
};

// Keypad keys reported on their own: the digit with Num Lock on, else the cursor key
// (0: the keypad's 5 gives nothing).
struct KeypadKey {
    int Code;
    char Digit;
    uint8_t Scan;
};
const KeypadKey KeypadKeys[] = {
    {KEY_A1, '7', Scan::Home}, {KEY_A3, '9', Scan::PgUp}, {KEY_B2, '5', 0},
    {KEY_C1, '1', Scan::End},  {KEY_C3, '3', Scan::PgDn},
};

// Modified cursor keys (Ctrl-Up, ...) come as extended key names with the modifier's
// number after the name; the plain key will do, unless Alt is held (below).
struct NamePrefix {
    const char* Prefix;
    uint8_t Scan;
};
const NamePrefix ModifiedKeys[] = {
    {"kUP", Scan::Up},    {"kDN", Scan::Down}, {"kLFT", Scan::Left}, {"kRIT", Scan::Right},
    {"kHOM", Scan::Home}, {"kEND", Scan::End}, {"kPRV", Scan::PgUp}, {"kNXT", Scan::PgDn},
    {"kIC", Scan::Ins},   {"kDC", Scan::Del},
};

// xterm numbers a modifier 1 + Shift 1 + Alt 2 + Ctrl 4; a name with no number is Shift.
bool AltHeld(const char* modifier) {
    int number = std::atoi(modifier);
    return number > 1 && ((number - 1) & 2) != 0;
}

// What the terminal sent within waitMs: a character (OK), a named key (KEY_CODE_YES), ERR.
int ReadWithin(wint_t& code, int waitMs) {
    timeout(waitMs);
    return get_wch(&code);
}

using PlatformShared::NowMs;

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

    void SetUpColours();
    void SetUpNarrowGlyphs();
    void SetUpKeys();
    void CheckSize();
    void Paint();
    void PutCell(int row, int column, ScreenCell cell);
    bool MapKey(int result, wint_t code, KeyPress& key);
    bool EscapeAlone();
    void DropControlSequence();
    void DropControlString();
    void ReportsOffNow();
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
        AddLeaveString("rmcup");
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

    set_escdelay(EscapeDelayMs);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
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
    for (const ExtraKey& extra : ExtraKeys)
        if (key_defined(extra.Sequence) == 0) define_key(extra.Sequence, extra.Code);
    // Without its mouse key, a mouse report reaches the key reader whole and is dropped
    // there, instead of leaving its coordinates behind as typed characters.
    char* mouse = tigetstr("kmous");
    if (mouse != nullptr && mouse != reinterpret_cast<char*>(-1)) define_key(mouse, 0);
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

bool TerminalConsole::MapKey(int result, wint_t code, KeyPress& key) {
    key = KeyPress{};
    if (result == KEY_CODE_YES) {
        if (code == KEY_ENTER) {
            key.Char = 13;
            return true;
        }
        if (code == KEY_BACKSPACE) {
            key.Char = 8;
            return true;
        }
        for (const NamedKey& named : ExtendedKeys)
            if (int(code) == named.Code) {
                key.Scan = named.Scan;
                return true;
            }
        for (const KeypadKey& pad : KeypadKeys)
            if (int(code) == pad.Code) {
                if (LockFlags & NumLockBit) {
                    key.Char = uint8_t(pad.Digit);
                    return true;
                }
                key.Scan = pad.Scan;
                return pad.Scan != 0;
            }
        if (int(code) > KEY_MAX) {
            const char* name = keyname(int(code));
            if (name != nullptr)
                for (const NamePrefix& modified : ModifiedKeys)
                    if (std::strncmp(name, modified.Prefix, std::strlen(modified.Prefix)) == 0) {
                        if (AltHeld(name + std::strlen(modified.Prefix))) return false;
                        key.Scan = modified.Scan;
                        return true;
                    }
        }
        return false;
    }
    switch (code) {
        case 0:
            return false;  // Ctrl-Space: no PC key of its own
        case '\r':
        case '\n':
            key.Char = 13;
            return true;
        case 127:
        case 8:
            key.Char = 8;
            return true;
        default:
            break;
    }
    if (code < 32) {
        key.Char = uint8_t(code);
        return true;
    }
    key.Char = Cp437FromUnicode(char32_t(code));
    return key.Char != 0;
}

// Esc with nothing after it is the Esc key. With more at once it is Alt held with a key,
// or a report of the terminal (a paste's brackets, the mouse, an answer to a query): the
// program has no use for any of them, so all of it is read and dropped.
bool TerminalConsole::EscapeAlone() {
    wint_t next = 0;
    int result = ReadWithin(next, 0);
    if (result == ERR) return true;
    if (result == KEY_CODE_YES) {
        if (next != KEY_RESIZE) return false;
        CheckSize();
        return true;
    }
    switch (next) {
        case '[':
            DropControlSequence();
            break;
        case 'O':
            ReadWithin(next, 0);
            break;
        case ']':
        case 'P':
        case 'X':
        case '^':
        case '_':
            DropControlString();
            break;
        case 27:
            EscapeAlone();  // Alt with a key that is itself a sequence
            break;
        case 3:
            unget_wch(next);  // the break key is never swallowed
            break;
        default:
            break;
    }
    return false;
}

// After ESC [: parameter and intermediate bytes, then one final byte; the old mouse
// report is a bare ESC [ M and three bytes more.
void TerminalConsole::DropControlSequence() {
    bool bare = true;
    for (;;) {
        wint_t code = 0;
        int result = ReadWithin(code, SequenceGapMs);
        if (result == ERR) return;
        if (result == KEY_CODE_YES) {
            ungetch(int(code));
            return;
        }
        if (code >= 0x20 && code <= 0x3F) {
            bare = false;
        } else if (code >= 0x40 && code <= 0x7E) {
            int coordinates = code == 'M' && bare ? 3 : 0;
            while (coordinates-- > 0 && get_wch(&code) != ERR) continue;
            return;
        } else {
            unget_wch(code);
            return;
        }
    }
}

// After ESC ] (and the other string openers): everything up to BEL or ESC backslash.
void TerminalConsole::DropControlString() {
    bool escaped = false;
    for (;;) {
        wint_t code = 0;
        int result = ReadWithin(code, SequenceGapMs);
        if (result == ERR) return;
        if (result == KEY_CODE_YES) continue;
        if (code == 7 || (escaped && code == '\\')) return;
        escaped = code == 27;
    }
}

void TerminalConsole::NoticeSignals() {
    if (StopRequested) Suspend();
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
    // The next refresh puts the program's modes and screen back; this one draws it all.
    CheckSize();
}

bool TerminalConsole::PollKey(KeyPress& key, int waitMs) {
    NoticeSignals();
    if (!Saved.InCurses) {
        // The screen is handed back: there are no keys to read.
        ::poll(nullptr, 0, waitMs < 0 ? BreakCheckMs : waitMs);
        return false;
    }
    long long deadline = NowMs() + (waitMs < 0 ? 0 : waitMs);
    for (;;) {
        int left = waitMs < 0 ? BreakCheckMs : int(deadline - NowMs());
        if (left < 0) left = 0;
        timeout(left);
        wint_t code = 0;
        int result = get_wch(&code);
        if (result == KEY_CODE_YES && code == KEY_RESIZE) {
            CheckSize();
        } else if (result == OK && code == CtrlZ) {
            Suspend();
        } else if (result == OK && code == 27) {
            if (EscapeAlone()) {
                key = KeyPress{27, 0};
                return true;
            }
        } else if (result != ERR && MapKey(result, code, key)) {
            return true;
        }
        NoticeSignals();
        if (BreakRequested()) return false;
        if (waitMs >= 0 && NowMs() >= deadline) return false;
    }
}

ClockReading TerminalConsole::ReadClock() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    ClockReading reading;
    reading.Year = local.tm_year + 1900;
    reading.Month = local.tm_mon + 1;
    reading.Day = local.tm_mday;
    reading.Weekday = local.tm_wday;
    reading.Hour = local.tm_hour;
    reading.Minute = local.tm_min;
    reading.Second = local.tm_sec;
    reading.Hundredths = int(now.tv_nsec / 10000000);
    return reading;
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

void TerminalConsole::HandBack() {
    if (Saved.InCurses) {
        endwin();
        Saved.InCurses = 0;
    }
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
    if (Saved.InCurses) {
        endwin();
        Saved.InCurses = 0;
    }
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
