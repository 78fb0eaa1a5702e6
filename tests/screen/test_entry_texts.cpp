// The entries' texts beside the account files: tied to their entries by content, carried
// through every save, split by balancing, moved by archiving, folded from the typed record,
// and kept (and said) when their entry is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/amount_file_text.h"
#include "account/entry_texts.h"
#include "account/typed_record.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/editing.h"
#include "platform/fingerprint.h"
#include "shell/main_menu.h"
#include "support/harness.h"

namespace {

std::string TextLine(const std::string& checkNo, DayNumber date, double amount, uint32_t ordinal,
                     const std::string& text) {
    return EntryTextLineText({{checkNo, date, AmountFileText(amount), ordinal}, text}) + "\n";
}

const Items Account = {{"103", Day(4, 11, 1990), -12.25},
                       {"DEP", Day(3, 11, 1990), 120},
                       {"101", Day(2, 11, 1990), -25.5},
                       {"101", Day(2, 11, 1990), -25.5},
                       {"BAL", Day(1, 11, 1990), 500}};
// The file holds the tail first: the BAL, then the two 101s, the first of the file first.
const std::string AccountTexts =
    TextLine("BAL", Day(1, 11, 1990), 500, 1, "Opening balance") +
    TextLine("101", Day(2, 11, 1990), -25.5, 1, "ACME HARDWARE") +
    TextLine("101", Day(2, 11, 1990), -25.5, 2, "Café Zoë, lunch") +
    TextLine("103", Day(4, 11, 1990), -12.25, 1, "Gas & Electric");

// The texts of the loaded list, head first ("-" for none).
std::vector<std::string> LoadedTexts() {
    std::vector<std::string> texts;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        texts.push_back(HasText(e) ? TextOf(e) : "-");
    return texts;
}

std::vector<std::string> TextsAfterLoad(ScreenRun& run) {
    std::vector<std::string> texts;
    EXPECT_TRUE(run.Run([&] {
        EntryListHead = nullptr;
        LoadAccountQuietly();
        texts = LoadedTexts();
        ReleaseList();
    }));
    return texts;
}

TEST(EntryTexts, FileLinesReadBackAndOthersAreKeptAsTheyAre) {
    const std::string good = TextLine("12 4", -1, -1234567.89, 7, "  two  blanks ") +
                             TextLine("", 0, 0, 1, "") + TextLine("DEP", 5, 0.01, 1, "é\t?");
    struct Case {
        const char* Name;
        std::string Line;
    } bad[] = {
        {"a plain amount", "3:101 142750 -25.5 1 x"},
        {"an amount not in the writer's rounding", "3:101 142750 -2.5500000000E+1  1 x"},
        {"a count longer than the CheckNo", "4:101 142750 -2.5500000000E+01 1 x"},
        {"no ordinal", "3:101 142750 -2.5500000000E+01 x"},
        {"ordinal 0", "3:101 142750 -2.5500000000E+01 0 x"},
        {"no blank before the text", "3:101 142750 -2.5500000000E+01 1x"},
        {"a day beyond 32 bits", "3:101 2147483648 -2.5500000000E+01 1 x"},
        {"free text", "ACME PAYROLL"},
        {"a CR inside the text", "3:101 142750 -2.5500000000E+01 1 a\rb"},
    };
    std::string bytes = good;
    for (const Case& c : bad) bytes += c.Line + "\r\n";
    EntryTextsFile file;
    ParseEntryTexts(bytes, file);
    ASSERT_EQ(file.Lines.size(), 3u);
    EXPECT_EQ(file.Lines[0].Key.CheckNo, "12 4");
    EXPECT_EQ(file.Lines[0].Key.Date, -1);
    EXPECT_EQ(file.Lines[0].Key.Ordinal, 7u);
    EXPECT_EQ(file.Lines[0].Text, "  two  blanks ");
    EXPECT_EQ(file.Lines[1].Text, "");
    EXPECT_EQ(file.Lines[2].Text, "é\t?");
    ASSERT_EQ(file.Unreadable.size(), std::size(bad));
    // Kept as they are, the CR of their line end with them.
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_EQ(file.Unreadable[i], bad[i].Line + "\r") << bad[i].Name;
    // Written back: the readable lines as they were, the others after them, whole.
    std::string again = FormatEntryTexts(file);
    EXPECT_EQ(again.substr(0, good.size()), good);
    EntryTextsFile reread;
    ParseEntryTexts(again, reread);
    EXPECT_EQ(reread.Unreadable, file.Unreadable);
}

TEST(EntryTexts, TypedAndBankTextsAreCleaned) {
    struct Case {
        std::string In, Out;
    } cases[] = {
        {"  ACME PAYROLL  ", "ACME PAYROLL"},
        {"OVERDRAFT\tFEE\r\n", "OVERDRAFT FEE"},
        {"Zoë's café", "Zoë's café"},
        {"bad \xff byte", "bad   byte"},
        {std::string(40, 'x'), std::string(EntryTextWidth, 'x')},
        {std::string(29, 'x') + "éé", std::string(29, 'x') + "é"},
        {"\x01\x02", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanEntryText(c.In), c.Out) << c.In;
}

TEST(EntryTexts, ATextFindsItsEntryWhateverTheOrderOfTheFile) {
    struct Case {
        const char* Name;
        Items List;
        std::vector<std::string> Texts;
    } cases[] = {
        {"as saved",
         Account,
         {"Gas & Electric", "-", "Café Zoë, lunch", "ACME HARDWARE", "Opening balance"}},
        {"reordered by hand",
         {Account[2], Account[0], Account[4], Account[1], Account[3]},
         {"Café Zoë, lunch", "Gas & Electric", "Opening balance", "-", "ACME HARDWARE"}},
        {"one of the twins gone", {Account[0], Account[2], Account[4]},
         {"Gas & Electric", "ACME HARDWARE", "Opening balance"}},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, AccountBytes(c.List));
        run.WriteFile("Tavol1.TXT", AccountTexts);
        EXPECT_EQ(TextsAfterLoad(run), c.Texts) << c.Name;
    }
    // An amount written by hand in another form is the same amount.
    ScreenRun run;
    run.WriteFile(CurrentAccountName,
                  "103\r\n" + std::to_string(Day(4, 11, 1990)) + "\r\n-12.25\r\n");
    run.WriteFile("Tavol1.TXT", AccountTexts);
    EXPECT_EQ(TextsAfterLoad(run), std::vector<std::string>{"Gas & Electric"}) << "plain amount";
}

// Texts that lost their entry are said at start and stay in the file through the saves.
TEST(EntryTexts, TextsWithoutTheirEntryAreSaidAndKept) {
    ScreenRun run;
    Items changed = Account;
    changed[0].Amount = -12.5;  // 103 changed by hand
    changed.erase(changed.begin() + 3);  // one of the twins removed by hand
    run.WriteFile(CurrentAccountName, AccountBytes(changed));
    run.WriteFile("Tavol1.TXT", AccountTexts + "a line of someone's own\n");
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_NE(run.ScreenDump().find("Tavol1.TXT: 2 texts find no entry, 1 line is no text - all kept"),
              std::string::npos)
        << run.ScreenDump();

    ScreenRun adding;
    adding.WriteFile(CurrentAccountName, AccountBytes(changed));
    adding.WriteFile("Tavol1.TXT", AccountTexts + "a line of someone's own\n");
    adding.Console.Line("104").Line("").Line("5").Line("QUIT");
    ASSERT_TRUE(adding.Run(AddEntries));
    std::string kept = adding.ReadFile("Tavol1.TXT");
    for (const char* text : {"ACME HARDWARE", "Café Zoë, lunch", "Gas & Electric",
                             "Opening balance", "a line of someone's own"})
        EXPECT_NE(kept.find(text), std::string::npos) << text;
    // Put back as it was, the account finds them all again.
    adding.WriteFile(CurrentAccountName, AccountBytes(Account));
    EXPECT_EQ(TextsAfterLoad(adding),
              (std::vector<std::string>{"Gas & Electric", "-", "Café Zoë, lunch", "ACME HARDWARE",
                                        "Opening balance"}));
}

// The start's count of the texts that find no entry is the same however the start reads
// the account file: laid out as the writer lays it (Tavol1.DAT from its end), with an entry
// written by hand near its start (from its end, then again from its start), or Tavol3.DAT
// as the check of its form reads it.
TEST(EntryTexts, TheStartCountsTheTextsWithoutEntryHoweverTheFileIsRead) {
    const std::string laidOut = LongAccountBytes(3000, Day(5, 11, 1990), 36) +
                                EntryLines("777", Day(9, 11, 1990), -5);
    const std::string byHand = "101\r\n" + std::to_string(Day(1, 11, 1990)) + "\r\n-12.25\r\n";
    const std::string texts = TextLine("777", Day(9, 11, 1990), -5, 1, "Here") +
                              TextLine("777", Day(9, 11, 1990), -5, 2, "Gone");
    struct Case {
        const char* Name;
        const char* File;
        std::string Bytes;
    } cases[] = {
        {"laid out", CurrentAccountName, laidOut},
        {"an amount written by hand at its start", CurrentAccountName, byHand + laidOut},
        {"uncleared", UnclearedName, laidOut},
        {"uncleared with an amount written by hand", UnclearedName, byHand + laidOut},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        if (c.File != CurrentAccountName) run.WriteFile(CurrentAccountName, AccountBytes(Account));
        run.WriteFile(c.File, c.Bytes);
        run.WriteFile(TextsNameFor(c.File), texts);
        EXPECT_EQ(run.RunProgram(), -1) << c.Name;
        EXPECT_NE(run.ScreenDump().find(TextsNameFor(c.File) + ": 1 text finds no entry - all kept"),
                  std::string::npos)
            << c.Name << "\n"
            << run.ScreenDump();
        // And which one, so that its entry can be put back.
        EXPECT_EQ(Trim(run.Text(2, 13, 78)), "09NOV90  777        -5.00  Gone") << c.Name;
    }
}

// Of many texts without an entry, the notice shows as many as it has rows for, and how
// many more there are.
TEST(EntryTexts, TheStartShowsWhichTextsFindNoEntry) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    std::string texts;
    for (int i = 1; i <= 9; ++i)
        texts += TextLine(std::to_string(900 + i), Day(i, 11, 1990), -i, 1, "Café " + std::to_string(i));
    run.WriteFile("Tavol1.TXT", texts);
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_EQ(Trim(run.Text(2, 11, 78)), "Tavol1.TXT: 9 texts find no entry - all kept");
    EXPECT_EQ(Trim(run.Text(2, 13, 78)), "01NOV90  901        -1.00  Caf\x82 1");
    EXPECT_EQ(Trim(run.Text(2, 19, 78)), "07NOV90  907        -7.00  Caf\x82 7");
    EXPECT_EQ(Trim(run.Text(2, 20, 78)), "and 2 more");
}

