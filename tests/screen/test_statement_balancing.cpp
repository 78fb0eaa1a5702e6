// Balancing from the bank's statement file: F3's field on row 4, the matching's tags and
// balance, the review of what the bank and the account disagree on, and what is saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/entries.h"
#include "frame/state.h"
#include "operations/balancing.h"
#include "operations/path_field.h"
#include "operations/statement_balancing.h"
#include "platform/screen.h"
#include "scripted_console.h"
#include "support/harness.h"

namespace {

const std::string Fixtures = TAVOLIN_STATEMENT_FILES;

KeyPress Ext(uint8_t scan) {
    return KeyPress{0, scan};
}
using Keys = std::vector<KeyPress>;
Keys Typed(const std::string& text) {
    Keys keys;
    for (char c : text) keys.push_back(KeyPress{uint8_t(c), 0});
    return keys;
}
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
void Script(ScriptedConsole& console, const Keys& keys) {
    for (const KeyPress& key : keys) console.Key(key);
}
const Keys F1 = {Ext(Scan::F1)}, F3 = {Ext(Scan::F3)}, F4 = {Ext(Scan::F4)}, F5 = {Ext(Scan::F5)},
           F6 = {Ext(Scan::F6)}, F9 = {Ext(Scan::F9)}, Down = {Ext(Scan::Down)},
           Up = {Ext(Scan::Up)}, Home = {Ext(Scan::Home)}, End = {Ext(Scan::End)},
           PgDn = {Ext(Scan::PgDn)}, PgUp = {Ext(Scan::PgUp)}, Esc = Typed("\x1b"),
           Enter = Typed("\r"), Tab = Typed("\t");
[[maybe_unused]] Keys Times(const Keys& keys, int n) {
    Keys all;
    for (int i = 0; i < n; ++i) all = all + keys;
    return all;
}

// February 2024 as the register has it, against which every fixture matches with check
// 103 outstanding.
const Item Bal{"BAL", 154893, 1000}, Payroll{"DEP", 154894, 1500}, Check101{"101", 154896, -125.5},
    Check102{"102", 154900, -60}, Atm{"TELR", 154907, -100}, Deposit{"DEP", 154912, 250.25},
    Check103{"103", 154920, -42}, Charge{"SC", 154922, -5};
const Items Month = {Bal, Payroll, Check101, Check102, Atm, Deposit, Check103, Charge};
Items Without(const Items& items, const std::string& checkNo) {
    Items kept;
    for (const Item& item : items)
        if (item.CheckNo != checkNo) kept.push_back(item);
    return kept;
}

const std::string Balanced =
    "      Statement    2459.75   Cleared    2459.75   Difference       0.00      ";

TEST(StatementFile, EveryFormatBalancesToZero) {
    struct Case {
        const char* File;
        bool BalanceKnown;
    } cases[] = {
        {"ofx1_checking.ofx", true},  {"ofx2_checking.ofx", true},    {"qfx_checking.qfx", true},
        {"ofx_savings_checking.ofx", true}, {"qif_checking.qif", false}, {"csv_signed.csv", true},
        {"csv_debit_credit.csv", true}, {"csv_summary.csv", true},    {"csv_no_header.csv", false},
        {"csv_semicolon.csv", true},  {"csv_marks.csv", true},        {"csv_pending.csv", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Month));
        Script(run.Console, F3 + Typed(Fixtures + "/" + c.File) + Enter);
        // Where the file gives no balance, F2 takes the paper statement's.
        if (!c.BalanceKnown) Script(run.Console, {Ext(Scan::F2)});
        if (!c.BalanceKnown) Script(run.Console, Typed("2459.75\r"));
        Script(run.Console, F1);
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes(Without(Month, "103")));
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes({Check103}));
        EXPECT_TRUE(AccountBalanced);
        EXPECT_TRUE(StatementTaken);
        EXPECT_DOUBLE_EQ(StatementBalance, 2459.75);
    }
}

// The screen as the script leaves it, while balancing still waits for a key.
struct Waiting {
    ScreenRun Run;
    explicit Waiting(const Items& account) { Run.WriteFile("Tavol1.DAT", AccountBytes(account)); }
    void Until(const Keys& keys) {
        Script(Run.Console, keys);
        EXPECT_FALSE(Run.Run(BalanceAccount));
        EXPECT_EQ(Run.Console.KeysLeft(), 0u);
    }
};

