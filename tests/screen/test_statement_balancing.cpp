// Balancing from the bank's statement file: F3's field on row 4, the matching's tags and
// balance, the review of what the bank and the account disagree on, and what is saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/entries.h"
#include "frame/state.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/path_field.h"
#include "operations/statement_balancing.h"
#include "operations/statement_review.h"
#include "platform/screen.h"
#include "scripted_console.h"
#include "support/harness.h"

namespace {

// Drives balancing with scripted keys and compares the screen and the files saved. F3 reads a bank
// statement, matching tags the entries the bank has not shown, and a review opens when the two
// sides disagree; its choices go back to the balancing screen, where F1 saves. Cleared entries
// then stay in Tavol1.DAT and outstanding ones move to Tavol3.DAT. Key lists are joined in the
// order the screens ask for them: field, review, balancing. A script that ends early leaves the
// screen waiting, which is how most of the pictures are checked.
const std::string Fixtures = TAVOLIN_STATEMENT_FILES;

// An extended key has the character 0 and its scan code; Typed does the reverse. Both halves must
// be right, since the same number means different keys in the two places.
KeyPress Ext(uint8_t scan) {
    return KeyPress{0, scan};
}
using Keys = std::vector<KeyPress>;
Keys Typed(const std::string& text) {
    Keys keys;
    // Each byte becomes one key press, so a name outside ASCII would arrive as several. The cast
    // keeps bytes above 127 positive.
    for (char c : text) keys.push_back(KeyPress{uint8_t(c), 0});
    return keys;
}
// The left list is taken by value and extended, so joining never changes the shared constants such
// as F3.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Keys go behind those already queued, so a script can be given in several calls before the run.
void Script(ScriptedConsole& console, const Keys& keys) {
    for (const KeyPress& key : keys) console.Key(key);
}
// Esc, Enter and Tab are character keys, the others here extended ones.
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
// Drops every entry with that code and keeps the order of the rest. It suits codes that occur
// once, such as check numbers: DEP would take out both deposits.
Items Without(const Items& items, const std::string& checkNo) {
    Items kept;
    for (const Item& item : items)
        if (item.CheckNo != checkNo) kept.push_back(item);
    return kept;
}

// Exactly the 77 characters of screen columns 2 to 78 on row 4, blanks included, so the comparison
// also shows leftovers of an earlier message.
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
        // The first typed character replaces whatever name F3 offers, so the fixture's full path
        // can be typed at once.
        Script(run.Console, F3 + Typed(Fixtures + "/" + c.File) + Enter);
        // Where the file gives no balance, F2 takes the paper statement's.
        if (!c.BalanceKnown) Script(run.Console, {Ext(Scan::F2)});
        if (!c.BalanceKnown) Script(run.Console, Typed("2459.75\r"));
        // F1 saves and ends balancing. It has to be the last key: the run must finish by itself
        // with none left over.
        Script(run.Console, F1);
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        // Check 103 is the one entry the bank has not shown, so it alone leaves the account for
        // the uncleared file and the others keep their order.
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes(Without(Month, "103")));
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes({Check103}));
        EXPECT_TRUE(RunState.AccountBalanced);
        EXPECT_TRUE(StatementState.Taken);
        EXPECT_DOUBLE_EQ(StatementState.Balance, 2459.75);
    }
}

// The screen as the script leaves it, while balancing still waits for a key.
struct Waiting {
    ScreenRun Run;
    // The account file must exist before balancing starts. Tests that need more files write them
    // through Run between this and Until.
    explicit Waiting(const Items& account) { Run.WriteFile("Tavol1.DAT", AccountBytes(account)); }
    // Run gives false because the keys end while balancing still waits; keys that finish balancing
    // would fail here. The count of 0 shows that all of them were read, so the screen is the one
    // after the last key.
    void Until(const Keys& keys) {
        Script(Run.Console, keys);
        EXPECT_FALSE(Run.Run(BalanceAccount));
        EXPECT_EQ(Run.Console.KeysLeft(), 0u);
    }
};

TEST(StatementFile, RowFourAfterTheFile) {
    const Keys withBalance = F3 + Typed(Fixtures + "/ofx1_checking.ofx") + Enter;
    struct Case {
        const char* Name;
        std::string File;
        Keys After;
        std::string Line;  // screen columns 2 to 78 of row 4
        uint8_t Colour;    // at its first character
        // Last and with a default, so that cases needing nothing beforehand can leave it out.
        Keys Before = {};
    } cases[] = {
        {"the statement line", "ofx1_checking.ofx", {}, Balanced, 7},
        // The file read last gives the balance, known or not.
        {"a file without a balance after one with it", "qif_checking.qif", Down,
         std::string(77, ' '), 7, withBalance},
        {"and F2 afterwards", "qif_checking.qif", Keys{Ext(Scan::F2)} + Typed("2459.75\r"),
         Balanced, 7, withBalance},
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
        // In the cases with something before, a second F3 follows a file already read. The old
        // balance of 2459.75 must not survive a file that gives none: row 4 goes blank until F2
        // supplies one.
        waiting.Until(c.Before + F3 + Typed(Fixtures + "/" + c.File) + Enter + c.After);
        EXPECT_EQ(waiting.Run.Text(2, 4, 77), c.Line);
        size_t first = c.Line.find_first_not_of(' ');
        if (first != std::string::npos) {
            // Position 0 of the text is screen column 2, hence the 2 added to find the colour's
            // cell.
            EXPECT_EQ(waiting.Run.Attr(int(first) + 2, 4), c.Colour);
        }
        // The outstanding check is tagged: white.
        EXPECT_EQ(waiting.Run.Attr(28, 11), 15);
        // The list starts on row 5, so row 10 is the sixth entry, the deposit, which the bank has
        // cleared, and row 11 the seventh, check 103.
        EXPECT_EQ(waiting.Run.Attr(28, 10), 7);
    }
}