// A texts file there that cannot be read: said at start, and no save goes over it.
TEST(EntryTexts, AnUnreadableTextsFileIsSaidAndKept) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    std::filesystem::create_directory("Tavol1.TXT");
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_NE(run.ScreenDump().find("Tavol1.TXT cannot be read: not a regular file"),
              std::string::npos)
        << run.ScreenDump();
    // Adding's save is refused; what was typed waits in the typed record.
    run.Console.Line("104").Line("").Line("5").Line("QUIT").Keys("x");
    ASSERT_TRUE(run.Run(AddEntries));
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));
    EXPECT_TRUE(run.Exists(TypedRecordName));
    EXPECT_TRUE(std::filesystem::is_directory("Tavol1.TXT"));
}

TEST(EntryTexts, SavesCarryTheTextsWithTheirEntries) {
    struct Case {
        const char* Name;
        void (*Routine)();
        std::function<void(ScriptedConsole&)> Keys;
        std::string Current, Uncleared;  // the texts files after
    } cases[] = {
        // The sort moves every entry; each text keeps its key, the new twin comes after.
        {"adding a twin and another",
         AddEntries,
         [](ScriptedConsole& k) {
             k.Line("101").Line("02NOV90").Line("25.50");
             k.Line("99").Line("").Line("1").Line("QUIT");
         },
         TextLine("103", Day(4, 11, 1990), -12.25, 1, "Gas & Electric") +
             TextLine("101", Day(2, 11, 1990), -25.5, 1, "ACME HARDWARE") +
             TextLine("101", Day(2, 11, 1990), -25.5, 2, "Café Zoë, lunch") +
             TextLine("BAL", Day(1, 11, 1990), 500, 1, "Opening balance"),
         ""},
        {"editing an amount and deleting a twin",
         EditEntries,
         [](ScriptedConsole& k) {
             k.Line("103").Line("13");  // the head
             k.Line("").Extended(Scan::Del);  // DEP
             k.Line("").Extended(Scan::Del);  // the first twin from the head: the file's second
             k.Line("QUIT");
         },
         TextLine("BAL", Day(1, 11, 1990), 500, 1, "Opening balance") +
             TextLine("101", Day(2, 11, 1990), -25.5, 1, "ACME HARDWARE") +
             TextLine("103", Day(4, 11, 1990), -13, 1, "Gas & Electric"),
         ""},
        {"balancing with the second twin and 103 tagged",
         BalanceAccount,
         [](ScriptedConsole& k) {
             k.Extended(Scan::F9).Extended(Scan::Down).Extended(Scan::Down).Extended(Scan::F9);
             k.Extended(Scan::F1);
         },
         TextLine("BAL", Day(1, 11, 1990), 500, 1, "Opening balance") +
             TextLine("101", Day(2, 11, 1990), -25.5, 1, "ACME HARDWARE"),
         TextLine("101", Day(2, 11, 1990), -25.5, 1, "Café Zoë, lunch") +
             TextLine("103", Day(4, 11, 1990), -12.25, 1, "Gas & Electric")},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, AccountBytes(Account));
        run.WriteFile("Tavol1.TXT", AccountTexts);
        c.Keys(run.Console);
        ASSERT_TRUE(run.Run(c.Routine)) << c.Name;
        EXPECT_EQ(run.ReadFile("Tavol1.TXT"), c.Current) << c.Name;
        EXPECT_EQ(run.Exists("Tavol3.TXT"), !c.Uncleared.empty()) << c.Name;
        if (!c.Uncleared.empty()) {
            EXPECT_EQ(run.ReadFile("Tavol3.TXT"), c.Uncleared) << c.Name;
        }
        EXPECT_TRUE(run.Leftovers().empty()) << c.Name;
    }
}

