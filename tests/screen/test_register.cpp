// The register: the entries in date order with their texts and the running balance,
// moved through, searched and changed in place; every change in the typed record, and the
// account saved as adding saves it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/amount_file_text.h"
#include "account/entries_in_parts.h"
#include "account/entry_texts.h"
#include "account/short_date.h"
#include "export/export.h"
#include "frame/state.h"
#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/register.h"
#include "operations/totals.h"
#include "platform/protected_files.h"
#include "shell/main_menu.h"
#include "support/harness.h"

namespace {

// A row of the register, its fields without the blanks around them.
struct Shown {
    std::string Date, Number, Text, Payment, Deposit, State, Balance;
    bool operator==(const Shown&) const = default;
};

// Rows of the register are window rows 3 to 19: screen rows 4 to 20.
Shown RowAt(const ScreenRun& run, int row) {
    std::string text = run.Text(2, row + 3, 78);
    return {Trim(text.substr(1, 7)),   Trim(text.substr(9, 5)),  Trim(text.substr(15, 30)),
            Trim(text.substr(46, 9)),  Trim(text.substr(56, 9)), Trim(text.substr(66, 1)),
            Trim(text.substr(68, 10))};
}

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.Date << "|" << s.Number << "|" << s.Text << "|" << s.Payment << "|"
               << s.Deposit << "|" << s.State << "|" << s.Balance;
}

std::string TextLine(const std::string& checkNo, DayNumber date, double amount, uint32_t ordinal,
                     const std::string& text) {
    return EntryTextLineText({{checkNo, date, AmountFileText(amount), ordinal}, text}) + "\n";
}

const Items Account = {{"103", Day(4, 11, 1990), -12.25}, {"DEP", Day(3, 11, 1990), 120},
                       {"102", Day(2, 11, 1990), -40},    {"101", Day(2, 11, 1990), -25.5},
                       {"104", Day(9, 11, 1990), -9},     {"BAL", Day(1, 11, 1990), 500}};

void Esc(ScriptedConsole& keys) {
    keys.Keys("\x1b");
}

TEST(Register, EveryEntryInDateOrderWithTheRunningBalance) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    run.WriteFile("Tavol1.TXT", TextLine("102", Day(2, 11, 1990), -40, 1, "Gas & Electric"));
    // Balanced: the cleared entries are Tavol1.DAT's, the tagged ones wait in Tavol3.DAT.
    run.WriteFile(UnclearedName, AccountBytes({{"99", Day(3, 11, 1990), -7}}));
    run.WriteFile("Tavol3.TXT", TextLine("99", Day(3, 11, 1990), -7, 1, "Café"));
    bool leftScreen = run.Run([&] {
        ShowRegister();
    });
    EXPECT_FALSE(leftScreen) << "waits for a key";
    EXPECT_EQ(Trim(run.Row(2)), "R E G I S T E R");
    const std::vector<Shown> rows = {
        {"01NOV90", "BAL", "", "", "500.00", "*", "500.00"},
        {"02NOV90", "101", "", "25.50", "", "*", "474.50"},
        {"02NOV90", "102", "Gas & Electric", "40.00", "", "*", "434.50"},
        {"03NOV90", "DEP", "", "", "120.00", "*", "554.50"},
        {"04NOV90", "103", "", "12.25", "", "*", "542.25"},
        // After today, apart at the end as the totals leave it out.
        {"09NOV90", "104", "", "9.00", "", "*", "533.25"},
        {"03NOV90", "99", "Caf\x82", "7.00", "", "T", ""},
        {"", "", "(a new entry: Enter)", "", "", "", ""},
    };
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(RowAt(run, int(r) + 1), rows[r]) << r;
    // The current row is today's last; a dated-after-today row is shown apart.
    EXPECT_EQ(run.Attr(3, 8) >> 4, 7);
    EXPECT_EQ(run.Attr(3, 9), 8);
}

