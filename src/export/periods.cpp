// Periods in a row: archive names in the order of their months and closings, then the
// current account; the entries of all of them in one date order, where each period's
// carried balance stands for what the periods before it have posted already.
#include "export/periods.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "account/account_names.h"
#include "account/entries.h"
#include "account/short_date.h"

namespace {

// Every archive comes before the current account.
constexpr int LatestYear = 1 << 30;

// The amount as the export posts it: rounded to the cent.
double PostedAmount(double amount) {
    std::string text = CentsText(amount);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string Dollars(double amount) {
    return "$" + CentsText(amount);
}

// The note of a difference: what the file carries, the total before it and the posting.
std::string DifferenceNote(const std::string& file, const std::string& carries,
                           const std::string& upTo, const std::string& total, double difference) {
    return file + ": " + carries + " the total up to " + upTo + ", " + total + ": " +
           Dollars(difference) + " posted to " + AdjustmentAccount;
}

}  // namespace

PeriodPlace PeriodOfName(std::string_view name, int todayYear) {
    size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    PeriodPlace place;
    if (name == "Tavol1.DAT") {
        place.Kind = PeriodFileKind::Current;
        place.Year = LatestYear;
        return place;
    }
    if (name == "Tavol3.DAT") {
        place.Kind = PeriodFileKind::Uncleared;
        place.Year = LatestYear;
        return place;
    }
    int month = 0, yearTwo = 0, closing = 0;
    if (!ArchiveNameParts(name, month, yearTwo, closing)) return {};
    place.Kind = PeriodFileKind::Archive;
    place.Year = WindowedYear(yearTwo, todayYear);
    place.Month = month;
    place.Closing = closing;
    return place;
}

bool EarlierPeriod(const PeriodPlace& a, const PeriodPlace& b) {
    if (a.Year != b.Year) return a.Year < b.Year;
    if (a.Month != b.Month) return a.Month < b.Month;
    return a.Closing < b.Closing;
}

bool SamePeriod(const PeriodPlace& a, const PeriodPlace& b) {
    return !EarlierPeriod(a, b) && !EarlierPeriod(b, a);
}

static_assert(sizeof(ExportRow) == 24, "every entry of the account waits in one");

ExportRow EntryRow(const CheckEntry& entry, Clearing mark, uint64_t count) {
    ExportRow row;
    row.Order = ExportRow::OrderOf(entry.Date, 2 * count + 1);
    row.Amount = entry.Amount;
    row.CheckNo = entry.CheckNo;
    row.Mark = mark;
    return row;
}

void OrderExportRows(std::vector<ExportRow>& rows, const std::vector<Period>& periods,
                     std::vector<RowComment>& comments, std::vector<std::string>& notes) {
    // What the rows of the periods so far post, which is the last one's own total.
    double totalBefore = 0;
    DayNumber lastDate = 0;
    for (size_t p = 0; p < periods.size(); ++p) {
        const Period& period = periods[p];
        // The earliest BAL of the period, the first file's and the first in its file
        // among equal dates.
        size_t carried = rows.size();
        for (const PeriodFile& file : period)
            for (size_t i = file.First; p > 0 && i < file.End; ++i)
                if (rows[i].CheckNo == BalanceCode &&
                    (carried == rows.size() || rows[i].Date() < rows[carried].Date()))
                    carried = i;
        std::string upTo = p == 0 || periods[p - 1].empty() ? "" : periods[p - 1].front().Name;
        std::string totalCents = CentsText(totalBefore), totalText = "$" + totalCents;

        double periodTotal = 0;
        bool dated = false;
        DayNumber earliest = 0, latest = lastDate;
        for (const PeriodFile& file : period) {
            for (size_t i = file.First; i < file.End; ++i) {
                ExportRow& row = rows[i];
                DayNumber date = row.Date();
                if (!dated || date < earliest) earliest = date;
                dated = true;
                latest = std::max(latest, date);
                if (i == carried) {
                    std::string head =
                        file.Name + " " + IsoDateText(date) + " (BAL) " + Dollars(row.Amount);
                    double difference = PostedAmount(row.Amount) - totalBefore;
                    if (CentsText(row.Amount) == totalCents || CentsText(difference) == "0.00") {
                        row.Kind = RowKind::Carried;
                        row.Amount = 0;
                        comments.push_back(
                            {row.Order, head + " carries forward the total up to " + upTo});
                    } else {
                        notes.push_back(DifferenceNote(
                            file.Name,
                            "the carried balance " + Dollars(row.Amount) + " differs from", upTo,
                            totalText, difference));
                        row.Kind = RowKind::Difference;
                        row.Amount = difference;
                        comments.push_back({row.Order, head + " differs from the total up to " +
                                                           upTo + ", " + totalText + ", by " +
                                                           Dollars(difference)});
                    }
                }
                periodTotal += PostedAmount(row.Amount);
            }
        }
        // Nothing carries the total forward: the period starts from nothing, as the
        // program sees it, and the total before is taken back.
        if (p > 0 && carried == rows.size() && totalCents != "0.00" && !period.empty()) {
            ExportRow row;
            row.Kind = RowKind::Difference;
            row.Order = ExportRow::OrderOf(dated ? earliest : lastDate, 2 * period.front().First);
            row.Mark = period.front().Mark;
            row.Amount = -totalBefore;
            const std::string& name = period.front().Name;
            comments.push_back({row.Order, name +
                                               " carries no balance (BAL) forward from the total "
                                               "up to " +
                                               upTo + ", " + totalText});
            notes.push_back(
                DifferenceNote(name, "no carried balance (BAL) for", upTo, totalText, row.Amount));
            periodTotal += row.Amount;
            rows.push_back(row);
        }
        totalBefore += periodTotal;
        lastDate = latest;
    }
    std::sort(rows.begin(), rows.end(),
              [](const ExportRow& a, const ExportRow& b) { return a.Order < b.Order; });
    std::sort(comments.begin(), comments.end(),
              [](const RowComment& a, const RowComment& b) { return a.Order < b.Order; });
}

const std::string& CommentOf(const std::vector<RowComment>& comments, const ExportRow& row) {
    static const std::string none;
    auto found = std::lower_bound(
        comments.begin(), comments.end(), row.Order,
        [](const RowComment& comment, uint64_t order) { return comment.Order < order; });
    return found != comments.end() && found->Order == row.Order ? found->Text : none;
}
