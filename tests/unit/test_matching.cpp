// The matching of statement lines to entries, case by case, as --match lists it; every
// case again with its lines in every order and under time zones far apart.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "account/entries.h"
#include "account/account_names.h"
#include "statement/match_report.h"
#include "statement/matching.h"

namespace {

// The arguments come year first, while DayNumberFromDate takes the day first, so they are turned
// round here.
DayNumber D(int year, int month, int day) {
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
}
// Most cases fall in the spring of 2024.
DayNumber M(int month, int day) { return D(2024, month, day); }

// One entry as a case writes it: a check number or a word such as DEP, TELR or SC, then its day
// and its amount, negative for money going out. BAL marks the opening balance.
struct E {
    const char* CheckNo;
    DayNumber Date;
    double Amount;
};

// The day comes first here but second in E. Kind and Id have defaults, so a case that does not
// need OFX's fields gives four values.
struct L {
    DayNumber Date;
    double Amount;
    // Empty when the file gives no number. Leading zeros make no difference to the matching: 00120
    // finds the check 0120.
    const char* Number;
    const char* Text;
    const char* Kind = "";  // OFX's type
    const char* Id = "";    // OFX's FITID
};

// A list as the loader builds it from entries given in file order: the last one is the head.
struct List {
    CheckEntry* Head = nullptr;
    explicit List(const std::vector<E>& entries) {
        for (const E& e : entries) {
            // The last argument links the new entry to the old head, so Next leads back towards
            // the start of the file and Prev towards its end. From entries A, B, C the head is C,
            // and Next runs C, B, A.
            CheckEntry* entry = new CheckEntry(e.CheckNo, e.Date, e.Amount, 0, nullptr, Head);
            if (Head != nullptr) Head->Prev = entry;
            Head = entry;
        }
    }
    // The list owns its entries and releases them from the head. A copy would release the same
    // ones a second time, hence the deleted copying below.
    ~List() { ReleaseEntries(Head); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
};

struct Archive {
    const char* Name;
    std::vector<E> Entries;
};

// The cases fill these members by position and stop where the rest can keep its defaults. A member
// added in the middle would shift the values behind it, so a new one belongs at the end, with a
// default.
struct MatchCase {
    const char* Why;
    std::vector<E> Account;
    std::vector<L> Lines;
    // Order counts, as the records are compared as one text. Cleared pairs come before probable
    // ones, then outstanding entries, missing lines, earlier and before-period, as far as a case
    // has them.
    std::vector<std::string> Rows;  // the CSV records without the header; empty when refused
    std::string Summary = "";       // the first line on standard error, when it matters
    // Checked in every case: an empty one means that the statement has to be accepted.
    std::string Refusal = "";
    DayNumber FirstDay = 0;  // the file's own start, else its first line's day
    std::vector<Archive> Archives = {};
    double Balance = 0;
    // Tells a balance of 0 that the file states from one it does not give.
    bool BalanceKnown = false;
    // The lines on standard error after the first, when they matter.
    std::string Notes = "";
    // Left at 0, the end of that period comes from the archives' entries, as in the case of the
    // late archive.
    DayNumber PeriodBeforeEnd = 0;  // the last statement's end, when known
    // When false, the entries before the file are only counted in a note and get no before-file
    // records.
    bool ListBeforeFile = true;
};

// The lines are an argument of their own, apart from c.Lines, so that the same case can be run
// with its lines in another order.
Statement MakeStatement(const MatchCase& c, const std::vector<L>& lines) {
    Statement statement;
    int source = 1;
    for (const L& l : lines) {
        StatementLine line;
        line.Date = l.Date;
        line.Amount = l.Amount;
        line.Number = l.Number;
        line.Text = l.Text;
        line.Kind = l.Kind;
        line.Id = l.Id;
        // Numbered by place in the given lines, so a reordered line carries another number. The
        // order test therefore fails if SourceLine ever reaches the output or decides a match.
        line.SourceLine = source++;
        statement.Lines.push_back(line);
    }
    statement.FirstDay = c.FirstDay;
    statement.StartGiven = c.FirstDay != 0;
    statement.Balance = c.Balance;
    statement.BalanceKnown = c.BalanceKnown;
    return statement;
}

// What the matching shows to the outside, as text. The defaulted comparison takes in all three
// strings, so two runs agree only if records, summary with its notes, and refusal are the same to
// the byte.
struct Outcome {
    std::string Csv, Summary, Refusal;
    bool operator==(const Outcome&) const = default;
};

Outcome MatchOf(const MatchCase& c, const std::vector<L>& lines) {
    List account(c.Account);
    // A List can be neither copied nor moved, so the vector holds pointers. The archives borrow
    // only the heads, and the lists have to live until matching and printing are done.
    std::vector<std::unique_ptr<List>> lists;
    std::vector<ArchiveEntries> archives;
    for (const Archive& a : c.Archives) {
        lists.push_back(std::make_unique<List>(a.Entries));
        archives.push_back(ArchiveEntries{a.Name, lists.back()->Head});
    }
    Statement statement = MakeStatement(c, lines);
    MatchResult result;
    Outcome outcome;
    MatchOptions options;
    options.PeriodBeforeEnd = c.PeriodBeforeEnd;
    options.ListBeforeFile = c.ListBeforeFile;
    // A refused statement comes back with Refusal alone filled in; Csv and Summary stay empty.
    if (!MatchStatement(statement, account.Head, archives, result, outcome.Refusal, options))
        return outcome;
    outcome.Csv = MatchCsv(statement, result);
    outcome.Summary = MatchSummary(statement, result);
    return outcome;
}

// Nothing is put between the header and the first row, so the header must bring its own line end.
// A case that is accepted without rows would expect the header alone.
std::string Expected(const std::vector<std::string>& rows) {
    std::string csv = MatchCsvHeader;
    for (const std::string& row : rows) csv += row + "\n";
    return csv;
}

// The balance most of the March cases start from. It counts as cleared without a line of its own,
// so a case in which nothing else clears has 1000.00 cleared.
const E Opening = {"BAL", M(2, 29), 1000.00};

// Some limits the cases hold. By amount alone a check clears after 40 days, 1 March to 10 April,
// but is only probable after 70, to 10 May. An entry dated 4 days after its line clears, one dated
// 7 days after is probable. An amount 5 off 100 is still probable; 1.50 off 10 is no match.
std::vector<MatchCase> Cases() {
    // In the case about the most pairs, line B of 8 March is two days from both entries, but A of
    // 1 March is five days before TELR and nine before SC. Giving B to TELR would leave A without
    // an entry, so A goes to TELR and B to SC. In the 90-day case the cleared sum is 1300 - 30 +
    // 200 - 25 = 1445, and the difference of -17 is the two missing lines, -5 and -12.
    return {
        {"a check that clears weeks later, by its number",
         {Opening, {"101", M(3, 1), -50.00}},
         {{M(3, 25), -50.00, "101", "CHECK 101"}},
         {"cleared,101,2024-03-01,-50.00,2024-03-25,101,-50.00,CHECK 101"}},
        {"a check that clears weeks later in a file without numbers; past 60 days only probable",
         {Opening, {"102", M(3, 1), -75.00}, {"103", M(3, 1), -80.00}},
         {{M(4, 10), -75.00, "", "CHECK"}, {M(5, 10), -80.00, "", "CHECK"}},
         {"cleared,102,2024-03-01,-75.00,2024-04-10,,-75.00,CHECK",
          "probable,103,2024-03-01,-80.00,2024-05-10,,-80.00,CHECK"}},
        {"a check with the wrong amount is tagged and its line not offered",
         {Opening, {"102", M(3, 2), -45.00}},
         {{M(3, 6), -54.00, "102", "CHECK 102"}},
         {"differs,102,2024-03-02,-45.00,2024-03-06,102,-54.00,CHECK 102"},
         "statement 946.00  cleared 1000.00  difference -54.00",
         "",
         0,
         {},
         946.00,
         true},
        {"two identical lines on one day match two entries",
         {Opening, {"TELR", M(3, 10), -20.00}, {"TELR", M(3, 10), -20.00}},
         {{M(3, 10), -20.00, "", "ATM"}, {M(3, 10), -20.00, "", "ATM"}},
         {"cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,ATM",
          "cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,ATM"}},
        {"two identical lines and one entry: one stays a line",
         {Opening, {"TELR", M(3, 10), -20.00}},
         {{M(3, 10), -20.00, "", "ATM"}, {M(3, 10), -20.00, "", "ATM"}},
         {"cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,ATM",
          "missing,,,,2024-03-10,,-20.00,ATM"}},
        {"a deposit entered 4 days late clears, one entered 7 days late is probable",
         {Opening, {"DEP", M(3, 9), 250.00}, {"DEP", M(3, 12), 300.00}},
         {{M(3, 5), 250.00, "", "DEPOSIT"}, {M(3, 5), 300.00, "", "DEPOSIT"}},
         {"cleared,DEP,2024-03-09,250.00,2024-03-05,,250.00,DEPOSIT",
          "probable,DEP,2024-03-12,300.00,2024-03-05,,300.00,DEPOSIT"}},
        {"a deposit the bank split, and a line that is the sum of two deposits",
         {Opening, {"DEP", M(3, 15), 500.00}, {"DEP", M(3, 19), 150.00}, {"DEP", M(3, 20), 300.00}},
         {{M(3, 15), 250.00, "", "DEPOSIT"},
          {M(3, 16), 250.00, "", "DEPOSIT"},
          {M(3, 21), 450.00, "", "DEPOSIT"}},
         {"probable,DEP,2024-03-15,500.00,2024-03-15,,250.00,DEPOSIT",
          "probable,DEP,2024-03-15,500.00,2024-03-16,,250.00,DEPOSIT",
          "probable,DEP,2024-03-19,150.00,2024-03-21,,450.00,DEPOSIT",
          "probable,DEP,2024-03-20,300.00,2024-03-21,,450.00,DEPOSIT"}},
        {"amounts within a tenth and days apart are probable; further off they are not",
         {Opening, {"TELR", M(3, 11), -100.00}, {"SC", M(3, 11), -10.00}},
         {{M(3, 12), -95.00, "", "CASH"}, {M(3, 11), -8.50, "", "FEE"}},
         {"probable,TELR,2024-03-11,-100.00,2024-03-12,,-95.00,CASH",
          "outstanding,SC,2024-03-11,-10.00,,,,", "missing,,,,2024-03-11,,-8.50,FEE"}},
        {"equal costs go to the entry first in the file, for the earliest line",
         {Opening, {"TELR", M(3, 11), -20.00}, {"SC", M(3, 11), -20.00}},
         {{M(3, 12), -20.00, "", "LATER"}, {M(3, 10), -20.00, "", "EARLIER"}},
         {"cleared,TELR,2024-03-11,-20.00,2024-03-10,,-20.00,EARLIER",
          "cleared,SC,2024-03-11,-20.00,2024-03-12,,-20.00,LATER"}},
        {"the most pairs win over the nearest date",
         {Opening, {"TELR", M(3, 6), -30.00}, {"SC", M(3, 10), -30.00}},
         {{M(3, 1), -30.00, "", "A"}, {M(3, 8), -30.00, "", "B"}},
         {"cleared,TELR,2024-03-06,-30.00,2024-03-01,,-30.00,A",
          "cleared,SC,2024-03-10,-30.00,2024-03-08,,-30.00,B"}},
        {"with numbers in the file, unnumbered lines leave checks alone",
         {Opening, {"101", M(3, 1), -10.00}, {"105", M(3, 4), -50.00}},
         {{M(3, 3), -10.00, "101", "CHECK"}, {M(3, 5), -50.00, "", "POS"}},
         {"cleared,101,2024-03-01,-10.00,2024-03-03,101,-10.00,CHECK",
          "outstanding,105,2024-03-04,-50.00,,,,", "missing,,,,2024-03-05,,-50.00,POS"}},
        {"of two entries of one number the same amount wins over the nearer date; zeros led",
         {Opening, {"110", M(3, 1), -10.00}, {"110", M(3, 20), -99.00}, {"0120", M(3, 2), -7.00}},
         {{M(3, 19), -10.00, "110", "CHECK"}, {M(3, 4), -7.00, "00120", "CHECK"}},
         {"cleared,110,2024-03-01,-10.00,2024-03-19,110,-10.00,CHECK",
          "cleared,0120,2024-03-02,-7.00,2024-03-04,00120,-7.00,CHECK",
          "outstanding,110,2024-03-20,-99.00,,,,"}},
        {"BAL is never listed; nothing of 0.00 is outstanding or missing",
         {Opening, {"SC", M(3, 3), 0.00}, {"TELR", M(3, 4), -5.00}},
         {{M(3, 5), 0.00, "", "NOTHING"}, {M(3, 6), -5.00, "", "ATM"}},
         {"cleared,TELR,2024-03-04,-5.00,2024-03-06,,-5.00,ATM"}},
        {"a file that starts late leaves the entries before it alone",
         {Opening, {"301", M(3, 2), -40.00}, {"302", M(3, 20), -60.00}, {"DEP", M(3, 21), 100.00}},
         {{M(3, 22), -60.00, "302", "CHECK 302"}, {M(3, 21), 100.00, "", "DEPOSIT"}},
         {"cleared,302,2024-03-20,-60.00,2024-03-22,302,-60.00,CHECK 302",
          "cleared,DEP,2024-03-21,100.00,2024-03-21,,100.00,DEPOSIT",
          "before-file,301,2024-03-02,-40.00,,,,"},
         "statement 1000.00  cleared 1000.00  difference 0.00",
         "",
         M(3, 15),
         {},
         1000.00,
         true},
        {"a reversed-sign file is refused",
         {Opening, {"101", M(3, 1), -50.00}, {"DEP", M(3, 5), 300.00}, {"TELR", M(3, 6), -20.00}},
         {{M(3, 3), 50.00, "", "PAYMENT"},
          {M(3, 5), -300.00, "", "PURCHASE"},
          {M(3, 6), 20.00, "", "REFUND"}},
         {},
         "",
         "amounts appear reversed (credit card?)"},
        {"a file whose lines are all in an archive is refused",
         {{"BAL", M(3, 10), 947.00}},
         {{M(2, 21), -50.00, "101", "CHECK"}, {M(2, 28), -3.00, "", "FEE"}},
         {},
         "",
         "already balanced",
         0,
         {{"FEB24.DAT", {{"BAL", M(2, 1), 1000.00}, {"101", M(2, 20), -50.00}, {"SC", M(2, 28), -3.00}}}}},
        {"archived after the file's last day, a fee no archive holds is for adding",
         {{"BAL", M(3, 10), 950.00}},
         {{M(2, 21), -50.00, "101", "CHECK"}, {M(3, 3), -3.00, "", "FEE"}},
         {"missing,,,,2024-03-03,,-3.00,FEE",
          "earlier,101,2024-02-20,-50.00,2024-02-21,101,-50.00,CHECK"},
         "",
         "",
         0,
         {{"FEB24.DAT", {{"BAL", M(2, 1), 1000.00}, {"101", M(2, 20), -50.00}}}}},
        {"a late archive: its BAL's day does not end the period, the archive's entries do",
         {{"BAL", M(3, 4), 960.00}, {"TELR", M(3, 5), -20.00}},
         {{M(2, 12), -7.00, "", "OLD FEE"},
          {M(2, 27), -40.00, "", "ATM"},
          {M(3, 2), -8.00, "", "MONTHLY FEE"},
          {M(3, 5), -20.00, "", "ATM"}},
         {"cleared,TELR,2024-03-05,-20.00,2024-03-05,,-20.00,ATM",
          "missing,,,,2024-03-02,,-8.00,MONTHLY FEE",
          "earlier,TELR,2024-02-26,-40.00,2024-02-27,,-40.00,ATM",
          "before-period,,,,2024-02-12,,-7.00,OLD FEE"},
         "",
         "",
         0,
         {{"FEB24.DAT", {{"BAL", M(2, 1), 1000.00}, {"TELR", M(2, 26), -40.00}}}}},
        {"the last statement's end, when known, ends the period before",
         {{"BAL", M(3, 4), 960.00}},
         {{M(2, 27), -40.00, "", "ATM"}, {M(3, 1), -8.00, "", "FEE"}, {M(3, 6), -9.00, "", "FEE"}},
         {"missing,,,,2024-03-06,,-9.00,FEE", "earlier,TELR,2024-02-26,-40.00,2024-02-27,,-40.00,ATM",
          "before-period,,,,2024-03-01,,-8.00,FEE"},
         "",
         "",
         0,
         {{"FEB24.DAT", {{"BAL", M(2, 1), 1000.00}, {"TELR", M(2, 26), -40.00}}}},
         0,
         false,
         "",
         M(3, 2)},
        {"a check an archive holds as cleared comes back: earlier, and said",
         {{"BAL", M(3, 1), 950.00}, {"102", M(3, 3), -20.00}},
         {{M(3, 5), -20.00, "102", "CHECK 102"}, {M(3, 12), -50.00, "101", "CHECK 101", "CHECK"}},
         {"cleared,102,2024-03-03,-20.00,2024-03-05,102,-20.00,CHECK 102",
          "earlier,101,2024-02-10,-50.00,2024-03-12,101,-50.00,CHECK 101"},
         "",
         "",
         0,
         {{"FEB24.DAT", {{"BAL", M(2, 1), 1000.00}, {"101", M(2, 10), -50.00}}}},
         0,
         false,
         "check 101 of 2024-03-12 was cleared before: FEB24.DAT, 2024-02-10\n"},
        {"one transaction twice under one id is one line; two that differ are both read",
         {Opening, {"TELR", M(3, 10), -20.00}, {"DEP", M(3, 11), 30.00}},
         {{M(3, 10), -20.00, "", "ATM", "ATM", "T1"},
          {M(3, 10), -20.00, "", "ATM", "ATM", "T1"},
          {M(3, 11), 30.00, "", "DEPOSIT", "DEP", "T2"},
          {M(3, 12), 31.00, "", "DEPOSIT", "DEP", "T2"}},
         {"cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,ATM",
          "cleared,DEP,2024-03-11,30.00,2024-03-11,,30.00,DEPOSIT",
          "missing,,,,2024-03-12,,31.00,DEPOSIT"},
         "",
         "",
         0,
         {},
         0,
         false,
         "transaction T1 given twice: read once\n"
         "transactions that differ share the id T2: each is read\n"},
        {"an id too long for its note is cut between characters, not inside one",
         {Opening, {"TELR", M(3, 10), -20.00}},
         {{M(3, 10), -20.00, "", "ATM", "ATM", "ID-0123456789-0123456789-0123456789-ABC\xC3\xA9"},
          {M(3, 10), -20.00, "", "ATM", "ATM", "ID-0123456789-0123456789-0123456789-ABC\xC3\xA9"}},
         {"cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,ATM"},
         "",
         "",
         0,
         {},
         0,
         false,
         "transaction ID-0123456789-0123456789-0123456789-ABC given twice: read once\n"},
        {"a number no check takes: a trace number clears by amount and date, a check's is "
         "probable",
         {Opening,
          {"101", M(3, 1), -10.00},
          {"TELR", M(3, 6), -60.00},
          {"105", M(3, 7), -35.00}},
         {{M(3, 3), -10.00, "101", "CHECK 101", "CHECK"},
          {M(3, 6), -60.00, "88231", "ATM WITHDRAWAL", "ATM"},
          {M(3, 9), -35.00, "150", "CHECK 150", "CHECK"}},
         {"cleared,101,2024-03-01,-10.00,2024-03-03,101,-10.00,CHECK 101",
          "cleared,TELR,2024-03-06,-60.00,2024-03-06,88231,-60.00,ATM WITHDRAWAL",
          "probable,105,2024-03-07,-35.00,2024-03-09,150,-35.00,CHECK 150"}},
        {"a number among the account's checks makes a check whatever the line's type",
         {Opening, {"101", M(3, 1), -10.00}, {"TELR", M(3, 4), -15.00}, {"103", M(3, 4), -15.00}},
         {{M(3, 5), -15.00, "103", "PAYMENT", "DEBIT"}},
         {"cleared,103,2024-03-04,-15.00,2024-03-05,103,-15.00,PAYMENT",
          "outstanding,101,2024-03-01,-10.00,,,,", "outstanding,TELR,2024-03-04,-15.00,,,,"},
         "",
         "",
         M(3, 1)},
        {"a check the bank shows without its number is probable against the outstanding one",
         {Opening, {"101", M(3, 1), -10.00}, {"107", M(3, 2), -250.00}},
         {{M(3, 3), -10.00, "101", "CHECK 101"}, {M(3, 20), -250.00, "", "CHECK PAID"}},
         {"cleared,101,2024-03-01,-10.00,2024-03-03,101,-10.00,CHECK 101",
          "probable,107,2024-03-02,-250.00,2024-03-20,,-250.00,CHECK PAID"}},
        {"entries before the file counted, not listed, when so asked",
         {Opening, {"301", M(3, 2), -40.00}, {"SC", M(3, 3), -1.00}, {"DEP", M(3, 21), 100.00}},
         {{M(3, 21), 100.00, "", "DEPOSIT"}},
         {"cleared,DEP,2024-03-21,100.00,2024-03-21,,100.00,DEPOSIT"},
         "",
         "",
         M(3, 15),
         {},
         0,
         false,
         "file starts 2024-03-15\n"
         "2 entries before the file, tags as they are (--before-file lists them)\n",
         0,
         false},
        {"a 90-day file over two archives",
         {{"BAL", M(3, 1), 1300.00},
          {"203", M(2, 25), -30.00},
          {"DEP", M(3, 5), 200.00},
          {"204", M(3, 10), -25.00}},
         {{M(1, 5), 500.00, "", "DEPOSIT"},
          {M(1, 12), -100.00, "201", "CHECK 201"},
          {M(2, 12), -60.00, "202", "CHECK 202"},
          {M(2, 20), -40.00, "", "ATM"},
          {M(2, 27), -30.00, "203", "CHECK 203"},
          {M(2, 28), -5.00, "", "FEE"},
          {M(2, 15), -3.00, "", "OLD FEE"},
          {M(3, 5), 200.00, "", "DEPOSIT"},
          {M(3, 12), -25.00, "204", "CHECK 204"},
          {M(3, 15), -12.00, "", "POS"}},
         {"cleared,203,2024-02-25,-30.00,2024-02-27,203,-30.00,CHECK 203",
          "cleared,DEP,2024-03-05,200.00,2024-03-05,,200.00,DEPOSIT",
          "cleared,204,2024-03-10,-25.00,2024-03-12,204,-25.00,CHECK 204",
          "missing,,,,2024-02-28,,-5.00,FEE",
          "missing,,,,2024-03-15,,-12.00,POS",
          "earlier,DEP,2024-01-05,500.00,2024-01-05,,500.00,DEPOSIT",
          "earlier,201,2024-01-10,-100.00,2024-01-12,201,-100.00,CHECK 201",
          "earlier,202,2024-02-10,-60.00,2024-02-12,202,-60.00,CHECK 202",
          "earlier,TELR,2024-02-20,-40.00,2024-02-20,,-40.00,ATM",
          "before-period,,,,2024-02-15,,-3.00,OLD FEE"},
         "statement 1428.00  cleared 1445.00  difference -17.00",
         "",
         M(1, 1),
         {{"FEB24.DAT",
           {{"BAL", M(2, 2), 1400.00}, {"202", M(2, 10), -60.00}, {"TELR", M(2, 20), -40.00}}},
          {"JAN24.DAT",
           {{"BAL", M(1, 2), 1000.00}, {"DEP", M(1, 5), 500.00}, {"201", M(1, 10), -100.00}}}},
         1428.00,
         true},
        {"CSV fields with commas and quotes are quoted",
         {Opening, {"TELR", M(3, 4), -5.00}},
         {{M(3, 4), -5.00, "", "ATM, \"MAIN\" ST"}},
         {"cleared,TELR,2024-03-04,-5.00,2024-03-04,,-5.00,\"ATM, \"\"MAIN\"\" ST\""}},
    };
}

TEST(Matching, Cases) {
    for (const MatchCase& c : Cases()) {
        Outcome got = MatchOf(c, c.Lines);
        EXPECT_EQ(got.Refusal, c.Refusal) << c.Why;
        // A refused case has no CSV at all, not even the header that Expected puts first, so its
        // records are not compared.
        if (c.Refusal.empty()) {
            EXPECT_EQ(got.Csv, Expected(c.Rows)) << c.Why;
        }
        if (!c.Summary.empty()) {
            // Only the text before the first line end; the notes behind it have their own check.
            EXPECT_EQ(got.Summary.substr(0, got.Summary.find('\n')), c.Summary) << c.Why;
        }
        if (!c.Notes.empty()) {
            // Everything behind the first line is compared whole, so an extra note or two notes in
            // the wrong order fail the case as well.
            EXPECT_EQ(got.Summary.substr(got.Summary.find('\n') + 1), c.Notes) << c.Why;
        }
    }
}

// The lines as the case gives them set the outcome, and each other order must equal it. Ties are
// the risk: with equal costs the choice has to rest on the dates and on the order of the entries,
// not on which line was read first.
TEST(Matching, TheLinesInAnyOrderGiveTheSameResult) {
    for (const MatchCase& c : Cases()) {
        Outcome first = MatchOf(c, c.Lines);
        std::vector<size_t> order(c.Lines.size());
        // Rising indexes are the first permutation, so next_permutation can pass through all of
        // them before it returns false. Permuting indexes instead of lines needs no ordering of L
        // and keeps equal lines apart.
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        size_t tried = 0;
        // Every order of a short file; a few of a long one.
        do {
            std::vector<L> lines;
            for (size_t i : order) lines.push_back(c.Lines[i]);
            // An ASSERT ends the test at the first order that differs; an EXPECT could repeat one
            // failure for all 720 orders of six lines.
            ASSERT_EQ(MatchOf(c, lines), first) << c.Why << ", order " << tried;
            // Up to six lines there are at most 720 orders and the loop runs through them all.
            // With more the count comes into play and stops it after 51; ten lines would have
            // 3628800.
            if (order.size() > 6 && ++tried > 50) break;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Four checks, each in a different state: 101 clears, 102 has a line of another amount, 103 has no
// line, and 104 is dated before the file's first day. The tags and the cleared sum have to come
// from the same judgement of each.
TEST(Matching, TagsAndClearedSumAgree) {
    List account({Opening,
                  {"101", M(3, 1), -50.00},
                  {"102", M(3, 2), -45.00},
                  {"103", M(3, 3), -70.00},
                  {"104", M(2, 1), -9.00}});
    Statement statement;
    statement.Lines = {{M(3, 5), -50.00, "101", "", "", 1, ""},
                       {M(3, 6), -54.00, "102", "", "", 2, ""}};
    statement.FirstDay = M(3, 1);
    MatchResult result;
    std::string reason;
    ASSERT_TRUE(MatchStatement(statement, account.Head, {}, result, reason)) << reason;
    // 104 is before the file and keeps its tag.
    account.Head->Flag = 1;
    ApplyMatchTags(result, account.Head);
    double untagged = 0;
    std::string flags;
    for (const CheckEntry* e = account.Head; e != nullptr; e = e->Next) {
        if (e->Flag == 0) untagged += e->Amount;
        // The walk runs from the last entry to the first; putting each one in front brings the
        // text back to the order of the file.
        flags = std::string(e->CheckNo.View()) + "=" + char('0' + e->Flag) + " " + flags;
    }
    // 0 is cleared and 1 is tagged: 102 differs and 103 is outstanding, so both get 1, although
    // only one of them had a line.
    EXPECT_EQ(flags, "BAL=0 101=0 102=1 103=1 104=1 ");
    // The sum was taken with every Flag 0, as a fresh load has them.
    EXPECT_DOUBLE_EQ(result.Cleared, 1000.00 - 50.00 - 9.00);
    // 950.00, which is 9.00 more than the 941.00 in Cleared: 104 counted as cleared during the
    // match and was tagged only afterwards.
    EXPECT_DOUBLE_EQ(untagged, 1000.00 - 50.00);
}

// The names that pass have a month in three capitals, two digits, an optional hyphen with digits
// behind it, and .DAT in capitals. The others miss at least one of these, such as a hyphen with no
// digit after it, a letter behind the digits, a year of one digit, or three letters that are no
// month.
TEST(Matching, ArchiveNames) {
    struct Name {
        const char* Text;
        bool Archive;
    } names[] = {{"NOV90.DAT", true},   {"NOV90-1.DAT", true}, {"DEC99-12.DAT", true},
                 {"Tavol1.DAT", false}, {"nov90.DAT", false},  {"NOV90.dat", false},
                 {"NOV9.DAT", false},   {"NOV90-.DAT", false}, {"XYZ90.DAT", false},
                 {"NOV90_1.DAT", false}, {"NOV90-1a.DAT", false}};
    for (const Name& n : names) EXPECT_EQ(IsArchiveName(n.Text), n.Archive) << n.Text;
}

}  // namespace