// Over a missing account the register starts empty, and what is typed there is dated as
// anywhere else: an entry of today is not shown apart as after today.
TEST(Register, AnEntryTypedOverAMissingAccountIsNotAfterToday) {
    ScreenRun run;
    run.Console.Extended(Scan::Ins).Line("").Line("101").Line("").Line("25");
    run.Console.Extended(Scan::Down);
    run.Run(ShowRegister);
    EXPECT_EQ(RowAt(run, 1).Number, "101");
    EXPECT_EQ(run.Attr(3, 4), 7);
}

// Entries of the same content each find their own text, the first of the file the first,
// in whatever order the file holds them; a text whose entry is gone stays in the file, and
// a file that cannot be read whole is not shown as an empty account.
TEST(Register, EachEntryFindsItsOwnText) {
    const Items twins = {{"101", Day(2, 11, 1990), -25.5},
                         {"DEP", Day(1, 11, 1990), 100},
                         {"101", Day(2, 11, 1990), -25.5}};
    const std::string texts = TextLine("101", Day(2, 11, 1990), -25.5, 2, "Second") +
                              TextLine("DEP", Day(1, 11, 1990), 100, 1, "Payroll") +
                              TextLine("101", Day(2, 11, 1990), -25.5, 3, "Gone") +
                              TextLine("101", Day(2, 11, 1990), -25.5, 1, "First");
    struct Case {
        const char* Name;
        Items List;
    } cases[] = {
        {"as typed", twins},
        {"the deposit last", {twins[0], twins[2], twins[1]}},
        {"the deposit first", {twins[1], twins[0], twins[2]}},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, AccountBytes(c.List));
        run.WriteFile("Tavol1.TXT", texts);
        EXPECT_FALSE(run.Run(ShowRegister)) << c.Name << ": waits for a key";
        EXPECT_EQ(RowAt(run, 1).Text, "Payroll") << c.Name;
        EXPECT_EQ(RowAt(run, 2).Text, "First") << c.Name;
        EXPECT_EQ(RowAt(run, 3).Text, "Second") << c.Name;
    }
    ScreenRun saved;
    saved.WriteFile(CurrentAccountName, AccountBytes(twins));
    saved.WriteFile("Tavol1.TXT", texts);
    Esc(saved.Console);
    ASSERT_TRUE(saved.Run(ShowRegister));
    EXPECT_NE(saved.ReadFile("Tavol1.TXT").find(" 3 Gone\n"), std::string::npos);
    EXPECT_NE(saved.ReadFile("Tavol1.TXT").find(" 2 Second\n"), std::string::npos);

    ScreenRun broken;
    const std::string bytes = AccountBytes(twins) + "7\r\n";
    broken.WriteFile(CurrentAccountName, bytes);
    Esc(broken.Console);
    broken.Run(ShowRegister);
    EXPECT_NE(broken.ScreenDump().find("cannot be saved over"), std::string::npos)
        << broken.ScreenDump();
    EXPECT_EQ(broken.ReadFile(CurrentAccountName), bytes);
}

// A number or an amount far from the current row is found the same way on a long account,
// whose rows are looked through in stretches at once: the nearest after the current row,
// round past the end.
TEST(Register, SlashFindsTheNearestFarAway) {
    // One entry a day, so that the file's order is the rows' order; two codes and one
    // amount stand far into it, the code's twin further on.
    const int count = 70000;
    const DayNumber first = Day(1, 11, 1990) - count;
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        std::string checkNo = i == 66000 || i == 69000 ? "zq" : std::to_string(i % 90000 + 1);
        double amount = i == 67500 ? -4321.5 : -1;
        bytes += EntryLines(checkNo, first + i, amount);
    }
    struct Case {
        const char* Name;
        std::string Keys;
        int Found;  // the row's place: its number is place + 1 unless it is a code
    } cases[] = {
        {"a code, in any case", "/ZQ\r", 66000},
        {"again for the next", "/ZQ\r/\r", 69000},
        {"round past the end", "/ZQ\r/\r/\r", 66000},
        {"an amount", "/4321.50\r", 67500},
        {"a number before the current row", "/5\r", 4},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.SetClock(1990, 11, 5);
        run.WriteFile(CurrentAccountName, bytes);
        run.Console.Keys(c.Keys);
        run.Run(ShowRegister);
        std::string found;
        for (int r = 1; r <= 17; ++r)
            if (run.Attr(3, r + 3) >> 4 == 7) found = RowAt(run, r).Date;
        EXPECT_EQ(found, ShortDateText(first + c.Found)) << c.Name;
    }
}

