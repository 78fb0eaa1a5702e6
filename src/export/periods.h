// An account's files as periods in a row: which period a file's name gives, and the
// entries of several periods in one date order, each carried balance posted once.
#pragma once

#include <cstdint>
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

enum class RowKind : uint8_t {
    Posted,      // the entry as it stands
    Carried,     // a carried balance that the periods before have posted already: a comment
    Difference,  // a carried balance that is not the total before it: the difference alone
};

// One row of the export between the reading and the writing, kept small, since every
// entry of every file is one: the whole account waits in these while it is put in date
// order. What a row writes beyond the entry's own fields (its comment) is kept apart.
struct ExportRow {
    // The date above the row's place: rows sorted by it are in date order and, within a
    // day, in the order read. An entry's place is odd; the even place before a period's
    // first entry is for the difference a period without a carried balance posts.
    uint64_t Order = 0;
    double Amount = 0;  // what is posted: the entry's amount or the difference
    CheckNoText CheckNo;
    RowKind Kind = RowKind::Posted;
    Clearing Mark = Clearing::Unknown;

    static constexpr int PlaceBits = 40;
    static uint64_t OrderOf(DayNumber date, uint64_t place) {
        return uint64_t(date) << PlaceBits | place;
    }
    DayNumber Date() const { return DayNumber(Order >> PlaceBits); }
    // The entry the row stands for, as the formats write one.
    CheckEntry Entry() const {
        CheckEntry entry;
        entry.CheckNo = CheckNo;
        entry.Date = Date();
        entry.Amount = Amount;
        return entry;
    }
};

// The row of the entry read as the count-th of the export, counted from 0.
ExportRow EntryRow(const CheckEntry& entry, Clearing mark, uint64_t count);

// A file of a period: the name the journal's comments and the notes give it, its
// entries' clearing, and where its rows lie among the rows as read.
struct PeriodFile {
    std::string Name;
    Clearing Mark = Clearing::Unknown;
    size_t First = 0, End = 0;
};
// One period's files in file order: an archive, or the current account and its
// uncleared file.
using Period = std::vector<PeriodFile>;

// A text kept by its row's Order: the comment a carried balance or a difference writes,
// or an entry's text from beside its file.
struct RowComment {
    uint64_t Order = 0;
    std::string Text;
};

// Puts the rows of the periods, read in their order and each file's in file order, into
// date order and, within a day, in the periods' and the files' order. A later period's
// carried balance (its earliest BAL) is left as a comment when it is the total of the
// periods before to the cent, and becomes the difference otherwise, with one line in
// notes; a period without one takes the total before back on its first day. So the
// rows' amounts add up to the last period's own total. rows needs room for one more row
// a period, so that nothing moves while the rows are many.
void OrderExportRows(std::vector<ExportRow>& rows, const std::vector<Period>& periods,
                     std::vector<RowComment>& comments, std::vector<std::string>& notes);
// The text of a row among comments sorted by Order, as OrderExportRows leaves them;
// empty for a row without one.
const std::string& CommentOf(const std::vector<RowComment>& comments, const ExportRow& row);

// The account a difference is posted against.
inline constexpr const char* AdjustmentAccount = "Equity:Adjustments";
