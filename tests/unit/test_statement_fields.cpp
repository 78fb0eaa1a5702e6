// The pieces of a statement file: written dates and amounts, check numbers, texts, and
// whole CSV and QIF texts with what they must give or why they are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/entries.h"
#include "statement/date_order.h"
#include "statement/statement.h"
#include "statement/statement_fields.h"
#include "support/calendar.h"
#include "support/harness.h"

namespace {

// Checks the reading of bank statements from the bottom up: first the readers of one written date,
// amount, check number or text, then whole files through ReadStatementText. The whole-file tests
// flatten a Statement to one string with Lines, so a single comparison covers dates, amounts,
// check numbers, balance and notes together. RunTextCases runs each table entry either as a text
// that must be read or as one refused with exactly the given reason. Dates whose day and month can
// be swapped take one more step, SettleStatementDates, which weighs the two readings against today
// and the account's entries.
std::string DayText(DayNumber day) {
    return day == NoDate ? "no day" : IsoDateText(day);
}

// One written date and both ways of reading it. MonthFirst and DayFirst are equal where the text
// itself fixes the order, as year-first, dotted and month-name dates do, and differ where it does
// not: 03/05/2024 is 5 March or 3 May. For the shapes Bad and NotADate no day is compared, so both
// stay empty.
struct DateCase {
    const char* Text;
    // Lets in the form with an apostrophe before the year: 3/5'07 is a date with it, while 3/5'24
    // without it is NotADate.
    bool Qif;
    // Bad is for text built like a date that gives no day in either order, such as 13/13/2024, or
    // that mixes its separators, such as 3/5.2024; NotADate is for text of another kind, such as
    // Total.
    DateShape Shape;
    const char* MonthFirst;  // the day when the file's dates leave the order to the default
    const char* DayFirst;
};

TEST(StatementFields, WrittenDates) {
    // A time behind the date is dropped, zone and all, so 23:59:59-08:00 does not move the day.
    // Two-digit years land in either century: 24 is 2024, 99 is 1999. 12/31/99 is a Date although
    // day first gives no day, because month first does. The bytes of the accented letter in the
    // French December are split from the C behind them, which would otherwise count as one more
    // hex digit.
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
        {"01 Mar 2024", false, DateShape::Date, "2024-03-01", "2024-03-01"},
        {"1-MAR-24", false, DateShape::Date, "2024-03-01", "2024-03-01"},
        {"Mar. 1, 2024 10:00", false, DateShape::Date, "2024-03-01", "2024-03-01"},
        {"1. M\xC3\xA4rz 2024", false, DateShape::Date, "2024-03-01", "2024-03-01"},
        {"01 D\xC3\x89" "C 2024", false, DateShape::Date, "2024-12-01", "2024-12-01"},
        {"3 mei 2024", false, DateShape::Date, "2024-05-03", "2024-05-03"},
        {"30 Feb 2024", false, DateShape::Bad, "", ""},
        {"Mar 2024", false, DateShape::NotADate, "", ""},
        {"May payment", false, DateShape::NotADate, "", ""},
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
        // An assertion, since the days below mean something only when the shape is right. A
        // failure ends the whole test, and the trace above names the text that caused it.
        ASSERT_EQ(SplitWrittenDate(c.Text, c.Qif, date), c.Shape);
        if (c.Shape != DateShape::Date) continue;
        EXPECT_EQ(DayText(DayOfWrittenDate(date, false)), c.MonthFirst);
        EXPECT_EQ(DayText(DayOfWrittenDate(date, true)), c.DayFirst);
    }
}

// The parts of a written amount are kept apart: Cents is the size without its sign, Sign is 1, or
// -1 for a minus or brackets, and Suffix is 1 for CR, -1 for DR and 0 for neither. So 12.50dr has
// Sign 1 and Suffix -1.
struct AmountCase {
    const char* Text;
    DecimalMark Mark;
    AmountShape Shape;
    int64_t Cents;
    int Sign, Suffix;
};

TEST(StatementFields, WrittenAmounts) {
    // Under Either, the digits behind a lone mark decide: 12,50 is 1250 cents, while 1,250 has
    // three and is 125000; with two marks the last is the decimal one. Groups must be whole, so
    // 1,23.00 fails. Extra decimals pass only as zeros: 12.5000 is 1250, 12.345 is Bad. A second
    // sign is refused, as in --5 and -(5). A lone minus counts as Empty, a lone $ as Bad.
    // 99999999999999 is refused although its cents would still fit an int64_t.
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
        // Empty and Bad have no amount to compare; the 0, 1, 0 in those rows only fill the struct.
        if (c.Shape != AmountShape::Amount) continue;
        EXPECT_EQ(amount.Cents, c.Cents);
        EXPECT_EQ(amount.Sign, c.Sign);
        EXPECT_EQ(amount.Suffix, c.Suffix);
    }
}