// Sets the age outright instead of relying on the order of creation, as files made within the same
// moment could carry equal times.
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
    // The two youngest names must both be passed over: the directory for not being a file although
    // its name fits, notes.txt for its extension. Newest.QIF, 100 seconds old, then beats 300 and
    // 400, and its capitals do not matter.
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
    // The prompt begins at column 20 and is 16 characters long with its blank, so the name starts
    // at column 36.
    EXPECT_EQ(waiting.Run.Attr(36, 4), 14);
    EXPECT_EQ(Screen.CursorShape, CursorShapeLine);
    EXPECT_EQ(NewestStatementFile(), "Newest.QIF");
}

// A name typed at F3 is looked for where the program was started, as on the command line;
// the newest statement file there or in the data directory is offered.
TEST(StatementFile, NamesFromWhereTheProgramStarted) {
    const std::string source = Fixtures + "/ofx1_checking.ofx";
    struct Case {
        const char* Name;
        // Names are relative to the data directory; those under started/ lie where the program is
        // taken to have been started.
        std::vector<std::pair<std::string, int>> Files;  // made that many seconds ago
        Keys Pressed;
        std::string Row4;  // found on row 4
    } cases[] = {
        {"a typed name, from there", {{"started/dec.ofx", 50}, {"dec.ofx", 60}},
         F3 + Typed("dec.ofx\r"), Balanced},
        {"not from the data directory", {{"dec.ofx", 60}}, F3 + Typed("dec.ofx\r"),
         "/started/dec.ofx: no such file"},
        {"the newest there offered", {{"started/dec.ofx", 50}, {"old.ofx", 90}}, F3,
         "Statement file: dec.ofx "},
        {"the newest of the data directory offered by its path",
         {{"started/old.ofx", 90}, {"new.ofx", 50}}, F3, "/new.ofx"},
        {"and taken", {{"started/old.ofx", 90}, {"new.ofx", 50}}, F3 + Enter, Balanced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Month);
        std::filesystem::create_directory("started");
        for (const auto& [name, age] : c.Files) {
            std::filesystem::copy_file(source, name);
            // The age is set after copying, because the copy is a new file with a time of its own.
            Touch(name, age);
        }
        // The working directory stays the data directory and only the place for typed names moves.
        // A dec.ofx that lies in the data directory alone is therefore refused, with the path that
        // was tried.
        RunState.TypedNamesFrom = waiting.Run.Dir + "/started";
        waiting.Until(c.Pressed);
        // Searched for and not compared whole, since the messages can hold the path of the run's
        // own directory.
        EXPECT_NE(waiting.Run.Row(4).find(c.Row4), std::string::npos) << waiting.Run.Row(4);
    }
}

TEST(StatementFile, TheFieldTakesWhatIsTyped) {
    const std::string path = Fixtures + "/ofx1_checking.ofx";
    struct Case {
        const char* Name;
        Keys Pressed;
        // The offered name is march.ofx. Two Backspaces leave march.o, and fx completes it again.
        // Left and Del take off the x, which is typed anew, then Home and Del do the same with the
        // m. An editing key as the first one keeps the offered name, while a letter there would
        // replace it.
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
        // Row 4 shows the balanced line only when the fixture's copy was really read, so this one
        // comparison covers the cases that fail as well.
        EXPECT_EQ(waiting.Run.Text(2, 4, 77) == Balanced, c.Matched) << waiting.Run.Row(4);
    }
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
        // The same keys without the field give the picture to compare with. Down and F9 come last
        // in both runs, so a list pointer moved by the field, or a key still caught by it, would
        // show as a difference.
        before.Until(c.Before + Down + F9);
        Waiting after(Month);
        after.Until(c.Before + c.Field + Down + F9);
        EXPECT_EQ(Cells(after.Run, 1, 21), Cells(before.Run, 1, 21));
        // Where nothing was entered beforehand, a field given up must not count as a statement
        // balance. The case that enters 80 with F2 is left out, as its balance is rightly taken.
        EXPECT_FALSE(StatementState.Taken && c.Before.empty());
    }
}

