// The console of the tests: keys from a script, a clock that the test sets and that moves
// on at each key poll, and an end that names the screen instead of waiting for keys.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"

// Thrown by the scripted console when the program ends or waits for a key the script
// does not have; tests catch it, the product never does.
struct ScriptEnded {
    int ExitCode;        // the exit code the program asked for, or -1 when keys ran out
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
