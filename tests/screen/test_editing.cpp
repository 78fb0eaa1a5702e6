// The editing screen: searching by number, code and Enter, changing and deleting
// amounts, and the account written back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "account/entries.h"
#include "operations/editing.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "support/harness.h"

namespace {

// Two numbered checks in a row, two DEP entries apart, a code after the checks, and a
// code at the tail so that a search that matches nothing is told from one that does.
const Items Account = {
    {"101", Day(1, 11, 1990), -25.50}, {"102", Day(2, 11, 1990), -40.00},
    {"103", Day(2, 11, 1990), -12.00}, {"104", Day(3, 11, 1990), -7.00},
    {"DEP", Day(3, 11, 1990), 500.00}, {"SC", Day(4, 11, 1990), -2.50},
    {"DEP", Day(4, 11, 1990), 100.00}, {"TELR", Day(5, 11, 1990), -20.00},
    {"ATM", Day(5, 11, 1990), -60.00}, {"XDEP", Day(5, 11, 1990), 30.00},
};

Items Without(Items list, const std::string& checkNo) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->CheckNo == checkNo) {
            list.erase(it);
            break;
        }
    return list;
}

Items WithAmount(Items list, const std::string& checkNo, double amount) {
    for (Item& item : list)
        if (item.CheckNo == checkNo) {
            item.Amount = amount;
            break;
        }
    return list;
}

struct EditRun : ScreenRun {
    explicit EditRun(const Items& list = Account) { WriteFile("Tavol1.DAT", AccountBytes(list)); }
    // A script that runs out leaves editing, and its list, in the middle.
    ~EditRun() {
        ReleaseEntries(EntryListHead);
        EntryListHead = nullptr;
        CurrentEntry = nullptr;
    }
    std::string Saved() const { return ReadFile("Tavol1.DAT"); }
    // The entry row of the edit screen, screen row 10.
    std::string ShownCheckNo() const { return Text(28, 10, 5); }
    std::string ShownAmount() const { return Text(48, 10, 8); }
};

TEST(EditSearchScreen, LayoutColoursAndCursorMode) {
    EditRun run;
    EXPECT_FALSE(run.Run(EditEntries));  // waits at the first search prompt
    EXPECT_EQ(run.Text(25, 6, 32), "\"Enter\" key to Select Next Check");
    EXPECT_EQ(run.Text(25, 7, 31), "Type  \"QUIT\"  to Suspend Search");
    EXPECT_EQ(run.Attr(25, 6), 7);
    EXPECT_EQ(run.Attr(25, 7), 7);
    EXPECT_EQ(run.Text(16, 9, 47), "Enter Check Number or RETURN for next entry =  ");
    EXPECT_EQ(run.Attr(16, 9), 14);
    EXPECT_EQ(Screen.CursorX, 63);
    EXPECT_EQ(Screen.CursorY, 9);
    EXPECT_EQ(ShiftFlags() & (CapsLockBit | NumLockBit), CapsLockBit);
}

TEST(EditScreen, LayoutColoursAndCursorOnFirstDigit) {
    EditRun run;
    run.Console.Line("");
    EXPECT_FALSE(run.Run(EditEntries));  // waits at the amount field of the head
    EXPECT_EQ(run.Text(26, 6, 29), "\"Del\" key to Erase This Check");
    EXPECT_EQ(run.Text(27, 7, 27), "\"Esc\" key to restore Amount");
    EXPECT_EQ(run.Attr(26, 6), 7);
    EXPECT_EQ(run.Text(26, 9, 30), "Check No.    Date       Amount");
    EXPECT_EQ(run.Attr(26, 9), 14);
    EXPECT_EQ(run.Text(28, 10, 28), "  101     01NOV90     -25.50");
    EXPECT_EQ(run.Attr(30, 10), 14);
    EXPECT_EQ(run.Attr(48, 10), 14);
    // The field starts on the first digit, so the minus sign stays left of what is typed.
    EXPECT_EQ(Screen.CursorX, 51);
    EXPECT_EQ(Screen.CursorY, 10);
}