TEST(EntryTexts, AnAccountWithoutTextsGetsNoTextsFile) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    run.Console.Line("104").Line("").Line("5").Line("QUIT");
    ASSERT_TRUE(run.Run(AddEntries));
    run.Console.Extended(Scan::F9).Extended(Scan::F1);
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_FALSE(run.Exists("Tavol1.TXT"));
    EXPECT_FALSE(run.Exists("Tavol3.TXT"));
}

TEST(EntryTexts, ArchivingMovesTheTextsWithTheirFiles) {
    ScreenRun run;
    const Items cleared = {{"101", Day(3, 10, 1990), -30}, {"BAL", Day(1, 10, 1990), 100}};
    const Items uncleared = {{"DEP", Day(5, 10, 1990), 40}, {"102", Day(4, 10, 1990), -12.5}};
    const std::string clearedTexts = TextLine("101", Day(3, 10, 1990), -30, 1, "Rent");
    const std::string unclearedTexts = TextLine("102", Day(4, 10, 1990), -12.5, 1, "Books") +
                                       TextLine("DEP", Day(5, 10, 1990), 40, 1, "Refund");
    run.WriteFile(CurrentAccountName, AccountBytes(cleared));
    run.WriteFile(UnclearedName, AccountBytes(uncleared));
    run.WriteFile("Tavol1.TXT", clearedTexts);
    run.WriteFile("Tavol3.TXT", unclearedTexts);
    RunState.AccountBalanced = true;
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ArchiveAccount));
    EXPECT_EQ(ArchiveName, "OCT90.DAT");
    EXPECT_EQ(run.ReadFile("OCT90.TXT"), clearedTexts);
    EXPECT_EQ(run.ReadFile("Tavol1.TXT"), unclearedTexts);
    EXPECT_FALSE(run.Exists("Tavol3.TXT"));
    EXPECT_EQ(TextsAfterLoad(run), (std::vector<std::string>{"-", "Refund", "Books"}));
    EXPECT_TRUE(run.Leftovers().empty());

    // Texts left behind for an archive name take that name too.
    ScreenRun taken;
    taken.WriteFile(CurrentAccountName, AccountBytes(cleared));
    taken.WriteFile(UnclearedName, AccountBytes(uncleared));
    taken.WriteFile("OCT90.TXT", "someone's\n");
    RunState.AccountBalanced = true;
    taken.Console.Keys("x");
    ASSERT_TRUE(taken.Run(ArchiveAccount));
    EXPECT_EQ(ArchiveName, "OCT90-1.DAT");
    EXPECT_EQ(taken.ReadFile("OCT90.TXT"), "someone's\n");
}

