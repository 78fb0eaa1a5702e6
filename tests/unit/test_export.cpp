// The export: which texts are account files, each entry as a journal transaction and as a
// CSV record, and a whole run over the account's files in a directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "account/entries.h"
#include "export/export.h"
#include "export/formats.h"
#include "export/periods.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"
#include "platform_fixture.h"
#include "support/harness.h"

namespace {

// 101 of -25.50 on 2 November 1990, then DEP of 500 on 5 November, as the writer puts them.
const std::string TwoEntries =
    "101\r\n142750\r\n-2.5500000000E+01\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n";

// One text and the verdict expected of it. Fault is what AccountFormFault returns, line number
// included, and doubles as the success flag: the test expects a run to be Ok exactly when it is
// empty.
struct FormCase {
    const char* Why;
    std::string Text;
    std::string Fault;  // empty: an account file
};

TEST(Export, WhichTextsAreAccountFiles) {
    const FormCase cases[] = {
        {"empty", "", ""},
        {"the writer's form", TwoEntries, ""},
        {"no line end at the very end", "SC\r\n142753\r\n-3", ""},
        {"plain numbers with blanks around", "DEP\r\n  142753 \r\n\t25.50 \r\n", ""},
        {"a hex day and a lone point", "TELR\r\n$22D91\r\n.\r\n", ""},
        {"an empty check number", "\r\n142753\r\n0\r\n", ""},
        {"a check number of five", "12345\r\n142753\r\n0\r\n", ""},
        {"CR alone ends a line, as for the reader", "DEP\r142753\r5\r", ""},
        {"nothing after Ctrl-Z counts", TwoEntries + "\x1Anot an entry", ""},
        {"lines ending in LF alone", "101\n142750\n-25.5\n",
         "line 1: more than 5 characters for a check number"},
        {"a check number of six", "123456\r\n142750\r\n-1\r\n",
         "line 1: more than 5 characters for a check number"},
        {"an empty date line", "101\r\n\r\n142750\r\n-1\r\n",
         "line 2: the date is not a day number"},
        {"a written date", "101\r\n1990-11-02\r\n-1\r\n", "line 2: the date is not a day number"},
        {"two tokens on the date line", "101\r\n142750 1\r\n-1\r\n",
         "line 2: the date is not a day number"},
        {"a decimal comma", "101\r\n142750\r\n1,5\r\n", "line 3: the amount is not a number"},
        {"an exponent the reader refuses", "101\r\n142750\r\n1E64\r\n",
         "line 3: the amount is not a number"},
        {"one more empty line", TwoEntries + "\r\n", "line 8: the file ends before the date"},
        {"cut after the date", TwoEntries + "SC\r\n142753\r\n",
         "line 9: the file ends before the amount"},
        {"a fault in the second entry", "101\r\n142750\r\n-1\r\nDEP\r\nfive\r\n5\r\n",
         "line 5: the date is not a day number"},
        {"a CSV file", "date,number,code,amount,cleared\r\n1990-11-02,101,,-25.50,\r\n",
         "line 1: more than 5 characters for a check number"},
    };
    // The files below are written and named by relative paths, so this directory has to exist
    // before the first Write and stay until the last run is over.
    TempDir dir;
    // ReadPieceBytes is a global that outlives this test, so its normal value is kept here and put
    // back after each run.
    size_t defaultPiece = ReadPieceBytes;
    for (const FormCase& c : cases) {
        EXPECT_EQ(AccountFormFault(c.Text), c.Fault) << c.Why;
        // The export checks a file as it reads it, a piece at a time: wherever the pieces
        // end, it takes the same files and names the same line.
        TempDir::Write("Tavol1.DAT", c.Text);
        // Small pieces put the cuts at awkward places. In TwoEntries the first CR LF is bytes 3
        // and 4, so pieces of 1 and 2 part it; the second is bytes 11 and 12, so pieces of 3 and 6
        // part that one. Pieces of 7 cut inside the first date and inside the first amount. A
        // reader that forgot a CR at the end of a piece would count an extra line.
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(6), size_t(7), defaultPiece}) {
            ReadPieceBytes = piece;
            ExportRun run = RunExport(ExportFormat::Csv, {"Tavol1.DAT"});
            // Put back before the checks, so nothing after this run reads with a test's piece
            // size.
            ReadPieceBytes = defaultPiece;
            EXPECT_EQ(run.Ok, c.Fault.empty()) << c.Why << ", pieces of " << piece;
            // The refusal is the name as it was given, then the form's fault in brackets. An
            // accepted file must leave the reason empty.
            std::string refusal =
                c.Fault.empty() ? "" : "Tavol1.DAT: not an account file (" + c.Fault + ")";
            EXPECT_EQ(run.WhyNot, refusal) << c.Why << ", pieces of " << piece;
        }
    }
}

// Builds an entry from the three fields that the account file holds. Whatever else CheckEntry has
// keeps the value its default constructor gives.
CheckEntry Entry(const std::string& checkNo, DayNumber date, double amount) {
    CheckEntry entry;
    entry.CheckNo = checkNo;
    entry.Date = date;
    entry.Amount = amount;
    return entry;
}

// One entry with its clearing, and the exact bytes expected in both formats. Inside this struct
// the member Entry hides the function Entry; the table in the test still calls the function.
struct EntryCase {
    CheckEntry Entry;
    Clearing Mark;
    std::string Journal;
    std::string Csv;
};