TEST(StatementFields, CheckNumbers) {
    // CheckNumberFromField gets a field that should hold just a number: spaces, a # and leading
    // zeros go, and then five digits are the limit. So 000101 gives 101 although it is six
    // characters long, and 123456 gives nothing. A zero is no check number, and one letter spoils
    // the whole field, as in 12A.
    const std::pair<const char*, const char*> fields[] = {
        {"101", "101"}, {"000101", "101"}, {"#102", "102"}, {" 99999 ", "99999"},
        {"0", ""},      {"0000", ""},      {"123456", ""},  {"12A", ""},
        {"", ""},       {"DEP", ""},
    };
    for (const auto& [field, number] : fields)
        EXPECT_EQ(CheckNumberFromField(field), number) << field;
    // In running text the number counts only behind a check word that stands on its own: PAYCHECK
    // 107 has the word inside another, and CHECK PAID 106 has a different word in between. A # or
    // a number word such as NO or Nr. may come between, even joined as in CHQNO 105, but the NO
    // that begins NOTE must not be taken for one. Too many digits give nothing rather than a
    // shortened number.
    const std::pair<const char*, const char*> texts[] = {
        {"CHECK 101", "101"},   {"Check #0102", "102"}, {"CHK#103", "103"},
        {"ck 104 paid", "104"}, {"CHECK # 105", "105"}, {"CHECK PAID 106", ""},
        {"PAYCHECK 107", ""},   {"CHECK 1234567", ""},  {"CHECK 12A", ""},
        {"DEPOSIT", ""},        {"CHECK 0", ""},        {"POS CKE 12", ""},
        {"CHEQUE 101", "101"},  {"CHQ 000102", "102"},  {"Scheck Nr. 103", "103"},
        {"CHEQUE NO 104", "104"}, {"CHQNO 105", "105"}, {"CHECK NOTE 106", ""},
    };
    for (const auto& [text, number] : texts) EXPECT_EQ(CheckNumberInText(text), number) << text;
}

TEST(StatementFields, Texts) {
    EXPECT_TRUE(IsValidUtf8("Caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("Caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // an overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));      // cut short
    // Bytes that are not valid UTF-8 are taken as Windows-1252, where 0x80 is the euro sign and
    // 0x93 and 0x94 are curly quotes. The literals are split before the 5 because a digit right
    // behind a hex escape would be read as part of it.
    EXPECT_EQ(TextAsUtf8("Caf\xE9 \x80"
                         "5 \x93ok\x94"),
              "Caf\xC3\xA9 \xE2\x82\xAC"
              "5 \xE2\x80\x9Cok\xE2\x80\x9D");
    // Text that is already valid passes through; converting it again would turn the two bytes of
    // the accented letter into two letters.
    EXPECT_EQ(TextAsUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
    EXPECT_EQ(TrimText("  a\tb\r\n"), "a b");
    EXPECT_EQ(JoinText("ATM", "MAIN ST"), "ATM MAIN ST");
    // A second text that the first already holds is not added again, and an empty first text
    // leaves no space in front.
    EXPECT_EQ(JoinText("CHECK 101", "101"), "CHECK 101");
    EXPECT_EQ(JoinText("", "memo"), "memo");
}

// --- Whole texts --------------------------------------------------------------------------

// The lines of a text as "date amount #number text", in the file's order.
std::string Lines(const Statement& statement) {
    // Joins the lines with a bar. Behind day and amount come, where present, # and the check
    // number, the kind in angle brackets, ^ and the bank's id, and the text, as in "2024-03-02
    // -60.00 #101 CHEQUE 0000101". After the last line follow = and the balance, then each note in
    // round brackets. Empty parts leave no mark, so a kind or id that a case does not expect shows
    // up as a mismatch.
    std::string all;
    for (const StatementLine& line : statement.Lines) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%.2f", line.Amount);
        all += (all.empty() ? "" : " | ") + DayText(line.Date) + " " + amount +
               (line.Number.empty() ? "" : " #" + line.Number) +
               (line.Kind.empty() ? "" : " <" + line.Kind + ">") +
               (line.Id.empty() ? "" : " ^" + line.Id) +
               (line.Text.empty() ? "" : " " + line.Text);
    }
    // Without a known balance nothing is printed, so an expected string with no = also asserts
    // that the reader took none.
    if (statement.BalanceKnown) {
        char balance[64];
        std::snprintf(balance, sizeof balance, "%.2f", statement.Balance);
        all += std::string(" = ") + balance;
    }
    for (const std::string& note : statement.Notes) all += " (" + note + ")";
    return all;
}

// A non-empty Reason makes the case a refusal, and Lines is then not looked at. Why only labels
// the case in failure messages.
struct TextCase {
    const char* Why;
    std::string Text;
    std::string Lines;   // what it gives, or
    std::string Reason;  // why it is refused
};

// The empty second argument asks for no particular account. Statement and reason are new for each
// case, so nothing carries over. A failed ASSERT_TRUE returns from this helper and so drops the
// rest of its table, while a wrong string or reason is only recorded and the loop goes on.
void RunTextCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Why);
        Statement statement;
        std::string reason;
        bool read = ReadStatementText(c.Text, "", statement, reason);
        if (c.Reason.empty()) {
            ASSERT_TRUE(read) << reason;
            EXPECT_EQ(Lines(statement), c.Lines);
        } else {
            EXPECT_FALSE(read);
            // The whole wording is compared, so a change to a message has to be made here too.
            EXPECT_EQ(reason, c.Reason);
        }
    }
}

