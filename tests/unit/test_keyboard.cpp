// Keys as the PC gives them, Caps Lock, line input, the polling that consumes nothing,
// the break key, the lock flags and the scripted console's clock and end.
#include <gtest/gtest.h>

#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform_fixture.h"
#include "scripted_console.h"

namespace {

std::string Row(int row) { return ScreenRowText(Screen, row); }

// An extended key takes two calls of NextKey, 0 and then the scan code. Between them KeyWaiting
// has to say yes, or a caller that polls before each read would leave the second half behind.
TEST(Keys, ExtendedKeyIsZeroThenItsScanCode) {
    FreshScreen run;
    run.Console.Extended(Scan::Up).Keys("a");
    EXPECT_EQ(NextKey(), 0);
    EXPECT_TRUE(KeyWaiting());  // the scan code waits
    EXPECT_EQ(NextKey(), Scan::Up);
    EXPECT_EQ(NextKey(), 'a');
}

// '{' comes right after 'z' and '`' right before 'a', so the second case catches a letter range
// that is one too wide at either end.
TEST(Keys, CapsLockMakesOnlyLettersCapitals) {
    struct Case {
        uint8_t Flags;
        std::string Typed, Given;
    } cases[] = {
        {0x00, "az{AZ1", "az{AZ1"},
        {CapsLockBit, "az{AZ1`", "AZ{AZ1`"},
        {NumLockBit, "abc", "abc"},
        {CapsLockBit | NumLockBit, "m\x84", "M\x84"},  // CP437 letters stay as typed
    };
    for (const Case& c : cases) {
        FreshScreen run;
        SetKeyboardFlagsByte(c.Flags);
        run.Console.Keys(c.Typed);
        std::string given;
        for (size_t i = 0; i < c.Typed.size(); ++i) given.push_back(char(NextKey()));
        EXPECT_EQ(given, c.Given) << int(c.Flags);
    }
}

TEST(Keys, KeyWaitingConsumesNothing) {
    FreshScreen run;
    run.Console.Keys("xy");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(run.Console.KeysLeft(), 1u);  // one key looked ahead, no more
    EXPECT_EQ(NextKey(), 'x');
    EXPECT_EQ(NextKey(), 'y');
    EXPECT_FALSE(KeyWaiting());
}

TEST(Keys, WaitingPresentsTheScreenFirst) {
    FreshScreen run;
    run.Console.Keys("k");
    int before = run.Console.Shows;
    NextKey();
    EXPECT_GT(run.Console.Shows, before);
    before = run.Console.Shows;
    KeyWaiting();
    EXPECT_GT(run.Console.Shows, before);
}

TEST(Keys, ScriptThatRunsOutEndsTheRunWithTheScreen) {
    FreshScreen run;
    ConsoleWrite("waiting here");
    try {
        NextKey();
        FAIL() << "NextKey came back without a key";
    } catch (const ScriptEnded& ended) {
        EXPECT_EQ(ended.ExitCode, -1);
        EXPECT_EQ(ended.Screen.substr(0, 12), "waiting here");
        // 25 rows of 80 characters with 24 line ends between them: 2000 + 24 = 25 * 81 - 1.
        EXPECT_EQ(ended.Screen.size(), size_t(25 * 81 - 1));
    }

    FreshScreen polling;
    polling.Console.PatienceTicks = 5;
    int polls = 0;
    // With a patience of 5 the fifth KeyWaiting throws instead of returning, so only four calls
    // get as far as the increment.
    EXPECT_THROW(
        while (!KeyWaiting()) ++polls, ScriptEnded);
    EXPECT_EQ(polls, 4);
}

// Echo is six characters wide so that it also shows what was wiped: after the escape "abc" must be
// gone from the screen, which leaves "d" and five blanks.
TEST(ReadLine, Editing) {
    struct Case {
        const char* Name;
        std::vector<KeyPress> Keys;
        std::string Text, Echo;
    } cases[] = {
        {"plain", {{'1', 0}, {'0', 0}, {'1', 0}, {13, 0}}, "101", "101   "},
        {"backspace erases one", {{'a', 0}, {'b', 0}, {8, 0}, {'c', 0}, {13, 0}}, "ac", "ac    "},
        {"backspace on nothing", {{8, 0}, {8, 0}, {'z', 0}, {13, 0}}, "z", "z     "},
        {"escape erases all", {{'a', 0}, {'b', 0}, {'c', 0}, {27, 0}, {'d', 0}, {13, 0}}, "d", "d     "},
        {"extended keys ignored", {{'a', 0}, {0, Scan::Left}, {0, Scan::Del}, {'b', 0}, {13, 0}}, "ab", "ab    "},
        {"other controls ignored", {{'a', 0}, {9, 0}, {10, 0}, {127, 0}, {1, 0}, {'b', 0}, {13, 0}}, "ab", "ab    "},
        {"high CP437 bytes kept", {{0x9C, 0}, {'5', 0}, {13, 0}}, "\x9C" "5", "\x9C" "5    "},
        {"nothing", {{13, 0}}, "", "      "},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        for (KeyPress key : c.Keys) run.Console.Key(key);
        SetTextWindow(3, 4, 40, 10);
        // Column 2 of row 1, in a window whose corner is column 3 of row 4, is screen column 3 + 2
        // - 1 = 4 on row 4. The string from Row counts from 0, so the echo starts at index 3.
        MoveCursor(2, 1);
        EXPECT_EQ(ConsoleReadLine(), c.Text) << c.Name;
        EXPECT_EQ(Row(4).substr(3, 6), c.Echo) << c.Name;
        EXPECT_EQ(CursorColumn(), 1) << c.Name;  // Enter: to the next row
        EXPECT_EQ(CursorRow(), 2) << c.Name;
        EXPECT_EQ(run.Console.KeysLeft(), 0u) << c.Name;
    }
}

TEST(ReadLine, TakesAtMost126Characters) {
    FreshScreen run;
    run.Console.Line(std::string(126, 'a') + "bcd");
    EXPECT_EQ(ConsoleReadLine(), std::string(126, 'a'));

    FreshScreen erase;
    // Of the 130 letters 126 are kept and four dropped. The backspace takes the 126th, not a
    // dropped one, which leaves 125 and room for the z.
    erase.Console.Line(std::string(130, 'a') + "\b" + "z");
    EXPECT_EQ(ConsoleReadLine(), std::string(125, 'a') + "z");
}

TEST(ReadLine, WhileAnErrorIsPendingGivesNothingAndReadsNoKey) {
    FreshScreen run;
    run.Console.Line("abc");
    RecordIoError(IoDiskFull);
    EXPECT_EQ(ConsoleReadLine(), "");
    // Three letters and the Enter that Line adds. None may be taken while the code is pending,
    // since the same line has to be readable once IoResult has cleared it.
    EXPECT_EQ(run.Console.KeysLeft(), 4u);
    EXPECT_EQ(IoResult(), IoDiskFull);
    EXPECT_EQ(ConsoleReadLine(), "abc");
}

int ExitCodeOf(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const ScriptEnded& ended) {
        return ended.ExitCode;
    }
    // Reached when the routine returns without ending the run. The value differs from the -1 of a
    // script that ran out, so the two failures can be told apart.
    return -100;
}

