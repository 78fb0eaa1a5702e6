// The program's start, main menu, quit question and end on the scripted console.
#include <gtest/gtest.h>

#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "frame/frame.h"
#include "shell/main_menu.h"
#include "frame/pause.h"
#include "frame/state.h"
#include "support/harness.h"

namespace {

// Runs the program, or one of its parts, against queued keys and then inspects the screen, the
// files and the global state it leaves. A test builds its run first, so that the account file
// exists, queues keys, calls RunProgram and reads cells by column and row, both counted from 1. A
// result of 0 means the quit question was answered with yes; -1 means the keys ran out while the
// program still waited, which leaves that moment's screen to be checked. Screen, RunState and
// TodayText are globals, so values set there must be in place before the run.
constexpr uint8_t Blink = 0x80;

// A run whose account exists and is empty, so the menu comes up without a notice.
struct MenuRun : ScreenRun {
    // Without the file the missing-account notice would come first and wait for a key, so the
    // first scripted key would end that pause instead of choosing from the menu.
    MenuRun() { WriteFile("Tavol1.DAT", ""); }
};

// Writes characters straight into the screen cells, as text left by whatever ran before the
// program. Attributes and the cursor stay as they are, and nothing is clipped: column plus length
// may not pass column 81, so 80 characters fit only from column 1.
void PutText(int column, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        Screen.Cells[row - 1][column - 1 + int(i)].Char = uint8_t(text[i]);
}

TEST(Menu, DrawsTitleLinesAndPromptInPlaceAndColour) {
    MenuRun run;
    // No keys are queued, so the run stops at the menu's first wait and the freshly drawn menu is
    // what gets checked.
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_EQ(run.Text(31, 3, 20), " MY CHECKING ACCOUNT");
    EXPECT_EQ(run.Attr(32, 3), 13);
    const char* lines[7] = {"1.  LIST CHECKING ACTIVITY", "2.  ADD ENTRIES TO ACCOUNT",
                            "3.  PRINT CHECKING ACTIVITY", "4.  EDIT ACCOUNT",
                            "5.  BALANCE ACCOUNT", "6.  ARCHIVE & START NEW ACCOUNT",
                            "7   E X I T  to  DOS"};
    for (int i = 0; i < 7; ++i) {
        int row = 6 + 2 * i;
        EXPECT_EQ(run.Text(29, row, int(std::string(lines[i]).size())), lines[i]) << row;
        // A blank in column 28 proves that the text starts exactly in column 29 and is not the
        // tail of something longer.
        EXPECT_EQ(run.Char(28, row), ' ');
        EXPECT_EQ(run.Attr(29, row), 14);
    }
    EXPECT_EQ(run.Text(34, 20, 13), "SELECT OPTION");
    EXPECT_EQ(run.Attr(34, 20), Blink | 7);
}

TEST(Menu, FrameAndStatusLine) {
    MenuRun run;
    run.RunProgram();
    struct Corner {
        int Column, Row;
        uint8_t Char;
    } corners[] = {{1, 1, 213}, {80, 1, 184}, {1, 22, 198}, {80, 22, 181}, {1, 25, 212},
                   {80, 25, 190}, {1, 2, 179},  {80, 21, 179}, {1, 23, 179}, {80, 24, 179},
                   {2, 1, 205},  {79, 25, 205}, {2, 22, 205}};
    for (const Corner& c : corners)
        EXPECT_EQ(run.Char(c.Column, c.Row), c.Char) << c.Column << "," << c.Row;
    EXPECT_EQ(run.Text(36, 1, 9), " Tavolin ");
    EXPECT_EQ(run.Attr(37, 1), 12);
    EXPECT_EQ(run.Attr(1, 1), 7);
    EXPECT_EQ(run.Text(12, 22, 14), " NOV 05, 1990 ");
    EXPECT_EQ(run.Text(56, 22, 13), " 10:32:05 am ");
    EXPECT_EQ(run.Attr(13, 22), 11);
    // The date takes 14 columns from 12 to 25, so the frame's horizontal line must still show at
    // 11 and start again at 26.
    EXPECT_EQ(run.Char(11, 22), 205);
    EXPECT_EQ(run.Char(26, 22), 205);
    EXPECT_EQ(TodayText.Text, "05NOV90");
    // The same day number stands for 5 November 1990 in the account files, as in the entry used
    // further down.
    EXPECT_EQ(TodayText.Day, 142753);
}

TEST(Menu, ZeroAtTheQuitQuestionKeepsItAndTheNextKeyIsAChoice) {
    MenuRun run;
    // The 7 brings up the quit question and the 0 leaves it standing, but the program is already
    // reading menu choices again. With the keys used up there, the question is still on row 11.
    run.Console.Keys("70");
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_NE(run.Row(11).find("Do you realy want to Quit  Y/N "), std::string::npos);
    // The working window starts at screen column 2, so its column 24 is screen column 25.
    EXPECT_EQ(run.Text(25, 11, 6), "Do you");  // window column 24

    MenuRun again;
    again.Console.Keys("70x");  // any other key redraws the menu
    again.RunProgram();
    EXPECT_EQ(again.Row(11).find("Do you"), std::string::npos);
    EXPECT_EQ(again.Text(34, 20, 13), "SELECT OPTION");
}

TEST(Menu, QuitAnswers) {
    struct Case {
        std::string Keys;
        // Of the answers tried, y in either case ends the program with 0. The others, Enter among
        // them, go back to the menu, where the keys run out and the result is -1.
        int ExitCode;
    } cases[] = {{"7Y", 0}, {"7y", 0}, {"7n", -1}, {"7N", -1}, {"7\r", -1}, {"7q", -1}};
    for (const Case& c : cases) {
        MenuRun run;
        run.Console.Keys(c.Keys);
        EXPECT_EQ(run.RunProgram(), c.ExitCode) << c.Keys;
        if (c.ExitCode == -1) {
            EXPECT_EQ(run.Text(34, 20, 13), "SELECT OPTION") << c.Keys;
        }
    }
}

TEST(Menu, ExtendedKeySecondCodeActsAsAChoice) {
    MenuRun run;
    // An extended key arrives as a zero followed by its scan code. The zero chooses nothing and
    // the code is read as an ordinary key, so the y that follows already answers the quit
    // question.
    run.Console.Extended('7').Keys("y");  // scan code 55 is the character "7"
    EXPECT_EQ(run.RunProgram(), 0);
}

TEST(Menu, FarewellAndKeyboardFlagsAtTheEnd) {
    MenuRun run;
    run.Console.LockFlags = 0x00;
    run.Console.Keys("7y");
    // Row 3 plays the command line the program was started from, with the cursor on the row below
    // it. The farewell replaces the command word and keeps the prompt: 4 columns of prompt and 29
    // of farewell make the 33 compared.
    PutText(1, 3, "C:\\>TAVOLIN");
    Screen.CursorX = 1;
    Screen.CursorY = 4;
    ASSERT_EQ(run.RunProgram(), 0);
    EXPECT_EQ(run.Row(3).substr(0, 33), "C:\\>  Thank You for using Tavolin");
    EXPECT_TRUE(run.Console.HandedBack);
    EXPECT_EQ(run.Console.Farewell, "  Thank You for using Tavolin");
    ASSERT_FALSE(run.Console.LockFlagsWritten.empty());
    // With saved flags of 0x00 the first write is the typing mode, 0x60, and the last one gives
    // back what was saved.
    EXPECT_EQ(run.Console.LockFlagsWritten.front(), 0x60);
    EXPECT_EQ(run.Console.LockFlagsWritten.back(), 0x00);
    EXPECT_EQ(Screen.CursorShape, CursorShapeLine);
}

TEST(StartUp, FarewellPlace) {
    struct Case {
        const char* Name;
        std::string RowText;
        int TextRow, CursorColumn, CursorRow;
        // The farewell goes on the row above the cursor, or on row 1 if the cursor is there. Its
        // column is the first blank less 7, the length of the command word: 11 characters put the
        // blank at 12 and the farewell at 5. A full row counts as 80 and gives 73, and a blank at
        // column 2 is too near the edge, so it is used as it is.
        int FarewellColumn, FarewellRow;
    } cases[] = {
        {"prompt and command word", "C:\\>TAVOLIN", 3, 1, 4, 5, 3},
        {"cursor on row 1", "ABCDEFGHIJ", 1, 1, 1, 4, 1},
        {"no blank up to column 80", std::string(80, 'x'), 5, 1, 6, 73, 5},
        {"blank within 7 columns", "A", 9, 1, 10, 2, 9},
    };
    for (const Case& c : cases) {
        MenuRun run;
        run.Console.Keys("7y");
        PutText(1, c.TextRow, c.RowText);
        Screen.CursorX = c.CursorColumn;
        Screen.CursorY = c.CursorRow;
        ASSERT_EQ(run.RunProgram(), 0) << c.Name;
        EXPECT_EQ(run.Text(c.FarewellColumn, c.FarewellRow, 7), "  Thank") << c.Name;
    }
}

TEST(StartUp, SavedColoursComeBack) {
    MenuRun run;
    run.Console.Keys("7y");
    // Cells are indexed from 0, so this is column 1 of row 3, directly above the cursor's row. Its
    // attribute has to be the current one again when the program ends.
    Screen.Cells[2][0].Attr = 0x1E;  // yellow on blue under the cursor's row above
    Screen.CursorX = 1;
    Screen.CursorY = 4;
    ASSERT_EQ(run.RunProgram(), 0);
    EXPECT_EQ(Screen.CurrentAttr, 0x1E);
}

TEST(KeyboardModes, ValuesFromTheSavedFlags) {
    struct Case {
        // Typing mode keeps the upper four saved bits and sets 0x60; cursor mode is the same with
        // 0x20 cleared. For 0x3C that gives 0x30, then 0x70 for typing and 0x50 for the cursor.
        uint8_t Saved, Typing, Cursor;
    } cases[] = {{0x00, 0x60, 0x40}, {0xFF, 0xF0, 0xD0}, {0x9F, 0xF0, 0xD0}, {0x3C, 0x70, 0x50},
                 {0x20, 0x60, 0x40}, {0x40, 0x60, 0x40}};
    for (const Case& c : cases) {
        RunState.SavedKeyboardFlags = c.Saved;
        EXPECT_EQ(TypingModeFlags(), c.Typing) << int(c.Saved);
        EXPECT_EQ(CursorModeFlags(), c.Cursor) << int(c.Saved);
    }
    // The flags are global, so the last case's 0x40 would otherwise reach the tests that follow.
    RunState.SavedKeyboardFlags = 0;
}

TEST(StartUp, MissingAccountShowsTheNoticeBeforeTheMenu) {
    ScreenRun run;
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_NE(run.Row(11).find("File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu"),
              std::string::npos);
    EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue");
    // The notice waits for its key before the menu is drawn, so no prompt may be on row 20 yet.
    EXPECT_EQ(run.Row(20).find("SELECT OPTION"), std::string::npos);
}

// A file its reader could not take whole is named at start, shown as read, and never
// saved over: adding refuses before its first prompt and the bytes stay as they were.
TEST(StartUp, AFileNotReadWholeIsNamedAndKept) {
    // One whole entry in the file's layout, three lines ended by CR LF: the code, the day number
    // and the amount. The cases damage it or add to it.
    const std::string entry = "DEP\r\n142753\r\n 5.0000000000E+02\r\n";
    const struct {
        const char* File;
        std::string Bytes;
        const char* Reason;
    } cases[] = {
        {"Tavol1.DAT", "BAL\n142750\n500\n", "lines ended by LF alone"},
        {"Tavol1.DAT", "BAL\r142750\r500\r", "lines ended by CR alone"},
        {"Tavol1.DAT", "\xEF\xBB\xBF" + entry, "a byte-order mark"},
        {"Tavol1.DAT", entry + "\x1A" + entry, "text after a Ctrl-Z"},
        {"Tavol1.DAT", "101\r\n\r\n142750\r\n-1\r\n", "lines out of step"},
        {"Tavol1.DAT", entry + "SC\r\n142753\r\n", "its last entry cut short"},
        {"Tavol3.DAT", "BAL\n142750\n500\n", "lines ended by LF alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        ScreenRun run;
        // When the damaged file is the uncleared one, a sound account has to exist too, or the
        // missing-account notice would take row 11 and the first key.
        if (std::string(c.File) != "Tavol1.DAT") run.WriteFile("Tavol1.DAT", entry);
        run.WriteFile(c.File, c.Bytes);
        // Adding saves the account, archiving the uncleared file too.
        const bool account = std::string(c.File) == "Tavol1.DAT";
        // The x ends the notice's pause; 2 then chooses adding and 6 archiving, whichever of the
        // two would save over the damaged file.
        run.Console.Keys("x").Keys(account ? "2" : "6");
        EXPECT_EQ(run.RunProgram(), -1);
        const std::string notice =
            std::string(c.File) + " has " + c.Reason + " - nothing will be saved over it";
        // The refusal of adding is on the screen now; the notice came before the menu.
        EXPECT_NE(run.Row(11).find(std::string(c.File) +
                                   " cannot be saved over: it could not be read whole"),
                  std::string::npos)
            << run.ScreenDump();
        EXPECT_EQ(run.ReadFile(c.File), c.Bytes);
        // In the first run the refusal has replaced the notice on row 11. This run has no keys and
        // stops at the notice itself.
        ScreenRun again;
        if (std::string(c.File) != "Tavol1.DAT") again.WriteFile("Tavol1.DAT", entry);
        again.WriteFile(c.File, c.Bytes);
        EXPECT_EQ(again.RunProgram(), -1);
        EXPECT_NE(again.Row(11).find(notice), std::string::npos) << again.ScreenDump();
        EXPECT_EQ(again.Attr(40, 11), 12);
    }
}

TEST(StartUp, UnclearedFileMeansBalanced) {
    MenuRun run;
    // The file's presence is what counts at the start, not its content: an empty one already marks
    // the account as balanced.
    run.WriteFile("Tavol3.DAT", "");
    run.RunProgram();
    EXPECT_TRUE(RunState.AccountBalanced);
}

TEST(DateTexts, LongDateLineAndShortTexts) {
    struct Case {
        int Year, Month, Day, Hour, Minute;
        const char* LongLine;
        const char* Text;
    } cases[] = {
        {1990, 11, 5, 10, 32, "Monday, NOVEMBER 05, 1990   -  10:32 am", "05NOV90"},
        {1991, 2, 14, 15, 7, "Thursday, FEBURARY 14, 1991   -   3:07 pm", "14FEB91"},
        {2005, 3, 5, 0, 0, "Saturday, MARCH 05, 2005   -  12:00 am", "05MAR05"},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.SetClock(c.Year, c.Month, c.Day, c.Hour, c.Minute, 0);
        EXPECT_EQ(RefreshDateTexts(), c.LongLine);
        DrawStatusLine();
        EXPECT_EQ(TodayText.Text, c.Text);
        // Drawing the status line also leaves the inside of the frame, columns 2 to 79 and rows 2
        // to 21, as the window, with the cursor at its top left and bright white as the colour.
        // Screens drawn next start from there.
        EXPECT_EQ(Screen.WindowLeft, 2);
        EXPECT_EQ(Screen.WindowTop, 2);
        EXPECT_EQ(Screen.WindowRight, 79);
        EXPECT_EQ(Screen.WindowBottom, 21);
        EXPECT_EQ(CursorColumn(), 1);
        EXPECT_EQ(CursorRow(), 1);
        EXPECT_EQ(Screen.CurrentAttr & 0x0F, 15);
    }
}

TEST(ContinuePause, BlinkingLineKeyAndWindowAfterwards) {
    ScreenRun run;
    run.Console.Extended(72);
    ASSERT_TRUE(run.Run([] {
        // The whole screen is made the window first, so the window found afterwards can only have
        // been set by the pause.
        SetTextWindow(1, 1, 80, 25);
        ContinuePrompt();
    }));
    EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue");
    EXPECT_EQ(run.Attr(29, 21), Blink | 13);
    EXPECT_EQ(run.Char(28, 21), ' ');
    EXPECT_EQ(RunState.LastKey, 0);  // an extended key ends the pause with 0; its code still waits
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(NextKey(), 72);
    EXPECT_EQ(Screen.WindowTop, 2);
    EXPECT_EQ(Screen.CurrentAttr & 0x0F, 15);
    EXPECT_EQ(run.Text(12, 22, 14), " NOV 05, 1990 ");
}

}  // namespace
