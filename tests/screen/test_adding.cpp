// The adding screen: the instructions and prompts, what each typed entry is stored as,
// QUIT, the sorted save and a save that cannot reach the disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "account/entries.h"
#include "operations/adding.h"
#include "platform/screen.h"
#include "scripted_console.h"
#include "support/harness.h"

namespace {

const DayNumber Today = Day(5, 11, 1990);

// One entry as typed: the check number line, the date line, the amount keys.
struct Typed {
    std::string CheckNo, Date, Amount;
};

// Adding stopped while an entry is typed: that entry is not in the list yet, so the
// harness, which releases the list, does not release it.
void AddUntilTheKeysRunOut() {
    try {
        AddEntries();
    } catch (const ScriptEnded&) {
        ReleaseEntries(CurrentEntry);
        CurrentEntry = nullptr;
        throw;
    }
}

void Type(ScriptedConsole& console, const Typed& entry) {
    console.Line(entry.CheckNo).Line(entry.Date).Keys(entry.Amount + "\r");
}

TEST(Adding, EachTypedEntryIsStoredAsItsCodeSays) {
    struct Case {
        Typed Keys;
        Item Stored;
    };
    const Case cases[] = {
        {{"101", "", "12.50"}, {"101", Today, -12.5}},
        {{"DEP", "", "100"}, {"DEP", Today, 100}},
        {{"SC", "", "3"}, {"SC", Today, -3}},
        {{"TELR", "", "20"}, {"TELR", Today, -20}},
        {{"BAL", "", "500"}, {"BAL", Today, 500}},
        {{"XDEP", "", "5"}, {"XDEP", Today, 5}},
        {{"dep", "", "100"}, {"DEP", Today, 100}},
        {{"DEPOSIT", "", "100"}, {"DEPOS", Today, -100}},
        {{"QUITS", "", "1"}, {"QUITS", Today, -1}},
        {{"", "", "4"}, {"", Today, -4}},
        {{"102", "", ""}, {"102", Today, 0}},
        {{"103", "", "1/2"}, {"103", Today, 0}},
        {{"DEP", "", ""}, {"DEP", Today, 0}},
        {{"104", "03NOV90", "1"}, {"104", Day(3, 11, 1990), -1}},
        {{"105", "01DEC90", "1"}, {"105", Day(1, 12, 1990), -1}},  // after today: kept
        {{"106", "31FEB90", "1"}, {"106", Today, -1}},
        // Only what is typed is the answer, not the date shown under it.
        {{"107", "03", "1"}, {"107", Today, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.Keys.CheckNo + "\" \"" + c.Keys.Date + "\" \"" + c.Keys.Amount +
                     "\"");
        ScreenRun run;
        Type(run.Console, c.Keys);
        run.Console.Line("QUIT");
        ASSERT_TRUE(run.Run(AddEntries));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes({c.Stored}));
    }
}

TEST(Adding, QuitInAnyCaseEndsAndSaves) {
    const Items account = {{"DEP", Day(2, 11, 1990), 500}, {"101", Day(1, 11, 1990), -25.5}};
    struct Case {
        const char* Quit;
        bool WithFile;
    };
    const Case cases[] = {{"QUIT", false}, {"quit", false}, {"Quit", true}, {"QUIT", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Quit) + (c.WithFile ? " with a file" : " with no file"));
        ScreenRun run;
        if (c.WithFile) run.WriteFile("Tavol1.DAT", AccountBytes(account));
        run.Console.Line(c.Quit);
        ASSERT_TRUE(run.Run(AddEntries));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        ASSERT_TRUE(run.Exists("Tavol1.DAT"));
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), c.WithFile ? AccountBytes(account) : "");
    }
}

TEST(Adding, EntriesTypedInAnyOrderAreSavedSorted) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT",
                  AccountBytes({{"DEP", Day(2, 11, 1990), 500}, {"101", Day(1, 11, 1990), -25.5}}));
    Type(run.Console, {"105", "04NOV90", "7"});
    Type(run.Console, {"103", "", "8.25"});
    Type(run.Console, {"BAL", "01NOV90", "250"});
    run.Console.Line("QUIT");
    ASSERT_TRUE(run.Run(AddEntries));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes({{"BAL", Day(1, 11, 1990), 250},
                                                        {"DEP", Day(2, 11, 1990), 500},
                                                        {"101", Day(1, 11, 1990), -25.5},
                                                        {"103", Today, -8.25},
                                                        {"105", Day(4, 11, 1990), -7}}));
    // Back in the working window, cleared, with the cursor hidden.
    EXPECT_EQ(Screen.WindowTop, 2);
    EXPECT_EQ(Screen.WindowBottom, 21);
    EXPECT_EQ(Screen.CursorShape, CursorShapeHidden);
    for (int row = 2; row <= 21; ++row)
        EXPECT_EQ(run.Text(2, row, 78), std::string(78, ' ')) << row;
    EXPECT_EQ(EntryListHead, nullptr);
}