// A long account read on every core at once shows what the reading from the start shows,
// texts and all, and saves the same; one it cannot read so is read from the start. Read in
// parts on any machine, however many cores it has.
TEST(Register, ALongAccountReadInPartsIsTheAccountReadFromTheStart) {
    const std::string laid = LongAccountBytes(900, Day(1, 11, 1990), 36);
    // Twins before all the others, in the first rows.
    const DayNumber first = Day(1, 11, 1990) - 600;
    const std::string texts = TextLine("DEP", first, 100, 1, "Payroll") + TextLine("DEP", first, 100, 2, "Payroll again");
    const std::string twin = EntryLines("DEP", first, 100);
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Shows;
        bool InParts;  // the writer's layout throughout
    } cases[] = {
        {"the writer's form", twin + laid + twin, "Payroll again", true},
        {"a plain number in the middle", twin + laid + "1\r\n7\r\n12.5\r\n" + twin + laid, "Payroll again",
         false},
        {"a line cut short at the end", twin + laid + twin + "7\r\n", "cannot be saved over", false},
    };
    const size_t smallest = SmallestReadPart, fewest = FewestReadingCores;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> shown, saved;
        for (size_t part : {size_t(1) << 40, size_t(512)}) {
            SmallestReadPart = part;
            FewestReadingCores = 1;
            const size_t readingsBefore = ReadingsInParts;
            // The first rows, the last, and the account saved: a run each.
            std::string screens, files;
            for (uint8_t key : {Scan::Home, Scan::End, uint8_t(0)}) {
                ScreenRun run;
                run.WriteFile(CurrentAccountName, c.Bytes);
                run.WriteFile("Tavol1.TXT", texts);
                if (key != 0)
                    run.Console.Extended(key);
                else
                    Esc(run.Console);
                run.Run(ShowRegister);
                if (key != 0) screens += run.ScreenDump();
                files = run.ReadFile(CurrentAccountName) + run.ReadFile("Tavol1.TXT");
            }
            SmallestReadPart = smallest;
            FewestReadingCores = fewest;
            // Each of the three runs read it in parts, or none did.
            EXPECT_EQ(ReadingsInParts - readingsBefore, part == 512 && c.InParts ? 3u : 0u) << part;
            shown.push_back(screens);
            saved.push_back(files);
        }
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_EQ(saved[1], saved[0]);
        EXPECT_NE(shown[0].find(c.Shows), std::string::npos) << shown[0];
    }
}