// Pins both formats byte for byte, since other programs parse them. The code of an entry picks the
// description and the second account, and the two postings carry opposite amounts so that they add
// up to zero. In the CSV a code goes to the third column and a check number to the second, so one
// of the two is empty.
TEST(Export, EachEntryAsTransactionAndRecord) {
    // The dates cover the ends of the calendar: day 0 is 1600-01-01 and day 876581 is 3999-12-31.
    // Day 146156 is 29 February 2000, which a calendar without the 400-year leap rule would get
    // wrong. The clearing shows as "*" in the journal when cleared and as nothing otherwise, so
    // there Uncleared and Unknown look alike; the CSV keeps them apart as "no" and an empty field.
    const EntryCase cases[] = {
        {Entry("101", 142750, -25.5), Clearing::Cleared,
         "1990-11-02 * (101) Check\n"
         "    Assets:Checking                          $-25.50\n"
         "    Expenses:Checks                           $25.50\n\n",
         "1990-11-02,101,,-25.50,yes,\r\n"},
        {Entry("DEP", 142753, 500), Clearing::Uncleared,
         "1990-11-05 (DEP) Deposit\n"
         "    Assets:Checking                          $500.00\n"
         "    Income:Deposits                         $-500.00\n\n",
         "1990-11-05,,DEP,500.00,no,\r\n"},
        {Entry("XDEP", 0, 12.34), Clearing::Unknown,
         "1600-01-01 (XDEP) Deposit\n"
         "    Assets:Checking                           $12.34\n"
         "    Income:Deposits                          $-12.34\n\n",
         "1600-01-01,,XDEP,12.34,,\r\n"},
        {Entry("BAL", 876581, 1000), Clearing::Cleared,
         "3999-12-31 * (BAL) Beginning balance\n"
         "    Assets:Checking                         $1000.00\n"
         "    Equity:Opening Balances                $-1000.00\n\n",
         "3999-12-31,,BAL,1000.00,yes,\r\n"},
        {Entry("SC", 146156, -3), Clearing::Unknown,
         "2000-02-29 (SC) Service charge\n"
         "    Assets:Checking                           $-3.00\n"
         "    Expenses:Bank Charges                      $3.00\n\n",
         "2000-02-29,,SC,-3.00,,\r\n"},
        {Entry("TELR", 142753, -40), Clearing::Unknown,
         "1990-11-05 (TELR) Withdrawal\n"
         "    Assets:Checking                          $-40.00\n"
         "    Assets:Cash                               $40.00\n\n",
         "1990-11-05,,TELR,-40.00,,\r\n"},
        // Codes are exact: a lower-case code is a check like any other text.
        {Entry("dep", 142753, -1), Clearing::Unknown,
         "1990-11-05 (dep) Check\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,dep,,-1.00,,\r\n"},
        // No code for a blank number; a ")" cannot stand inside one, so a comment keeps it.
        {Entry("  ", 142753, 0), Clearing::Unknown,
         "1990-11-05 Check\n"
         "    Assets:Checking                            $0.00\n"
         "    Expenses:Checks                            $0.00\n\n",
         "1990-11-05,  ,,0.00,,\r\n"},
        {Entry("1)2", 142753, -1), Clearing::Cleared,
         "1990-11-05 * Check  ; number: 1)2\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,1)2,,-1.00,yes,\r\n"},
        // Code page 437 goes out as UTF-8; CSV quotes what needs it.
        {Entry("N\x82", 142753, -1), Clearing::Unknown,
         "1990-11-05 (N\xC3\xA9) Check\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,N\xC3\xA9,,-1.00,,\r\n"},
        {Entry("1,\"2", 142753, -1), Clearing::Unknown,
         "1990-11-05 (1,\"2) Check\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,\"1,\"\"2\",,-1.00,,\r\n"},
        // Rounded to cents on both sides alike, never a negative zero; a long amount
        // pushes its column out but keeps two blanks before it.
        {Entry("7", 142753, -0.004), Clearing::Unknown,
         "1990-11-05 (7) Check\n"
         "    Assets:Checking                            $0.00\n"
         "    Expenses:Checks                            $0.00\n\n",
         "1990-11-05,7,,0.00,,\r\n"},
        {Entry("BAL", 142753, 1.2345678901e30), Clearing::Unknown,
         "1990-11-05 (BAL) Beginning balance\n"
         "    Assets:Checking  $1234567890100000000000000000000.00\n"
         "    Equity:Opening Balances  $-1234567890100000000000000000000.00\n\n",
         "1990-11-05,,BAL,1234567890100000000000000000000.00,,\r\n"},
    };
    for (const EntryCase& c : cases) {
        // No text is passed here, so the description comes from the code and the last CSV field
        // stays empty.
        EXPECT_EQ(JournalTransaction(c.Entry, c.Mark), c.Journal) << c.Entry.CheckNo.View();
        EXPECT_EQ(CsvRecord(c.Entry, c.Mark), c.Csv) << c.Entry.CheckNo.View();
    }
}

