// Reading bank statement files: one month of one account in every format a bank gives,
// and the files that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "statement/statement.h"
#include "support/calendar.h"

namespace {

// The reader starts each refusal with the path it was given, so tests call this again to build the
// expected reason, and both sides must be joined in the same way.
std::string Fixture(const std::string& name) {
    return std::string(TAVOLIN_STATEMENT_FILES) + "/" + name;
}

// NoDate gets words of its own, so a missing day shows up in a failed comparison as "no day" and
// never reaches IsoDateText.
std::string DayText(DayNumber day) {
    return day == NoDate ? "no day" : IsoDateText(day);
}

// Amounts are compared as text with two decimals, so a rounding error in a double far below a cent
// does not fail a test, while a difference of a whole cent does.
std::string AmountText(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// The lines as "date amount #number", in order of date and amount: files list them
// newest first or oldest first.
std::vector<std::string> LineKeys(const Statement& statement) {
    std::vector<std::string> keys;
    for (const StatementLine& line : statement.Lines)
        keys.push_back(DayText(line.Date) + " " + AmountText(line.Amount) +
                       (line.Number.empty() ? "" : " #" + line.Number));
    // The sort is by text: ISO dates fall in calendar order, but within one day "-125.50" comes
    // before "-60.00" because '1' sorts before '6'. Expected lists such as Month must be written
    // in this text order. Equal keys are kept, so a line read twice still shows.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// An empty list gives "", which is how a case says that it expects no notes at all.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : " | ") + text;
    return all;
}

// The month every format below holds: it ends at 2459.75 from 1000.00.
const std::vector<std::string> Month = {"2024-02-02 1500.00",     "2024-02-05 -125.50 #101",
                                        "2024-02-09 -60.00 #102", "2024-02-14 -100.00",
                                        "2024-02-20 250.25",      "2024-02-29 -5.00"};

// What one file should give besides its lines. The lines are not listed here because every file
// must give Month.
struct MonthCase {
    const char* File;
    StatementFormat Format;
    const char* Balance;  // "" when unknown
    const char* FirstDay;
    // True where the file itself states the start of its period. Those cases expect 2024-02-01, a
    // day without a line; the others fall back to 2024-02-02, the day of the earliest line.
    bool StartGiven;
    const char* Account;
    const char* Notes;
};

TEST(StatementReading, OneMonthInEveryFormat) {
    const MonthCase cases[] = {
        {"ofx1_checking.ofx", StatementFormat::Ofx, "2459.75", "2024-02-01", true, "4321", ""},
        {"ofx2_checking.ofx", StatementFormat::Ofx, "2459.75", "2024-02-01", true, "4321", ""},
        {"qfx_checking.qfx", StatementFormat::Ofx, "2459.75", "2024-02-01", true, "4321", ""},
        {"ofx_savings_checking.ofx", StatementFormat::Ofx, "2459.75", "2024-02-01", true, "4321",
         ""},
        {"qif_checking.qif", StatementFormat::Qif, "", "2024-02-02", false, "", ""},
        {"csv_signed.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "", ""},
        {"csv_debit_credit.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "", ""},
        {"csv_summary.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "",
         "1 row with no amount skipped"},
        {"csv_no_header.csv", StatementFormat::Csv, "", "2024-02-02", false, "", ""},
        {"csv_semicolon.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "", ""},
        {"csv_marks.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "", ""},
        {"csv_pending.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "",
         "2 pending rows skipped"},
        {"camt053_checking.xml", StatementFormat::Camt, "2459.75", "2024-02-01", true, "4321",
         "1 pending entry skipped"},
        {"mt940_checking.sta", StatementFormat::Mt940, "2459.75", "2024-02-02", false, "4321", ""},
        {"csv_german.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "", ""},
        {"csv_dutch.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "", ""},
        {"csv_french.csv", StatementFormat::Csv, "", "2024-02-02", false, "", ""},
        {"csv_neobank.csv", StatementFormat::Csv, "2459.75", "2024-02-02", false, "",
         "1 pending row skipped | 1 reverted row skipped | 1 declined row skipped"},
    };
    for (const MonthCase& c : cases) {
        // The checks below are the same for every file, so the trace is what names the file in a
        // failure message.
        SCOPED_TRACE(c.File);
        Statement statement;
        std::string reason;
        // ASSERT leaves the whole test, so a file that cannot be read also keeps the cases after
        // it from running. The EXPECT checks below let the loop go on.
        ASSERT_TRUE(ReadStatementFile(Fixture(c.File), "", statement, reason)) << reason;
        EXPECT_EQ(statement.Format, c.Format);
        // This also proves that the rows counted in the notes as pending, reverted or declined did
        // not get in among the lines.
        EXPECT_EQ(LineKeys(statement), Month);
        // An unknown balance becomes "", while a known balance of zero would read "0.00", so the
        // two cannot be confused.
        EXPECT_EQ(statement.BalanceKnown ? AmountText(statement.Balance) : "", c.Balance);
        EXPECT_EQ(DayText(statement.FirstDay), c.FirstDay);
        EXPECT_EQ(statement.StartGiven, c.StartGiven);
        EXPECT_EQ(statement.Account, c.Account);
        EXPECT_EQ(Joined(statement.Notes), c.Notes);
        for (const StatementLine& line : statement.Lines) EXPECT_GT(line.SourceLine, 0);
    }
}

// The first line of a file in the order it stands there.
const StatementLine& LineOn(const Statement& statement, const std::string& day) {
    for (const StatementLine& line : statement.Lines)
        if (DayText(line.Date) == day) return line;
    static StatementLine none;
    // gtest's fatal checks cannot be used in a function that returns a value. This one only
    // records the failure, and the caller goes on to compare against the empty line.
    ADD_FAILURE() << "no line on " << day;
    return none;
}

TEST(StatementReading, TextsKindsAndWhereLinesStand) {
    // One Statement serves all the reads of this test, so each read has to replace the lines
    // before it. If lines were appended, LineOn would find those of an earlier file first.
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementFile(Fixture("ofx1_checking.ofx"), "", statement, reason)) << reason;
    EXPECT_EQ(LineOn(statement, "2024-02-02").Text, "ACME PAYROLL DIRECT DEP");
    EXPECT_EQ(LineOn(statement, "2024-02-02").Kind, "DIRECTDEP");
    EXPECT_EQ(LineOn(statement, "2024-02-05").Kind, "CHECK");
    EXPECT_EQ(LineOn(statement, "2024-02-29").Kind, "SRVCHG");
    // Line numbers are pinned to the fixture: adding or removing a line above the transaction in
    // the file changes this number.
    EXPECT_EQ(LineOn(statement, "2024-02-05").SourceLine, 47);

    // The file declares Windows-1252; the text is kept as UTF-8.
    ASSERT_TRUE(ReadStatementFile(Fixture("qfx_checking.qfx"), "", statement, reason)) << reason;
    // C3 89 is É in UTF-8, where Windows-1252 has the single byte C9.
    EXPECT_EQ(LineOn(statement, "2024-02-14").Text, "ATM CAF\xC3\x89 PLAZA");
    // The same declaration over text in UTF-8, as banks' exports often write it.
    ASSERT_TRUE(ReadStatementFile(Fixture("qfx_utf8_declared_1252.qfx"), "", statement, reason))
        << reason;
    // Trusting the declaration here would convert C3 and 89 one by one and turn É into two wrong
    // characters.
    EXPECT_EQ(LineOn(statement, "2024-02-14").Text, "ATM CAF\xC3\x89 PLAZA");
    EXPECT_EQ(LineOn(statement, "2024-02-29").Text, "SERVICE FEE \xE2\x80\x93 M\xC3\x84RZ");
    ASSERT_TRUE(ReadStatementFile(Fixture("ofx2_checking.ofx"), "", statement, reason)) << reason;
    EXPECT_EQ(LineOn(statement, "2024-02-14").Text, "ATM WITHDRAWAL Caf\xC3\xA9 Plaza");

    ASSERT_TRUE(ReadStatementFile(Fixture("csv_signed.csv"), "", statement, reason)) << reason;
    // The comma and the quotes belong to the text, so splitting the row at every comma would cut
    // it after "CHECK 102".
    EXPECT_EQ(LineOn(statement, "2024-02-09").Text, "CHECK 102, \"HARDWARE\"");
    EXPECT_EQ(LineOn(statement, "2024-02-09").SourceLine, 4);
    EXPECT_EQ(LineOn(statement, "2024-02-09").Kind, "");

    ASSERT_TRUE(ReadStatementFile(Fixture("qif_checking.qif"), "", statement, reason)) << reason;
    EXPECT_EQ(LineOn(statement, "2024-02-02").Text, "ACME PAYROLL Direct deposit");
    EXPECT_EQ(LineOn(statement, "2024-02-05").SourceLine, 8);
}

// Two lines of one FITID are two lines: a bank that reuses them loses nothing.
TEST(StatementReading, ReusedFitidKeepsBothLines) {
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementFile(Fixture("ofx2_checking.ofx"), "", statement, reason)) << reason;
    // Month has six lines, so dropping one of the two that share an id would leave five.
    EXPECT_EQ(statement.Lines.size(), 6u);
}

TEST(StatementReading, AccountsOfTheFile) {
    Statement statement;
    std::string reason;
    // With an empty account argument the reader turns to TAVOLIN_STATEMENT_ACCOUNT, so this
    // refusal is only seen while that variable is unset.
    EXPECT_FALSE(ReadStatementFile(Fixture("ofx_two_checking.ofx"), "", statement, reason));
    EXPECT_EQ(reason, Fixture("ofx_two_checking.ofx") +
                          ": it holds several checking accounts: 8765, 4321 "
                          "(TAVOLIN_STATEMENT_ACCOUNT=<digits> picks one)");

    ASSERT_TRUE(ReadStatementFile(Fixture("ofx_two_checking.ofx"), "4321", statement, reason))
        << reason;
    EXPECT_EQ(LineKeys(statement), Month);
    EXPECT_EQ(statement.Account, "4321");

    ASSERT_TRUE(ReadStatementFile(Fixture("ofx_two_checking.ofx"), "8765", statement, reason))
        << reason;
    EXPECT_EQ(statement.Lines.size(), 2u);
    EXPECT_EQ(AmountText(statement.Balance), "100.00");

    // The number given may be longer than the one the statement reports: 18765 ends in 8765 and
    // picks that account.
    setenv("TAVOLIN_STATEMENT_ACCOUNT", "18765", 1);
    ASSERT_TRUE(ReadStatementFile(Fixture("ofx_two_checking.ofx"), "", statement, reason))
        << reason;
    EXPECT_EQ(statement.Account, "8765");
    // The environment belongs to the whole process, so the variable must be gone before any later
    // read with an empty account.
    unsetenv("TAVOLIN_STATEMENT_ACCOUNT");

    EXPECT_FALSE(ReadStatementFile(Fixture("ofx_two_checking.ofx"), "999", statement, reason));
    EXPECT_EQ(reason, Fixture("ofx_two_checking.ofx") +
                          ": it has no bank account ending in 999 (it has 8765, 4321)");

    // A savings account beside the checking one is passed over, yet can be asked for.
    ASSERT_TRUE(ReadStatementFile(Fixture("ofx_savings_checking.ofx"), "0011", statement, reason))
        << reason;
    EXPECT_EQ(statement.Lines.size(), 2u);
    // Accounts are text, so the leading zeros survive.
    EXPECT_EQ(statement.Account, "0011");
}

// Reason leaves out the path and the colon, which the test puts in front.
struct RefusedFile {
    const char* File;
    const char* Reason;
};

TEST(StatementReading, RefusedFiles) {
    const RefusedFile cases[] = {
        {"ofx_card.ofx", "it is a credit card statement, not a bank account's"},
        // libofx passes over the commented-out transaction without a word.
        {"ofx_lost.ofx", "libofx read 6 of its 7 transactions"},
        {"ofx_comma_point.ofx", "line 20: the amount \"1,250.25\" holds both a comma and a point"},
        {"ofx_bank_error.ofx", "the bank's file reports an error: 2000 General error"},
        {"ofx_parse_error.ofx",
         "libofx reports an error: start tag for \"FITID\" omitted, but its declaration does "
         "not permit this"},
        {"no_such_file.csv", "no such file"},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.File);
        Statement statement;
        std::string reason;
        EXPECT_FALSE(ReadStatementFile(Fixture(c.File), "", statement, reason));
        // The whole message is compared, including the words taken over from libofx, so a change
        // of wording there shows up here.
        EXPECT_EQ(reason, Fixture(c.File) + ": " + c.Reason);
        // A refused file hands over nothing, not even the 6 transactions that were read from
        // ofx_lost.ofx.
        EXPECT_TRUE(statement.Lines.empty());
    }
}

// The day is the one the file writes, whatever the zone the program runs in: the OFX
// file's lines carry times late in the evening of zones far west.
TEST(StatementReading, DaysAsWrittenWhateverTheZone) {
    const char* before = std::getenv("TZ");
    // A copy is needed because setenv may invalidate the text that getenv pointed to. The pointer
    // itself is later only tested for null, which tells an unset TZ from an empty one.
    std::string kept = before != nullptr ? before : "";
    // POSIX counts these offsets westward: XYZ-14 is 14 hours ahead of UTC and XYZ+11 is 11 hours
    // behind. A time of 23:00 at UTC-8 is 21:00 on the next day in the first zone and 20:00 on the
    // same day in the second, so converting to local time would move the day in one of them.
    for (const char* zone : {"XYZ-14", "XYZ+11"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ for certain only after tzset.
        tzset();
        for (const char* file : {"ofx1_checking.ofx", "ofx2_checking.ofx"}) {
            Statement statement;
            std::string reason;
            ASSERT_TRUE(ReadStatementFile(Fixture(file), "", statement, reason)) << reason;
            EXPECT_EQ(LineKeys(statement), Month);
        }
    }
    if (before != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this call later tests could still run in the last zone of the loop.
    tzset();
}

// Banks date the balance at the download: it is used, and the note says so.
TEST(StatementReading, BalanceAsOfAfterTheFileIsUsedWithANote) {
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementFile(Fixture("ofx_late_balance.ofx"), "", statement, reason))
        << reason;
    EXPECT_EQ(statement.BalanceKnown ? AmountText(statement.Balance) : "", "2459.75");
    // The note names the balance's own date, 2024-03-05, while the lines stay those of February.
    EXPECT_EQ(Joined(statement.Notes), "balance of 2024-03-05 used: it is dated after the file's last day");
    EXPECT_EQ(LineKeys(statement), Month);
}

}  // namespace