// The keys that move, on 40 entries of one a day.
TEST(Register, TheKeysMove) {
    Items many;
    for (int i = 40; i >= 1; --i) many.push_back({std::to_string(100 + i), i, -1});
    struct Case {
        const char* Name;
        std::function<void(ScriptedConsole&)> Keys;
        std::string Current;  // its number
        int ShownAt;          // the row of the window it is on
    } cases[] = {
        {"at the start, today's last", [](ScriptedConsole&) {}, "140", 17},
        {"Home", [](ScriptedConsole& k) { k.Extended(Scan::Home); }, "101", 1},
        {"Home then Down twice", [](ScriptedConsole& k) {
             k.Extended(Scan::Home).Extended(Scan::Down).Extended(Scan::Down);
         }, "103", 3},
        {"Home then PgDn", [](ScriptedConsole& k) { k.Extended(Scan::Home).Extended(Scan::PgDn); },
         "118", 17},
        {"PgUp", [](ScriptedConsole& k) { k.Extended(Scan::PgUp); }, "123", 1},
        {"End", [](ScriptedConsole& k) { k.Extended(Scan::Home).Extended(Scan::End); }, "140", 17},
        {"Up at the top stays", [](ScriptedConsole& k) { k.Extended(Scan::Home).Extended(Scan::Up); },
         "101", 1},
        {"Down past the last: the new row", [](ScriptedConsole& k) { k.Extended(Scan::Down); }, "",
         17},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.SetClock(1990, 11, 5);
        run.WriteFile(CurrentAccountName, AccountBytes(many));
        c.Keys(run.Console);
        run.Run(ShowRegister);
        int highlighted = 0;
        for (int r = 1; r <= 17; ++r)
            if (run.Attr(3, r + 3) >> 4 == 7) highlighted = r;
        EXPECT_EQ(highlighted, c.ShownAt) << c.Name;
        EXPECT_EQ(RowAt(run, highlighted).Number, c.Current) << c.Name;
    }
}

// While a field is typed the clock runs, and the cursor stays after what is typed in it.
TEST(Register, TheCursorStaysInTheFieldTyped) {
    struct Case {
        const char* Name;
        std::string Keys;  // after Ins, to the new row (window row 9: screen row 10)
        int Column, Row;   // of the screen
        const char* Help;  // what the help row says the field takes
    } cases[] = {
        {"the date", "0", 4, 10, "The date, as 05NOV90, then Enter   Esc leaves it as it was"},
        {"the number", "\r1", 12, 10,
         "Check No. or DEP, XDEP, BAL, SC, TELR, then Enter   Esc leaves it as it was"},
        {"the text", "\r101\rab", 19, 10, "Who was paid, or what it was, then Enter   Esc leaves it as it was"},
        {"the amount", "\r101\rab\r1", 49, 10, "The amount, without a sign, then Enter   Esc leaves it as it was"},
        {"the find query", "\x1b/ab", 12, 21, "Find:"},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, AccountBytes(Account));
        run.Console.Extended(Scan::Ins).Keys(c.Keys);
        EXPECT_FALSE(run.Run(ShowRegister)) << c.Name << ": waits in the field";
        EXPECT_EQ(Screen.CursorX, c.Column) << c.Name;
        EXPECT_EQ(Screen.CursorY, c.Row) << c.Name;
        EXPECT_EQ(Trim(run.Text(2, 21, 77)).substr(0, std::string(c.Help).size()), c.Help) << c.Name;
    }
}

TEST(Register, SlashFindsATextANumberOrAnAmount) {
    struct Case {
        const char* Name;
        std::string Keys;
        std::string Found;  // the number of the current row after
        std::string Note;   // on the help row, when it says something
    } cases[] = {
        {"a text, in any case", "/gas\r", "102", ""},
        {"a number", "/101\r", "101", ""},
        {"an amount, either sign", "/120\r", "DEP", ""},
        {"an amount with cents", "/12.25\r", "103", ""},
        {"again for the next", "/e\r/\r", "102", ""},  // 101's "Rent 2", then 102's
        {"round past the end", "/bal\r", "BAL", ""},
        {"nothing", "/zebra\r", "103", "\"zebra\" is not in the register"},
        {"Esc gives it up", "/101\x1b", "103", ""},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, AccountBytes(Account));
        run.WriteFile("Tavol1.TXT", TextLine("102", Day(2, 11, 1990), -40, 1, "Gas & Electric") +
                                        TextLine("101", Day(2, 11, 1990), -25.5, 1, "Rent 2"));
        run.Console.Keys(c.Keys);
        run.Run(ShowRegister);
        std::string found;
        for (int r = 1; r <= 17; ++r)
            if (run.Attr(3, r + 3) >> 4 == 7) found = RowAt(run, r).Number;
        EXPECT_EQ(found, c.Found) << c.Name;
        if (!c.Note.empty()) {
            EXPECT_EQ(Trim(run.Text(2, 21, 77)), c.Note) << c.Name;
        }
    }
}