TEST(StatementFile, SeveralCheckingAccountsAskForTheDigits) {
    Waiting asked(Month);
    // The x typed between the digits is not accepted, so the field holds 43.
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
    // The title gives the file's name without the path it was typed with.
    EXPECT_NE(other.Run.Row(2).find("Statement file ofx_two_checking.ofx"), std::string::npos);
    EXPECT_NE(other.Run.Row(4).find("missing"), std::string::npos) << other.Run.Row(4);
    EXPECT_NE(other.Run.Row(5).find("missing"), std::string::npos) << other.Run.Row(5);
    // Column 3 holds the mark of lines that F1 would add. It is blank, so applying this review at
    // once would put nothing from the wrong account into this one.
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
        // Nothing tells whether it is 2 January or 1 February, and nothing matches.
        {"dates either way", "x.csv",
         "x.csv: 02/01/2024 could be either way: TAVOLIN_STATEMENT_DATES=dmy or mdy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Month);
        // The row of 10 January agrees in date and amount with the SC entry of JAN24.DAT, day
        // 154872, and that is why the file counts as already balanced.
        waiting.Run.WriteFile("old.csv", "Date,Amount\n2024-01-10,-5.00\n");
        waiting.Run.WriteFile("JAN24.DAT", AccountBytes({{"BAL", 154863, 800}, {"SC", 154872, -5}}));
        waiting.Run.WriteFile("x.csv", "Date,Amount\n02/01/2024,-5.00\n");
        waiting.Until(F3 + Typed(c.Typed + "\r"));
        std::string row = waiting.Run.Text(2, 4, 77);
        // The message's place depends on its length, so it is looked up and the colour read where
        // it was found.
        size_t at = row.find(c.Line);
        ASSERT_NE(at, std::string::npos) << row;
        EXPECT_EQ(waiting.Run.Attr(int(at) + 2, 4), 12);
        // Nothing of the file was taken.
        EXPECT_FALSE(StatementState.Taken);
        // Check 103 would be white on this row if the matching had run; 7 shows that no entry was
        // tagged.
        EXPECT_EQ(waiting.Run.Attr(28, 11), 7);

        // The same refusal in a fresh run with one key more, to show what that key does to the
        // message.
        Waiting next(Month);
        next.Run.WriteFile("old.csv", "Date,Amount\n2024-01-10,-5.00\n");
        next.Run.WriteFile("JAN24.DAT", AccountBytes({{"BAL", 154863, 800}, {"SC", 154872, -5}}));
        next.Run.WriteFile("x.csv", "Date,Amount\n02/01/2024,-5.00\n");
        next.Until(F3 + Typed(c.Typed + "\r") + Down);
        EXPECT_EQ(next.Run.Text(2, 4, 77), std::string(77, ' '));
        // The pointer has moved to the second entry on row 6: the key that clears the message is
        // not used up by it.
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
    // Completion resolves ~ through HOME, which is pointed at the run's directory so that the
    // result does not depend on who runs the test.
    setenv("HOME", run.Dir.c_str(), 1);
    struct Case {
        const char* Typed;
        // 0 completes as far as all fitting names agree; higher numbers step through them in
        // order. For statements/march these are march/, march.ofx and march.qif, so 1 gives the
        // directory, 2 the OFX file and 4 starts over at the directory.
        int Cycle;
        const char* Completed;
        // Several is about the names that fit, not about the result: a shared start and a single
        // name picked from three both report it. With nothing found the text comes back unchanged.
        // A name with a leading dot is given when the dot was typed.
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
        // The bell sounds when Tab adds nothing: once for a name without a match, and once at
        // statements/march, which is already the shared start. The second and third Tab there then
        // bring march/ and march.ofx without a bell.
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
        // This name and the directory statements share their first four letters, so st completes
        // to stat and no further. It is also the file F3 offers for the case that edits the
        // default.
        waiting.Run.WriteFile("stat.csv", "");
        waiting.Until(c.Pressed);
        // The field covers columns 36 to 78. Filling up with blanks checks that nothing of a
        // longer earlier text remains.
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
    // With the cursor on the first character no column is needed behind the text, so all 43 show
    // characters.
    EXPECT_EQ(Screen.CursorX, 36);
    // Names are UTF-8: shown in CP437, "?" where it has no such character, kept whole.
    Waiting other(Month);
    std::filesystem::create_directories("u/caf\xC3\xA9");
    other.Run.WriteFile("u/caf\xC3\xA9/\xE2\x98\x83.ofx", "");
    // The Tabs complete one level at a time: u/, then the directory below it, then the file in
    // that directory.
    other.Until(F3 + Typed("u") + Tab + Tab + Tab);
    EXPECT_EQ(other.Run.Text(36, 4, 12), "u/caf\x82/?.ofx");
    std::string completed;
    bool several = false;
    // The display replaces what CP437 lacks, but the path has to keep its UTF-8 bytes or the file
    // could not be opened; here they come back whole.
    ASSERT_TRUE(CompletePath("u/caf\xC3\xA9/", 0, completed, several));
    EXPECT_EQ(completed, "u/caf\xC3\xA9/\xE2\x98\x83.ofx");
}

// The review: an account of February 2024 and a statement that disagrees with it.
struct BankLine {
    const char* Type;
    const char* Date;
    const char* Amount;
    const char* Number;
    const char* Name;
};
// Builds an OFX 1 statement for one checking account from 30 January to 29 February 2024. Amounts,
// dates and the balance go in as text exactly as given and nothing is added up, so a caller
// wanting a statement that agrees with itself must supply a fitting balance.
std::string OfxOf(const std::vector<BankLine>& lines, const char* balance) {
    std::string ofx =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
        "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
        "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
        "<DTSERVER>20240301<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS>"
        "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM>"
        "<BANKID>021000021<ACCTID>000987654321<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
        "<DTSTART>20240130<DTEND>20240229\r\n";
    // Numbers the lines F1, F2 and so on. The identifier is unique within a statement, so two
    // lines alike in date and amount remain two transactions.
    int id = 0;
    for (const BankLine& line : lines) {
        ofx += std::string("<STMTTRN><TRNTYPE>") + line.Type + "<DTPOSTED>" + line.Date +
               "<TRNAMT>" + line.Amount + "<FITID>F" + std::to_string(++id);
        // The tag is left out altogether for a line without a number, instead of being written
        // empty.
        if (*line.Number != '\0') ofx += std::string("<CHECKNUM>") + line.Number;
        ofx += std::string("<NAME>") + line.Name + "</STMTTRN>\r\n";
    }
    return ofx + "</BANKTRANLIST><LEDGERBAL><BALAMT>" + balance +
           "<DTASOF>20240229</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

// Check 102 typed as 6.00, the ATM as 95.00, check 104 that the bank shows without its
// number, and no deposit of the 20th or service charge.
const Item Typo102{"102", 154900, -6}, Atm95{"TELR", 154907, -95}, Check104{"104", 154912, -30};
// Only the opening balance, the payroll and check 101 match cleanly, which makes 2374.50 cleared
// against the bank's 2429.75.
const Items Disagreeing = {Bal, Payroll, Check101, Typo102, Atm95, Check104, Check103};
// The first two lines match the account and stay out of the review; the others supply its rows.
// The old fee of 30 January lies in the period the archive holds, and BILL PAY is check 104
// without its number. Tests depend on this order of rows for their pointer keys.
const std::string Statement = OfxOf(
    {
        {"DIRECTDEP", "20240202", "1500.00", "", "ACME PAYROLL"},
        {"CHECK", "20240205", "-125.50", "101", "CHECK 101"},
        {"CHECK", "20240209", "-60.00", "102", "CHECK 102"},
        {"ATM", "20240214", "-100.00", "", "ATM WITHDRAWAL"},
        {"DEP", "20240220", "250.25", "", "DEPOSIT"},
        {"DEBIT", "20240221", "-30.00", "", "BILL PAY"},
        {"SRVCHG", "20240229", "-5.00", "", "SERVICE CHARGE"},
        {"FEE", "20240130", "-7.77", "", "OLD FEE"},
    },
    "2429.75");

// The statement and the archive of January, which holds the period before up to its 31st.
void WriteReviewFiles(ScreenRun& run) {
    // Must be called before the F3 key is played, since the statement is opened then and the
    // archive decides which lines belong to the period before.
    run.WriteFile("march.ofx", Statement);
    run.WriteFile("JAN24.DAT", AccountBytes({{"BAL", 154863, 800}, {"DEP", 154892, 200}}));
}

// Takes off blanks at the end only, so the columns in front stay comparable; a row of nothing but
// blanks becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Review rows are working window rows 3 to 17, screen rows 4 to 18; without the blanks
// at their end.
std::string ReviewRowText(const ScreenRun& run, int row) {
    // Review row 1 is screen row 4, hence the 3 added. Column 2 is the pointer's, column 3 the
    // mark's.
    return Trimmed(run.Text(2, row + 3, 77));
}

// Leaves the review open with the pointer on row 1. Keys joined behind it belong to the review
// until F1 or Esc, and after that to balancing.
Keys OpenReview() {
    return F3 + Typed("march.ofx\r");
}

TEST(StatementReview, ListsWhatDisagrees) {
    Waiting waiting(Disagreeing);
    WriteReviewFiles(waiting.Run);
    waiting.Until(OpenReview());
    const ScreenRun& run = waiting.Run;
    EXPECT_EQ(run.Text(2, 2, 77), std::string(26, ' ') + "Statement file march.ofx" + std::string(27, ' '));
    EXPECT_EQ(run.Attr(28, 2), 14);
    EXPECT_EQ(Trimmed(run.Text(2, 3, 77)),
              "   Status        Bank's text                No. Date          Bank    Account");
    // Check 102 differs because number and entry agree but the amounts do not. The withdrawal has
    // no number to go by, so -100.00 against -95.00 is only probable. Lines without any partner
    // are missing and come marked; the one from the period before comes last, without code or
    // mark.
    const std::string rows[] = {
        "\x10  differs       CHECK 102                  102 09FEB24     -60.00      -6.00 ",
        "   probable      ATM WITHDRAWAL            TELR 14FEB24    -100.00     -95.00 ",
        " \xFB missing       DEPOSIT                    DEP 20FEB24     250.25            ",
        " \xFB missing       BILL PAY                  TELR 21FEB24     -30.00            ",
        " \xFB missing       SERVICE CHARGE              SC 29FEB24      -5.00            ",
        "   before-period OLD FEE                        30JAN24      -7.77            ",
    };
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(ReviewRowText(run, r), Trimmed(rows[r - 1])) << r;
    // Nothing may follow the six rows, neither the two lines that matched nor the balancing list
    // that was on the screen before.
    for (int r = 7; r <= 15; ++r) EXPECT_EQ(ReviewRowText(run, r), "") << r;
    EXPECT_EQ(run.Attr(2, 4), 15);   // the pointer
    EXPECT_EQ(run.Attr(3, 6), 10);   // a mark
    EXPECT_EQ(run.Attr(5, 4), 7);    // a row that changes nothing yet
    EXPECT_EQ(run.Attr(5, 6), 15);   // one that adds a line
    EXPECT_NE(run.Row(20).find("F9 add or not   F4 code   F5 pair by hand"), std::string::npos);
    EXPECT_NE(run.Row(21).find("F6 take the bank's amount   F1 apply and return   Esc return"),
              std::string::npos);
}

TEST(StatementReview, PointerKeys) {
    struct Case {
        const char* Name;
        Keys Pressed;
        // There are six rows and the pointer stops at both ends: nine times Down ends on 6, and
        // PgDn does so too, as everything fits on one page. The letter p moves down one row at a
        // time.
        int Row;
    } cases[] = {
        {"Down", Down, 2},         {"Down past the end", Times(Down, 9), 6},
        {"Up at the top", Up, 1},  {"End", End, 6},
        {"Home", End + Home, 1},   {"PgDn", PgDn, 6},
        {"PgUp", End + PgUp, 1},   {"Up", End + Up, 5},
        {"letters as on the balancing screen", Typed("pp"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Disagreeing);
        WriteReviewFiles(waiting.Run);
        waiting.Until(OpenReview() + c.Pressed);
        // Goes through all 15 rows and not just the expected one, so a pointer not erased where it
        // stood before is found as well.
        for (int r = 1; r <= 15; ++r)
            EXPECT_EQ(waiting.Run.Char(2, r + 3), r == c.Row ? 16 : ' ') << r;
    }
}

TEST(StatementReview, KeysChangeTheRows) {
    struct Case {
        const char* Name;
        Keys Pressed;
        int Row;
        // F4 switches between two codes, DEP and XDEP for money in, SC and TELR for this charge.
        // F5 starts at the nearest amount, so Enter pairs BILL PAY with check 104 at -30.00, while
        // one Down first reaches check 103 at -42.00. Undoing a pair leaves the line missing but
        // without its mark, unlike Esc in the picker, which keeps the mark.
        std::string Text;  // of that row, after the pointer column
        std::string Message;
    } cases[] = {
        {"F6 takes the bank's amount", F6, 1,
         "  taken         CHECK 102                  102 09FEB24     -60.00     -60.00 ", ""},
        {"F6 again gives it back", F6 + F6, 1,
         "  differs       CHECK 102                  102 09FEB24     -60.00      -6.00 ", ""},
        {"F6 on a probable pair", Down + F6, 2,
         "  taken         ATM WITHDRAWAL            TELR 14FEB24    -100.00    -100.00 ", ""},
        {"F9 unmarks", Times(Down, 2) + F9, 3,
         "  missing       DEPOSIT                    DEP 20FEB24     250.25            ", ""},
        {"F9 again marks", Times(Down, 2) + F9 + F9, 3,
         "\xFB missing       DEPOSIT                    DEP 20FEB24     250.25            ", ""},
        {"F4 on money in", Times(Down, 2) + F4, 3,
         "\xFB missing       DEPOSIT                   XDEP 20FEB24     250.25            ", ""},
        {"F4 twice", Times(Down, 2) + F4 + F4, 3,
         "\xFB missing       DEPOSIT                    DEP 20FEB24     250.25            ", ""},
        {"F4 on a charge", Times(Down, 4) + F4, 5,
         "\xFB missing       SERVICE CHARGE            TELR 29FEB24      -5.00            ", ""},
        {"F4 on a line not marked", Times(Down, 4) + F9 + F4, 5,
         "  missing       SERVICE CHARGE              SC 29FEB24      -5.00            ",
         "F4 changes the code of a line marked for adding"},
        {"F5 pairs with the nearest amount", Times(Down, 3) + F5 + Enter, 4,
         "  paired        BILL PAY                   104 21FEB24     -30.00     -30.00 ", ""},
        {"F5 picks another", Times(Down, 3) + F5 + Down + Enter, 4,
         "  paired        BILL PAY                   103 21FEB24     -30.00     -42.00 ", ""},
        {"Esc in the picker", Times(Down, 3) + F5 + Esc, 4,
         "\xFB missing       BILL PAY                  TELR 21FEB24     -30.00            ", ""},
        {"F5 on a paired line undoes it", Times(Down, 3) + F5 + Enter + F5, 4,
         "  missing       BILL PAY                  TELR 21FEB24     -30.00            ", ""},
        {"F9 on a difference", F9, 1,
         "  differs       CHECK 102                  102 09FEB24     -60.00      -6.00 ",
         "F9 marks only a missing line for adding"},
        {"F9 on a line of the period before", End + F9, 6,
         "  before-period OLD FEE                        30JAN24      -7.77            ",
         "F9 marks only a missing line for adding"},
        {"F6 on a missing line", Times(Down, 2) + F6, 3,
         "\xFB missing       DEPOSIT                    DEP 20FEB24     250.25            ",
         "F6 takes the bank's amount on a difference or a probable pair"},
        {"F5 on a difference", F5, 1,
         "  differs       CHECK 102                  102 09FEB24     -60.00      -6.00 ",
         "F5 pairs a missing line with an outstanding entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(Disagreeing);
        WriteReviewFiles(waiting.Run);
        waiting.Until(OpenReview() + c.Pressed);
        // Starts in column 3 to leave out the pointer, so a case need not say whether the pointer
        // is on its row.
        EXPECT_EQ(Trimmed(waiting.Run.Text(3, c.Row + 3, 76)), Trimmed(c.Text));
        std::string message = waiting.Run.Text(2, 19, 77);
        if (c.Message.empty()) {
            // A key that worked must leave row 19 empty; a refused one explains itself there and
            // changes nothing in its row.
            EXPECT_EQ(message, std::string(77, ' '));
        } else {
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
            EXPECT_EQ(waiting.Run.Attr(2 + int(message.find(c.Message)), 19), 12);
        }
    }
}

TEST(StatementReview, ThePicker) {
    Waiting waiting(Disagreeing);
    WriteReviewFiles(waiting.Run);
    // Three times Down reaches BILL PAY on row 4, a missing line, which is the kind F5 accepts.
    waiting.Until(OpenReview() + Times(Down, 3) + F5);
    const ScreenRun& run = waiting.Run;
    EXPECT_NE(run.Row(19).find("Pair 21FEB24 -30.00 BILL PAY with the entry"), std::string::npos)
        << run.Row(19);
    // The outstanding entries by date, the pointer on the nearest amount.
    EXPECT_EQ(ReviewRowText(run, 1),
              "\x10  outstanding                              104 19FEB24                -30.00");
    EXPECT_EQ(ReviewRowText(run, 2),
              "   outstanding                              103 27FEB24                -42.00");
    // Two entries are on offer. Check 102 and the withdrawal are not cleared either, but they
    // already stand against bank lines of their own.
    EXPECT_EQ(run.Text(2, 6, 77), std::string(77, ' '));
    EXPECT_NE(run.Row(21).find("Enter pairs the line with the entry   Esc leaves it alone"),
              std::string::npos);
}

// The review's keys, F1 there and balancing's F1 after it: what reaches the two files.
TEST(StatementReview, WhatIsSaved) {
    // Added lines carry the bank's date, so the deposit gets 20 February. Entries whose amount is
    // taken keep the account's own date and change only the amount: check 102 stays on day 154900
    // with -60.
    const Item Xdep{"XDEP", 154913, 250.25}, AddedDep{"DEP", 154913, 250.25},
        Bill{"TELR", 154914, -30}, Sc{"SC", 154922, -5}, Taken102{"102", 154900, -60},
        Atm100{"TELR", 154907, -100};
    struct Case {
        const char* Name;
        Keys Pressed;  // in the review
        Items Current, Uncleared;
        // The bank's 2429.75 less what is cleared. Esc leaves 2374.50 cleared, so 55.25 is open.
        // F1 at once adds 250.25 - 30 - 5 and overshoots to 2589.75, hence -160.00. With
        // everything settled the pairs bring -60, -100 and -30 and the additions 250.25 and -5,
        // which gives exactly 2429.75.
        std::string Difference;  // as row 4 shows it once back
    } cases[] = {
        {"F1 at once adds the marked lines", F1,
         {Sc, Bill, AddedDep, Bal, Payroll, Check101},
         {Typo102, Atm95, Check104, Check103},
         "   -160.00"},
        {"Esc adds nothing", Esc, {Bal, Payroll, Check101}, {Typo102, Atm95, Check104, Check103},
         "     55.25"},
        {"everything settled", F6 + Down + F6 + Down + F4 + Down + F5 + Enter + F1,
         {Sc, Xdep, Bal, Payroll, Check101, Taken102, Atm100, Check104},
         {Check103},
         "      0.00"},
        {"nothing added", Times(Down, 2) + F9 + Down + F9 + Down + F9 + F1,
         {Bal, Payroll, Check101},
         {Typo102, Atm95, Check104, Check103},
         "     55.25"},
        {"Esc after choosing drops the choices", F6 + Down + F6 + Down + F4 + Esc,
         {Bal, Payroll, Check101},
         {Typo102, Atm95, Check104, Check103},
         "     55.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Disagreeing));
        WriteReviewFiles(run);
        std::string row4;
        Script(run.Console, OpenReview() + c.Pressed);
        // Back on the balancing screen: its titles, and the list with the tags.
        ASSERT_TRUE(run.Run([&] {
            // Queued behind the review's keys, this F1 is read by the balancing screen and saves;
            // the F1 or Esc inside the case has only closed the review.
            Script(run.Console, Keys{KeyPress{0, Scan::F1}});
            BalanceAccount();
        }));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        // Added lines stand before the old entries, the last one first. The order is part of the
        // comparison because the files are compared byte for byte.
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes(c.Current));
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes(c.Uncleared));
        EXPECT_TRUE(RunState.AccountBalanced);

        // The same keys once more without the saving F1, so that the balancing screen stays up and
        // its figures can be read.
        Waiting back(Disagreeing);
        WriteReviewFiles(back.Run);
        back.Until(OpenReview() + c.Pressed);
        // The last 10 columns of the difference, enough for its sign and leading blanks.
        EXPECT_EQ(back.Run.Text(63, 4, 10), c.Difference);
        EXPECT_EQ(back.Run.Text(24, 3, 33), "F1 to Save/End  ---  Esc to Abort");
        int white = 0;
        // The list fills rows 5 to 20 and outstanding entries are white, so the count must equal
        // the entries that would go to the uncleared file.
        for (int r = 1; r <= 16; ++r) white += back.Run.Attr(28, 4 + r) == 15;
        EXPECT_EQ(white, int(c.Uncleared.size()));
    }
}

// The bank's text goes to each line added and each entry cleared that has none of its own.
TEST(StatementReview, TheBanksTextsAreKept) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Disagreeing));
    // A text belonging to the payroll entry. The number in front is the length of the code that
    // follows: 3 for DEP, 4 for TELR, 2 for SC. Code, day and amount together say which entry the
    // text is for.
    const std::string own = "3:DEP 154894  1.5000000000E+03 1 Salary\n";
    run.WriteFile("Tavol1.TXT", own);
    WriteReviewFiles(run);
    Script(run.Console, OpenReview() + F1);
    ASSERT_TRUE(run.Run([&] {
        Script(run.Console, Keys{KeyPress{0, Scan::F1}});
        BalanceAccount();
    }));
    // Salary stays although the bank calls that line ACME PAYROLL. Check 101 had no text and
    // receives the bank's, as do the three added lines; the opening balance matched no bank line
    // and has none.
    EXPECT_EQ(run.ReadFile("Tavol1.TXT"),
              "3:101 154896 -1.2550000000E+02 1 CHECK 101\n" + own +
                  "3:DEP 154913  2.5025000000E+02 1 DEPOSIT\n"
                  "4:TELR 154914 -3.0000000000E+01 1 BILL PAY\n"
                  "2:SC 154922 -5.0000000000E+00 1 SERVICE CHARGE\n");
    // The entries left outstanding gained no text, so no text file is made for them.
    EXPECT_FALSE(run.Exists("Tavol3.TXT"));
}

TEST(StatementReview, TheSameFileAgainAddsNothing) {
    const Item Sc{"SC", 154922, -5}, Xdep{"XDEP", 154913, 250.25}, Taken102{"102", 154900, -60},
        Atm100{"TELR", 154907, -100};
    struct Case {
        const char* Name;
        Keys First;   // in the first review
        // Empty when no second review is expected. Keys put here by mistake would go to the
        // balancing screen instead, and the saved files or the keys left over would show it.
        Keys Second;  // after the second F3: the review's keys, if it comes
        Items Current, Uncleared;
    } cases[] = {
        // Settled in full: the second reading shows no review and changes nothing.
        {"everything settled", F6 + Down + F6 + Down + F4 + Down + F5 + Enter + F1, {},
         {Sc, Xdep, Bal, Payroll, Check101, Taken102, Atm100, Check104},
         {Check103}},
        // The review comes again for what is left, with the line not added before unmarked.
        {"a line left out", F6 + Down + F6 + Down + F9 + Down + F5 + Enter + F1, F1,
         {Sc, Bal, Payroll, Check101, Taken102, Atm100, Check104},
         {Check103}},
        {"nothing settled the first time", Esc, F1,
         {Sc, Item{"TELR", 154914, -30}, Item{"DEP", 154913, 250.25}, Bal, Payroll, Check101},
         {Typo102, Atm95, Check104, Check103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Disagreeing));
        WriteReviewFiles(run);
        // Both readings happen in one balancing, before anything is saved: the second F3 meets the
        // entries as the first review left them in memory. The last F1 belongs to balancing.
        Script(run.Console, OpenReview() + c.First + OpenReview() + c.Second + F1);
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes(c.Current));
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes(c.Uncleared));
    }
}