// ---- The register's lines in the typed record ----

std::string RegisterRecord(const std::string& account,
                           const std::vector<std::pair<TypedChange, RegisterLine>>& lines) {
    FileFingerprint base{true, account.size(), Checksum(account)};
    std::string bytes = TypedHeaderText(TypedKind::Register, base);
    for (const auto& [change, line] : lines) bytes += TypedRegisterText(change, line);
    return bytes;
}

TypedChange Change(long place, const Item& item) {
    TypedChange change;
    change.Place = place;
    change.CheckNo = item.CheckNo;
    change.Date = item.Date;
    change.Amount = item.Amount;
    return change;
}

RegisterLine Text(const std::string& text) {
    RegisterLine line;
    line.Kind = RegisterLine::Line::Text;
    line.Text = text;
    return line;
}

RegisterLine Changed(const Item& to) {
    RegisterLine line;
    line.Kind = RegisterLine::Line::Entry;
    line.NewCheckNo = to.CheckNo;
    line.NewDate = to.Date;
    line.NewAmount = to.Amount;
    return line;
}

TEST(EntryTexts, RegisterLinesReadBackAsWritten) {
    const std::string record =
        RegisterRecord("", {{Change(0, {"DEP", 5, 1}), RegisterLine{}},
                            {Change(6, {"12 4", -1, -0.01}), Changed({"", 0, 99999.99})},
                            {Change(6, {"", 0, 99999.99}), Text("Zoë \"x\" 12:3")}});
    TypedRecord read;
    bool torn = true;
    ASSERT_TRUE(ParseTypedRecord(record, read, torn));
    EXPECT_FALSE(torn);
    EXPECT_EQ(read.Kind, TypedKind::Register);
    ASSERT_EQ(read.Changes.size(), 3u);
    ASSERT_EQ(read.RegisterLines.size(), 3u);
    EXPECT_EQ(read.RegisterLines[0].Kind, RegisterLine::Line::Add);
    EXPECT_EQ(read.Changes[0].CheckNo, "DEP");
    EXPECT_EQ(read.RegisterLines[1].Kind, RegisterLine::Line::Entry);
    EXPECT_EQ(read.Changes[1].Place, 6);
    EXPECT_EQ(read.Changes[1].CheckNo, "12 4");
    EXPECT_EQ(read.RegisterLines[1].NewCheckNo, "");
    EXPECT_EQ(read.RegisterLines[1].NewAmount, 99999.99);
    EXPECT_EQ(read.RegisterLines[2].Text, "Zoë \"x\" 12:3");
    // A text line cut anywhere hides that line alone.
    size_t last = record.rfind('\n', record.size() - 2) + 1;
    for (size_t cut = last + 1; cut < record.size(); ++cut) {
        ASSERT_TRUE(ParseTypedRecord(record.substr(0, cut), read, torn)) << cut;
        EXPECT_EQ(read.Changes.size(), 2u) << cut;
        EXPECT_TRUE(torn) << cut;
    }
}

