// The export: which texts are account files, each entry as a journal transaction and as a
// CSV record, and a whole run over the account's files in a directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "account/entries.h"
#include "export/export.h"
#include "export/formats.h"
#include "platform/files.h"
#include "platform_fixture.h"

namespace {

// 101 of -25.50 on 2 November 1990, then DEP of 500 on 5 November, as the writer puts them.
const std::string TwoEntries =
    "101\r\n142750\r\n-2.5500000000E+01\r\nDEP\r\n142753\r\n 5.0000000000E+02\r\n";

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
    for (const FormCase& c : cases) EXPECT_EQ(AccountFormFault(c.Text), c.Fault) << c.Why;
}

CheckEntry Entry(const std::string& checkNo, DayNumber date, double amount) {
    CheckEntry entry;
    entry.CheckNo = checkNo;
    entry.Date = date;
    entry.Amount = amount;
    return entry;
}

struct EntryCase {
    CheckEntry Entry;
    Clearing Mark;
    std::string Journal;
    std::string Csv;
};

TEST(Export, EachEntryAsTransactionAndRecord) {
    const EntryCase cases[] = {
        {Entry("101", 142750, -25.5), Clearing::Cleared,
         "1990-11-02 * (101) Check\n"
         "    Assets:Checking                          $-25.50\n"
         "    Expenses:Checks                           $25.50\n\n",
         "1990-11-02,101,,-25.50,yes\r\n"},
        {Entry("DEP", 142753, 500), Clearing::Uncleared,
         "1990-11-05 (DEP) Deposit\n"
         "    Assets:Checking                          $500.00\n"
         "    Income:Deposits                         $-500.00\n\n",
         "1990-11-05,,DEP,500.00,no\r\n"},
        {Entry("XDEP", 0, 12.34), Clearing::Unknown,
         "1600-01-01 (XDEP) Deposit\n"
         "    Assets:Checking                           $12.34\n"
         "    Income:Deposits                          $-12.34\n\n",
         "1600-01-01,,XDEP,12.34,\r\n"},
        {Entry("BAL", 876581, 1000), Clearing::Cleared,
         "3999-12-31 * (BAL) Beginning balance\n"
         "    Assets:Checking                         $1000.00\n"
         "    Equity:Opening Balances                $-1000.00\n\n",
         "3999-12-31,,BAL,1000.00,yes\r\n"},
        {Entry("SC", 146156, -3), Clearing::Unknown,
         "2000-02-29 (SC) Service charge\n"
         "    Assets:Checking                           $-3.00\n"
         "    Expenses:Bank Charges                      $3.00\n\n",
         "2000-02-29,,SC,-3.00,\r\n"},
        {Entry("TELR", 142753, -40), Clearing::Unknown,
         "1990-11-05 (TELR) Withdrawal\n"
         "    Assets:Checking                          $-40.00\n"
         "    Assets:Cash                               $40.00\n\n",
         "1990-11-05,,TELR,-40.00,\r\n"},
        // Codes are exact: a lower-case code is a check like any other text.
        {Entry("dep", 142753, -1), Clearing::Unknown,
         "1990-11-05 (dep) Check\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,dep,,-1.00,\r\n"},
        // No code for a blank number; a ")" cannot stand inside one, so a comment keeps it.
        {Entry("  ", 142753, 0), Clearing::Unknown,
         "1990-11-05 Check\n"
         "    Assets:Checking                            $0.00\n"
         "    Expenses:Checks                            $0.00\n\n",
         "1990-11-05,  ,,0.00,\r\n"},
        {Entry("1)2", 142753, -1), Clearing::Cleared,
         "1990-11-05 * Check  ; number: 1)2\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,1)2,,-1.00,yes\r\n"},
        // Code page 437 goes out as UTF-8; CSV quotes what needs it.
        {Entry("N\x82", 142753, -1), Clearing::Unknown,
         "1990-11-05 (N\xC3\xA9) Check\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,N\xC3\xA9,,-1.00,\r\n"},
        {Entry("1,\"2", 142753, -1), Clearing::Unknown,
         "1990-11-05 (1,\"2) Check\n"
         "    Assets:Checking                           $-1.00\n"
         "    Expenses:Checks                            $1.00\n\n",
         "1990-11-05,\"1,\"\"2\",,-1.00,\r\n"},
        // Rounded to cents on both sides alike, never a negative zero; a long amount
        // pushes its column out but keeps two blanks before it.
        {Entry("7", 142753, -0.004), Clearing::Unknown,
         "1990-11-05 (7) Check\n"
         "    Assets:Checking                            $0.00\n"
         "    Expenses:Checks                            $0.00\n\n",
         "1990-11-05,7,,0.00,\r\n"},
        {Entry("BAL", 142753, 1.2345678901e30), Clearing::Unknown,
         "1990-11-05 (BAL) Beginning balance\n"
         "    Assets:Checking  $1234567890100000000000000000000.00\n"
         "    Equity:Opening Balances  $-1234567890100000000000000000000.00\n\n",
         "1990-11-05,,BAL,1234567890100000000000000000000.00,\r\n"},
    };
    for (const EntryCase& c : cases) {
        EXPECT_EQ(JournalTransaction(c.Entry, c.Mark), c.Journal) << c.Entry.CheckNo.View();
        EXPECT_EQ(CsvRecord(c.Entry, c.Mark), c.Csv) << c.Entry.CheckNo.View();
    }
}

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
    ExportFormat format = ExportFormat::Csv;
    EXPECT_TRUE(ExportFormatFromName("ledger", format));
    EXPECT_EQ(format, ExportFormat::Journal);
    EXPECT_TRUE(ExportFormatFromName("csv", format));
    EXPECT_EQ(format, ExportFormat::Csv);
    for (const char* name : {"", "CSV", "hledger", "ledger "})
        EXPECT_FALSE(ExportFormatFromName(name, format)) << name;
}

