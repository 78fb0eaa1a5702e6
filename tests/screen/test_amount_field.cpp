// The amount field in its variants, the conversion of its text, and the two key and
// cursor helpers used beside it.
#include <gtest/gtest.h>

#include <string>

#include "operations/amount_field.h"
#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "scripted_console.h"
#include "support/harness.h"

namespace {

// Keys as a string: each byte a key, except that byte 1 makes the next byte the scan
// code of an extended key.
constexpr char Ext = '\x01';
void Script(ScriptedConsole& console, const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == Ext && i + 1 < keys.size())
            console.Extended(uint8_t(keys[++i]));
        else
            console.Keys(std::string(1, keys[i]));
    }
}

const std::string Up = std::string(1, Ext) + char(Scan::Up);
const std::string F1 = std::string(1, Ext) + char(Scan::F1);
const std::string Del = std::string(1, Ext) + char(Scan::Del);

// An amount shown as -12.50 from window column 40 of row 5; the field starts on its 1,
// at window column 43 (screen column 44 of row 6).
constexpr int FieldColumn = 43;

struct FieldCase {
    bool Edit;
    std::string Keys;
    std::string Result;
    std::string Shown;  // window columns 40 to 53 afterwards
    int Typed;          // columns the cursor stands right of where the field began
};

TEST(AmountField, KeySequences) {
    const FieldCase cases[] = {
        // ReadAmountText
        {false, "\r", "", "  -12.50      ", 0},
        {false, "123456789\r", "12345678", "  -12345678   ", 8},
        {false, "123456789.\r", "12345678", "  -12345678   ", 8},
        {false, "1234567.891\r", "1234567.89", "  -1234567.89 ", 10},
        {false, "12.34\b\b\b\r", "12", "  -12         ", 2},
        {false, "12.34\b\b\b3456789\r", "12345678", "  -12345678   ", 8},
        {false, "12.34\b\b\b\b\b\b\r", "", "  -           ", 0},
        {false, ".5\b\b\r", "", "  -  .50      ", 0},
        {false, ".5\b\b123456789\r", "12345678", "  -12345678   ", 8},
        {false, ".25\r", ".25", "  -.2550      ", 3},
        {false, "1/2\r", "1/2", "  -1/250      ", 3},
        {false, "1..56\r", "1..5", "  -1..50      ", 4},
        {false, "-+, aZ9\r", "9", "  -92.50      ", 1},
        {false, "1" + Up + F1 + "2\r", "12", "  -12.50      ", 2},
        {false, "1\x1bS" + Del + "2\r", "12", "  -12.50      ", 2},
        // ReadAmountEdit: the first character taken blanks ten columns from the cursor
        {true, "5\r", "5", "  -5          ", 1},
        {true, "12.34\b\r", "12.3", "  -12.3       ", 4},
        {true, "\r", "", "  -12.50      ", 0},
        {true, "\x1b", "Retrie", "  -12.50      ", 0},
        {true, "12\x1b", "Retrie", "  -12         ", 2},
        {true, "12" + Del, "Deleate", "  -12         ", 2},
        {true, "7S", "Deleate", "  -7          ", 1},
        {true, "x" + Up + "\r", "", "  -12.50      ", 0},
    };
    for (const FieldCase& c : cases) {
        std::string trace = c.Keys;
        for (char& ch : trace)
            if (ch < 32) ch = '~';
        SCOPED_TRACE(std::string(c.Edit ? "edit " : "text ") + trace);
        ScreenRun run;
        run.Console.StepHundredths = 100;  // the clock moves on at every poll
        Script(run.Console, c.Keys);
        std::string result;
        int startRow = 0;
        ASSERT_TRUE(run.Run([&] {
            MoveCursor(40, 5);
            ConsoleWrite("  -12.50");
            MoveCursor(40, 5);
            SkipToDigit();
            startRow = CursorRow();
            result = c.Edit ? ReadAmountEdit() : ReadAmountText();
        }));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(run.Text(41, 6, 14), c.Shown);
        EXPECT_EQ(CursorColumn(), FieldColumn + c.Typed);
        EXPECT_EQ(CursorRow(), startRow);
        // No clock redraw while the field waits.
        EXPECT_EQ(run.Text(56, 22, 13), " 10:32:05 am ");
    }
}

