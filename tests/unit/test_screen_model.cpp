// The screen model: wrapping and scrolling inside the window, controls, windows, colours,
// cursor and block save and restore, scrolling down, and reading cells.
#include <gtest/gtest.h>

#include "platform/console_io.h"
#include "platform/screen.h"
#include "platform_fixture.h"

namespace {

// Drives the global Screen model through the console, window and cursor calls, then reads the
// result back as row text or straight from the cells. The calls count columns and rows from 1,
// column first, and the cursor is counted within the window; Screen.Cells counts from 0, row
// first, over the whole screen. Screen is shared by the tests, so each begins by putting it in a
// known state, and the table tests do so again for every case. Expected colours are attribute
// bytes with the background in the high hex digit and the foreground in the low one.
std::string RowText(int row, int column, int length) {
    return ScreenRowText(Screen, row).substr(size_t(column - 1), size_t(length));
}

// Writes the cells directly, so the cursor, the window and the current colour stay as they were.
void Fill(char c, uint8_t attr) {
    for (auto& row : Screen.Cells)
        for (ScreenCell& cell : row) cell = ScreenCell{uint8_t(c), attr};
}

TEST(ScreenModel, WritingTheLastColumnWrapsAtOnce) {
    FreshScreen run;
    SetTextWindow(3, 2, 10, 5);  // 8 columns, 4 rows
    // Window column 6 is screen column 3 + 6 - 1 = 8, so the three letters take columns 8, 9 and
    // 10 and end exactly at the right edge.
    MoveCursor(6, 1);
    ConsoleWrite("ABC");
    EXPECT_EQ(RowText(2, 8, 3), "ABC");
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
    ConsoleWrite("D");
    EXPECT_EQ(Screen.Cells[2][2].Char, 'D');  // screen column 3, row 3
    EXPECT_EQ(Screen.Cells[1][10].Char, ' ');  // nothing right of the window
}

TEST(ScreenModel, BelowTheBottomRowTheWindowScrollsUp) {
    FreshScreen run;
    Fill('.', 0x07);
    SetTextWindow(3, 2, 6, 4);
    // The window has 4 x 3 = 12 cells, so eleven characters leave one free and nothing scrolls
    // yet. Changing the colour before the twelfth shows which colour the scrolled-in row takes.
    ConsoleWrite("aaaabbbbccc");
    SetForeground(14);
    SetBackground(1);
    ConsoleWrite("c");  // the window's last cell scrolls at once
    EXPECT_EQ(RowText(4, 2, 6), ".    .");
    ConsoleWrite("dd");
    EXPECT_EQ(RowText(2, 2, 6), ".bbbb.");
    EXPECT_EQ(RowText(3, 2, 6), ".cccc.");
    EXPECT_EQ(RowText(4, 2, 6), ".dd  .");
    EXPECT_EQ(Screen.Cells[3][4].Attr, 0x1E);  // the blank row is in the colour then current
    EXPECT_EQ(RowText(1, 1, 8), "........");
    EXPECT_EQ(RowText(5, 1, 8), "........");
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 3);
}

// Row1 and Row2 are the first four columns of the window's top two rows, and Column and Row the
// final cursor within the window. In "abc\b\bX" the cursor goes from 4 back to 2, X replaces the
// b, and the c stays.
TEST(ScreenModel, ControlCharacters) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Row1, Row2;
        int Column, Row;
    } cases[] = {
        {"CR to the window's left", "abc\rX", "Xbc ", "    ", 2, 1},
        {"LF down, same column", "ab\nc", "ab  ", "  c ", 4, 2},
        {"BS does not erase", "abc\b\bX", "aXc ", "    ", 3, 1},
        {"BS stops at the left column", "a\b\b\bX", "X   ", "    ", 2, 1},
        {"CR LF", "ab\r\ncd", "ab  ", "cd  ", 3, 2},
        {"glyphs below 32", "\x10\x18\x19", "\x10\x18\x19 ", "    ", 4, 1},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        SetTextWindow(5, 3, 20, 6);
        ConsoleWrite(c.Text);
        EXPECT_EQ(RowText(3, 5, 4), c.Row1) << c.Name;
        EXPECT_EQ(RowText(4, 5, 4), c.Row2) << c.Name;
        EXPECT_EQ(CursorColumn(), c.Column) << c.Name;
        EXPECT_EQ(CursorRow(), c.Row) << c.Name;
    }
}