TEST(StatementReview, BalancingsEscDropsEverything) {
    ScreenRun run;
    const std::string account = AccountBytes(Disagreeing);
    run.WriteFile("Tavol1.DAT", account);
    WriteReviewFiles(run);
    // The F1 here applies the review to the list in memory, and the Esc after it leaves balancing
    // without saving. The account must therefore be unchanged to the byte, with no uncleared file
    // beside it.
    Script(run.Console, OpenReview() + F6 + Down + F6 + Down + F4 + Down + F5 + Enter + F1 + Esc);
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account);
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
    EXPECT_FALSE(RunState.AccountBalanced);
    EXPECT_TRUE(run.Leftovers().empty());
}

// The code a line the account lacks is added with.
TEST(StatementReview, TheCodeOfALine) {
    struct Case {
        const char* Text;
        const char* Kind;
        double Amount;
        const char* Check;  // the check number the matching gave the line
        // A check number comes first and is itself the code. After that the sign decides: money in
        // is DEP even when the text speaks of a charge. Money out is SC if the bank's kind or the
        // wording says so, and TELR otherwise. COFFEE SHOP shows that the letters FEE inside a
        // word are not enough, and the German texts that a capital umlaut counts like the small
        // one.
        const char* Code;
    } cases[] = {
        {"CHECK 101", "CHECK", -20, "101", "101"},
        {"ATM WITHDRAWAL", "ATM", -60, "", "TELR"},
        {"SERVICE CHARGE", "", -5, "", "SC"},
        {"Monthly Fee", "", -5, "", "SC"},
        {"OVERDRAFT FEE 03/04", "", -35, "", "SC"},
        {"ACCOUNT FEE", "", -2, "", "SC"},
        {"Kontof\xC3\xBChrung", "", -4.9, "", "SC"},
        {"KONTOF\xC3\x9CHRUNGSENTGELT", "", -4.9, "", "SC"},
        {"Betaalpakket kosten", "", -3.1, "", "SC"},
        {"BANK CHARGE", "SRVCHG", -1, "", "SC"},
        {"COFFEE SHOP", "POS", -4, "", "TELR"},
        {"SERVICE CHARGE REFUND", "", 5, "", "DEP"},
        {"PAYROLL", "DIRECTDEP", 900, "", "DEP"},
    };
    for (const Case& c : cases) {
        StatementLine line;
        line.Text = c.Text;
        // The kind is the bank's own type for the line, empty for formats that have none.
        line.Kind = c.Kind;
        line.Amount = c.Amount;
        EXPECT_EQ(DefaultLineCode(line, c.Check), c.Code) << c.Text;
    }
}