TEST(Break, CtrlCEchoesAndEndsAsInterrupted) {
    struct Case {
        const char* Name;
        std::function<void()> Routine;
    } cases[] = {
        {"NextKey", [] { NextKey(); }},
        {"KeyWaiting then NextKey", [] { if (KeyWaiting()) NextKey(); }},
        {"KeyWaiting then a write", [] { if (KeyWaiting()) ConsoleWrite("drawn"); }},
        {"inside a line", [] { ConsoleReadLine(); }},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        run.Console.Keys("ab");
        NextKey();
        NextKey();
        // The two keys before this are already read, so the Ctrl-C is next in line. Five keys
        // remain at the end, the letters of "later": the break takes nothing typed behind it.
        run.Console.Keys("\x03").Keys("later");
        MoveCursor(5, 3);
        EXPECT_EQ(ExitCodeOf(c.Routine), BreakExitCode) << c.Name;
        EXPECT_EQ(Row(3).substr(4, 4), "^C  ") << c.Name;
        EXPECT_EQ(CursorColumn(), 1) << c.Name;
        EXPECT_EQ(CursorRow(), 4) << c.Name;
        EXPECT_EQ(run.Console.KeysLeft(), 5u) << c.Name;
        EXPECT_FALSE(BreakRequested()) << c.Name;
    }
}