TEST(SignedAmountField, KeySequences) {
    struct Case {
        std::string Keys;
        bool Taken;
        std::string Result;
        std::string Shown;  // window columns 10 to 22 afterwards
    };
    const Case cases[] = {
        {"-12.5\r", true, "-12.5", "-12.5        "},
        {"\r", true, "", "             "},
        {"1-2\r", true, "12", "12           "},
        {"--5\r", true, "-5", "-5           "},
        // The sign is not one of the eight whole-number characters.
        {"-123456789\r", true, "-12345678", "-12345678    "},
        {"-1234567.891\r", true, "-1234567.89", "-1234567.89  "},
        // Erasing the sign leaves room for eight digits, no more.
        {"-\b123456789\r", true, "12345678", "12345678     "},
        {"-1.2\b\b\b\b-3\r", true, "-3", "-3           "},
        {"+, aZ9\r", true, "9", "9            "},
        {"7S" + Del + "\r", true, "7", "7            "},
        {"\x1b", false, "", "             "},
        {"-12\x1b", false, "-12", "-12          "},
    };
    for (const Case& c : cases) {
        std::string trace = c.Keys;
        for (char& ch : trace)
            if (ch < 32) ch = '~';
        SCOPED_TRACE(trace);
        ScreenRun run;
        Script(run.Console, c.Keys);
        std::string text;
        bool taken = false;
        ASSERT_TRUE(run.Run([&] {
            MoveCursor(10, 5);
            taken = ReadSignedAmount(text);
        }));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        EXPECT_EQ(taken, c.Taken);
        EXPECT_EQ(text, c.Result);
        EXPECT_EQ(run.Text(11, 6, 13), c.Shown);
        EXPECT_EQ(CursorColumn(), 10 + int(c.Result.size()));
        EXPECT_EQ(CursorRow(), 5);
    }
}

TEST(AmountFromText, TextsToAmounts) {
    struct Case {
        const char* Text;
        double Amount;
    };
    const Case cases[] = {
        {"125", 125},
        {"125.", 125},
        {".5", 0.5},
        {"", 0},
        {".", 0},
        {"1/2", 0},
        {"1..5", 0},
        {"  7.25", 7.25},
        {"12345678", 12345678},
        {"1234567.89", 1234567.89},
        {"0.1", 0.1},
        {"1e2", 100},
        {"-3", -3},
        {"+4", 4},
        {"12 ", 0},
        {"e5", 0},
        {"1e", 0},
        {"   ", 0},
        {"Deleate", 0},
        {"1,5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(AmountFromText(c.Text), c.Amount);
    }
}

TEST(SkipToDigit, StopsOnTheFirstDigitAtOrRightOfTheCursor) {
    struct Case {
        const char* Row;
        int Start;
        int Stop;  // window columns
    };
    const Case cases[] = {
        {"      -12.50", 1, 8},
        {"      -12.50", 8, 8},
        {"      -12.50", 10, 11},
        {"  no digits at all", 1, 78},  // stops at the window's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " from " + std::to_string(c.Start));
        ScreenRun run;
        ASSERT_TRUE(run.Run([&] {
            MoveCursor(1, 9);
            ConsoleWrite(c.Row);
            MoveCursor(c.Start, 9);
            SkipToDigit();
        }));
        EXPECT_EQ(CursorColumn(), c.Stop);
        EXPECT_EQ(CursorRow(), 9);
    }
}

TEST(ReadKeyCode, OneCodePerKey) {
    ScreenRun run;
    run.Console.Keys("aS").Extended(Scan::Del).Extended(Scan::F1).Keys("\r");
    std::string codes;
    ASSERT_TRUE(run.Run([&] {
        for (int i = 0; i < 5; ++i) codes += char(ReadKeyCode());
    }));
    EXPECT_EQ(codes, std::string("aS") + char(83) + char(59) + "\r");
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_FALSE(KeyWaiting());
}

}  // namespace