// A check the bank shows again that an archive holds as cleared, and a card payment with
// a trace number where OFX keeps a check's.
TEST(StatementReview, ACheckClearedBeforeAndATraceNumber) {
    // The withdrawal's number must not become a check number: its type is ATM, so it is added as
    // TELR. The balance fits once both lines are in: 1000 + 1500 - 30 - 40 = 2430.
    const std::string statement = OfxOf(
        {
            {"DIRECTDEP", "20240202", "1500.00", "", "ACME PAYROLL"},
            {"CHECK", "20240210", "-30.00", "099", "CHECK 099"},
            {"ATM", "20240214", "-40.00", "88231", "ATM WITHDRAWAL"},
        },
        "2430.00");
    const Items account = {Bal, Payroll};
    struct Case {
        const char* Name;
        Keys Pressed;  // in the review, before its F1
        Items Current;
    } cases[] = {
        {"the check not added unless asked", {}, {Item{"TELR", 154907, -40}, Bal, Payroll}},
        {"the check added with F9", F9,
         {Item{"99", 154903, -30}, Item{"TELR", 154907, -40}, Bal, Payroll}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Waiting waiting(account);
        waiting.Run.WriteFile("march.ofx", statement);
        // The archive holds check 099 with the same amount, cleared on 20 January. The statement's
        // line is dated 10 February, so it belongs to this period and only its number and amount
        // point back.
        waiting.Run.WriteFile("JAN24.DAT", AccountBytes({{"BAL", 154863, 800}, {"099", 154882, -30}}));
        waiting.Until(OpenReview());
        // The missing line comes first and marked, the archived one second and unmarked. That is
        // why the run below presses Down before the case's own keys.
        EXPECT_EQ(ReviewRowText(waiting.Run, 1),
                  "\x10\xFB missing       ATM WITHDRAWAL            TELR 14FEB24     -40.00");
        EXPECT_EQ(ReviewRowText(waiting.Run, 2),
                  "   archived      JAN24.DAT 20JAN24 CHECK     99 10FEB24     -30.00");

        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(account));
        run.WriteFile("march.ofx", statement);
        run.WriteFile("JAN24.DAT", AccountBytes({{"BAL", 154863, 800}, {"099", 154882, -30}}));
        // Of the two F1 keys the first applies the review and the second saves the balancing. The
        // check is added as 99, without its leading zero and under the bank's date, day 154903.
        Script(run.Console, OpenReview() + Down + c.Pressed + F1 + F1);
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes(c.Current));
    }
}