// A text replaces the description that the code would give, unless it is blank. The journal line
// is adapted: a semicolon, which can begin a comment there, becomes a comma, and a tab becomes a
// blank. The CSV keeps the text as it is and adds quotes where a comma or a quote calls for them.
// The text is UTF-8 already and goes out unchanged, unlike the check number, which is converted
// from code page 437.
TEST(Export, AnEntrysTextIsItsDescriptionAndLastField) {
    const struct {
        const char* Text;
        const char* FirstLine;
        const char* Csv;
    } cases[] = {
        {"ACME PAYROLL", "1990-11-05 (DEP) ACME PAYROLL\n", "1990-11-05,,DEP,500.00,,ACME PAYROLL\r\n"},
        {"Rent; May", "1990-11-05 (DEP) Rent, May\n", "1990-11-05,,DEP,500.00,,Rent; May\r\n"},
        {"Zo\xC3\xAB \"x\", y", "1990-11-05 (DEP) Zo\xC3\xAB \"x\", y\n",
         "1990-11-05,,DEP,500.00,,\"Zo\xC3\xAB \"\"x\"\", y\"\r\n"},
        {"tab\there", "1990-11-05 (DEP) tab here\n", "1990-11-05,,DEP,500.00,,tab\there\r\n"},
        {"   ", "1990-11-05 (DEP) Deposit\n", "1990-11-05,,DEP,500.00,,   \r\n"},
    };
    for (const auto& c : cases) {
        std::string journal = JournalTransaction(Entry("DEP", 142753, 500), Clearing::Unknown, c.Text);
        // Compares the first line with its line end; the postings are covered by the test above.
        // Were there no line end at all, find would give npos, npos + 1 wraps to 0, and the empty
        // string would fail the comparison.
        EXPECT_EQ(journal.substr(0, journal.find('\n') + 1), c.FirstLine) << c.Text;
        EXPECT_EQ(CsvRecord(Entry("DEP", 142753, 500), Clearing::Unknown, c.Text), c.Csv) << c.Text;
    }
}

// Rounding to cents at its edges. The double nearest to 0.005 lies slightly above it, so it rounds
// up to 0.01, while -0.004 rounds to zero and must lose its sign. A double cannot hold
// 9.9999999999e63 exactly; the text must show its eleven nines followed by zeros, not the digits
// of the binary value.
TEST(Export, AmountTexts) {
    const struct {
        double Amount;
        std::string Text;
    } cases[] = {
        {25.5, "25.50"},
        {-25.5, "-25.50"},
        {0.005, "0.01"},
        {-0.004, "0.00"},
        {-0.0, "0.00"},
        {1234567.89, "1234567.89"},
        {-1e20, "-100000000000000000000.00"},
        // The largest amount the reader takes.
        {9.9999999999e63, "99999999999" + std::string(53, '0') + ".00"},
    };
    for (const auto& c : cases) EXPECT_EQ(CentsText(c.Amount), c.Text) << c.Amount;
}

TEST(Export, FormatNames) {
    // Starts as Csv so that the first check proves the call has set it; starting as Journal would
    // pass even if nothing were written.
    ExportFormat format = ExportFormat::Csv;
    EXPECT_TRUE(ExportFormatFromName("ledger", format));
    EXPECT_EQ(format, ExportFormat::Journal);
    EXPECT_TRUE(ExportFormatFromName("csv", format));
    EXPECT_EQ(format, ExportFormat::Csv);
    // Names match exactly: neither another case, nor a trailing blank, nor the empty name is
    // accepted.
    for (const char* name : {"", "CSV", "hledger", "ledger "})
        EXPECT_FALSE(ExportFormatFromName(name, format)) << name;
}

// The dates of a CSV export, one per record, and the cleared column beside each.
std::string DatesAndMarks(const std::string& csv) {
    std::string summary;
    // Skips the header line. For the empty output of a refused run find gives npos, and npos + 2
    // wraps to 1, which is past the end: the loop does not run and the summary is empty.
    size_t at = csv.find("\r\n") + 2;
    while (at < csv.size()) {
        size_t end = csv.find("\r\n", at);
        std::string record = csv.substr(at, end - at);
        // Cuts the record at its last comma, which leaves the cleared column at the end. This
        // holds as long as the text column has no comma or line end of its own, as with the files
        // these tests write.
        record.erase(record.rfind(','));  // the text
        // Characters 8 and 9 of the ISO date are the day of the month. For
        // "1990-11-02,101,,-25.50,yes," this adds "02:yes ".
        summary += record.substr(8, 2) + ":" + record.substr(record.rfind(',') + 1) + " ";
        at = end + 2;
    }
    return summary;
}

TEST(Export, CurrentAccountWithAndWithoutTheUnclearedFile) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", TwoEntries);
    // With no names given, the run takes the current account from the working directory. There is
    // no Tavol3.DAT yet, so nothing tells cleared from uncleared and the column stays empty.
    EXPECT_EQ(DatesAndMarks(RunExport(ExportFormat::Csv).Output), "02: 05: ");

    // Balanced: the account's entries are cleared, the uncleared ones not, all by date.
    TempDir::Write("Tavol3.DAT", "104\r\n142760\r\n-1\r\nXDEP\r\n142755\r\n2\r\n");
    // The new file lists day 142760 (12 November) before day 142755 (7 November). The output must
    // have them by date, after the entries of Tavol1.DAT.
    ExportRun run = RunExport(ExportFormat::Csv);
    EXPECT_TRUE(run.Ok);
    EXPECT_EQ(DatesAndMarks(run.Output), "02:yes 05:yes 07:no 12:no ");

    // Named, the current account brings its uncleared file, in whatever order.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"Tavol1.DAT"}, {"Tavol3.DAT", "Tavol1.DAT"}}) {
        run = RunExport(ExportFormat::Csv, names);
        EXPECT_EQ(DatesAndMarks(run.Output), "02:yes 05:yes 07:no 12:no ") << names.size();
    }
    // Any other file named alone is only itself: nothing tells whether the bank cleared it.
    run = RunExport(ExportFormat::Csv, {"Tavol3.DAT"});
    EXPECT_EQ(DatesAndMarks(run.Output), "07: 12: ");
    // The directory still holds just the two files written above: an export leaves nothing behind
    // and removes nothing.
    EXPECT_EQ(dir.Listing(), "Tavol1.DAT Tavol3.DAT ");
}