TEST(StatementFile, RowFourAfterTheFile) {
    struct Case {
        const char* Name;
        std::string File;
        Keys After;
        std::string Line;  // screen columns 2 to 78 of row 4
        uint8_t Colour;    // at its first character
    } cases[] = {
        {"the statement line", "ofx1_checking.ofx", {}, Balanced, 7},
        {"a balance unknown", "qif_checking.qif", {},
         std::string(26, ' ') + "statement balance unknown" + std::string(26, ' '), 11},
        {"the note goes with the next key", "qif_checking.qif", Down, std::string(77, ' '), 7},
        {"skipped rows noted", "csv_pending.csv", {},
         std::string(27, ' ') + "2 pending rows skipped" + std::string(28, ' '), 11},
        {"and then the line", "csv_pending.csv", Down, Balanced, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Month);
        waiting.Until(F3 + Typed(Fixtures + "/" + c.File) + Enter + c.After);
        EXPECT_EQ(waiting.Run.Text(2, 4, 77), c.Line);
        size_t first = c.Line.find_first_not_of(' ');
        if (first != std::string::npos) {
            EXPECT_EQ(waiting.Run.Attr(int(first) + 2, 4), c.Colour);
        }
        // The outstanding check is tagged: white.
        EXPECT_EQ(waiting.Run.Attr(28, 11), 15);
        EXPECT_EQ(waiting.Run.Attr(28, 10), 7);
    }
}

void Touch(const std::string& name, int secondsAgo) {
    auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(name, now - std::chrono::seconds(secondsAgo));
}

TEST(StatementFile, TheNewestStatementFileIsOffered) {
    Waiting waiting(Month);
    waiting.Run.WriteFile("older.ofx", "x");
    waiting.Run.WriteFile("Newest.QIF", "x");
    waiting.Run.WriteFile("notes.txt", "x");
    waiting.Run.WriteFile("old.csv", "x");
    std::filesystem::create_directory("folder.ofx");
    Touch("older.ofx", 300);
    Touch("old.csv", 400);
    Touch("Newest.QIF", 100);
    Touch("notes.txt", 10);
    Touch("folder.ofx", 5);
    waiting.Until(F3);
    EXPECT_EQ(waiting.Run.Text(2, 4, 77),
              std::string(18, ' ') + "Statement file: Newest.QIF" + std::string(33, ' '));
    EXPECT_EQ(waiting.Run.Attr(20, 4), 14);
    EXPECT_EQ(waiting.Run.Attr(36, 4), 14);
    EXPECT_EQ(Screen.CursorShape, CursorShapeLine);
    EXPECT_EQ(NewestStatementFile(), "Newest.QIF");
}

TEST(StatementFile, TheFieldTakesWhatIsTyped) {
    const std::string path = Fixtures + "/ofx1_checking.ofx";
    struct Case {
        const char* Name;
        Keys Pressed;
        bool Matched;
    } cases[] = {
        {"the default taken with Enter", F3 + Enter, true},
        {"typing replaces the default", F3 + Typed(path) + Enter, true},
        {"Backspace edits the default", F3 + Typed("\b\bfx\r"), true},
        {"Left, Del and Home edit it", F3 + Keys{Ext(Scan::Left), Ext(Scan::Del)} + Typed("x") +
                                           Home + Keys{Ext(Scan::Del)} + Typed("m\r"),
         true},
        {"a typed name that is wrong", F3 + Typed("march.ofy\r"), false},
        {"= acts as F3", Typed("=\r"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Month);
        std::filesystem::copy_file(path, "march.ofx");
        waiting.Until(c.Pressed);
        EXPECT_EQ(waiting.Run.Text(2, 4, 77) == Balanced, c.Matched) << waiting.Run.Row(4);
    }
}

// Rows cell by cell, characters and attributes.
std::vector<uint8_t> Cells(const ScreenRun& run, int firstRow, int lastRow) {
    std::vector<uint8_t> cells;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 1; column <= 80; ++column) {
            cells.push_back(run.Char(column, row));
            cells.push_back(run.Attr(column, row));
        }
    return cells;
}