// A month typed on the register: new entries with texts, a date changed, a number
// corrected, a mistake undone.
void TypeMonth(ScriptedConsole& k) {
    auto add = [&](const char* date, const char* number, const char* text, const char* amount) {
        k.Extended(Scan::Ins).Line(date).Line(number).Line(text).Line(amount);
    };
    add("01NOV90", "BAL", "Opening balance", "500");
    add("02NOV90", "101", "ACME HARDWARE", "25.50");
    add("03NOV90", "dep", "ACME PAYROLL", "1200");
    add("02NOV90", "104", "Caf\x82 Zo\x89", "7.25");
    add("", "103", "Gas & Electric", "40");  // today
    // The gas bill was paid on the 4th (it is the current row): its date changed.
    k.Keys("\r").Line("04NOV90").Line("").Line("").Line("");
    // The café was check 102 (Home, then down to it: BAL, 101, 104).
    k.Extended(Scan::Home).Extended(Scan::Down).Extended(Scan::Down);
    k.Keys("\r").Line("").Line("102").Line("").Line("");
    // A mistake on the payroll, and then undone; and a row given up with Esc.
    k.Keys("/payroll\r").Keys("\r").Line("").Line("").Line("").Line("12");
    k.Keys("U");
    k.Keys("\r").Line("").Line("999").Keys("\x1b");
}

// The same entries typed in adding, in the order the register ended with them.
void AddMonth(ScriptedConsole& k) {
    k.Line("BAL").Line("01NOV90").Line("500");
    k.Line("101").Line("02NOV90").Line("25.50");
    k.Line("DEP").Line("03NOV90").Line("1200");
    k.Line("103").Line("04NOV90").Line("40");
    k.Line("102").Line("02NOV90").Line("7.25");
    k.Line("QUIT");
}

const std::string MonthTexts =
    TextLine("103", Day(4, 11, 1990), -40, 1, "Gas & Electric") +
    TextLine("102", Day(2, 11, 1990), -7.25, 1, "Caf\xC3\xA9 Zo\xC3\xAB") +
    TextLine("101", Day(2, 11, 1990), -25.5, 1, "ACME HARDWARE") +
    TextLine("BAL", Day(1, 11, 1990), 500, 1, "Opening balance") +
    TextLine("DEP", Day(3, 11, 1990), 1200, 1, "ACME PAYROLL");

TEST(Register, AMonthTypedThereIsTheAccountAddingWouldSave) {
    ScreenRun adding;
    AddMonth(adding.Console);
    ASSERT_TRUE(adding.Run(AddEntries));
    const std::string added = adding.ReadFile(CurrentAccountName);

    ScreenRun run;
    TypeMonth(run.Console);
    Esc(run.Console);
    ASSERT_TRUE(run.Run([] {
        ShowRegister();
        DrawSummaryBar();
    }));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_EQ(run.ReadFile(CurrentAccountName), added);
    EXPECT_EQ(run.ReadFile("Tavol1.TXT"), MonthTexts);
    EXPECT_TRUE(run.Leftovers().empty());
    // The summary bar agrees with the register's last balance: 500 - 25.50 + 1200 - 40 - 7.25.
    EXPECT_DOUBLE_EQ(ActivityTotals.EndBalance, 1627.25);

    // Balanced with the café's check outstanding, archived, exported: every text in place.
    // The balancing lists DEP, BAL, 101, 102, 103.
    run.Console.Extended(Scan::Down).Extended(Scan::Down).Extended(Scan::Down);
    run.Console.Extended(Scan::F9).Extended(Scan::F1);
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_NE(run.ReadFile("Tavol3.TXT").find("Caf\xC3\xA9 Zo\xC3\xAB"), std::string::npos);
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ArchiveAccount));
    EXPECT_EQ(run.ReadFile("OCT90.TXT").find("Caf"), std::string::npos);
    EXPECT_NE(run.ReadFile("OCT90.TXT").find("ACME PAYROLL"), std::string::npos);
    const ExportRun exported = RunExport(ExportFormat::Csv, {"OCT90.DAT", CurrentAccountName});
    ASSERT_TRUE(exported.Ok) << exported.WhyNot;
    const std::string& csv = exported.Output;
    for (const char* text : {"Opening balance", "ACME HARDWARE", "ACME PAYROLL", "Gas & Electric",
                             "Caf\xC3\xA9 Zo\xC3\xAB"})
        EXPECT_NE(csv.find(std::string(",") + text + "\r\n"), std::string::npos) << text << csv;
}

