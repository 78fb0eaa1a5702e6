// Periods in a row: archive names in the order of their months and closings, then the
// current account; the entries of all of them in one date order, where each period's
// carried balance stands for what the periods before it have posted already.
#include "export/periods.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "account/account_names.h"
#include "account/carried_balance.h"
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

// The entries of a list in file order.
std::vector<const CheckEntry*> InFileOrder(const CheckEntry* head) {
    std::vector<const CheckEntry*> entries;
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        entries.push_back(entry);
    std::reverse(entries.begin(), entries.end());
    return entries;
}

// The earliest carried balance of the period's files, the first file's among equal dates.
const CheckEntry* PeriodCarriedEntry(const Period& period) {
    const CheckEntry* found = nullptr;
    for (const PeriodFile& file : period) {
        const CheckEntry* entry = CarriedForwardEntry(file.Head);
        if (entry != nullptr && (found == nullptr || entry->Date < found->Date)) found = entry;
    }
    return found;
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

std::vector<ExportRow> ExportRows(const std::vector<Period>& periods,
                                  std::vector<std::string>& notes) {
    std::vector<ExportRow> rows;
    // What the rows of the periods so far post, which is the last one's own total.
    double totalBefore = 0;
    DayNumber lastDate = 0;
    for (size_t p = 0; p < periods.size(); ++p) {
        const Period& period = periods[p];
        const CheckEntry* carried = p == 0 ? nullptr : PeriodCarriedEntry(period);
        std::string upTo = p == 0 || periods[p - 1].empty() ? "" : periods[p - 1].front().Name;
        std::string totalCents = CentsText(totalBefore), totalText = "$" + totalCents;

        size_t first = rows.size();
        double periodTotal = 0;
        bool dated = false;
        DayNumber earliest = 0;
        for (const PeriodFile& file : period) {
            for (const CheckEntry* entry : InFileOrder(file.Head)) {
                ExportRow row;
                row.Entry = entry;
                row.Date = entry->Date;
                row.Mark = file.Mark;
                row.Amount = entry->Amount;
                if (!dated || entry->Date < earliest) earliest = entry->Date;
                dated = true;
                if (entry == carried) {
                    std::string head = file.Name + " " + IsoDateText(entry->Date) + " (BAL) " +
                                       Dollars(entry->Amount);
                    double difference = PostedAmount(entry->Amount) - totalBefore;
                    if (CentsText(entry->Amount) == totalCents || CentsText(difference) == "0.00") {
                        row.Kind = RowKind::Carried;
                        row.Amount = 0;
                        row.Comment = head + " carries forward the total up to " + upTo;
                    } else {
                        row.Kind = RowKind::Difference;
                        row.Amount = difference;
                        row.Comment = head + " differs from the total up to " + upTo + ", " +
                                      totalText + ", by " + Dollars(difference);
                        notes.push_back(DifferenceNote(
                            file.Name,
                            "the carried balance " + Dollars(entry->Amount) + " differs from", upTo,
                            totalText, difference));
                    }
                }
                periodTotal += PostedAmount(row.Amount);
                rows.push_back(row);
            }
        }
        // Nothing carries the total forward: the period starts from nothing, as the
        // program sees it, and the total before is taken back.
        if (p > 0 && carried == nullptr && totalCents != "0.00" && !period.empty()) {
            ExportRow row;
            row.Kind = RowKind::Difference;
            row.Date = dated ? earliest : lastDate;
            row.Mark = period.front().Mark;
            row.Amount = -totalBefore;
            const std::string& name = period.front().Name;
            row.Comment = name + " carries no balance (BAL) forward from the total up to " + upTo +
                          ", " + totalText;
            notes.push_back(
                DifferenceNote(name, "no carried balance (BAL) for", upTo, totalText, row.Amount));
            periodTotal += row.Amount;
            rows.insert(rows.begin() + long(first), row);
        }
        totalBefore += periodTotal;
        for (size_t i = first; i < rows.size(); ++i) lastDate = std::max(lastDate, rows[i].Date);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ExportRow& a, const ExportRow& b) { return a.Date < b.Date; });
    return rows;
}