// A run of the export in a fresh directory: what it wrote, whether it succeeded, and why not.
struct ExportRun {
    bool Ok = false;
    std::string Output;
    std::vector<std::string> Notes;
    std::string WhyNot;
};

ExportRun RunExport(ExportFormat format, const std::vector<std::string>& names = {}) {
    ExportRun run;
    std::FILE* out = std::tmpfile();
    run.Ok = ExportAccount(format, names, out, run.Notes, run.WhyNot);
    std::rewind(out);
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
        run.Output.append(chunk, got);
    std::fclose(out);
    return run;
}

// The dates of a CSV export, one per record, and the cleared column beside each.
std::string DatesAndMarks(const std::string& csv) {
    std::string summary;
    size_t at = csv.find("\r\n") + 2;
    while (at < csv.size()) {
        size_t end = csv.find("\r\n", at);
        std::string record = csv.substr(at, end - at);
        summary += record.substr(8, 2) + ":" + record.substr(record.rfind(',') + 1) + " ";
        at = end + 2;
    }
    return summary;
}

TEST(Export, CurrentAccountWithAndWithoutTheUnclearedFile) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", TwoEntries);
    EXPECT_EQ(DatesAndMarks(RunExport(ExportFormat::Csv).Output), "02: 05: ");

    // Balanced: the account's entries are cleared, then the uncleared ones follow.
    TempDir::Write("Tavol3.DAT", "104\r\n142760\r\n-1\r\nXDEP\r\n142755\r\n2\r\n");
    ExportRun run = RunExport(ExportFormat::Csv);
    EXPECT_TRUE(run.Ok);
    EXPECT_EQ(DatesAndMarks(run.Output), "02:yes 05:yes 12:no 07:no ");

    // Files named are only themselves: nothing tells whether the bank cleared them.
    run = RunExport(ExportFormat::Csv, {"Tavol3.DAT", "Tavol1.DAT"});
    EXPECT_EQ(DatesAndMarks(run.Output), "12: 07: 02: 05: ");
    EXPECT_EQ(dir.Listing(), "Tavol1.DAT Tavol3.DAT ");
}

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

struct RefusalCase {
    const char* Why;
    std::vector<std::string> Names;
    std::string WhyNot;  // the end of the reason
};

TEST(Export, RefusalsWriteNothing) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", TwoEntries);
    TempDir::Write("Tavol3.DAT", "104\r\nsoon\r\n-1\r\n");
    TempDir::Write("LATE.DAT", TwoEntries + "SC\r\n900000\r\n-1\r\n");
    TempDir::Write("NOV90.DAT", TwoEntries);
    std::filesystem::create_directory("OLD");
    ASSERT_EQ(mkfifo("PIPE.DAT", 0600), 0);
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

    std::filesystem::remove("Tavol1.DAT");
    EXPECT_EQ(RunExport(ExportFormat::Journal).WhyNot, here + "/Tavol1.DAT: no such file");
}

TEST(Export, AFailedOutputIsAFailure) {
    TempDir dir;
    TempDir::Write("Tavol1.DAT", TwoEntries);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::vector<std::string> notes;
    std::string whyNot;
    EXPECT_FALSE(ExportAccount(ExportFormat::Journal, {}, full, notes, whyNot));
    EXPECT_EQ(whyNot, "writing the export: " + IoErrorText(IoDiskFull));
    std::fclose(full);
}

}  // namespace
