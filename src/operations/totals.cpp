// The five running totals, the rule by which one entry counts into them, and the
// summary bar that shows them under the status line.
#include "operations/totals.h"

#include <string>
#include <string_view>
#include <vector>

#include "account/account_files.h"
#include "account/entries.h"
#include "platform/screen.h"
#include "shell/frame.h"
#include "support/numbers.h"
#include "support/text.h"

ActivityTotalsRecord ActivityTotals;

void ResetTotals() {
    ActivityTotals = ActivityTotalsRecord{};
}

CountClass ClassOf(const CheckNoText& code, CountRule rule) {
    if (code == DepositCode) return CountClass::Deposit;
    if (code == SecondDepositCode) return rule == CountRule::Screen ? CountClass::Deposit : CountClass::Other;
    if (code == BalanceCode) return CountClass::Balance;
    if (code == ChargeCode) return CountClass::Charge;
    return CountClass::Other;
}

void CountAmount(CountClass kind, double amount) {
    if (kind == CountClass::Deposit) ActivityTotals.Deposits += amount;
    if (kind == CountClass::Balance) ActivityTotals.BeginningBalance += amount;
    if (kind == CountClass::Charge) ActivityTotals.MiscCharges += amount;
    if (amount < 0) ActivityTotals.Checks += amount;
    ActivityTotals.EndBalance += amount;
}

void CountEntry(const CheckEntry& entry, CountRule rule) {
    // An entry dated after today waits for its day before it counts anywhere.
    if (entry.Date > TodayText.Day) return;
    CountAmount(ClassOf(entry.CheckNo, rule), entry.Amount);
}

void AccumulateTotals(const CheckEntry* head) {
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        CountEntry(*entry, CountRule::Screen);
}

int EndBalanceColour() {
    return ActivityTotals.EndBalance <= 0 ? 12 : 10;
}

namespace {
// The entries that count, in file order.
struct CountedEntries {
    std::vector<double> Amounts;
    std::vector<CountClass> Classes;
};
CountedEntries Counted;

struct BarTotal {
    int Column;
    int Colour;  // 0: the end balance's own colour
    const char* Picture;
    double ActivityTotalsRecord::*Field;
};

constexpr BarTotal BarTotals[] = {
    {7, 10, "#####.##", &ActivityTotalsRecord::BeginningBalance},
    {21, 10, "#####.##", &ActivityTotalsRecord::Deposits},
    {32, 12, "######.##", &ActivityTotalsRecord::Checks},
    {47, 12, "####.##", &ActivityTotalsRecord::MiscCharges},
    {63, 0, "#####.##", &ActivityTotalsRecord::EndBalance},
};
}  // namespace

void DrawSummaryBar() {
    ResetTotals();
    // No list is needed for the sums; only what counts is kept, and it is added up
    // from the last entry of the file to the first, the order of a loaded list, so
    // that the sums come out to the last bit as they always have.
    ScanAccount([](const CheckEntry& entry) {
        if (entry.Date > TodayText.Day) return;
        Counted.Amounts.push_back(entry.Amount);
        Counted.Classes.push_back(ClassOf(entry.CheckNo, CountRule::Screen));
    });
    for (size_t i = Counted.Amounts.size(); i-- > 0;) CountAmount(Counted.Classes[i], Counted.Amounts[i]);
    Counted = CountedEntries{};
    // The notice has been shown; the bar keeps what it showed before.
    if (AccountOpenResult != 0) return;

    SetTextWindow(2, 23, 79, 24);
    ClearTextWindow();
    SetForeground(7);
    MoveCursor(1, 1);
    ConsoleWrite(
        CenterText("Beg. Bal.     Deposits      Checks    Misc Charges     End Balance", ' ', 78));
    for (const BarTotal& total : BarTotals) {
        MoveCursor(total.Column, 2);
        SetForeground(total.Colour != 0 ? total.Colour : EndBalanceColour());
        ConsoleWrite(FormatNumberPicture(total.Picture, ActivityTotals.*total.Field));
    }

    UseWorkingWindow();
}
