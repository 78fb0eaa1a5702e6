// An account's files as periods in a row: which period a file's name gives, and the
// entries of several periods in one date order, each carried balance posted once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "account/entries.h"
#include "export/formats.h"

enum class PeriodFileKind { Archive, Current, Uncleared, Other };

struct PeriodPlace {
    PeriodFileKind Kind = PeriodFileKind::Other;
    // Of an archive: NOV90-2.DAT is November 1990, closing 2 (NOV90.DAT is closing 0).
    int Year = 0, Month = 0, Closing = 0;
};

// The place of the file's name, its directories aside. The two-digit year of an archive
// is read in the window of typed dates around todayYear.
PeriodPlace PeriodOfName(std::string_view name, int todayYear);
// Whether a's period comes before b's; the current account (with its uncleared file)
// comes after every archive.
bool EarlierPeriod(const PeriodPlace& a, const PeriodPlace& b);
// The same period: what two files named together cannot be, but for the current
// account and its uncleared file.
bool SamePeriod(const PeriodPlace& a, const PeriodPlace& b);

struct PeriodFile {
    std::string Name;  // as the journal's comments and the notes give it
    Clearing Mark = Clearing::Unknown;
    const CheckEntry* Head = nullptr;  // as the reader builds the list: the last entry first
};
// One period's files in file order: an archive, or the current account and its
// uncleared file.
using Period = std::vector<PeriodFile>;

enum class RowKind {
    Posted,      // the entry as it stands
    Carried,     // a carried balance that the periods before have posted already: a comment
    Difference,  // a carried balance that is not the total before it: the difference alone
};

struct ExportRow {
    RowKind Kind = RowKind::Posted;
    const CheckEntry* Entry = nullptr;  // the entry, or the carried balance; null when a
                                        // period carries none
    DayNumber Date = 0;
    Clearing Mark = Clearing::Unknown;
    double Amount = 0;    // what is posted: the entry's amount or the difference
    std::string Comment;  // of Carried and Difference: the files and the amounts
};

// The rows of the periods, given in their order, sorted by date and, within a day, in
// the periods' and the files' order. A later period's carried balance (its earliest BAL)
// is left as a comment when it is the total of the periods before to the cent, and
// becomes the difference otherwise, with one line in notes. So the rows' amounts add up
// to the last period's own total.
std::vector<ExportRow> ExportRows(const std::vector<Period>& periods,
                                  std::vector<std::string>& notes);

// The account a difference is posted against.
inline constexpr const char* AdjustmentAccount = "Equity:Adjustments";