// A pending error silences ConsoleWrite, but the break has precedence over it: the run ends, ^C is
// echoed all the same and "never" is not drawn.
TEST(Break, RequestedBreakIsHonouredByTheNextWriteEvenWhileAnErrorIsPending) {
    FreshScreen run;
    RecordIoError(IoDeviceFault);
    RequestBreak();
    EXPECT_EQ(ExitCodeOf([] { ConsoleWrite("never"); }), BreakExitCode);
    EXPECT_EQ(Row(1).substr(0, 6), "^C    ");
    EXPECT_FALSE(run.Console.HandedBack);  // no shutdown steps
}

TEST(LockFlags, StartAsTheConsoleFindsThemAndWritingApplies) {
    ScriptedConsole console;
    // Set before InitScreenServices, which picks the flags up from the console. Starting must only
    // read them, so the list of written flags is still empty afterwards.
    console.LockFlags = 0x30;
    UseConsole(&console);
    Screen = ScreenModel{};
    InitScreenServices();
    EXPECT_EQ(ShiftFlags(), 0x30);
    EXPECT_TRUE(console.LockFlagsWritten.empty());
    SetKeyboardFlagsByte(0x60);
    EXPECT_EQ(ShiftFlags(), 0x60);
    ASSERT_EQ(console.LockFlagsWritten.size(), 1u);
    EXPECT_EQ(console.LockFlagsWritten[0], 0x60);
    UseConsole(nullptr);
}

// The carries are what matters: 99 + 1 hundredths make a second, 90 + 20 leave 10 and roll over
// into 29 February of a leap year, and 8640000 hundredths are a whole day, 24 * 60 * 60 * 100. The
// weekday moves with the date.
TEST(Clock, ReadsTheConsoleClockWhichMovesAtEachPoll) {
    struct Case {
        ClockReading Start;
        int Step;
        ClockReading After;  // after one poll
    } cases[] = {
        {{1990, 11, 5, 1, 10, 32, 5, 0}, 0, {1990, 11, 5, 1, 10, 32, 5, 0}},
        {{1990, 11, 5, 1, 10, 32, 5, 99}, 1, {1990, 11, 5, 1, 10, 32, 6, 0}},
        {{1990, 12, 31, 1, 23, 59, 59, 50}, 50, {1991, 1, 1, 2, 0, 0, 0, 0}},
        {{1992, 2, 28, 5, 23, 59, 59, 90}, 20, {1992, 2, 29, 6, 0, 0, 0, 10}},
        {{1990, 2, 28, 3, 23, 0, 0, 0}, 8640000, {1990, 3, 1, 4, 23, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        run.Console.Clock = c.Start;
        run.Console.StepHundredths = c.Step;
        // One poll, one step. Date and time are then read in two calls that must show the same
        // moment, so reading may not move the clock.
        KeyWaiting();
        int year, month, day, weekday, hour, minute, second, hundredths;
        ReadClockDate(year, month, day, weekday);
        ReadClockTime(hour, minute, second, hundredths);
        EXPECT_EQ((std::vector<int>{year, month, day, weekday, hour, minute, second, hundredths}),
                  (std::vector<int>{c.After.Year, c.After.Month, c.After.Day, c.After.Weekday,
                                    c.After.Hour, c.After.Minute, c.After.Second,
                                    c.After.Hundredths}))
            << c.Start.Year << "-" << c.Start.Month << "-" << c.Start.Day << " step " << c.Step;
    }
}

}  // namespace