TEST(EntryTexts, TheStartFoldsTheRegistersRecordWithItsTexts) {
    const std::string account = AccountBytes(Account);
    // 103 is the file's 5th entry, the DEP its 4th; the added entry is the 6th.
    const std::string record = RegisterRecord(
        account, {{Change(0, {"104", Day(6, 11, 1990), -7}), RegisterLine{}},
                  {Change(6, {"104", Day(6, 11, 1990), -7}), Text("Bakery")},
                  {Change(5, Account[0]), Changed({"105", Day(4, 11, 1990), -12.25})},
                  {Change(4, Account[1]), Text("Payroll")}});
    ScreenRun run;
    run.WriteFile(CurrentAccountName, account);
    run.WriteFile("Tavol1.TXT", AccountTexts);
    run.WriteFile(TypedRecordName, record);
    run.RunBare(StartUp);
    EXPECT_TRUE(run.Leftovers().empty());
    // What adding gives for the same entries, sorted by check number.
    const Items sorted = {Account[1], Account[4], Account[2], Account[3],
                          {"104", Day(6, 11, 1990), -7}, {"105", Day(4, 11, 1990), -12.25}};
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(sorted));
    EXPECT_EQ(TextsAfterLoad(run),
              (std::vector<std::string>{"Payroll", "Opening balance", "Café Zoë, lunch",
                                        "ACME HARDWARE", "Bakery", "Gas & Electric"}));

    // An entry that is not as the record found it: nothing is folded and the record stays.
    ScreenRun changed;
    changed.WriteFile(CurrentAccountName, account);
    changed.WriteFile(TypedRecordName,
                      RegisterRecord(account, {{Change(5, Account[1]), Text("Payroll")}}));
    changed.RunBare(StartUp);
    EXPECT_EQ(changed.ReadFile(CurrentAccountName), account);
    EXPECT_TRUE(changed.Exists(TypedRecordName));
    EXPECT_FALSE(changed.Exists("Tavol1.TXT"));
}

}  // namespace
