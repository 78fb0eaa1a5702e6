// What the readers of the statement formats share: written dates, amounts, check numbers,
// text, and the choice of the account among those a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "statement/statement.h"
#include "support/text.h"

// --- Text -------------------------------------------------------------------------------

bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
// Kept when it is valid UTF-8, else read as Windows-1252.
std::string TextAsUtf8(std::string_view text);
std::string TrimText(std::string_view text);
// The text with ASCII's capitals and those of Latin-1's letters in UTF-8 made small, so
// that words are found whatever their case.
std::string SmallLetters(std::string_view text);
// At most most bytes of UTF-8 text, never cut inside a character.
std::string CutUtf8(std::string_view text, size_t most);
// Name and memo as one text for showing; a memo the name already holds is left out.
std::string JoinText(const std::string& name, const std::string& memo);

// --- Dates ------------------------------------------------------------------------------

// A date as the file writes it, before the file's own dates have decided whether a
// slashed date has its day or its month first.
struct WrittenDate {
    int First = 0, Second = 0, Year = 0;
    bool OrderOpen = false;  // slashed or dashed with the year last: day/month to be decided
    bool DayFirst = false;   // when the order is not open: the form says the day is first
};

enum class DateShape { Date, NotADate, Bad };
// Reads a date of the forms YYYY-MM-DD (also with / or .), YYYYMMDD, MM/DD/YYYY, M/D/YY,
// D.M.YY, D.M.YYYY, and with qif also M/D'YY (20YY) and space-padded fields. A time or a
// zone after the day is passed over. Bad: it has a date's form but no such day.
DateShape SplitWrittenDate(std::string_view text, bool qif, WrittenDate& date);

// Gathers the file's dates to settle the order of their day and month.
struct DateOrderEvidence {
    int DayFirstLine = 0;    // a line whose date can only be day first
    int MonthFirstLine = 0;  // a line whose date can only be month first
    std::string Example;     // a date that could be either, as written
    void Add(const WrittenDate& date, int line);
    void Add(const WrittenDate& date, int line, std::string_view written);
};
enum class DateOrder { Open, DayFirst, MonthFirst };
// The order, or false with a reason when the file's dates disagree. Where the dates do
// not decide, the person's setting does; else it stays Open.
bool SettleDateOrder(const DateOrderEvidence& evidence, DateOrder& order, std::string& reason);
// NoDate when there is no such day.
DayNumber DayOfWrittenDate(const WrittenDate& date, bool dayFirst);
// For an Open order, whose lines are read month first: each line's day read day first
// (dates, in the order of the statement's lines) and the example, for the matching.
void KeepOpenDates(const std::vector<WrittenDate>& dates, const DateOrderEvidence& evidence,
                   Statement& statement);
// The note on a balance dated after the file's last day, which is used all the same.
std::string LateBalanceNote(DayNumber day);

// --- Amounts ----------------------------------------------------------------------------

// A start of text compared with an upper-case word in any case.
bool StartsWithNoCase(std::string_view text, std::string_view start);

enum class DecimalMark { Point, Comma, Either };
enum class AmountShape { Amount, Empty, Bad };
struct WrittenAmount {
    int64_t Cents = 0;  // the magnitude
    int Sign = 1;       // -1 for a leading or trailing "-" or parentheses
    int Suffix = 0;     // +1 for a CR suffix, -1 for DR, 0 for none
};
// "$1,234.56", "-12.50", "12.50-", "(12.50)", "12.50 CR", "1.234,56" with Comma, ...
// Either takes a comma as the decimal mark only where it cannot be a thousands separator.
AmountShape ReadWrittenAmount(std::string_view text, DecimalMark mark, WrittenAmount& amount);
double CentsToAmount(int64_t cents);

// --- Check numbers ----------------------------------------------------------------------

// The digits as a check number, leading zeros dropped; empty when they are not 1 to 5
// digits (after the zeros) or all zero. A "#" in front is allowed.
std::string CheckNumberFromField(std::string_view field);
// CHECK, CHEQUE, CHQ, CHK, CK or SCHECK, an optional "NO." and "#", and digits, as a word
// in the text; empty if none.
std::string CheckNumberInText(std::string_view text);

// --- Accounts ---------------------------------------------------------------------------

enum class AccountKind { Checking, OtherBank, Card, Investment };
struct FileAccount {
    std::string Number;  // as the file names it
    AccountKind Kind = AccountKind::Checking;
};
// The last four digits of an account's number (fewer if it has fewer), else its name.
std::string AccountShortName(const std::string& number);
// Picks the account of the file to read: wanted (digits) names one by its last digits;
// else the only bank account, else the only checking one. -1 with a reason otherwise;
// when the reason is several checking accounts, choices holds their short names.
int ChooseAccount(const std::vector<FileAccount>& accounts, const std::string& wanted,
                  std::string& reason, std::vector<std::string>* choices = nullptr);

// One account of a file as the readers of camt.053 and MT940 gather it.
struct GatheredAccount {
    FileAccount Account;
    std::vector<StatementLine> Lines;
    DayNumber From = NoDate, To = NoDate;  // the period the file gives, if it does
    bool BalanceKnown = false;
    DayNumber BalanceDay = NoDate;
    int64_t Balance = 0;  // cents
    // A closing balance: the latest one counts.
    void TakeBalance(DayNumber day, int64_t cents);
};
// The account of the file to read, chosen as ChooseAccount does, moved into statement
// with its lines, start and balance (a balance dated after the file's end is used, with a
// note). Its index, or -1 with the reason.
int TakeGatheredAccount(std::vector<GatheredAccount>& accounts, const std::string& wanted,
                        Statement& statement, std::string& reason);

// --- Readers ----------------------------------------------------------------------------

// Each reads the whole text of one file; false with a reason (without the file's name).
bool ReadCsvStatement(std::string_view text, Statement& statement, std::string& reason);
// camt.053 (ISO 20022) through libxml2, and SWIFT MT940.
bool ReadCamtStatement(std::string_view text, const std::string& account, Statement& statement,
                       std::string& reason);
bool ReadMt940Statement(std::string_view text, const std::string& account, Statement& statement,
                        std::string& reason);
bool ReadQifStatement(std::string_view text, const std::string& account, Statement& statement,
                      std::string& reason);
// How long libofx may take over one file before it counts as stuck; fuzzing makes it short.
extern int OfxChildSeconds;
bool ReadOfxStatement(std::string_view text, const std::string& account, Statement& statement,
                      std::string& reason);