// What a column means comes from its header or, where the file has none, from its contents. The
// sign comes from the amount itself, from a type column such as Debit and Credit, or from the
// column the amount stands in: -5.00 under Paid out stays -5.00, but -7.00 under Paid in becomes
// 7.00.
TEST(StatementText, CsvShapes) {
    // A running balance is taken only when it adds up: 874.50 + 25.00 = 899.50 gives a balance,
    // while 10.00 + 1.00 is not 12.00 and gives none. One day over 12 settles the order for the
    // whole file, so 13/03/2024 makes 05/03/2024 the 5th of March. A row with both fields empty is
    // skipped without being counted. The UTF-16 text needs its length passed, since its zero bytes
    // would end a plain literal, and it is split because a digit right behind \0 would join the
    // escape.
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
        {"no header: date, text, amount, and a running balance",
         "05/03/2024,TESCO STORES,-12.50,987.50\n06/03/2024,SALARY,1000.00,1987.50\n",
         "2024-05-03 -12.50 TESCO STORES | 2024-06-03 1000.00 SALARY = 1987.50", ""},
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

TEST(StatementText, CsvRefusals) {
    // 13/03/2024 can only be day first and 03/14/2024 only month first, so no single order fits
    // and both lines are named. Blank lines, a header alone and a file of pending rows each get a
    // reason of their own, the last with its count. The binary text is given its length, 12
    // characters and two zero bytes, since a plain literal would end at the first zero.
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
         "it is not a statement file (OFX, QFX, camt.053, MT940, QIF or CSV with a date and an "
         "amount column)"},
        {"only pending rows", "Date,Amount,Status\n2024-03-01,1.00,PENDING\n", "",
         "it holds no transactions (1 pending row skipped)"},
        {"a header alone", "Date,Amount\n", "", "it holds no transactions"},
        {"empty", "\r\n\r\n", "", "it is empty"},
        {"a PDF", "%PDF-1.4\n...", "", "it is a PDF, not a statement file: ask the bank for OFX, camt.053, MT940, QIF or CSV"},
        {"binary", std::string("Date,Amount\n\0\0", 14), "", "it is not a text file"},
    });
}

// A camt.053 document around one statement's inner elements.
std::string Camt(const std::string& inside) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">\n"
           "<BkToCstmrStmt><GrpHdr><MsgId>1</MsgId></GrpHdr>\n<Stmt><Id>S1</Id>\n" +
           inside + "</Stmt></BkToCstmrStmt></Document>\n";
}

const std::string CamtAccount =
    "<Acct><Id><IBAN>DE02120300000000202051</IBAN></Id><Ccy>EUR</Ccy></Acct>\n";

// The amount is written without a sign: mark is CRDT for money in or DBIT for money out, and
// status is BOOK for an entry that counts or PDNG for one skipped as pending. The one day serves
// as both booking and value date. What is passed in more stands inside the entry behind the dates,
// such as references, names or a bank code.
std::string CamtEntry(const char* amount, const char* mark, const char* status, const char* day,
                      const std::string& more = "") {
    return std::string("<Ntry><Amt Ccy=\"EUR\">") + amount + "</Amt><CdtDbtInd>" + mark +
           "</CdtDbtInd><Sts>" + status + "</Sts><BookgDt><Dt>" + day +
           "</Dt></BookgDt><ValDt><Dt>" + day + "</Dt></ValDt>" + more + "</Ntry>\n";
}

