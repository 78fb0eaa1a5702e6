// Settles whether a statement's slashed dates are day or month first where nothing in the
// file says: first by whether a reading fits one statement at all, then by the account.
#include "statement/date_order.h"

#include <algorithm>


namespace {

Statement ReadDayFirst(const Statement& monthFirst) {
    Statement other = monthFirst;
    for (size_t i = 0; i < other.Lines.size(); ++i)
        other.Lines[i].Date = monthFirst.DayFirstDates[i];
    if (!other.StartGiven && !other.Lines.empty()) {
        other.FirstDay = other.Lines.front().Date;
        for (const StatementLine& line : other.Lines)
            other.FirstDay = std::min(other.FirstDay, line.Date);
    }
    other.DayFirstDates.clear();
    other.OpenDateExample.clear();
    return other;
}

bool FitsOneStatement(const Statement& statement, DayNumber today) {
    if (statement.Lines.empty()) return true;
    DayNumber first = statement.Lines.front().Date, last = first;
    for (const StatementLine& line : statement.Lines) {
        first = std::min(first, line.Date);
        last = std::max(last, line.Date);
    }
    return last - first <= LongestStatementDays && (today == NoDate || last <= today + 1);
}

// The lines that the matching pairs with an entry of the account or of an archive, and
// of those the ones on the entry's own day.
struct Matched {
    size_t Lines = 0, SameDay = 0;
};

Matched MatchedLines(const Statement& statement, const StatementMatching& match) {
    MatchResult result;
    Matched matched;
    if (!match(statement, result)) return matched;
    for (const MatchRow& row : result.Rows) {
        if (row.Status != MatchStatus::Cleared && row.Status != MatchStatus::Earlier) continue;
        matched.Lines += row.Lines.size();
        for (size_t line : row.Lines)
            for (const MatchedEntry& entry : row.Entries)
                if (entry.Entry != nullptr && entry.Entry->Date == statement.Lines[line].Date) {
                    ++matched.SameDay;
                    break;
                }
    }
    return matched;
}

std::string Lines(size_t count) {
    return std::to_string(count) + (count == 1 ? " line matches" : " lines match");
}

}  // namespace

bool SettleStatementDates(Statement& statement, DayNumber today, CheckEntry* accountHead,
                          const std::vector<ArchiveEntries>& archives, std::string& reason) {
    return SettleStatementDates(
        statement, today,
        [&](const Statement& reading, MatchResult& result) {
            std::string refused;
            return MatchStatement(reading, accountHead, archives, result, refused);
        },
        reason);
}

bool SettleStatementDates(Statement& statement, DayNumber today, StatementMatching match,
                          std::string& reason) {
    if (statement.DayFirstDates.empty()) return true;
    if (statement.DayFirstDates.size() != statement.Lines.size()) {
        statement.DayFirstDates.clear();
        return true;
    }
    Statement monthFirst = statement;
    monthFirst.DayFirstDates.clear();
    monthFirst.OpenDateExample.clear();
    Statement dayFirst = ReadDayFirst(statement);
    const std::string example = statement.OpenDateExample;

    bool monthFits = FitsOneStatement(monthFirst, today),
         dayFits = FitsOneStatement(dayFirst, today);
    bool takeDayFirst = dayFits;
    std::string why =
        std::string(": ") + (dayFits ? "month" : "day") + " first does not fit one statement";
    if (monthFits == dayFits) {
        Matched byMonth = MatchedLines(monthFirst, match);
        Matched byDay = MatchedLines(dayFirst, match);
        // More lines matched, else more of them on their entries' own days.
        bool onDays = byMonth.Lines == byDay.Lines;
        size_t month = onDays ? byMonth.SameDay : byMonth.Lines;
        size_t day = onDays ? byDay.SameDay : byDay.Lines;
        if (month == day) {
            reason = example + " could be either way: TAVOLIN_STATEMENT_DATES=dmy or mdy";
            return false;
        }
        takeDayFirst = day > month;
        why = ": " + Lines(std::max(day, month)) + (onDays ? " on its day" : "") + " so, " +
              std::to_string(std::min(day, month)) + " the other way";
    }
    // The example is the first line that the two readings put on different days.
    const Statement& taken = takeDayFirst ? dayFirst : monthFirst;
    std::string note = example + " read as ";
    for (size_t i = 0; i < taken.Lines.size(); ++i)
        if (statement.Lines[i].Date != statement.DayFirstDates[i]) {
            note += IsoDateText(taken.Lines[i].Date);
            break;
        }
    note += why;
    statement = takeDayFirst ? std::move(dayFirst) : std::move(monthFirst);
    // First among the notes: the row that shows them may not have room for all.
    statement.Notes.insert(statement.Notes.begin(), note);
    return true;
}
