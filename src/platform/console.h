// The consoles that show the screen model and give keys and the clock: the terminal
// (ncurses) for the program, and a scripted one for tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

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

struct ClockReading {
    int Year = 1990, Month = 11, Day = 5, Weekday = 1;
    int Hour = 10, Minute = 32, Second = 5, Hundredths = 0;
};

class Console {
public:
    virtual ~Console() = default;
    // Shows the model as it is now.
    virtual void Show(const ScreenModel& model) = 0;
    // A key within waitMs milliseconds (waitMs < 0: wait as long as it takes).
    virtual bool PollKey(KeyPress& key, int waitMs) = 0;
    virtual ClockReading ReadClock() = 0;
    virtual void Bell() {}
    // The keyboard lock flags byte has been written (Caps Lock 0x40, Num Lock 0x20).
    virtual void ApplyLockFlags(uint8_t /*flags*/) {}
    // The lock flags as the console finds them at start (0 where it cannot tell).
    virtual uint8_t InitialLockFlags() { return 0; }
    // The screen goes back to the user; later text is written on the user's screen.
    virtual void HandBack() {}
    virtual void WriteThrough(std::string_view /*cp437*/) {}
    // Ends the program with this exit code, the console put back as it was.
    [[noreturn]] virtual void Exit(int code) = 0;
};

// The console in use; set before InitScreenServices.
void UseConsole(Console* console);
Console& ActiveConsole();

// The terminal console over ncursesw. Start fails (returns null and says why in
// whyNot) when standard input or output is not a terminal or the terminal is unknown.
std::unique_ptr<Console> StartTerminalConsole(std::string& whyNot);

// Thrown by the scripted console when the program ends or waits for a key the script
// does not have; tests catch it, the product never does.
struct ScriptEnded {
    int ExitCode;       // the exit code the program asked for, or -1 when keys ran out
    std::string Screen;  // the screen's rows when it ended
};

class ScriptedConsole : public Console {
public:
    ScriptedConsole();
    // Keys: plain characters (each byte a key), a line (characters then Enter), an
    // extended key by scan code.
    ScriptedConsole& Keys(std::string_view characters);
    ScriptedConsole& Line(std::string_view text);
    ScriptedConsole& Extended(uint8_t scan);
    ScriptedConsole& Key(KeyPress key);
    size_t KeysLeft() const { return Script.size(); }
    // Asked for a key whenever the script is empty; false when it has none either.
    std::function<bool(KeyPress&)> Generator;

    // The clock: set, and moved on by StepHundredths at every key poll.
    ClockReading Clock;
    int StepHundredths = 1;
    // Polls with no key before the script is said to have run out while the program
    // waits (a busy poll loop counts each pass).
    int PatienceTicks = 2000;
    uint8_t LockFlags = 0;  // as the console reports them at start
    std::vector<uint8_t> LockFlagsWritten;
    bool HandedBack = false;
    std::string Farewell;  // text written through after HandBack
    int Bells = 0;

    void Show(const ScreenModel& model) override;
    bool PollKey(KeyPress& key, int waitMs) override;
    ClockReading ReadClock() override;
    void Bell() override { ++Bells; }
    void ApplyLockFlags(uint8_t flags) override { LockFlagsWritten.push_back(flags); }
    uint8_t InitialLockFlags() override { return LockFlags; }
    void HandBack() override { HandedBack = true; }
    void WriteThrough(std::string_view cp437) override { Farewell.append(cp437); }
    [[noreturn]] void Exit(int code) override;

    int Shows = 0;

private:
    std::deque<KeyPress> Script;
    int IdleTicks = 0;
    void AdvanceClock();
};

// The screen's rows as text (CP437 bytes), for failure messages and tests.
std::string ScreenText(const ScreenModel& model);
std::string ScreenRowText(const ScreenModel& model, int row);
