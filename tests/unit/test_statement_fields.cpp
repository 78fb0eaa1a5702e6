// The pieces of a statement file: written dates and amounts, check numbers, texts, and
// whole CSV and QIF texts with what they must give or why they are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "statement/statement.h"
#include "statement/statement_fields.h"
#include "support/calendar.h"

namespace {

// Checks statement reading in two layers: first the small readers of single dates, amounts, check
// numbers and texts, then ReadStatementText on whole CSV and QIF texts. Most tests are tables run
// in a loop, so a new rule is usually a new row. For whole texts, RunTextCases reads each one and
// compares either the refusal reason or the result. Lines flattens that result into a single
// string, with DayText writing its days, so one comparison covers the transactions, the balance
// and the notes. The two tests at the end that read the same Statement twice also rely on each
// read replacing the earlier contents.
std::string DayText(DayNumber day) {
    return day == NoDate ? "no day" : IsoDateText(day);
}

// Qif allows the forms seen in QIF files, such as the year after an apostrophe in 3/5'24. The two
// day texts count only for DateShape::Date; the other shapes stop before a day is worked out.
struct DateCase {
    const char* Text;
    bool Qif;
    DateShape Shape;
    const char* MonthFirst;  // the day when the file's dates leave the order to the default
    const char* DayFirst;
};

// Splitting does not settle the order of day and month. 03/05/2024 is one written date that can
// become 5 March or 3 May, while a leading year or dots fix the order, so both columns agree.
// 12/31/99 is still a Date because one order works; 13/13/2024 is Bad because neither does. A time
// or zone after the date never shifts the day. NotADate is text that does not look like a date,
// which is kept apart from a date that is wrong.
TEST(StatementFields, WrittenDates) {
    const DateCase cases[] = {
        {"2024-03-05", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {"2024/03/05", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {"20240305", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {"03/05/2024", false, DateShape::Date, "2024-03-05", "2024-05-03"},
        {"3/5/24", false, DateShape::Date, "2024-03-05", "2024-05-03"},
        {"03-05-2024", false, DateShape::Date, "2024-03-05", "2024-05-03"},
        {"5.3.24", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {"05.03.2024", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {"12/31/99", false, DateShape::Date, "1999-12-31", "no day"},
        {"2024-03-05 23:59:59", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {"2024-03-05T23:59:59-08:00", false, DateShape::Date, "2024-03-05", "2024-03-05"},
        {" 3/ 5'24", true, DateShape::Date, "2024-03-05", "2024-05-03"},
        {"3/5'07", true, DateShape::Date, "2007-03-05", "2007-05-03"},
        {"12/ 1/2024", true, DateShape::Date, "2024-12-01", "2024-01-12"},
        {"3/5'24", false, DateShape::NotADate, "", ""},
        {"", false, DateShape::NotADate, "", ""},
        {"Total", false, DateShape::NotADate, "", ""},
        {"2024-03-05abc", false, DateShape::NotADate, "", ""},
        {"2024-02-30", false, DateShape::Bad, "", ""},
        {"13/13/2024", false, DateShape::Bad, "", ""},
        {"31.02.2024", false, DateShape::Bad, "", ""},
        {"125.50", false, DateShape::Bad, "", ""},
        {"1/2/3/4", false, DateShape::Bad, "", ""},
        {"3/5.2024", false, DateShape::Bad, "", ""},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.Text);
        WrittenDate date;
        ASSERT_EQ(SplitWrittenDate(c.Text, c.Qif, date), c.Shape);
        // A rejected text has no day to compare, and its expected texts are empty.
        if (c.Shape != DateShape::Date) continue;
        EXPECT_EQ(DayText(DayOfWrittenDate(date, false)), c.MonthFirst);
        EXPECT_EQ(DayText(DayOfWrittenDate(date, true)), c.DayFirst);
    }
}

// Cents is the size without a sign. Sign holds the minus or the parentheses, and Suffix is 1 for
// CR and -1 for DR. They stay separate: "12.50dr" has Sign 1 and Suffix -1.
struct AmountCase {
    const char* Text;
    DecimalMark Mark;
    AmountShape Shape;
    int64_t Cents;
    int Sign, Suffix;
};

// With DecimalMark::Either the text itself decides. If both marks occur, the later one is the
// decimal mark; a lone comma is decimal before two digits (12,50 is 1250 cents) and groups
// thousands before three (1,250 is 125000 cents). Extra decimals pass only when they are zeros, so
// 12.5000 is read and 12.345 is Bad. Groups must have three digits, only one kind of minus may be
// used, and a number that is too large is Bad. A lone minus counts as Empty, but a lone currency
// sign is Bad.
TEST(StatementFields, WrittenAmounts) {
    const AmountCase cases[] = {
        {"125.50", DecimalMark::Point, AmountShape::Amount, 12550, 1, 0},
        {"-125.5", DecimalMark::Point, AmountShape::Amount, 12550, -1, 0},
        {"+1500", DecimalMark::Point, AmountShape::Amount, 150000, 1, 0},
        {"$1,234.56", DecimalMark::Point, AmountShape::Amount, 123456, 1, 0},
        {"-$1,234.56", DecimalMark::Point, AmountShape::Amount, 123456, -1, 0},
        {"$-5.00", DecimalMark::Point, AmountShape::Amount, 500, -1, 0},
        {"12.50-", DecimalMark::Point, AmountShape::Amount, 1250, -1, 0},
        {"(12.50)", DecimalMark::Point, AmountShape::Amount, 1250, -1, 0},
        {"($1,000.00)", DecimalMark::Point, AmountShape::Amount, 100000, -1, 0},
        {"12.50 CR", DecimalMark::Point, AmountShape::Amount, 1250, 1, 1},
        {"12.50dr", DecimalMark::Point, AmountShape::Amount, 1250, 1, -1},
        {".5", DecimalMark::Point, AmountShape::Amount, 50, 1, 0},
        {"12.5000", DecimalMark::Point, AmountShape::Amount, 1250, 1, 0},
        {"1.234,56", DecimalMark::Comma, AmountShape::Amount, 123456, 1, 0},
        {"-60,00", DecimalMark::Comma, AmountShape::Amount, 6000, -1, 0},
        {"1 234,56", DecimalMark::Comma, AmountShape::Amount, 123456, 1, 0},
        {"\xE2\x82\xAC"
         "12,50",
         DecimalMark::Comma, AmountShape::Amount, 1250, 1, 0},
        {"\xC2\xA3"
         "12.50",
         DecimalMark::Point, AmountShape::Amount, 1250, 1, 0},
        {"12,50", DecimalMark::Either, AmountShape::Amount, 1250, 1, 0},
        {"1,250", DecimalMark::Either, AmountShape::Amount, 125000, 1, 0},
        {"1.250,75", DecimalMark::Either, AmountShape::Amount, 125075, 1, 0},
        {"1,250.75", DecimalMark::Either, AmountShape::Amount, 125075, 1, 0},
        {"", DecimalMark::Point, AmountShape::Empty, 0, 1, 0},
        {"  ", DecimalMark::Point, AmountShape::Empty, 0, 1, 0},
        {"-", DecimalMark::Point, AmountShape::Empty, 0, 1, 0},
        {"12.345", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"1,23.00", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"12.50.1", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"--5", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"-(5)", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"abc", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"1e5", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"$", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"12,50", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
        {"99999999999999", DecimalMark::Point, AmountShape::Bad, 0, 1, 0},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.Text);
        WrittenAmount amount;
        ASSERT_EQ(ReadWrittenAmount(c.Text, c.Mark, amount), c.Shape);
        // Cents, Sign and Suffix are compared only for a real amount; in the other rows they are
        // just filler.
        if (c.Shape != AmountShape::Amount) continue;
        EXPECT_EQ(amount.Cents, c.Cents);
        EXPECT_EQ(amount.Sign, c.Sign);
        EXPECT_EQ(amount.Suffix, c.Suffix);
    }
}

// A number may have at most five digits once leading zeros are gone, so 000101 gives 101 but
// 123456 gives nothing. Zero is no check number, and an empty string means that none was found.
TEST(StatementFields, CheckNumbers) {
    const std::pair<const char*, const char*> fields[] = {
        {"101", "101"}, {"000101", "101"}, {"#102", "102"}, {" 99999 ", "99999"},
        {"0", ""},      {"0000", ""},      {"123456", ""},  {"12A", ""},
        {"", ""},       {"DEP", ""},
    };
    for (const auto& [field, number] : fields)
        EXPECT_EQ(CheckNumberFromField(field), number) << field;
    // In free text the number must directly follow a whole word CHECK, CHK or CK in either case,
    // with only spaces or a # between. PAYCHECK and CKE are other words, and in "CHECK PAID 106" a
    // word stands in between.
    const std::pair<const char*, const char*> texts[] = {
        {"CHECK 101", "101"},   {"Check #0102", "102"}, {"CHK#103", "103"},
        {"ck 104 paid", "104"}, {"CHECK # 105", "105"}, {"CHECK PAID 106", ""},
        {"PAYCHECK 107", ""},   {"CHECK 1234567", ""},  {"CHECK 12A", ""},
        {"DEPOSIT", ""},        {"CHECK 0", ""},        {"POS CKE 12", ""},
    };
    for (const auto& [text, number] : texts) EXPECT_EQ(CheckNumberInText(text), number) << text;
}

TEST(StatementFields, Texts) {
    EXPECT_TRUE(IsValidUtf8("Caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("Caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // an overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));      // cut short
    // This is not valid UTF-8, so its bytes are read as Windows-1252, where 0x80 is the euro sign
    // and 0x93 and 0x94 are curly quotes. The literal is split after \x80 because a hex escape
    // would otherwise take in the 5.
    EXPECT_EQ(TextAsUtf8("Caf\xE9 \x80"
                         "5 \x93ok\x94"),
              "Caf\xC3\xA9 \xE2\x82\xAC"
              "5 \xE2\x80\x9Cok\xE2\x80\x9D");
    // Text that is already valid UTF-8 must come back unchanged, not be converted a second time.
    EXPECT_EQ(TextAsUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
    // Trimming also turns the inner tab into a space.
    EXPECT_EQ(TrimText("  a\tb\r\n"), "a b");
    EXPECT_EQ(JoinText("ATM", "MAIN ST"), "ATM MAIN ST");
    // The second piece is already in the first, so it is not added again.
    EXPECT_EQ(JoinText("CHECK 101", "101"), "CHECK 101");
    EXPECT_EQ(JoinText("", "memo"), "memo");
}

// --- Whole texts --------------------------------------------------------------------------

// The lines of a text as "date amount #number text", in the file's order.
std::string Lines(const Statement& statement) {
    std::string all;
    for (const StatementLine& line : statement.Lines) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%.2f", line.Amount);
        // A line without a number or text leaves that part out, so the result shows which optional
        // parts were found: "2024-03-01 -125.50 #101 CHECK 101" against "2024-03-01 -5.00".
        all += (all.empty() ? "" : " | ") + DayText(line.Date) + " " + amount +
               (line.Number.empty() ? "" : " #" + line.Number) +
               (line.Text.empty() ? "" : " " + line.Text);
    }
    // The balance is printed only when it is known, so a row whose expected text has no " = " also
    // checks that no balance was accepted.
    if (statement.BalanceKnown) {
        char balance[64];
        std::snprintf(balance, sizeof balance, "%.2f", statement.Balance);
        all += std::string(" = ") + balance;
    }
    for (const std::string& note : statement.Notes) all += " (" + note + ")";
    return all;
}

// An empty Reason marks a text that must be read; any other value marks one that must be refused,
// and Lines is then not looked at.
struct TextCase {
    const char* Why;
    std::string Text;
    std::string Lines;   // what it gives, or
    std::string Reason;  // why it is refused
};

// Statement and reason are new for each case, so nothing carries over from the one before. The
// account argument is empty, which leaves the choice of account to the reader.
void RunTextCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Why);
        Statement statement;
        std::string reason;
        bool read = ReadStatementText(c.Text, "", statement, reason);
        if (c.Reason.empty()) {
            // A failed ASSERT returns from this helper, so the remaining cases of the table do not
            // run; SCOPED_TRACE names the case that stopped it.
            ASSERT_TRUE(read) << reason;
            EXPECT_EQ(Lines(statement), c.Lines);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(reason, c.Reason);
        }
    }
}

// A day above 12 in one row settles the order for the whole file: 13/03/2024 makes the earlier
// 05/03/2024 the fifth of March. Separate money columns give the sign themselves, so -7.00 under
// "Paid in" is 7.00. A balance counts only if the rows support it: 874.50 + 25.00 = 899.50 is
// reported, but 10.00 + 1.00 is not 12.00, so that file has none. The row holding just a comma is
// skipped without being counted.
TEST(StatementText, CsvShapes) {
    // The UTF-16 text is given with its length because it contains zero bytes, at which a plain C
    // string would end. Its digits are in separate literals so that \0 and a following digit do
    // not merge into one octal escape.
    RunTextCases({
        {"tab separated, posting date over transaction date",
         "Transaction Date\tPosting Date\tAmount\tDescription\n"
         "03/01/2024\t03/02/2024\t-5.00\tFEE\n",
         "2024-03-02 -5.00 FEE", ""},
        {"a type column gives the sign of unsigned amounts",
         "Account Number,Transaction Date,Posted Date,Transaction Amount,Transaction Type,"
         "Transaction Description,Balance\n"
         "1234,2024-03-01,2024-03-01,125.50,Debit,CHECK 101,874.50\n"
         "1234,2024-03-02,2024-03-02,25.00,Credit,REFUND,899.50\n",
         "2024-03-01 -125.50 #101 CHECK 101 | 2024-03-02 25.00 REFUND = 899.50", ""},
        {"money out and in: the column gives the direction, not the number's sign",
         "Date,Paid out,Paid in,Text\n2024-03-01,-5.00,,A\n2024-03-02,,-7.00,B\n",
         "2024-03-01 -5.00 A | 2024-03-02 7.00 B", ""},
        {"a zero in the other column is no amount of its own",
         "Date,Debit,Credit\n2024-03-01,5.00,0.00\n", "2024-03-01 -5.00", ""},
        {"day first decided by a day over 12", "Date,Amount\n05/03/2024,1.00\n13/03/2024,2.00\n",
         "2024-03-05 1.00 | 2024-03-13 2.00", ""},
        {"month first decided by a day over 12", "Date,Amount\n05/03/2024,1.00\n03/13/2024,2.00\n",
         "2024-05-03 1.00 | 2024-03-13 2.00", ""},
        {"quotes hold separators and line ends",
         "Date,Description,Amount\n2024-03-01,\"two\nlines, \"\"quoted\"\"\",-1.00\n"
         "2024-03-02,next,-2.00\n",
         "2024-03-01 -1.00 two lines, \"quoted\" | 2024-03-02 -2.00 next", ""},
        {"one extra empty field, a spreadsheet's sep= line, CR line ends",
         "sep=;\rDate;Amount;\r2024-03-01;-1,50;\r2024-03-02;2,00;;\r",
         "2024-03-01 -1.50 | 2024-03-02 2.00", ""},
        {"rows without a date or an amount are skipped and counted",
         "Date,Amount\n2024-03-01,1.00\nTotal,1.00\n2024-03-02,\n,\n",
         "2024-03-01 1.00 (1 row with no date skipped) (1 row with no amount skipped)", ""},
        {"balances that do not add up are not a balance",
         "Date,Amount,Balance\n2024-03-01,1.00,10.00\n2024-03-02,1.00,12.00\n",
         "2024-03-01 1.00 | 2024-03-02 1.00", ""},
        {"no header, tab separated, a decimal comma",
         "2024-03-01\t-12,50\t\t101\tCHECK\n2024-03-02\t3,00\t\t\tREFUND\n",
         "2024-03-01 -12.50 #101 CHECK | 2024-03-02 3.00 REFUND", ""},
        {"a description in Windows-1252", "Date,Amount,Payee\n2024-03-01,1.00,Caf\xE9\n",
         "2024-03-01 1.00 Caf\xC3\xA9", ""},
        {"UTF-16 with its byte-order mark",
         std::string("\xFF\xFE"
                     "D\0a\0t\0e\0,\0A\0m\0o\0u\0n\0t\0\n\0"
                     "2\0"
                     "0\0"
                     "2\0"
                     "4\0"
                     "-\0"
                     "0\0"
                     "3\0"
                     "-\0"
                     "0\0"
                     "1\0,\0"
                     "5\0\n\0",
                     50),
         "2024-03-01 5.00", ""},
    });
}

// One bad row refuses the whole text, so a statement is never taken in part. Line numbers count
// from 1 and include the header. A row whose date cell reads "Total" is merely skipped, but
// 2024-02-30 is a date gone wrong and refuses the file. When skipping leaves no transactions, the
// note about skipped rows becomes part of the reason.
TEST(StatementText, CsvRefusals) {
    RunTextCases({
        {"a bad amount names its line", "Date,Amount\n2024-03-01,1.00\n2024-03-02,1.2.3\n", "",
         "line 3: the amount \"1.2.3\" is not a number"},
        {"a wrong number of fields names its line",
         "Date,Amount,Text\n2024-03-01,1.00,a\n2024-03-02,1.00\n", "",
         "line 3: 2 fields where the header has 3"},
        {"a date that is no day", "Date,Amount\n2024-02-30,1.00\n", "",
         "line 2: the date \"2024-02-30\" is no day"},
        {"dates that disagree on their order", "Date,Amount\n13/03/2024,1.00\n03/14/2024,1.00\n",
         "", "its dates disagree: line 2 has the day first, line 3 the month"},
        {"both money out and money in on a line", "Date,Debit,Credit\n2024-03-01,1.00,2.00\n", "",
         "line 2: it has both money out and money in"},
        {"an unclosed quote", "Date,Amount,Text\n2024-03-01,1.00,\"open\n", "",
         "line 2: a quote is never closed"},
        {"no date column", "When,Amount\n2024-03-01,1.00\n", "",
         "it is not a statement file (OFX, QFX, QIF or CSV with a date and an amount column)"},
        {"only pending rows", "Date,Amount,Status\n2024-03-01,1.00,PENDING\n", "",
         "it holds no transactions (1 pending row skipped)"},
        {"a header alone", "Date,Amount\n", "", "it holds no transactions"},
        {"empty", "\r\n\r\n", "", "it is empty"},
        {"a PDF", "%PDF-1.4\n...", "", "it is a PDF, not a statement file"},
        {"binary", std::string("Date,Amount\n\0\0", 14), "", "it is not a text file"},
    });
}

TEST(StatementText, DayFirstByDefaultWhenAsked) {
    const std::string text = "Date,Amount\n05/03/2024,1.00\n";
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementText(text, "", statement, reason)) << reason;
    EXPECT_EQ(DayText(statement.Lines[0].Date), "2024-05-03");
    // The same text now gives another day within the same process, so the setting is looked up on
    // each read and not kept from the first.
    setenv("TAVOLIN_CSV_DATES", "dmy", 1);
    ASSERT_TRUE(ReadStatementText(text, "", statement, reason)) << reason;
    unsetenv("TAVOLIN_CSV_DATES");
    EXPECT_EQ(DayText(statement.Lines[0].Date), "2024-03-05");
}

// The N line becomes a check number only when money goes out, so N102 on the deposit of 20.00 is
// dropped. N and T lines also occur in the account and category lists, where they must not be
// taken for transactions. A missing amount is reported at the line where the record starts, a bad
// value at its own line. Two checking accounts are refused, not merged or picked by position.
TEST(StatementText, Qif) {
    RunTextCases({
        {"a record ends at ^; U stands in for T; numbers only on money out",
         "!Type:Bank\nD3/1'24\nU-1,000.00\nN0101\nPRent\n^\nD3/2'24\nT20.00\nN102\n^\n",
         "2024-03-01 -1000.00 #101 Rent | 2024-03-02 20.00", ""},
        {"a last record without ^", "!Type:Bank\r\nD03/01/2024\r\nT-5.00\r\nMfee\r\n",
         "2024-03-01 -5.00 fee", ""},
        {"the bank section among Quicken's lists",
         "!Option:AutoSwitch\n!Account\nNChecking 4321\nTBank\n^\n!Clear:AutoSwitch\n"
         "!Type:Cat\nNFood\n^\n!Type:Bank\nD3/1'24\nT-5.00\n^\n",
         "2024-03-01 -5.00", ""},
        {"a card", "!Type:CCard\nD3/1'24\nT-5.00\n^\n", "",
         "it is a credit card statement, not a bank account's"},
        {"a record with no amount", "!Type:Bank\nD3/1'24\nPshop\n^\n", "",
         "line 2: a transaction with no amount"},
        {"a bad amount", "!Type:Bank\nD3/1'24\nT12.3x\n^\n", "",
         "line 3: the amount \"12.3x\" is not a number"},
        {"a bad date", "!Type:Bank\nD2/30'24\nT1.00\n^\n", "",
         "line 2: the date \"2/30'24\" is no day"},
        {"two checking accounts",
         "!Account\nNChecking 1111\nTBank\n^\n!Type:Bank\nD3/1'24\nT1.00\n^\n"
         "!Account\nNChecking 2222\nTBank\n^\n!Type:Bank\nD3/1'24\nT2.00\n^\n",
         "",
         "it holds several checking accounts: 1111, 2222 (TAVOLIN_STATEMENT_ACCOUNT=<digits> "
         "picks one)"},
    });
}

// With no account asked for, the only checking account is chosen over the savings account. The
// account is known by the digits in its name, so "Checking 1111" is 1111.
TEST(StatementText, AccountChoice) {
    const std::string qif =
        "!Account\nNChecking 1111\nTBank\n^\n!Type:Bank\nD3/1'24\nT1.00\n^\n"
        "!Account\nNSavings 3333\nTBank\n^\n!Type:Bank\nD3/1'24\nT3.00\n^\n";
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementText(qif, "", statement, reason)) << reason;
    EXPECT_EQ(Lines(statement), "2024-03-01 1.00");
    EXPECT_EQ(statement.Account, "1111");
    // Reads into the Statement that already holds the first account; the single line expected next
    // shows that the old lines are replaced, not added to.
    ASSERT_TRUE(ReadStatementText(qif, "3333", statement, reason)) << reason;
    EXPECT_EQ(Lines(statement), "2024-03-01 3.00");
}

}  // namespace
