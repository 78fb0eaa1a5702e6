// The console of the tests: keys from a script, a clock that moves on at each poll, and
// an end that names the screen instead of waiting for keys that never come.
#include "scripted_console.h"

#include "support/calendar.h"

// Queues key presses and plays them back through PollKey, which moves the clock on before it
// answers. Queued keys come first, then whatever Generator supplies, and a poll that neither can
// answer counts as idle. Too many idle polls, or a call to Exit, throw ScriptEnded with the
// screen's text at that moment, so control unwinds out of the running program to the code that
// catches it.
ScriptedConsole::ScriptedConsole() = default;

ScriptedConsole& ScriptedConsole::Keys(std::string_view characters) {
    for (char c : characters) Script.push_back(KeyPress{uint8_t(c), 0});
    return *this;
}

ScriptedConsole& ScriptedConsole::Line(std::string_view text) {
    Keys(text);
    Script.push_back(KeyPress{13, 0});
    return *this;
}

ScriptedConsole& ScriptedConsole::Extended(uint8_t scan) {
    Script.push_back(KeyPress{0, scan});
    return *this;
}

ScriptedConsole& ScriptedConsole::Key(KeyPress key) {
    Script.push_back(key);
    return *this;
}

void ScriptedConsole::Show(const ScreenModel&) {
    ++Shows;
}

bool ScriptedConsole::PollKey(KeyPress& key, int waitMs) {
    AdvanceClock();
    if (!Script.empty()) {
        key = Script.front();
        Script.pop_front();
        IdleTicks = 0;
        return true;
    }
    if (Generator && Generator(key)) {
        IdleTicks = 0;
        return true;
    }
    ++IdleTicks;
    // A negative wait ends the script at the first idle poll; other waits end it once
    // PatienceTicks polls in a row found no key, since a delivered key sets the count back to 0.
    if (waitMs < 0 || IdleTicks >= PatienceTicks) throw ScriptEnded{-1, ScreenText(Screen)};
    return false;
}

ClockReading ScriptedConsole::ReadClock() {
    return Clock;
}

void ScriptedConsole::Exit(int code) {
    throw ScriptEnded{code, ScreenText(Screen)};
}

void ScriptedConsole::AdvanceClock() {
    if (StepHundredths <= 0) return;
    ClockReading& c = Clock;
    // Carries go from the smallest unit up, so each division sees what was carried into it: one
    // hundredth after 23:59:59.99 on 31 December, the hour reaches 24 and the loop makes it
    // 00:00:00.00 on 1 January.
    c.Hundredths += StepHundredths;
    c.Second += c.Hundredths / 100;
    c.Hundredths %= 100;
    c.Minute += c.Second / 60;
    c.Second %= 60;
    c.Hour += c.Minute / 60;
    c.Minute %= 60;
    while (c.Hour >= 24) {
        c.Hour -= 24;
        c.Weekday = (c.Weekday + 1) % 7;
        if (++c.Day > MonthLength(int16_t(c.Month), int16_t(c.Year))) {
            c.Day = 1;
            if (++c.Month > 12) {
                c.Month = 1;
                ++c.Year;
            }
        }
    }
}

std::string ScreenRowText(const ScreenModel& model, int row) {
    std::string text;
    // Rows count from 1; one outside the screen gives empty text instead of a read past Cells.
    if (row < 1 || row > ScreenRows) return text;
    text.reserve(ScreenColumns);
    for (const ScreenCell& cell : model.Cells[row - 1]) text.push_back(char(cell.Char));
    return text;
}

std::string ScreenText(const ScreenModel& model) {
    std::string text;
    for (int row = 1; row <= ScreenRows; ++row) {
        if (row > 1) text.push_back('\n');
        text += ScreenRowText(model, row);
    }
    return text;
}