// Archiving ends the period, and its statement balance with it.
TEST(StatementBalance, EndsWithItsPeriod) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Month));
    // Balanced from the file and saved; archived (a key for its pause); balanced again.
    Script(run.Console, F3 + Typed(Fixtures + "/ofx1_checking.ofx\r") + F1 + Typed(" ") + Esc);
    std::string after;
    bool taken = false;
    ASSERT_TRUE(run.Run([&] {
        BalanceAccount();
        // Has to be noted between the two calls, because archiving clears the flag and it could
        // not be checked afterwards.
        taken = StatementState.Taken;
        ArchiveAccount();
        BalanceAccount();
        after = run.Text(2, 4, 77);
    }));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_TRUE(taken);
    // No statement line may return on row 4: the old balance belongs to the archived entries and
    // would give a false difference against the new period.
    EXPECT_EQ(after, std::string(77, ' '));
    EXPECT_FALSE(StatementState.Taken);
    // The statement's last day is where the period before ended.
    EXPECT_EQ(StatementState.PeriodBeforeEnd, 154922);
}

// Bank text is UTF-8: shown in CP437, "?" for what it lacks.
TEST(StatementReview, BankTextInCp437) {
    Waiting waiting(Month);
    // The second row settles the order of the dates, as 21 can only be a day. The first row
    // matches the payroll entry, so the accented text becomes row 1 of the review.
    waiting.Run.WriteFile("caf.csv",
                          "Date,Description,Amount\n02/02/2024,ACME PAYROLL,1500.00\n"
                          "02/21/2024,Caf\xC3\xA9 \xE2\x98\x83 \xC2\xA3,-4.50\n");
    waiting.Until(F3 + Typed("caf.csv\r"));
    EXPECT_EQ(ReviewRowText(waiting.Run, 1),
              "\x10\xFB missing       Caf\x82 ? \x9C                  TELR 21FEB24      -4.50");
}