TEST(Register, WhatWasTypedBeforeAKillIsFoldedAtTheNextStart) {
    ScreenRun whole;
    TypeMonth(whole.Console);
    Esc(whole.Console);
    ASSERT_TRUE(whole.Run(ShowRegister));

    ScreenRun run;
    TypeMonth(run.Console);
    EXPECT_FALSE(run.Run(ShowRegister)) << "stopped while it waits";
    EXPECT_FALSE(run.Exists(CurrentAccountName));
    EXPECT_TRUE(run.Exists(TypedRecordName));
    ForgetProtectedFiles();
    run.RunBare(StartUp);
    EXPECT_EQ(run.ReadFile(CurrentAccountName), whole.ReadFile(CurrentAccountName));
    EXPECT_EQ(run.ReadFile("Tavol1.TXT"), MonthTexts);
    EXPECT_TRUE(run.Leftovers().empty());
}

TEST(Register, UndoGoesBackToTheScreensStart) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    const std::string texts = TextLine("102", Day(2, 11, 1990), -40, 1, "Gas & Electric");
    run.WriteFile("Tavol1.TXT", texts);
    // A new entry, a text changed, an amount changed, then undone four times: one more
    // than there is to undo.
    run.Console.Extended(Scan::Ins).Line("").Line("105").Line("x").Line("1");
    run.Console.Keys("/gas\r\r").Line("").Line("").Line("Gas").Line("");
    run.Console.Keys("/103\r\r").Line("").Line("").Line("").Line("13");
    run.Console.Keys("UUUU");
    Esc(run.Console);
    ASSERT_TRUE(run.Run(ShowRegister));
    // Saved as adding saves it: sorted by check number, nothing else changed.
    Items sorted = {Account[1], Account[5], Account[3], Account[2], Account[0], Account[4]};
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(sorted));
    EXPECT_EQ(run.ReadFile("Tavol1.TXT"), texts);
}

TEST(Register, TaggedEntriesAreNotChangedHere) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes({Account[5]}));
    run.WriteFile(UnclearedName, AccountBytes({{"99", Day(3, 11, 1990), -7}}));
    run.Console.Extended(Scan::Down).Keys("\r");
    run.Run(ShowRegister);
    EXPECT_EQ(Trim(run.Text(2, 21, 77)),
              "Tagged by balancing: it stays in Tavol3.DAT until the archiving");
}

TEST(Register, TheMenuAndTheOptionReachIt) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    run.Console.Keys("8");
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_EQ(RowAt(run, 1).Number, "BAL");
    ScreenRun started;
    started.WriteFile(CurrentAccountName, AccountBytes(Account));
    RunState.RegisterAtStart = true;
    EXPECT_EQ(started.RunProgram(), -1);
    RunState.RegisterAtStart = false;
    EXPECT_EQ(RowAt(started, 1).Number, "BAL");
}

}  // namespace