TEST(StatementFile, EscInAFieldLeavesTheScreenAsItWas) {
    struct Case {
        const char* Name;
        Keys Before;  // what row 4 shows first
        Keys Field;
    } cases[] = {
        {"a blank row", {}, F3 + Typed("abc\x1b")},
        {"the statement line", Keys{Ext(Scan::F2)} + Typed("80\r"), F3 + Typed("ab\x1b")},
        {"the account's digits", {}, F3 + Typed(Fixtures + "/ofx_two_checking.ofx\r") + Typed("43\x1b")},
        {"Enter on an empty field", {}, F3 + Typed("\r")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting before(Month);
        before.Until(c.Before + Down + F9);
        Waiting after(Month);
        after.Until(c.Before + c.Field + Down + F9);
        EXPECT_EQ(Cells(after.Run, 1, 21), Cells(before.Run, 1, 21));
        EXPECT_FALSE(StatementTaken && c.Before.empty());
    }
}

TEST(StatementFile, SeveralCheckingAccountsAskForTheDigits) {
    Waiting asked(Month);
    asked.Until(F3 + Typed(Fixtures + "/ofx_two_checking.ofx\r") + Typed("4x3"));
    EXPECT_EQ(asked.Run.Text(2, 4, 77),
              std::string(18, ' ') + "Last digits of the account (8765, 4321): 43" + std::string(16, ' '));
    EXPECT_EQ(asked.Run.Attr(20, 4), 14);

    Waiting chosen(Month);
    chosen.Until(F3 + Typed(Fixtures + "/ofx_two_checking.ofx\r") + Typed("4321\r"));
    EXPECT_EQ(chosen.Run.Text(2, 4, 77), Balanced);

    // The other account's lines match nothing: the review lists them, none marked.
    Waiting other(Month);
    other.Until(F3 + Typed(Fixtures + "/ofx_two_checking.ofx\r") + Typed("8765\r"));
    EXPECT_NE(other.Run.Row(2).find("Statement file ofx_two_checking.ofx"), std::string::npos);
    EXPECT_NE(other.Run.Row(4).find("missing"), std::string::npos) << other.Run.Row(4);
    EXPECT_NE(other.Run.Row(5).find("missing"), std::string::npos) << other.Run.Row(5);
    EXPECT_EQ(other.Run.Char(3, 4), ' ');
    EXPECT_EQ(other.Run.Char(3, 5), ' ');
}

TEST(StatementFile, RefusalsShowUntilTheNextKey) {
    struct Case {
        const char* Name;
        std::string Typed;
        std::string Line;
    } cases[] = {
        {"no such file", "nothing.ofx", "nothing.ofx: no such file"},
        // Too long with the whole path: the file's name stands for it.
        {"a card statement", Fixtures + "/ofx_card.ofx",
         "ofx_card.ofx: it is a credit card statement, not a bank account's"},
        {"a directory", ".", ".: not a regular file"},
        {"already balanced", "old.csv", "old.csv: already balanced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Month);
        waiting.Run.WriteFile("old.csv", "Date,Amount\n01/10/2024,-5.00\n");
        waiting.Until(F3 + Typed(c.Typed + "\r"));
        std::string row = waiting.Run.Text(2, 4, 77);
        size_t at = row.find(c.Line);
        ASSERT_NE(at, std::string::npos) << row;
        EXPECT_EQ(waiting.Run.Attr(int(at) + 2, 4), 12);
        // Nothing of the file was taken.
        EXPECT_FALSE(StatementTaken);
        EXPECT_EQ(waiting.Run.Attr(28, 11), 7);

        Waiting next(Month);
        next.Run.WriteFile("old.csv", "Date,Amount\n01/10/2024,-5.00\n");
        next.Until(F3 + Typed(c.Typed + "\r") + Down);
        EXPECT_EQ(next.Run.Text(2, 4, 77), std::string(77, ' '));
        EXPECT_EQ(next.Run.Char(26, 6), 16);  // the key acted as well
    }
}

TEST(StatementFile, TabCompletesTheName) {
    ScreenRun run;
    std::filesystem::create_directory("statements");
    std::filesystem::create_directory("statements/march");
    run.WriteFile("statements/march.ofx", "");
    run.WriteFile("statements/march.qif", "");
    run.WriteFile("statements/april.csv", "");
    run.WriteFile("statements/.hidden.ofx", "");
    setenv("HOME", run.Dir.c_str(), 1);
    struct Case {
        const char* Typed;
        int Cycle;
        const char* Completed;
        bool Found, Several;
    } cases[] = {
        {"sta", 0, "statements/", true, false},
        {"statements/a", 0, "statements/april.csv", true, false},
        {"statements/m", 0, "statements/march", true, true},
        {"statements/march", 1, "statements/march/", true, true},
        {"statements/march", 2, "statements/march.ofx", true, true},
        {"statements/march", 4, "statements/march/", true, true},
        {"statements/.h", 0, "statements/.hidden.ofx", true, false},
        {"statements/x", 0, "statements/x", false, false},
        {"~", 0, "~/", true, false},
        {"~/statements/ap", 0, "~/statements/april.csv", true, false},
        {"nowhere/a", 0, "nowhere/a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        std::string completed;
        bool several = false;
        EXPECT_EQ(CompletePath(c.Typed, c.Cycle, completed, several), c.Found);
        EXPECT_EQ(completed, c.Completed);
        EXPECT_EQ(several, c.Several);
    }
}

TEST(StatementFile, TabInTheField) {
    struct Case {
        const char* Name;
        Keys Pressed;
        std::string Shown;  // after the prompt
        int Bells;
    } cases[] = {
        {"one name", F3 + Typed("statem") + Tab, "statements/", 0},
        {"the shared start", F3 + Typed("st") + Tab, "stat", 0},
        {"as far as the names agree", F3 + Typed("statements/m") + Tab, "statements/march", 0},
        {"then each of them", F3 + Typed("statements/march") + Tab + Tab + Tab,
         "statements/march.ofx", 1},
        {"nothing fits", F3 + Typed("statements/x") + Tab, "statements/x", 1},
        {"the default edited, then completed", F3 + Typed("\b") + Tab, "stat.csv", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Month);
        std::filesystem::create_directory("statements");
        std::filesystem::create_directory("statements/march");
        waiting.Run.WriteFile("statements/march.ofx", "");
        waiting.Run.WriteFile("statements/march.qif", "");
        waiting.Run.WriteFile("stat.csv", "");
        waiting.Until(c.Pressed);
        EXPECT_EQ(waiting.Run.Text(36, 4, 43), c.Shown + std::string(43 - c.Shown.size(), ' '));
        EXPECT_EQ(waiting.Run.Console.Bells, c.Bells);
    }
}

TEST(StatementFile, LongPathsScroll) {
    Waiting waiting(Month);
    std::string name = std::string(60, 'a') + ".ofx";
    waiting.Until(F3 + Typed(name));
    // The field's 43 columns show the end, with the cursor after it.
    EXPECT_EQ(waiting.Run.Text(36, 4, 43), name.substr(name.size() - 42) + " ");
    EXPECT_EQ(Screen.CursorX, 78);
    Waiting home(Month);
    home.Until(F3 + Typed(name) + Home);
    EXPECT_EQ(home.Run.Text(36, 4, 43), name.substr(0, 43));
    EXPECT_EQ(Screen.CursorX, 36);
    // Names are UTF-8: shown in CP437, "?" where it has no such character, kept whole.
    Waiting other(Month);
    std::filesystem::create_directories("u/caf\xC3\xA9");
    other.Run.WriteFile("u/caf\xC3\xA9/\xE2\x98\x83.ofx", "");
    other.Until(F3 + Typed("u") + Tab + Tab + Tab);
    EXPECT_EQ(other.Run.Text(36, 4, 12), "u/caf\x82/?.ofx");
    std::string completed;
    bool several = false;
    ASSERT_TRUE(CompletePath("u/caf\xC3\xA9/", 0, completed, several));
    EXPECT_EQ(completed, "u/caf\xC3\xA9/\xE2\x98\x83.ofx");
}
}  // namespace