TEST(ScreenModel, BellRingsAndLeavesNoMark) {
    FreshScreen run;
    ConsoleWrite("a\ab");
    EXPECT_EQ(run.Console.Bells, 1);
    EXPECT_EQ(RowText(1, 1, 3), "ab ");
}

TEST(ScreenModel, ImpossibleWindowsAreIgnored) {
    struct Case {
        int Left, Top, Right, Bottom;
        bool Taken;
    } cases[] = {
        {2, 2, 79, 21, true}, {1, 1, 80, 25, true}, {5, 5, 5, 5, true},   {6, 5, 5, 5, false},
        {5, 6, 5, 5, false},  {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {0, 1, 80, 25, false},
        {1, 0, 80, 25, false},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        SetTextWindow(10, 10, 20, 12);
        // A taken window sends the cursor to its own top left corner, so the cursor starts off the
        // corner here; a refused window must leave both as they are.
        MoveCursor(3, 2);
        SetTextWindow(c.Left, c.Top, c.Right, c.Bottom);
        if (c.Taken) {
            EXPECT_EQ(Screen.WindowLeft, c.Left);
            EXPECT_EQ(Screen.WindowBottom, c.Bottom);
            EXPECT_EQ(Screen.CursorX, c.Left);
            EXPECT_EQ(Screen.CursorY, c.Top);
        } else {
            EXPECT_EQ(Screen.WindowLeft, 10) << c.Left << "," << c.Top << "," << c.Right << "," << c.Bottom;
            EXPECT_EQ(Screen.WindowBottom, 12);
            EXPECT_EQ(CursorColumn(), 3);
            EXPECT_EQ(CursorRow(), 2);
        }
    }
}

// The window is 11 columns by 3 rows, so 11,3 is its last cell. A move to 12,3 is dropped whole,
// not cut back to the edge: the cursor stays at 2,2.
TEST(ScreenModel, MovesOutsideTheWindowAreIgnored) {
    struct Case {
        int Column, Row;
        bool Taken;
    } cases[] = {{1, 1, true}, {11, 3, true}, {12, 3, false}, {1, 4, false}, {0, 1, false},
                 {1, 0, false}, {-3, 2, false}};
    for (const Case& c : cases) {
        FreshScreen run;
        SetTextWindow(10, 10, 20, 12);
        MoveCursor(2, 2);
        MoveCursor(c.Column, c.Row);
        EXPECT_EQ(CursorColumn(), c.Taken ? c.Column : 2) << c.Column << "," << c.Row;
        EXPECT_EQ(CursorRow(), c.Taken ? c.Row : 2) << c.Column << "," << c.Row;
    }
}

TEST(ScreenModel, ClearBlanksOnlyTheWindowInTheCurrentColour) {
    FreshScreen run;
    Fill('x', 0x07);
    SetTextWindow(2, 2, 4, 3);
    SetBackground(4);
    // Moved off the corner, so that the 1,1 below shows that ClearTextWindow sent the cursor home.
    MoveCursor(2, 2);
    ClearTextWindow();
    EXPECT_EQ(RowText(2, 1, 5), "x   x");
    EXPECT_EQ(RowText(3, 1, 5), "x   x");
    EXPECT_EQ(RowText(4, 1, 5), "xxxxx");
    EXPECT_EQ(Screen.Cells[1][1].Attr, 0x47);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

// The top bit of the attribute is blink, the next three the background, the low four the
// foreground. A foreground over 15 sets blink: 135 is 128 + 7 and turns 0x10 into 0x97, while 14
// clears it, 0x97 to 0x1E. A background keeps blink, 0x8F to 0xCF, and loses its own high bits,
// 132 to 4. Dimming clears both the bright bit and blink.
TEST(ScreenModel, Attributes) {
    struct Case {
        const char* Name;
        uint8_t Before;
        void (*Change)();
        uint8_t After;
    } cases[] = {
        {"foreground 14", 0x97, [] { SetForeground(14); }, 0x1E},
        {"foreground 135 blinks light grey", 0x10, [] { SetForeground(135); }, 0x97},
        {"foreground 141 blinks colour 13", 0x00, [] { SetForeground(141); }, 0x8D},
        {"foreground 16 blinks black", 0x07, [] { SetForeground(16); }, 0x80},
        {"background 4", 0x8F, [] { SetBackground(4); }, 0xCF},
        {"background 132 is red", 0x07, [] { SetBackground(132); }, 0x47},
        {"dim", 0xFF, [] { DimText(); }, 0x77},
        {"bright", 0x17, [] { BrightText(); }, 0x1F},
        {"reset", 0x4E, [] { ResetTextAttr(); }, 0x1B},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        Screen.StartAttr = 0x1B;
        Screen.CurrentAttr = c.Before;
        c.Change();
        EXPECT_EQ(Screen.CurrentAttr, c.After) << c.Name;
    }
}

TEST(ScreenModel, StartAttributeIsTheCellUnderTheCursorLessBlink) {
    ScriptedConsole console;
    UseConsole(&console);
    Screen = ScreenModel{};
    SetTextWindow(3, 3, 10, 10);
    // Cursor and cell have to be set before InitScreenServices, which reads them: row 4, column 7
    // is Cells[3][6]. Its 0x9E less the blink bit is 0x1E. The window goes back to the full
    // screen, so column 7 is then the same in both counts.
    Screen.CursorX = 7;
    Screen.CursorY = 4;
    Screen.Cells[3][6].Attr = 0x9E;
    InitScreenServices();
    EXPECT_EQ(Screen.CurrentAttr, 0x1E);
    EXPECT_EQ(Screen.StartAttr, 0x1E);
    EXPECT_EQ(Screen.WindowLeft, 1);
    EXPECT_EQ(Screen.WindowBottom, 25);
    EXPECT_EQ(CursorColumn(), 7);
    // The console is a local of this test, so the pointer to it must not outlive it.
    UseConsole(nullptr);
}

TEST(ScreenModel, SavedCursorIsAbsoluteAndComesBackWhateverTheWindow) {
    FreshScreen run;
    SetTextWindow(2, 2, 79, 21);
    MoveCursor(4, 5);  // screen column 5, row 6
    HideTextCursor();
    uint16_t position = 0, shape = 0;
    SaveCursor(position, shape);
    // The row is in the high byte and the column in the low one, both counted from 1 on the
    // screen.
    EXPECT_EQ(position, 0x0605);
    EXPECT_EQ(shape, CursorShapeHidden);
    SetTextWindow(30, 10, 40, 12);
    ShowLineCursor();
    RestoreCursor(0x0102, CursorShapeHidden);  // above and left of the window
    EXPECT_EQ(Screen.CursorX, 2);
    EXPECT_EQ(Screen.CursorY, 1);
    EXPECT_EQ(Screen.CursorShape, CursorShapeHidden);
    RestoreCursor(position, CursorShapeLine);
    EXPECT_EQ(Screen.CursorX, 5);
    EXPECT_EQ(Screen.CursorY, 6);
    EXPECT_EQ(Screen.CursorShape, CursorShapeLine);
}

TEST(ScreenModel, ScreenBlockSaveAndRestore) {
    FreshScreen run;
    Screen.Cells[1][1] = ScreenCell{'A', 0x1E};
    Screen.Cells[2][3] = ScreenCell{'B', 0x4F};
    uint8_t* saved = nullptr;
    // The block is 3 columns by 2 rows, two bytes a cell, character before attribute, row after
    // row. The B is in the second row, third column: (1 * 3 + 2) * 2 = 10.
    ASSERT_TRUE(SaveScreenBlock(2, 2, 4, 3, true, saved));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved[0], 'A');
    EXPECT_EQ(saved[1], 0x1E);
    EXPECT_EQ(saved[10], 'B');  // second row, third column
    EXPECT_EQ(saved[11], 0x4F);
    SetBackground(2);
    ClearTextWindow();
    RestoreScreenBlock(2, 2, 4, 3, true, saved);
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(Screen.Cells[1][1].Char, 'A');
    EXPECT_EQ(Screen.Cells[2][3].Attr, 0x4F);
    EXPECT_EQ(Screen.Cells[0][0].Attr, 0x27);  // outside the block stays cleared
    EXPECT_EQ(Screen.Cells[1][4].Attr, 0x27);

    uint8_t* none = nullptr;
    // Left 5 is past right 4, so there is no block to save and the pointer stays null.
    EXPECT_FALSE(SaveScreenBlock(5, 1, 4, 25, true, none));
    EXPECT_EQ(none, nullptr);
}

// Only screen column 3 is scrolled. With rows 2 to 5 holding bcde, one line down gives a blank and
// bcd, the e falls out, and a and f outside the region stay. The region's top row is blank in
// every case, so its colour is the one checked.
TEST(ScreenModel, ScrollRegionDown) {
    struct Case {
        const char* Name;
        int Top, Bottom, Lines;
        std::string Column;  // rows 1 to 6 of screen column 3
    } cases[] = {
        {"one line", 2, 5, 1, "a bcdf"},
        {"two lines", 2, 5, 2, "a  bcf"},
        {"zero lines blanks all", 2, 5, 0, "a    f"},
        {"as many lines as rows", 2, 5, 4, "a    f"},
        {"more lines than rows", 2, 5, 9, "a    f"},
        {"one-row region", 3, 3, 1, "ab def"},
    };
    for (const Case& c : cases) {
        FreshScreen run;
        const std::string before = "abcdef";
        for (int row = 1; row <= 6; ++row)
            for (int column = 2; column <= 4; ++column)
                Screen.Cells[row - 1][column - 1].Char = uint8_t(before[size_t(row - 1)]);
        SetBackground(1);
        ScrollRegionDown(3, c.Top, 3, c.Bottom, c.Lines);
        std::string column, beside;
        for (int row = 1; row <= 6; ++row) {
            column.push_back(char(Screen.Cells[row - 1][2].Char));
            beside.push_back(char(Screen.Cells[row - 1][1].Char));
        }
        EXPECT_EQ(column, c.Column) << c.Name;
        EXPECT_EQ(beside, before) << c.Name;
        EXPECT_EQ(Screen.Cells[c.Top - 1][2].Attr, 0x17) << c.Name;
    }
}

TEST(ScreenModel, CursorCellReadsTheModel) {
    FreshScreen run;
    Screen.Cells[4][9] = ScreenCell{'Q', 0x5A};
    SetTextWindow(5, 3, 20, 10);
    // Window column 6, row 3 is screen column 5 + 6 - 1 = 10, row 3 + 3 - 1 = 5, which is
    // Cells[4][9].
    MoveCursor(6, 3);
    EXPECT_EQ(CursorCellChar(), 'Q');
    EXPECT_EQ(CursorCellAttr(), 0x5A);
}

TEST(ScreenModel, AfterHandBackTextAlsoGoesToTheUsersScreen) {
    FreshScreen run;
    ConsoleWrite("before");
    HandBackScreen();
    ConsoleWrite("  Thank You");
    EXPECT_TRUE(run.Console.HandedBack);
    // Only text written after the hand-back reaches the user's screen, while the model goes on
    // taking all of it.
    EXPECT_EQ(run.Console.Farewell, "  Thank You");
    EXPECT_EQ(RowText(1, 1, 17), "before  Thank You");
}

}  // namespace