// An account without entries is a success, not a refusal. The journal then leaves out even its
// commodity and account lines, while the CSV keeps its header so that a program reading it still
// finds the columns.
TEST(Export, EmptyAccountIsAnEmptyJournalOrTheHeaderAlone) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", "");
    ExportRun journal = RunExport(ExportFormat::Journal);
    EXPECT_TRUE(journal.Ok);
    EXPECT_EQ(journal.Output, "");
    ExportRun csv = RunExport(ExportFormat::Csv);
    EXPECT_TRUE(csv.Ok);
    EXPECT_EQ(csv.Output, CsvHeader);
}

// A run to be refused. An empty Names stands for a run without names, which looks for the current
// account itself.
struct RefusalCase {
    const char* Why;
    std::vector<std::string> Names;
    std::string WhyNot;  // the end of the reason
};

// A refusal must come before the first byte of output, even when the files read earlier were good;
// otherwise a half export could pass for a whole one. Each case runs in both formats.
TEST(Export, RefusalsWriteNothing) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", TwoEntries);
    TempDir::Write("Tavol3.DAT", "104\r\nsoon\r\n-1\r\n");
    TempDir::Write("LATE.DAT", TwoEntries + "SC\r\n900000\r\n-1\r\n");
    TempDir::Write("NOV90.DAT", TwoEntries);
    std::filesystem::create_directory("OLD");
    // Stops the test if the pipe cannot be made, as the case below would then be refused for a
    // missing file instead.
    ASSERT_EQ(mkfifo("PIPE.DAT", 0600), 0);
    // Files that the run finds by itself are reported with their full path, while files named by
    // the caller are reported as they were named. The expected reasons differ accordingly.
    std::string here = std::filesystem::current_path().string();
    const RefusalCase cases[] = {
        {"a bad uncleared file",
         {},
         here + "/Tavol3.DAT: not an account file (line 2: the date is not a day number)"},
        {"a missing file after a good one", {"NOV90.DAT", "DEC90.DAT"}, "DEC90.DAT: no such file"},
        {"a directory", {"OLD"}, "OLD: not a regular file"},
        // With no writer at its other end, a pipe would hold the export for ever.
        {"a pipe", {"PIPE.DAT"}, "PIPE.DAT: not a regular file"},
        {"a day past the calendar",
         {"LATE.DAT"},
         "LATE.DAT: not an account file (line 8: day 900000 is no calendar date)"},
    };
    for (const RefusalCase& c : cases) {
        for (ExportFormat format : {ExportFormat::Journal, ExportFormat::Csv}) {
            ExportRun run = RunExport(format, c.Names);
            EXPECT_FALSE(run.Ok) << c.Why;
            EXPECT_EQ(run.Output, "") << c.Why;
            EXPECT_EQ(run.WhyNot, c.WhyNot) << c.Why;
        }
    }

    // The faulty Tavol3.DAT is still there, yet the reason must be the missing account.
    std::filesystem::remove("Tavol1.DAT");
    EXPECT_EQ(RunExport(ExportFormat::Journal).WhyNot, here + "/Tavol1.DAT: no such file");
}

// Success may be reported only once the bytes have really gone out. A journal this short can sit
// in the stream's buffer, where the write seems to succeed, so the failure shows when the buffer
// is flushed, and that has to happen before ExportAccount returns.
TEST(Export, AFailedOutputIsAFailure) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", TwoEntries);
    // On Linux this device opens like any file and fails each write with "no space left", which
    // gives a full disk without filling one.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::vector<std::string> notes;
    std::string whyNot;
    EXPECT_FALSE(ExportAccount(ExportFormat::Journal, {}, full, notes, whyNot));
    EXPECT_EQ(whyNot, "writing the export: " + IoErrorText(IoDiskFull));
    // The stream belongs to the caller: ExportAccount leaves it open even after a failure, and it
    // is closed here once.
    std::fclose(full);
}

// A file name and the period expected from it. The numbers have defaults because they are compared
// for archives alone; Closing is the counter after the dash, 0 when there is none.
struct NameCase {
    const char* Name;
    PeriodFileKind Kind;
    int Year = 0, Month = 0, Closing = 0;
};

TEST(Export, ThePeriodOfAFileName) {
    using K = PeriodFileKind;
    // Read in 2026: two-digit years from 1937 to 2036.
    const NameCase cases[] = {
        {"NOV90.DAT", K::Archive, 1990, 11, 0},
        {"NOV90-1.DAT", K::Archive, 1990, 11, 1},
        {"NOV90-12.DAT", K::Archive, 1990, 11, 12},
        {"DEC99.DAT", K::Archive, 1999, 12, 0},
        {"JAN00.DAT", K::Archive, 2000, 1, 0},
        {"DEC36.DAT", K::Archive, 2036, 12, 0},
        {"JAN37.DAT", K::Archive, 1937, 1, 0},
        {"old/2024/MAR24.DAT", K::Archive, 2024, 3, 0},
        {"Tavol1.DAT", K::Current},
        {"old/Tavol3.DAT", K::Uncleared},
        // Only what archiving writes: capitals, two digits, a counter from 1.
        {"nov90.DAT", K::Other},
        {"NOV90.dat", K::Other},
        {"NOV9.DAT", K::Other},
        {"NOV900.DAT", K::Other},
        {"NOV9A.DAT", K::Other},
        {"NOV90-0.DAT", K::Other},
        {"NOV90-01.DAT", K::Other},
        {"NOV90-.DAT", K::Other},
        {"NOV90_1.DAT", K::Other},
        {"NOV90-1a.DAT", K::Other},
        {"NOV90-12345678901.DAT", K::Other},
        {"XYZ90.DAT", K::Other},
        {"NOV90.DAT/", K::Other},
        {"tavol1.dat", K::Other},
        {"Tavol2.DAT", K::Other},
        {"", K::Other},
    };
    for (const NameCase& c : cases) {
        // The year is passed in rather than taken from the clock, so the expected centuries stay
        // true whenever the test runs. The window ends ten years ahead: 36 is 2036, but 37 would
        // be 2037 and so becomes 1937.
        PeriodPlace place = PeriodOfName(c.Name, 2026);
        EXPECT_EQ(place.Kind, c.Kind) << c.Name;
        if (c.Kind != K::Archive) continue;
        EXPECT_EQ(place.Year, c.Year) << c.Name;
        EXPECT_EQ(place.Month, c.Month) << c.Name;
        EXPECT_EQ(place.Closing, c.Closing) << c.Name;
    }
}