// The files banks give, one case each: what each must give, or why it is refused.
TEST(StatementText, BanksFiles) {
    // The ending shared by the refusals of formats that are recognised but not read. The two Excel
    // cases spell out their own, which first offers saving the workbook as CSV.
    const std::string instead = ": ask the bank for OFX, camt.053, MT940, QIF or CSV";
    // A fee is taken off unless the balance shows it is already inside: -10.00 with a fee of 0.50
    // gives -10.50, but where the balance falls from 89.50 to 79.00 the amount of -10.50 already
    // holds it. The first camt.053 and MT940 files add up alike: 1000.00 - 50.00 + 300.00 - 2.50 =
    // 1247.50. A :61: line has the value date first, then a booking month and day without a year,
    // so 231231 with 0102 is booked on 2 January 2024. RC takes a credit back, hence -1.50.
    RunTextCases({
        // --- CSV in the banks' languages -------------------------------------------------
        {"German: Latin-1, a preamble, the booking day over the value date, 1.500,00, a "
         "pending row",
         "Kontonummer:;1234567890;\n"
         "Zeitraum:;01.03.2024 - 31.03.2024;\n"
         "\n"
         "Buchungstag;Wertstellung;Buchungstext;Verwendungszweck;"
         "Beguenstigter/Zahlungspflichtiger;Betrag (EUR);Info\n"
         "01.03.2024;04.03.2024;GUTSCHRIFT;Gehalt M\xE4rz;ACME GmbH;1.500,00;Umsatz gebucht\n"
         "04.03.2024;01.03.2024;LASTSCHRIFT;Miete;Vermieter;-800,00;Umsatz gebucht\n"
         "05.03.2024;;KARTENZAHLUNG;;B\xE4" "cker;-4,50;Umsatz vorgemerkt\n",
         "2024-03-01 1500.00 ACME GmbH GUTSCHRIFT Gehalt M\xC3\xA4rz | "
         "2024-03-04 -800.00 Vermieter LASTSCHRIFT Miete (1 pending row skipped)",
         ""},
        {"German: the closing balance stated above the header, the opening one passed over",
         "Alter Kontostand;01.03.2024;1.000,00 EUR\nNeuer Kontostand;05.03.2024;1.495,50 EUR\n\n"
         "Buchungstag;Betrag\n01.03.2024;500,00\n04.03.2024;-4,50\n",
         "2024-03-01 500.00 | 2024-03-04 -4.50 = 1495.50 (balance of 2024-03-05 used: it is dated "
         "after the file's last day)",
         ""},
        {"German: a balance stated for a day before the last line is not the ending one",
         "Kontostand vom 02.03.2024:;1.000,00 EUR\n\nBuchungstag;Betrag\n01.03.2024;500,00\n"
         "04.03.2024;-4,50\n",
         "2024-03-01 500.00 | 2024-03-04 -4.50", ""},
        {"German: money out and in as Soll and Haben",
         "Buchungstag;Text;Soll;Haben\n01.03.2024;Miete;1.500,00;\n02.03.2024;Gehalt;;2.000,00\n",
         "2024-03-01 -1500.00 Miete | 2024-03-02 2000.00 Gehalt", ""},
        {"German: the sign in a column with no header",
         "\"Buchungstag\";\"Valuta\";\"Vorgang/Verwendungszweck\";\"W\xC3\xA4hrung\";\"Umsatz\";\" \"\n"
         "\"01.03.2024\";\"01.03.2024\";\"Miete\";\"EUR\";\"800,00\";\"S\"\n"
         "\"02.03.2024\";\"02.03.2024\";\"Gehalt\";\"EUR\";\"1.500,00\";\"H\"\n",
         "2024-03-01 -800.00 Miete | 2024-03-02 1500.00 Gehalt", ""},
        {"German: the sign in a Soll/Haben column",
         "Datum;Betrag;Soll/Haben\n01.03.2024;12,50;S\n02.03.2024;100,00;H\n",
         "2024-03-01 -12.50 | 2024-03-02 100.00", ""},
        {"Dutch: Af Bij, quoted decimal commas in a comma-separated file",
         "\"Datum\",\"Naam / Omschrijving\",\"Rekening\",\"Code\",\"Af Bij\",\"Bedrag (EUR)\","
         "\"Mutatiesoort\",\"Mededelingen\"\n"
         "\"20240301\",\"Albert Heijn\",\"NL01\",\"BA\",\"Af\",\"1500,00\",\"Betaalautomaat\","
         "\"Pasvolgnr 1\"\n"
         "\"20240302\",\"Werkgever\",\"NL01\",\"OV\",\"Bij\",\"2.000,00\",\"Overschrijving\","
         "\"Salaris\"\n",
         "2024-03-01 -1500.00 Albert Heijn Pasvolgnr 1 | 2024-03-02 2000.00 Werkgever Salaris", ""},
        {"French: D\xC3\xA9" "bit and Cr\xC3\xA9" "dit, slashed dates day first by the language",
         "Date;Libell\xC3\xA9;D\xC3\xA9" "bit;Cr\xC3\xA9" "dit\n05/03/2024;CB CARREFOUR;45,10;\n"
         "06/03/2024;VIR SALAIRE;;1 500,00\n",
         "2024-03-05 -45.10 CB CARREFOUR | 2024-03-06 1500.00 VIR SALAIRE", ""},
        {"French: one Montant column, a cheque by its number in the text",
         "DATE;LIBELL\xC3\x89;MONTANT\n02/03/2024;CHEQUE 0000101;-60,00\n",
         "2024-03-02 -60.00 #101 CHEQUE 0000101", ""},
        {"Spanish: Fecha over Fecha valor, Importe, a running Saldo",
         "Fecha;Fecha valor;Concepto;Importe;Saldo\n01/03/2024;01/03/2024;N\xC3\xB3mina;1.500,00;"
         "2.500,00\n02/03/2024;03/03/2024;Recibo luz;-60,00;2.440,00\n",
         "2024-03-01 1500.00 N\xC3\xB3mina | 2024-03-02 -60.00 Recibo luz = 2440.00", ""},
        {"Dutch whole amounts between commas: the points group thousands",
         "Datum,Omschrijving,Bedrag\n2024-03-01,Huur,\"-1.500\"\n2024-03-02,Loon,2.000\n",
         "2024-03-01 -1500.00 Huur | 2024-03-02 2000.00 Loon", ""},
        {"each column its own decimal mark: a point in one, a comma in the other",
         "Date;Amount;Balance\n2024-03-01;-1.50;98,50\n2024-03-02;2.25;100,75\n",
         "2024-03-01 -1.50 | 2024-03-02 2.25 = 100.75", ""},
        {"a currency's code beside the amount",
         "Date,Amount\n2024-03-01,-12.50 EUR\n2024-03-02,USD 3.00\n",
         "2024-03-01 -12.50 | 2024-03-02 3.00", ""},
        // --- Dates with month names ----------------------------------------------------------
        {"month names in the three forms",
         "Date,Description,Amount\n01 Mar 2024,A,-1.00\n02-Mar-24,B,-2.00\n\"Mar 3, 2024\",C,"
         "-3.00\n\"December 4, 2023\",D,-4.00\n",
         "2024-03-01 -1.00 A | 2024-03-02 -2.00 B | 2024-03-03 -3.00 C | 2023-12-04 -4.00 D", ""},
        {"a month's name that is no day",
         "Date,Amount\n31 Feb 2024,-1.00\n", "", "line 2: the date \"31 Feb 2024\" is no day"},
        // --- Neobanks --------------------------------------------------------------------
        {"completed date over started date, the fee part of the amount, states skipped",
         "Type,Product,Started Date,Completed Date,Description,Amount,Fee,Currency,State,Balance\n"
         "CARD_PAYMENT,Current,2024-03-01 10:00:00,2024-03-02 09:00:00,Shop,-10.00,0.50,EUR,"
         "COMPLETED,89.50\n"
         "TOPUP,Current,2024-03-03 10:00:00,,Top-up,50.00,0.00,EUR,PENDING,\n"
         "CARD_REFUND,Current,2024-03-04 10:00:00,2024-03-04 11:00:00,Refund,5.00,0.00,EUR,"
         "REVERTED,\n"
         "CARD_PAYMENT,Current,2024-03-05 10:00:00,,Shop,-7.00,0.00,EUR,DECLINED,\n",
         "2024-03-02 -10.50 Shop = 89.50 (fees taken off the amounts) (1 pending row skipped) "
         "(1 reverted row skipped) (1 declined row skipped)",
         ""},
        {"a skipped row's date still settles the order of day and month",
         "Date,Amount,Status\n03/04/2024,-1.00,Posted\n03/21/2024,-2.00,Pending\n",
         "2024-03-04 -1.00 (1 pending row skipped)", ""},
        {"amounts that already hold their fee, as the running balance shows",
         "Date,Description,Amount,Total fees,Running Balance\n2024-03-01,Card,-5.00,0.00,89.50\n"
         "2024-03-02,Transfer,-10.50,0.50,79.00\n",
         "2024-03-01 -5.00 Card | 2024-03-02 -10.50 Transfer = 79.00", ""},
        {"a fee with no balance to tell: taken off, and said",
         "Date,Description,Amount,Fee\n2024-03-01,ATM,-98.00,2.00\n",
         "2024-03-01 -100.00 ATM (fees taken off the amounts)", ""},
        {"a completed row whose completed date is empty takes the started date",
         "Started Date,Completed Date,Description,Amount,State\n2024-03-01,,Shop,-1.00,COMPLETED\n",
         "2024-03-01 -1.00 Shop", ""},
        // --- Check numbers in the text -------------------------------------------------------
        {"CHQ and CHEQUE NO. carry check numbers",
         "Date,Description,Amount\n2024-03-01,CHQ 101,-5.00\n2024-03-02,CHEQUE NO. 102,-6.00\n",
         "2024-03-01 -5.00 #101 CHQ 101 | 2024-03-02 -6.00 #102 CHEQUE NO. 102", ""},
        // --- camt.053 ----------------------------------------------------------------------
        {"camt.053: booked entries, a check by ChqNb, the bank's reference, the closing "
         "balance dated after the last entry",
         Camt(CamtAccount +
              "<FrToDt><FrDtTm>2024-03-01T00:00:00</FrDtTm><ToDtTm>2024-03-31T23:59:59</ToDtTm>"
              "</FrToDt>\n"
              "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1000.00</Amt>"
              "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-02-29</Dt></Dt></Bal>\n"
              "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1247.50</Amt>"
              "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-04-02</Dt></Dt></Bal>\n" +
              CamtEntry("50.00", "DBIT", "BOOK", "2024-03-04",
                        "<AcctSvcrRef>REF-1</AcctSvcrRef><NtryDtls><TxDtls><Refs><ChqNb>101"
                        "</ChqNb></Refs><RltdPties><Cdtr><Nm>Hardware Store</Nm></Cdtr>"
                        "</RltdPties></TxDtls></NtryDtls>") +
              CamtEntry("300.00", "CRDT", "BOOK", "2024-03-05",
                        "<NtryRef>N2</NtryRef><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>ACME"
                        "</Nm></Dbtr></RltdPties><RmtInf><Ustrd>Salary March</Ustrd></RmtInf>"
                        "</TxDtls></NtryDtls>") +
              CamtEntry("2.50", "DBIT", "BOOK", "2024-03-06",
                        "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>MDOP</Cd><SubFmlyCd>CHRG"
                        "</SubFmlyCd></Fmly></Domn></BkTxCd><AddtlNtryInf>Account fee"
                        "</AddtlNtryInf>") +
              CamtEntry("9.99", "DBIT", "PDNG", "2024-03-07")),
         "2024-03-04 -50.00 #101 <CHECK> ^REF-1 Hardware Store | 2024-03-05 300.00 ^N2 ACME "
         "Salary March | 2024-03-06 -2.50 <FEE> Account fee = 1247.50 (balance of 2024-04-02 "
         "used: it is dated after the file's last day) (1 pending entry skipped)",
         ""},
        {"camt.053 of version 08: the status as a code",
         Camt(CamtAccount + "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>"
                            "<Cd>BOOK</Cd></Sts><BookgDt><DtTm>2024-03-01T10:00:00+01:00</DtTm>"
                            "</BookgDt></Ntry>\n<Ntry><Amt Ccy=\"EUR\">2.00</Amt><CdtDbtInd>"
                            "CRDT</CdtDbtInd><Sts><Cd>PDNG</Cd></Sts><BookgDt><Dt>2024-03-02"
                            "</Dt></BookgDt></Ntry>\n"),
         "2024-03-01 1.00 (1 pending entry skipped)", ""},
        {"camt.053: an amount that is not one",
         Camt(CamtAccount + CamtEntry("1,00", "DBIT", "BOOK", "2024-03-01")), "",
         "line 6: an entry whose amount is not read"},
        {"camt.053: entities are never expanded",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n<Document><BkToCstmrStmt>&b;</BkToCstmrStmt>"
         "</Document>\n",
         "", "it declares a document type, which no bank statement does"},
        {"camt.053: nothing outside the file is read",
         "<?xml version=\"1.0\"?>\n<Document xmlns:x=\"http://example.invalid/\"><BkToCstmrStmt>"
         "<x:include href=\"/etc/passwd\"/>&ext;</BkToCstmrStmt></Document>\n",
         "", "line 2: it is not well-formed XML (Entity 'ext' not defined)"},
        {"camt.053 cut short", Camt(CamtAccount).substr(0, 150), "",
         "line 3: it is not well-formed XML (Premature end of data in tag BkToCstmrStmt line 3)"},
        // --- MT940 -------------------------------------------------------------------------
        {"MT940: :61: lines with their :86: texts, a check, a charge, the closing balance",
         ":20:STARTUMS\r\n:25:10020030/1234567890\r\n:28C:00001/001\r\n"
         ":60F:C240229EUR1000,00\r\n"
         ":61:2403040304D50,00NCHK101//BANK1\r\n:86:SCHECK\r\n"
         ":61:2403050305C300,00NTRFNONREF//BANK2\r\n"
         ":86:166?00GUTSCHRIFT?20Gehalt ?21Maerz?32ACME GMBH\r\n"
         ":61:2403060306D2,50NCHGNONREF\r\n:86:Kontofuehrung\r\nJanuar\r\n"
         ":62F:C240306EUR1247,50\r\n-\r\n",
         "2024-03-04 -50.00 #101 <CHECK> ^BANK1 SCHECK | 2024-03-05 300.00 ^BANK2 ACME GMBH "
         "Gehalt Maerz | 2024-03-06 -2.50 <FEE> Kontofuehrung Januar = 1247.50",
         ""},
        {"MT940 in SWIFT blocks: a booking day in the next year, a reversed credit",
         "{1:F01BANKDEFFAXXX0000000000}{2:O940BANKDEFFXXXXN}{4:\n:20:1\n:25:DE02120300000000202051"
         "\n:28C:1\n:60F:C231229EUR0,00\n:61:2312310102C10,00NTRFNONREF\n:86:Deposit\n"
         ":61:2401020102RC1,50NMSCNONREF\n:86:Taken back\n:62F:C240102EUR8,50\n-}\n",
         "2024-01-02 10.00 Deposit | 2024-01-02 -1.50 Taken back = 8.50", ""},
        {"MT940 of a Dutch bank: the name and purpose of the slashed form",
         ":20:1\n:25:NL91ABNA0417164300\n:60F:C240229EUR0,00\n:61:240304D5,00NTRFEREF\n"
         ":86:/TRTP/SEPA OVERBOEKING/IBAN/NL02/BIC/ABNANL2A/NAME/Albert Heijn/REMI/Bon 12/\n"
         "34/EREF/X1\n:62F:D240304EUR5,00\n",
         "2024-03-04 -5.00 Albert Heijn Bon 12/34 = -5.00", ""},
        {"MT940: a bad :61: line names its line",
         ":20:1\n:25:123\n:60F:C240229EUR0,00\n:61:240304X5,00NTRFNONREF\n:62F:C240304EUR0,00\n",
         "", "line 4: it has no C or D mark"},
        {"MT942 is no statement",
         ":20:1\n:25:123\n:28C:1\n:34F:EUR0,00\n:13D:2403041200+0100\n"
         ":61:2403040304D5,00NTRFNONREF\n",
         "", "it is an MT942 interim report, not a statement" + instead},
        // --- Formats known, and not read ------------------------------------------------------
        {"camt.052", "<?xml version=\"1.0\"?><Document><BkToCstmrAcctRpt/></Document>", "",
         "it is a camt.052 account report, not a statement" + instead},
        {"camt.054", "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\"/>", "",
         "it is a camt.054 notice of single payments, not a statement" + instead},
        {"JSON", "{\"transactions\": []}", "", "it is JSON, not a statement file" + instead},
        {"a web page", "<!DOCTYPE html><html><table></table></html>", "",
         "it is a web page (HTML), not a statement file" + instead},
        {"XLSX", std::string("PK\x03\x04\x14\0\0\0[Content_Types].xml", 27), "",
         "it is an Excel workbook (XLSX): save it as CSV, or ask the bank for OFX, camt.053, "
         "MT940, QIF or CSV"},
        {"XLS", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), "",
         "it is an Excel workbook (XLS): save it as CSV, or ask the bank for OFX, camt.053, "
         "MT940, QIF or CSV"},
        {"BAI2", "01,BANK,ME,240301,0000,1,,,2/\n02,ME,BANK,1,240301,,USD,2/\n03,123,USD/\n", "",
         "it is a BAI2 file, not one read here" + instead},
    });
}