const std::string CheckNoPrompt = "                                 Check No.  ";
const std::string DatePrompt = "                                 Date       ";
const std::string AmountPrompt = "                                 Amount     ";

TEST(AddingScreen, InstructionsPromptsAndTheOfferedDate) {
    ScreenRun run;
    run.Console.Line("101").Keys("1");  // stops inside the date line, one character typed
    EXPECT_FALSE(run.Run(AddUntilTheKeysRunOut));

    EXPECT_EQ(run.Text(2, 6, 78),
              std::string(22, ' ') + "Check No. entry can be Non-Numeric:" + std::string(21, ' '));
    EXPECT_EQ(run.Text(2, 7, 78),
              std::string(28, ' ') + "DEP, BAL, TELR, XDEP, SC" + std::string(26, ' '));
    EXPECT_EQ(run.Text(2, 9, 78), std::string(19, ' ') +
                                      "To Suspend Entries Type QUIT After Check No." +
                                      std::string(15, ' '));
    EXPECT_EQ(run.Attr(24, 6), 7);
    EXPECT_EQ(run.Attr(30, 7), 7);
    EXPECT_EQ(run.Attr(21, 9), 14);
    EXPECT_EQ(Screen.CursorShape, CursorShapeLine);

    EXPECT_EQ(run.Text(2, 11, 47), CheckNoPrompt + "101");
    EXPECT_EQ(run.Attr(35, 11), 14);
    EXPECT_EQ(run.Attr(46, 11), 14);
    // The offered date, overwritten where typed.
    EXPECT_EQ(run.Text(2, 12, 51), DatePrompt + "15NOV90");
    EXPECT_EQ(run.Attr(52, 12), 14);
    EXPECT_EQ(Screen.CursorX, 47);
    EXPECT_EQ(Screen.CursorY, 12);
}

TEST(AddingScreen, EntriesScrollUnderTheInstructions) {
    ScreenRun run;
    Type(run.Console, {"101", "", "1"});
    Type(run.Console, {"102", "", "2"});
    Type(run.Console, {"103", "", "3"});
    EXPECT_FALSE(run.Run(AddUntilTheKeysRunOut));  // waits at the fourth check number

    // Each entry takes three rows and a blank one; the third pushed the area up two rows.
    EXPECT_EQ(run.Text(2, 11, 45), AmountPrompt + "1");
    EXPECT_EQ(run.Text(2, 12, 78), std::string(78, ' '));
    EXPECT_EQ(run.Text(2, 13, 47), CheckNoPrompt + "102");
    EXPECT_EQ(run.Text(2, 17, 47), CheckNoPrompt + "103");
    EXPECT_EQ(run.Text(2, 18, 51), DatePrompt + "05NOV90");
    EXPECT_EQ(run.Text(2, 19, 45), AmountPrompt + "3");
    EXPECT_EQ(run.Text(2, 20, 78), std::string(78, ' '));
    EXPECT_EQ(run.Text(2, 21, 78), CheckNoPrompt + std::string(34, ' '));
    EXPECT_NE(run.Row(9).find("To Suspend Entries Type QUIT After Check No."), std::string::npos);
    EXPECT_NE(run.Row(6).find("Check No. entry can be Non-Numeric:"), std::string::npos);
}

// A save that cannot reach the disk (a file size limit, in a child so that the limit
// stays there) is refused on the screen, and the old file stays whole.
TEST(AddingSave, FailedSaveIsReportedAndTheOldFileKept) {
    ScreenRun run;
    const std::string old = AccountBytes({{"DEP", Day(2, 11, 1990), 500}});
    run.WriteFile("Tavol1.DAT", old);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LimitFileSize(40);
        Type(run.Console, {"101", "", "12.50"});
        Type(run.Console, {"102", "", "7"});
        run.Console.Line("QUIT").Keys("x");  // "x" for the refusal's pause
        bool ended = run.Run(AddEntries);
        std::string row = run.Row(11);
        size_t first = row.find_first_not_of(' ', 1);
        bool refused = row.find("NOT saved") != std::string::npos && first < 79 &&
                       (run.Attr(int(first) + 1, 11) & 0x0F) == 12;
        bool paused = run.Row(21).find("Hit any Key to Continue") != std::string::npos;
        _exit(ended && refused && paused && run.Console.KeysLeft() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), old);
}

}  // namespace