// Orders by year, month and counter, with the current account after the archives. Comparing the
// names as text would fail here: it puts NOV99-10 before NOV99-2, and DEC99 before NOV99.
TEST(Export, PeriodsInTheOrderOfTheirMonths) {
    const struct {
        int TodayYear;
        std::vector<std::string> Names, Ordered;
    } cases[] = {
        {2026,
         {"Tavol1.DAT", "JAN00.DAT", "DEC99.DAT", "NOV99-1.DAT", "NOV99.DAT", "NOV99-10.DAT",
          "NOV99-2.DAT"},
         {"NOV99.DAT", "NOV99-1.DAT", "NOV99-2.DAT", "NOV99-10.DAT", "DEC99.DAT", "JAN00.DAT",
          "Tavol1.DAT"}},
        // The window moves with the clock: in 2100, 00 is 2100 and 99 is 2099.
        {2100, {"JAN00.DAT", "DEC99.DAT", "FEB37.DAT"}, {"FEB37.DAT", "DEC99.DAT", "JAN00.DAT"}},
        {2026, {"SEP26.DAT", "AUG26.DAT", "DEC25.DAT"}, {"DEC25.DAT", "AUG26.DAT", "SEP26.DAT"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = c.Names;
        // EarlierPeriod has to be a strict ordering, false for two names of the same period, or
        // the sort has no defined result.
        std::stable_sort(
            names.begin(), names.end(), [&c](const std::string& a, const std::string& b) {
                return EarlierPeriod(PeriodOfName(a, c.TodayYear), PeriodOfName(b, c.TodayYear));
            });
        EXPECT_EQ(names, c.Ordered) << c.TodayYear;
    }
    // The current account and its uncleared file form one period, while two closings within one
    // month are two.
    EXPECT_TRUE(SamePeriod(PeriodOfName("Tavol1.DAT", 2026), PeriodOfName("Tavol3.DAT", 2026)));
    EXPECT_FALSE(SamePeriod(PeriodOfName("NOV90.DAT", 2026), PeriodOfName("NOV90-1.DAT", 2026)));
}

// A period's file for the rows: its name, its clearing and its entries in file order.
struct FileItems {
    std::string Name;
    Clearing Mark;
    Items Entries;
};

// The rows of the files, made as the export reads them: the periods in their order, each
// file's entries in file order.
struct BuiltPeriods {
    // The rows of all files in one list; Periods refers to them by position, so its ranges hold
    // until the rows are reordered.
    std::vector<ExportRow> Rows;
    std::vector<Period> Periods;
    explicit BuiltPeriods(const std::vector<std::vector<FileItems>>& given) {
        size_t entries = 0;
        for (const auto& files : given)
            for (const FileItems& file : files) entries += file.Entries.size();
        // Room for the entries and one more row per period, since a period may gain a difference
        // row.
        Rows.reserve(entries + given.size());
        for (const auto& files : given) {
            Periods.emplace_back();
            for (const FileItems& file : files) {
                // Taken before the entries are added, so that First and the later Rows.size()
                // enclose this file's rows. The end is exclusive: a file without entries has First
                // equal to End.
                size_t first = Rows.size();
                for (const Item& item : file.Entries)
                    Rows.push_back(EntryRow(
                        CheckEntry(item.CheckNo, item.Date, item.Amount, 0, nullptr, nullptr),
                        file.Mark, Rows.size()));
                Periods.back().push_back({file.Name, file.Mark, first, Rows.size()});
            }
        }
    }
};

// Each row as "MM-DD" and its kind (P posted, C carried, D difference), "*" when cleared,
// and the amount it posts.
std::string RowsText(const std::vector<ExportRow>& rows) {
    // Turns the rows into one line that a table can hold. A cleared carried balance on 1 November
    // reads "11-01 C*, ". Carried rows show no amount, as they post none.
    std::string text;
    for (const ExportRow& row : rows) {
        text += IsoDateText(row.Date()).substr(5) + " ";
        text += row.Kind == RowKind::Posted ? "P" : row.Kind == RowKind::Carried ? "C" : "D";
        if (row.Mark == Clearing::Cleared) text += "*";
        if (row.Kind != RowKind::Carried) text += " " + CentsText(row.Amount);
        text += ", ";
    }
    return text;
}

DayNumber Nov(int day) {
    return Day(day, 11, 1990);
}

// Periods has one list of files per period, oldest first. Rows is the expected RowsText, and Notes
// holds the messages for the user, empty where the balances agree.
struct CarriedCase {
    const char* Why;
    std::vector<std::vector<FileItems>> Periods;
    std::string Rows;
    std::vector<std::string> Notes;
};

// A new account repeats the old total as a BAL entry, so exporting both periods in full would
// count that money twice. The earliest BAL of each later period is therefore checked against the
// sum of what was posted before: equal to the cent, it becomes a comment; otherwise just the
// difference is posted.
TEST(Export, ACarriedBalanceIsPostedOnceAndItsDifferenceAlone) {
    const Clearing Cleared = Clearing::Cleared, Unknown = Clearing::Unknown,
                   Uncleared = Clearing::Uncleared;
    // October comes to 1000 - 25.50 = 974.50, the balance that a following period should carry.
    const FileItems october = {
        "OCT90.DAT", Cleared, {{"BAL", Day(1, 10, 1990), 1000}, {"101", Day(2, 10, 1990), -25.5}}};
    const std::string octoberRows = "10-01 P* 1000.00, 10-02 P* -25.50, ";
    // The new account as archiving leaves it: an uncleared check, then the carried balance.
    auto current = [](double carried, Items more = {}) {
        // The check is dated before the balance but belongs to the new file, so the carried
        // balance need not be the period's first row. The entries in more follow both in file
        // order, which decides between equal dates.
        Items entries = {{"102", Day(30, 10, 1990), -10}, {"BAL", Nov(3), carried}};
        entries.insert(entries.end(), more.begin(), more.end());
        return FileItems{"Tavol1.DAT", Unknown, entries};
    };
    // The difference is the carried balance less the total before. In the case with three periods,
    // 900 - 974.50 gives -74.50; the total is then 900, the deposit of 5 makes it 905, and
    // December's 905 agrees. With no BAL at all, the whole 974.50 is taken back on the period's
    // earliest date, 2 November, though that entry stands second in its file.
    const CarriedCase cases[] = {
        {"the first period's balance is posted", {{october}}, octoberRows, {}},
        {"carried to the cent: a comment",
         {{october}, {current(974.5, {{"DEP", Nov(4), 100}})}},
         octoberRows + "10-30 P -10.00, 11-03 C, 11-04 P 100.00, ",
         {}},
        {"the cent decides, not the last digits",
         {{october}, {current(974.504)}},
         octoberRows + "10-30 P -10.00, 11-03 C, ",
         {}},
        {"changed by hand",
         {{october}, {current(1000)}},
         octoberRows + "10-30 P -10.00, 11-03 D 25.50, ",
         {"Tavol1.DAT: the carried balance $1000.00 differs from the total up to OCT90.DAT, "
          "$974.50: $25.50 posted to Equity:Adjustments"}},
        {"a month missing",
         {{{"SEP90.DAT", Cleared, {{"BAL", Day(1, 9, 1990), 500}}}}, {current(974.5)}},
         "09-01 P* 500.00, 10-30 P -10.00, 11-03 D 474.50, ",
         {"Tavol1.DAT: the carried balance $974.50 differs from the total up to SEP90.DAT, "
          "$500.00: $474.50 posted to Equity:Adjustments"}},
        {"no balance carried: the total is taken back on the period's first day",
         {{october}, {{"Tavol1.DAT", Unknown, {{"DEP", Nov(4), 100}, {"103", Nov(2), -1}}}}},
         octoberRows + "11-02 D -974.50, 11-02 P -1.00, 11-04 P 100.00, ",
         {"Tavol1.DAT: no carried balance (BAL) for the total up to OCT90.DAT, $974.50: "
          "$-974.50 posted to Equity:Adjustments"}},
        {"the earliest balance carries, a later one is an entry",
         {{october}, {current(974.5, {{"BAL", Nov(2), 7}})}},
         octoberRows + "10-30 P -10.00, 11-02 D -967.50, 11-03 P 974.50, ",
         {"Tavol1.DAT: the carried balance $7.00 differs from the total up to OCT90.DAT, "
          "$974.50: $-967.50 posted to Equity:Adjustments"}},
        {"among equal dates the first in the file carries",
         {{october}, {current(974.5, {{"BAL", Nov(3), 7}})}},
         octoberRows + "10-30 P -10.00, 11-03 C, 11-03 P 7.00, ",
         {}},
        {"tagged uncleared, the carried balance is in the uncleared file",
         {{october},
          {{"Tavol1.DAT", Cleared, {{"DEP", Nov(4), 100}, {"BAL", Nov(5), 1}}},
           {"Tavol3.DAT", Uncleared, {{"BAL", Nov(3), 974.5}}}}},
         octoberRows + "11-03 C, 11-04 P* 100.00, 11-05 P* 1.00, ",
         {}},
        {"a difference is posted as its file is marked",
         {{october},
          {{"Tavol1.DAT", Cleared, {{"BAL", Nov(3), 974}}}, {"Tavol3.DAT", Uncleared, {}}}},
         octoberRows + "11-03 D* -0.50, ",
         {"Tavol1.DAT: the carried balance $974.00 differs from the total up to OCT90.DAT, "
          "$974.50: $-0.50 posted to Equity:Adjustments"}},
        {"the total before is of every period before, differences included",
         {{october},
          {{"NOV90.DAT", Cleared, {{"BAL", Nov(3), 900}, {"DEP", Nov(9), 5}}}},
          {{"Tavol1.DAT", Unknown, {{"BAL", Day(2, 12, 1990), 905}}}}},
         octoberRows + "11-03 D* -74.50, 11-09 P* 5.00, 12-02 C, ",
         {"NOV90.DAT: the carried balance $900.00 differs from the total up to OCT90.DAT, "
          "$974.50: $-74.50 posted to Equity:Adjustments"}},
        {"one day's entries in the periods' and the files' order",
         {{{"OCT90.DAT", Cleared, {{"105", Nov(1), -5}, {"101", Nov(1), -1}}}},
          {{"Tavol1.DAT", Cleared, {{"DEP", Nov(1), 3}, {"BAL", Nov(1), -6}}},
           {"Tavol3.DAT", Uncleared, {{"104", Nov(1), -4}}}}},
         "11-01 P* -5.00, 11-01 P* -1.00, 11-01 P* 3.00, 11-01 C*, 11-01 P -4.00, ",
         {}},
        {"an empty archive carries nothing",
         {{{"OCT90.DAT", Cleared, {}}}, {current(0)}},
         "10-30 P -10.00, 11-03 C, ",
         {}},
    };
    for (const CarriedCase& c : cases) {
        BuiltPeriods built(c.Periods);
        // The last period's own total, as the program has it, before the rows are ordered.
        double own = 0;
        // Has to be summed before OrderExportRows, which changes the rows in place and so makes
        // First and End point at other rows.
        for (const PeriodFile& file : built.Periods.back())
            for (size_t i = file.First; i < file.End; ++i) own += built.Rows[i].Amount;
        std::vector<std::string> notes;
        std::vector<RowComment> comments;
        OrderExportRows(built.Rows, built.Periods, comments, notes);
        EXPECT_EQ(RowsText(built.Rows), c.Rows) << c.Why;
        EXPECT_EQ(notes, c.Notes) << c.Why;
        // The amounts add up to that total, and every carried balance and difference
        // has its comment.
        double posted = 0;
        for (const ExportRow& row : built.Rows) {
            // Carried rows are added too, so their Amount must be 0. For the balance changed by
            // hand, 974.50 - 10 + 25.50 gives 990, the same as the new file's own -10 + 1000.
            posted += row.Amount;
            EXPECT_EQ(CommentOf(comments, row).empty(), row.Kind == RowKind::Posted) << c.Why;
        }
        // Compared as cents: the sums are made in different orders, and a carried 974.504 against
        // a total of 974.50 leaves a remainder below a cent.
        EXPECT_EQ(CentsText(posted), CentsText(own)) << c.Why;
    }
}

// Two periods: October's archive, and the new account with its uncleared check and the
// carried balance, changed by hand to 1000 when asked.
void WriteTwoPeriods(double carried) {
    TempDir::Write("OCT90.DAT", EntryLines("BAL", Day(1, 10, 1990), 1000) +
                                    EntryLines("101", Day(2, 10, 1990), -25.5));
    TempDir::Write("Tavol1.DAT", EntryLines("102", Day(30, 10, 1990), -10) +
                                     EntryLines("BAL", Nov(3), carried) +
                                     EntryLines("DEP", Nov(4), 100));
}

TEST(Export, TheJournalOfTwoPeriods) {
    TempDir dir;
    WriteTwoPeriods(974.5);
    // The newer file is named first on purpose; the journal must still begin with October.
    ExportRun run = RunExport(ExportFormat::Journal, {"Tavol1.DAT", "OCT90.DAT"});
    EXPECT_TRUE(run.Ok);
    EXPECT_EQ(run.Notes, std::vector<std::string>{});
    // The whole text is compared, to fix the layout. The account lines are sorted and list just
    // the accounts in use, so Equity:Adjustments is absent while the balances agree. October is
    // marked cleared as an archive, but the entries of Tavol1.DAT carry no mark, there being no
    // Tavol3.DAT beside it.
    EXPECT_EQ(run.Output,
              "commodity $\n"
              "    format $1000.00\n"
              "account Assets:Checking\n"
              "account Equity:Opening Balances\n"
              "account Expenses:Checks\n"
              "account Income:Deposits\n"
              "\n"
              "1990-10-01 * (BAL) Beginning balance\n"
              "    Assets:Checking                         $1000.00\n"
              "    Equity:Opening Balances                $-1000.00\n"
              "\n"
              "1990-10-02 * (101) Check\n"
              "    Assets:Checking                          $-25.50\n"
              "    Expenses:Checks                           $25.50\n"
              "\n"
              "1990-10-30 (102) Check\n"
              "    Assets:Checking                          $-10.00\n"
              "    Expenses:Checks                           $10.00\n"
              "\n"
              "; Tavol1.DAT 1990-11-03 (BAL) $974.50 carries forward the total up to OCT90.DAT\n"
              "\n"
              "1990-11-04 (DEP) Deposit\n"
              "    Assets:Checking                          $100.00\n"
              "    Income:Deposits                         $-100.00\n"
              "\n");

    // Writes both files anew with a balance of 1000 in place of 974.50, which makes a difference
    // of 25.50.
    WriteTwoPeriods(1000);
    run = RunExport(ExportFormat::Journal, {"OCT90.DAT", "Tavol1.DAT"});
    EXPECT_EQ(run.Notes.size(), 1u);
    std::string difference =
        "; Tavol1.DAT 1990-11-03 (BAL) $1000.00 differs from the total up to OCT90.DAT, "
        "$974.50, by $25.50\n"
        "1990-11-03 (BAL) Carried balance difference\n"
        "    Assets:Checking                           $25.50\n"
        "    Equity:Adjustments                       $-25.50\n"
        "\n";
    EXPECT_NE(run.Output.find("account Equity:Adjustments\n"), std::string::npos);
    // Searching with the neighbours on both sides checks the place as well as the text: the
    // difference stands after check 102 and before the deposit of 4 November.
    EXPECT_NE(run.Output.find("$10.00\n\n" + difference + "1990-11-04 (DEP)"), std::string::npos)
        << run.Output;

    // The CSV: the difference alone as a BAL row; a carried balance that agrees is left out.
    run = RunExport(ExportFormat::Csv, {"Tavol1.DAT", "OCT90.DAT"});
    EXPECT_EQ(run.Output, std::string(CsvHeader) +
                              "1990-10-01,,BAL,1000.00,yes,\r\n"
                              "1990-10-02,101,,-25.50,yes,\r\n"
                              "1990-10-30,102,,-10.00,,\r\n"
                              "1990-11-03,,BAL,25.50,,\r\n"
                              "1990-11-04,,DEP,100.00,,\r\n");
    WriteTwoPeriods(974.5);
    run = RunExport(ExportFormat::Csv, {"Tavol1.DAT", "OCT90.DAT"});
    // The third of November is missing because the balance agrees again and the CSV has no comment
    // lines to mention it in.
    EXPECT_EQ(DatesAndMarks(run.Output), "01:yes 02:yes 30: 04: ");
}

// The balances fit together in one order only: 100 from October, 100 - 1 = 99 after the first
// closing of November, 99 + 5 = 104 after the second, and 104 carried into the current account.
// Any other order would bring differences and notes.
TEST(Export, EveryOrderOfTheNamesGivesOneExport) {
    TempDir dir;
    TempDir::Write("OCT90.DAT", EntryLines("BAL", Day(1, 10, 1990), 100));
    TempDir::Write("NOV90.DAT", EntryLines("BAL", Nov(1), 100) + EntryLines("101", Nov(2), -1));
    TempDir::Write("NOV90-1.DAT", EntryLines("BAL", Nov(20), 99) + EntryLines("DEP", Nov(21), 5));
    TempDir::Write("Tavol1.DAT", EntryLines("BAL", Day(1, 12, 1990), 104));
    TempDir::Write("Tavol3.DAT", EntryLines("102", Nov(30), -2));
    std::vector<std::string> names = {"NOV90-1.DAT", "NOV90.DAT", "OCT90.DAT", "Tavol1.DAT"};
    // next_permutation returns false after the last arrangement in sorted order, so starting from
    // the sorted names makes the loop run through all 24.
    std::sort(names.begin(), names.end());
    const std::string expected = RunExport(ExportFormat::Csv, names).Output;
    // Fixes the reference result itself, or the loop could agree on a wrong one. The entry of the
    // 30th comes from Tavol3.DAT, which is not named but goes with Tavol1.DAT.
    EXPECT_EQ(DatesAndMarks(expected), "01:yes 02:yes 21:yes 30:no ");
    do {
        ExportRun run = RunExport(ExportFormat::Csv, names);
        EXPECT_TRUE(run.Ok);
        EXPECT_EQ(run.Output, expected) << names[0] << " " << names[1] << " " << names[2];
        EXPECT_EQ(run.Notes, std::vector<std::string>{});
    } while (std::next_permutation(names.begin(), names.end()));
}

// A file named alone may have any name, but several files must be distinct periods that can be put
// in order. All the files hold the same valid entries, so the refusals come from the names alone.
TEST(Export, SeveralNamesThatAreNoPeriodsInARow) {
    TempDir dir;
    for (const char* name : {"NOV90.DAT", "Tavol1.DAT", "Tavol3.DAT", "notes.txt"})
        TempDir::Write(name, TwoEntries);
    // A second directory with the same file names shows what the directory counts for: two
    // archives of one month clash wherever they lie, while an uncleared file belongs to the
    // Tavol1.DAT beside it.
    std::filesystem::create_directory("old");
    for (const char* name : {"old/NOV90.DAT", "old/Tavol1.DAT", "old/Tavol3.DAT"})
        TempDir::Write(name, TwoEntries);
    const RefusalCase cases[] = {
        {"any other name",
         {"NOV90.DAT", "notes.txt"},
         "notes.txt: not an archive (such as NOV90.DAT or NOV90-1.DAT) nor Tavol1.DAT, so not "
         "a period to put in order"},
        {"a name twice", {"NOV90.DAT", "Tavol1.DAT", "NOV90.DAT"}, "NOV90.DAT: named twice"},
        {"one month's archive from two places",
         {"NOV90.DAT", "old/NOV90.DAT"},
         "NOV90.DAT and old/NOV90.DAT: the same period"},
        {"two current accounts",
         {"old/Tavol1.DAT", "Tavol1.DAT"},
         "old/Tavol1.DAT and Tavol1.DAT: the same period"},
        {"the uncleared file without its account",
         {"NOV90.DAT", "Tavol3.DAT"},
         "Tavol3.DAT: the uncleared part of Tavol1.DAT, which is not named"},
        {"another account's uncleared file",
         {"Tavol1.DAT", "old/Tavol3.DAT"},
         "old/Tavol3.DAT: the uncleared part of Tavol1.DAT, which is not named"},
    };
    for (const RefusalCase& c : cases) {
        ExportRun run = RunExport(ExportFormat::Journal, c.Names);
        EXPECT_FALSE(run.Ok) << c.Why;
        EXPECT_EQ(run.Output, "") << c.Why;
        EXPECT_EQ(run.WhyNot, c.WhyNot) << c.Why;
    }
    // Its own directory's current account is the one the uncleared file goes with.
    EXPECT_TRUE(RunExport(ExportFormat::Journal, {"old/Tavol3.DAT", "old/Tavol1.DAT"}).Ok);
}

}  // namespace