struct E {
    const char* CheckNo;
    DayNumber Date;
    double Amount;
};

// One file, the account it is settled against and the outcome. An empty Account leaves only the
// dates themselves and the setting to decide. Several notes are joined with a bar, and in a
// settled case an empty Notes is compared too, so it asserts that nothing was noted.
struct DatesCase {
    const char* Why;
    std::string Text;
    std::vector<E> Account;  // in file order
    const char* Setting;     // TAVOLIN_STATEMENT_DATES, or nullptr
    std::string Lines;       // what it gives, or
    std::string Refusal;     // why it is refused
    std::string Notes = "";
};

// Slashed dates whose day and month nothing in the file tells apart: the reading that fits
// one statement, else the one that matches the account, else a refusal.
TEST(StatementText, DayOrMonthFirst) {
    // A fixed today keeps the cases independent of the real date: 04/03/2024 read month first is 3
    // April, after 20 March, and so does not fit.
    const DayNumber today = Day(20, 3, 2024);
    // Both readings of 02/01/2024, 2 January and 1 February, lie before today, so without a
    // matching entry nothing separates them, in CSV or in QIF.
    const std::string either =
        "02/01/2024 could be either way: TAVOLIN_STATEMENT_DATES=dmy or mdy";
    // A day over 12 settles the order first, then the setting, which under MDY gives 3 May for
    // 05/03/2024 though that is after today; only then do fit and account count. Month first would
    // spread 01/03, 05/03 and 12/03 over January, May and December. An entry need not be on the
    // very day: the one of 3 February is two days from 1 February, the day-first reading of
    // 01/02/2024, and a month from 2 January, the other.
    const DatesCase cases[] = {
        {"month first would spread the lines over the year",
         "Date,Amount\n01/03/2024,-1.00\n05/03/2024,-2.00\n12/03/2024,-3.00\n", {}, nullptr,
         "2024-03-01 -1.00 | 2024-03-05 -2.00 | 2024-03-12 -3.00", "",
         "01/03/2024 read as 2024-03-01: month first does not fit one statement"},
        {"month first would put a line after today", "Date,Amount\n04/03/2024,-1.00\n", {},
         nullptr, "2024-03-04 -1.00", "",
         "04/03/2024 read as 2024-03-04: month first does not fit one statement"},
        {"day first would put a line after today", "Date,Amount\n03/04/2024,-1.00\n", {}, nullptr,
         "2024-03-04 -1.00", "",
         "03/04/2024 read as 2024-03-04: day first does not fit one statement"},
        {"both fit; the account's entry is on the day-first day",
         "Date,Amount\n02/01/2024,-5.00\n", {{"TELR", Day(2, 1, 2024), -5.00}}, nullptr,
         "2024-01-02 -5.00", "",
         "02/01/2024 read as 2024-01-02: 1 line matches on its day so, 0 the other way"},
        {"both fit; only the day-first reading matches at all",
         "Date,Amount\n01/02/2024,-5.00\n", {{"TELR", Day(3, 2, 2024), -5.00}}, nullptr,
         "2024-02-01 -5.00", "",
         "01/02/2024 read as 2024-02-01: 1 line matches so, 0 the other way"},
        {"both fit; the account's entries are on the month-first days",
         "Date,Amount\n02/01/2024,-5.00\n03/01/2024,-6.00\n",
         {{"TELR", Day(1, 2, 2024), -5.00}, {"TELR", Day(1, 3, 2024), -6.00}}, nullptr,
         "2024-02-01 -5.00 | 2024-03-01 -6.00", "",
         "02/01/2024 read as 2024-02-01: 2 lines match so, 0 the other way"},
        {"neither wins", "Date,Amount\n02/01/2024,-5.00\n", {}, nullptr, "", either},
        {"neither wins in QIF", "!Type:Bank\nD02/01/2024\nT-5.00\n^\n", {}, nullptr, "", either},
        {"QIF: the account decides", "!Type:Bank\nD02/01/2024\nT-5.00\n^\n",
         {{"TELR", Day(2, 1, 2024), -5.00}}, nullptr, "2024-01-02 -5.00", "",
         "02/01/2024 read as 2024-01-02: 1 line matches on its day so, 0 the other way"},
        {"the setting decides", "Date,Amount\n05/03/2024,-5.00\n", {}, "dmy", "2024-03-05 -5.00",
         ""},
        {"the setting in capitals, month first", "Date,Amount\n05/03/2024,-5.00\n", {}, "MDY",
         "2024-05-03 -5.00", ""},
        {"a day over 12 decides before the setting", "Date,Amount\n05/03/2024,-5.00\n"
         "13/03/2024,-1.00\n", {}, "mdy", "2024-03-05 -5.00 | 2024-03-13 -1.00", ""},
        {"a day equal to its month is no doubt", "Date,Amount\n03/03/2024,-5.00\n", {}, nullptr,
         "2024-03-03 -5.00", ""},
    };
    for (const DatesCase& c : cases) {
        SCOPED_TRACE(c.Why);
        if (c.Setting != nullptr) setenv("TAVOLIN_STATEMENT_DATES", c.Setting, 1);
        Statement statement;
        std::string reason;
        bool read = ReadStatementText(c.Text, "", statement, reason);
        // Removed as soon as the text is read and before any assertion, so that a failure cannot
        // leave it set for other tests. It is therefore gone when SettleStatementDates runs: the
        // setting has to take effect during the reading.
        unsetenv("TAVOLIN_STATEMENT_DATES");
        // Doubt about the order does not fail the reading; the cases that end in a refusal pass
        // here too and are refused by the settling.
        ASSERT_TRUE(read) << reason;
        CheckEntry* head = nullptr;
        for (const E& e : c.Account) {
            // Each entry is put in front of the list, so the head is the last one of the table.
            // The constructor gets the old head as its Next; the link back has to be set by hand,
            // and the first entry has nothing to link.
            head = new CheckEntry(e.CheckNo, e.Date, e.Amount, 0, nullptr, head);
            if (head->Next != nullptr) head->Next->Prev = head;
        }
        bool settled = SettleStatementDates(statement, today, head, {}, reason);
        // The list was made with new and is released before the assertions, since a failed
        // ASSERT_TRUE would leave the test at once and lose it.
        ReleaseEntries(head);
        if (c.Refusal.empty()) {
            ASSERT_TRUE(settled) << reason;
            std::string notes;
            for (const std::string& note : statement.Notes) notes += (notes.empty() ? "" : " | ") + note;
            // Lines would print the notes as well, in round brackets; they are compared on their
            // own below, so they are taken out first.
            statement.Notes.clear();
            EXPECT_EQ(Lines(statement), c.Lines);
            EXPECT_EQ(notes, c.Notes);
            EXPECT_TRUE(statement.DayFirstDates.empty());
        } else {
            EXPECT_FALSE(settled);
            EXPECT_EQ(reason, c.Refusal);
        }
    }
    // The older name of the setting still counts.
    setenv("TAVOLIN_CSV_DATES", "dmy", 1);
    // There is no account and no settling here: the setting alone must decide while the text is
    // read, and month first would give 2024-05-03.
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementText("Date,Amount\n05/03/2024,1.00\n", "", statement, reason));
    unsetenv("TAVOLIN_CSV_DATES");
    EXPECT_EQ(Lines(statement), "2024-03-05 1.00");
    EXPECT_TRUE(statement.DayFirstDates.empty());
}