TEST(EditScreen, TypingBlanksTheShownAmountButKeepsItsSign) {
    EditRun typing;
    typing.Console.Line("").Keys("3");
    typing.Run(EditEntries);
    EXPECT_EQ(typing.Text(48, 10, 14), "  -3          ");
}

// Each script ends at the amount field of the entry the last search found; a search
// that matched nothing says so on row 4 of the window.
TEST(EditSearch, FindsTheEntryNamed) {
    const std::string none(78, ' ');
    const std::string longText(60, 'Q');
    auto notFound = [](const std::string& text) {
        std::string line = text + " not found - this is the last entry";
        std::string row(78, ' ');
        row.replace((78 - line.size()) / 2, line.size(), line);
        return row;
    };
    struct Case {
        const char* Name;
        std::vector<const char*>
            Steps;  // search texts, each but the last followed by Enter at the amount
        const char* CheckNo;
        const char* Amount;
        std::string Notice;  // screen row 5, columns 2 to 79
    } cases[] = {
        {"Enter at the first prompt shows the head", {""}, "  101", "  -25.50", none},
        {"Enter moves on in turn", {"", ""}, "  102", "  -40.00", none},
        {"a check number", {"103"}, "  103", "  -12.00", none},
        {"a lower number from a later check starts at the head",
         {"103", "102"},
         "  102",
         "  -40.00",
         none},
        {"a number that does not exist shows the last entry",
         {"999"},
         " XDEP",
         "   30.00",
         notFound("999")},
        {"a code, upper-cased", {"dep"}, "  DEP", "  500.00", none},
        {"the same code again finds the first one again",
         {"dep", "DEP"},
         "  DEP",
         "  500.00",
         none},
        {"Enter after a code moves on", {"dep", ""}, "   SC", "   -2.50", none},
        {"0 from a check stops at the first code", {"", "0"}, "  DEP", "  500.00", none},
        {"000 does the same", {"", "000"}, "  DEP", "  500.00", none},
        {"a text of more than 5 characters never matches",
         {"deposit"},
         " XDEP",
         "   30.00",
         notFound("DEPOSIT")},
        {"a code from a later entry starts at the head",
         {"ATM", "TELR"},
         " TELR",
         "  -20.00",
         none},
        {"the last entry found by its code is found", {"xdep"}, " XDEP", "   30.00", none},
        {"a code that no entry has", {"", "BAL"}, " XDEP", "   30.00", notFound("BAL")},
        {"a long text is cut to leave the notice whole",
         {longText.c_str()},
         " XDEP",
         "   30.00",
         notFound(std::string(43, 'Q'))},
    };
    for (const Case& c : cases) {
        EditRun run;
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            run.Console.Line(c.Steps[i]);
            if (i + 1 < c.Steps.size()) run.Console.Line("");
        }
        EXPECT_FALSE(run.Run(EditEntries)) << c.Name;
        EXPECT_EQ(run.ShownCheckNo(), c.CheckNo) << c.Name;
        EXPECT_EQ(run.ShownAmount(), c.Amount) << c.Name;
        EXPECT_EQ(run.Text(26, 9, 9), "Check No.") << c.Name;
        EXPECT_EQ(run.Text(2, 5, 78), c.Notice) << c.Name;
        if (c.Notice != none) {
            EXPECT_EQ(run.Attr(2 + int(c.Notice.find_first_not_of(' ')), 5), 12) << c.Name;
        }
        // The field still waits where the amount stands.
        EXPECT_EQ(Screen.CursorY, 10) << c.Name;
    }
}