TEST(StatementOption, StartsBalancingWithTheFileRead) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Disagreeing));
    WriteReviewFiles(run);
    // Set after the run is built and before the program starts. No F3 is scripted below: the start
    // itself opens the file, and the first keys already go to the review.
    RunState.StatementFileAtStart = run.Dir + "/march.ofx";
    // The review first, then balancing; after its F1 the menu, and quitting.
    Script(run.Console, F6 + Down + F6 + Down + F4 + Down + F5 + Enter + F1);
    // This F1 is the balancing screen's and saves; only then does the menu appear to take the 7
    // and the Y.
    run.Console.Extended(Scan::F1).Keys("7Y");
    EXPECT_EQ(run.RunProgram(), 0);
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes({Check103}));
    // The name is emptied once used, so choosing balancing from the menu later would not read the
    // file again by itself.
    EXPECT_TRUE(RunState.StatementFileAtStart.empty());
}

TEST(StatementOption, RefusedOnceBalanced) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Disagreeing));
    // An uncleared file at the start means the account is balanced already, so the statement must
    // be refused and this file left alone.
    run.WriteFile("Tavol3.DAT", AccountBytes({Check103}));
    WriteReviewFiles(run);
    RunState.StatementFileAtStart = run.Dir + "/march.ofx";
    // The pause after the refusal is the first wait: its screen is kept, and a key ends it.
    std::string refusal;
    // Supplies keys on demand, as none are scripted. The first call keeps row 11 and answers with
    // a key that ends the pause; the next returns false, which stops the program at the menu with
    // -1. Checking row 11 after the run would be too late, since the menu has been drawn by then.
    run.Console.Generator = [&](KeyPress& key) {
        if (!refusal.empty()) return false;
        refusal = run.Row(11);
        key = KeyPress{'x', 0};
        return true;
    };
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_NE(refusal.find("ACCOUNT ALREADY BALANCED"), std::string::npos) << refusal;
    EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes({Check103}));
    EXPECT_NE(run.Row(20).find("SELECT OPTION"), std::string::npos);
}
}  // namespace