TEST(StatementText, Qif) {
    // The first letter of a line names its field: D the date, T or U the amount, N the number, P
    // the payee, M the memo. N0101 on -1,000.00 gives check 101, while N102 beside 20.00, money
    // in, gives none. The category list is passed over, but a card section refuses the file. A
    // record with no amount is reported at its first line, a bad amount or date at its own. Two
    // checking accounts are refused because nothing says which is meant.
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

TEST(StatementText, AccountChoice) {
    // Both accounts have one line on the same day, so only the amount tells which was read. With
    // no account asked for, the single checking account is taken; the savings account beside it
    // causes no refusal, as a second checking account would.
    const std::string qif =
        "!Account\nNChecking 1111\nTBank\n^\n!Type:Bank\nD3/1'24\nT1.00\n^\n"
        "!Account\nNSavings 3333\nTBank\n^\n!Type:Bank\nD3/1'24\nT3.00\n^\n";
    Statement statement;
    std::string reason;
    ASSERT_TRUE(ReadStatementText(qif, "", statement, reason)) << reason;
    EXPECT_EQ(Lines(statement), "2024-03-01 1.00");
    EXPECT_EQ(statement.Account, "1111");
    // The same statement is read into again without a reset, so the second reading must replace
    // the first; leftovers would show as an extra line in the string.
    ASSERT_TRUE(ReadStatementText(qif, "3333", statement, reason)) << reason;
    EXPECT_EQ(Lines(statement), "2024-03-01 3.00");
}

}  // namespace