// Numbers past 16 bits, in the order the sort leaves them; 4463 has the low 16 bits of
// 69999, and the codes at the tail tell a failed search from a found one.
TEST(EditSearch, ReachesNumbersAbove32767) {
    const Items high = {
        {"101", Day(1, 11, 1990), -1.00},   {"4463", Day(1, 11, 1990), -2.00},
        {"32767", Day(1, 11, 1990), -3.00}, {"32768", Day(1, 11, 1990), -4.00},
        {"40000", Day(2, 11, 1990), -5.00}, {"65535", Day(2, 11, 1990), -6.00},
        {"65536", Day(2, 11, 1990), -7.00}, {"69999", Day(3, 11, 1990), -8.00},
        {"99999", Day(3, 11, 1990), -9.00}, {"DEP", Day(4, 11, 1990), 500.00},
        {"XDEP", Day(5, 11, 1990), 30.00},
    };
    struct Case {
        std::vector<const char*> Steps;
        const char* CheckNo;
        const char* Amount;
    } cases[] = {
        {{"40000"}, "40000", "   -5.00"},          {{"65536"}, "65536", "   -7.00"},
        {{"69999"}, "69999", "   -8.00"},          {{"99999"}, "99999", "   -9.00"},
        {{"99999", "40000"}, "40000", "   -5.00"},  // lower: from the head again
        {{"32768", "32767"}, "32767", "   -3.00"}, {{"40000", "99998"}, " XDEP", "   30.00"},
    };
    for (const Case& c : cases) {
        EditRun run(high);
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            run.Console.Line(c.Steps[i]);
            if (i + 1 < c.Steps.size()) run.Console.Line("");
        }
        EXPECT_FALSE(run.Run(EditEntries)) << c.Steps.back();
        EXPECT_EQ(run.ShownCheckNo(), c.CheckNo) << c.Steps.back();
        EXPECT_EQ(run.ShownAmount(), c.Amount) << c.Steps.back();
    }
}

