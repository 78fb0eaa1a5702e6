// The keyboard as the PC gives it: keys with a pending scan code and the keys typed
// ahead, line input, the lock flags and the break key.
#include <csignal>
#include <cstdlib>
#include <deque>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

uint8_t KeyboardFlagsByte = 0;

namespace {
// Set from a signal handler too, so nothing but a plain flag.
volatile std::sig_atomic_t BreakFlag = 0;

bool ScanPending = false;
uint8_t PendingScan = 0;
// Keys read before the program asked for them, oldest first; as the PC's keyboard
// buffer, a full one drops further keys.
std::deque<KeyPress> TypeAhead;
constexpr size_t TypeAheadLimit = 64;

constexpr uint8_t BreakChar = 3;

// Ctrl-C never reaches the program as a key: it asks for the break.
bool IsBreak(const KeyPress& key) { return key.Char == BreakChar; }

uint8_t Deliver(const KeyPress& key) {
    if (key.Char == 0) {
        PendingScan = key.Scan;
        ScanPending = true;
        return 0;
    }
    uint8_t c = key.Char;
    if ((KeyboardFlagsByte & CapsLockBit) != 0 && c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    return c;
}
}  // namespace

void ResetKeyboard() {
    BreakFlag = 0;
    ScanPending = false;
    TypeAhead.clear();
}

void RequestBreak() { BreakFlag = 1; }

bool BreakRequested() { return BreakFlag != 0; }

void ForgetBreak() { BreakFlag = 0; }

bool NextKeyOrBreak(uint8_t& code) {
    if (BreakRequested()) return false;
    if (ScanPending) {
        ScanPending = false;
        code = PendingScan;
        return true;
    }
    KeyPress key;
    if (!TypeAhead.empty()) {
        key = TypeAhead.front();
        TypeAhead.pop_front();
    } else {
        PresentScreen();
        while (!ActiveConsole().PollKey(key, -1))
            if (BreakRequested()) return false;
    }
    if (IsBreak(key)) RequestBreak();
    if (BreakRequested()) return false;
    code = Deliver(key);
    return true;
}

bool KeyWaiting() {
    if (BreakRequested() || ScanPending || !TypeAhead.empty()) return true;
    PresentScreen();
    KeyPress key;
    if (!ActiveConsole().PollKey(key, ActiveConsole().MsToNextSecond())) return BreakRequested();
    if (IsBreak(key)) {
        RequestBreak();
        return true;
    }
    TypeAhead.push_back(key);
    return true;
}

void NoticeBreakKey() {
    // The wait is where the user looks at the screen.
    PresentScreen();
    KeyPress key;
    // Bounded, for a console whose keys never run out.
    for (size_t read = 0;
         read < TypeAheadLimit && !BreakRequested() && ActiveConsole().PollKey(key, 0); ++read) {
        if (IsBreak(key))
            RequestBreak();
        else if (TypeAhead.size() < TypeAheadLimit)
            TypeAhead.push_back(key);
    }
}

uint8_t ShiftFlags() { return KeyboardFlagsByte; }

void SetKeyboardFlagsByte(uint8_t flags) {
    KeyboardFlagsByte = flags;
    ActiveConsole().ApplyLockFlags(flags);
}
