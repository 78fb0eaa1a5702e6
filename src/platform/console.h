// The consoles that show the screen model and give keys and the clock: the terminal
// (ncurses) for the program; the tests bring a scripted one of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock_reading.h"
#include "platform/screen_model.h"

// One key as the PC keyboard gives it: a character, or Char 0 and the scan code of an
// extended key.
struct KeyPress {
    uint8_t Char = 0;
    uint8_t Scan = 0;
};

// Scan codes of the extended keys the program knows.
namespace Scan {
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Ins = 82, Del = 83, F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63,
                  F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68, F11 = 133, F12 = 134;
}

class Console {
public:
    virtual ~Console() = default;
    // Shows the model as it is now.
    virtual void Show(const ScreenModel& model) = 0;
    // A key within waitMs milliseconds (waitMs < 0: wait as long as it takes).
    virtual bool PollKey(KeyPress& key, int waitMs) = 0;
    virtual ClockReading ReadClock() = 0;
    // How long a wait for a key may last while the screen shows the clock: until just
    // after its next second. A console whose clock moves at each poll need not wait.
    virtual int MsToNextSecond() { return 0; }
    virtual void Bell() {}
    // The keyboard lock flags byte has been written (Caps Lock 0x40, Num Lock 0x20).
    virtual void ApplyLockFlags(uint8_t /*flags*/) {}
    // The lock flags as the console finds them at start (0 where it cannot tell).
    virtual uint8_t InitialLockFlags() { return 0; }
    // The screen goes back to the user; later text is written on the user's screen.
    virtual void HandBack() {}
    virtual void WriteThrough(std::string_view /*cp437*/) {}
    // Ends the program with this exit code, the console put back as it was; with
    // BreakExitCode, killed by SIGINT instead.
    [[noreturn]] virtual void Exit(int code) = 0;
};

// The break's end: the status a shell gives a program that SIGINT ended, which is how the
// break ends the program, so that a script or make running it stops as well.
constexpr int BreakExitCode = 130;
// Ends the process killed by SIGINT, its output flushed; for a console's Exit.
[[noreturn]] void EndByInterrupt();

// The console in use; set before InitScreenServices.
void UseConsole(Console* console);
Console& ActiveConsole();