TEST(EditEnd, WalksAndSavesUnchanged) {
    struct Case {
        const char* Name;
        Items List;
        std::vector<const char*> Lines;  // every line is one Enter-ended answer
    } cases[] = {
        {"Enter at every prompt and field", Account,
         {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
        {"quit at once", Account, {"quit"}},
        {"one entry gives one step", {{"DEP", Day(1, 11, 1990), 75.25}}, {"", ""}},
        {"an empty account saves at once", {}, {}},
        {"Esc then Enter keeps the amount", Account, {"102", "77\x1b", "QUIT"}},
    };
    for (const Case& c : cases) {
        EditRun run(c.List);
        for (const char* line : c.Lines) run.Console.Line(line);
        EXPECT_TRUE(run.Run(EditEntries)) << c.Name;
        EXPECT_EQ(run.Saved(), AccountBytes(c.List)) << c.Name;
        EXPECT_EQ(run.Console.KeysLeft(), 0u) << c.Name;
        EXPECT_EQ(ShiftFlags() & (CapsLockBit | NumLockBit), CapsLockBit | NumLockBit) << c.Name;
    }
}

TEST(EditAmount, EscShowsTheStoredAmountAndStartsAnew) {
    EditRun run;
    run.Console.Line("102").Keys("77\x1b");
    EXPECT_FALSE(run.Run(EditEntries));
    EXPECT_EQ(run.Text(48, 10, 14), "  -40.00      ");
    EXPECT_EQ(Screen.CursorX, 51);
}

TEST(EditAmount, EscThenANewAmountStoresIt) {
    EditRun retyped;
    retyped.Console.Line("102").Keys("77\x1b").Line("45").Line("QUIT");
    EXPECT_TRUE(retyped.Run(EditEntries));
    EXPECT_EQ(retyped.Saved(), AccountBytes(WithAmount(Account, "102", -45)));
}

TEST(EditAmount, SignOfTheNewAmount) {
    struct Case {
        const char* Search;
        const char* Typed;
        const char* CheckNo;
        double Stored;
    } cases[] = {
        {"102", "45", "102", -45},   {"", "45", "101", -45},     {"SC", "2", "SC", -2},
        {"TELR", "20", "TELR", -20}, {"DEP", "100", "DEP", 100}, {"XDEP", "10", "XDEP", 10},
        {"ATM", "60", "ATM", 60},    {"102", "0", "102", 0},     {"102", "12.5", "102", -12.5},
    };
    for (const Case& c : cases) {
        EditRun run;
        run.Console.Line(c.Search).Line(c.Typed).Line("QUIT");
        EXPECT_TRUE(run.Run(EditEntries)) << c.Search << " " << c.Typed;
        EXPECT_EQ(run.Saved(), AccountBytes(WithAmount(Account, c.CheckNo, c.Stored)))
            << c.Search << " " << c.Typed;
    }
}

// A search text that is not a number reaches a check only when nothing matched; the
// check still lowers the balance.
TEST(EditAmount, CheckReachedByAFailedTextSearchIsNegative) {
    Items list = {{"DEP", Day(1, 11, 1990), 50}, {"107", Day(2, 11, 1990), -5}};
    EditRun run(list);
    run.Console.Line("NONE").Line("45");
    EXPECT_TRUE(run.Run(EditEntries));
    EXPECT_EQ(run.Saved(), AccountBytes(WithAmount(list, "107", -45)));
}

TEST(EditDelete, DelAndCapitalSRemoveTheEntryFromTheFile) {
    struct Case {
        const char* Name;
        KeyPress Key;
    } cases[] = {
        {"Del", {0, Scan::Del}},
        {"S", {'S', 0}},
        {"s with Caps Lock on", {'s', 0}},
    };
    for (const Case& c : cases) {
        EditRun run;
        run.Console.Line("102").Key(c.Key).Line("QUIT");
        EXPECT_TRUE(run.Run(EditEntries)) << c.Name;
        EXPECT_EQ(run.Saved(), AccountBytes(Without(Account, "102"))) << c.Name;
        EXPECT_FALSE(run.Exists("NUL")) << c.Name;
    }
}

TEST(EditDelete, DeletedEntryShowsDeleted) {
    EditRun run;
    run.Console.Line("102").Extended(Scan::Del).Line("102");
    EXPECT_FALSE(run.Run(EditEntries));
    EXPECT_EQ(run.Text(28, 10, 28), "  102     02NOV90    DELETED");
}

TEST(EditDelete, DeletedEntryCannotBeChanged) {
    EditRun typed;
    typed.Console.Line("102").Extended(Scan::Del).Line("102").Line("55").Line("QUIT");
    EXPECT_TRUE(typed.Run(EditEntries));
    EXPECT_EQ(typed.Saved(), AccountBytes(Without(Account, "102")));
}

TEST(EditMissingFile, NoticeThenTypingModeAndNothingWritten) {
    ScreenRun run;
    run.Console.Keys("x");  // the notice's pause
    EXPECT_TRUE(run.Run(EditEntries));
    EXPECT_NE(run.Row(11).find("File Does Not Exist"), std::string::npos);
    EXPECT_FALSE(run.Exists("Tavol1.DAT"));
    ASSERT_FALSE(run.Console.LockFlagsWritten.empty());
    EXPECT_EQ(run.Console.LockFlagsWritten.back() & NumLockBit, NumLockBit);
    EXPECT_EQ(ShiftFlags() & (CapsLockBit | NumLockBit), CapsLockBit | NumLockBit);
}

// A save that cannot reach the disk (a file size limit, in a child so that the limit
// stays there) is reported, and the old file stays whole.
TEST(EditSave, FailedSaveIsReportedAndTheOldFileKept) {
    EditRun run;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LimitFileSize(40);
        run.Console.Line("102").Line("45").Line("QUIT").Keys("x");
        bool ended = run.Run(EditEntries);
        std::string row = run.Row(11);
        size_t first = row.find_first_not_of(' ', 1);
        bool refused = first != std::string::npos && first < 79 &&
                       (run.Attr(int(first) + 1, 11) & 0x0F) == 12;
        bool typing = (ShiftFlags() & NumLockBit) != 0;
        _exit(ended && refused && typing && run.Console.KeysLeft() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.Saved(), AccountBytes(Account));
}

}  // namespace
