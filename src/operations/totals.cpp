// The five running totals, the rule by which one entry counts into them, and the
// summary bar that shows them under the status line.
#include "operations/totals.h"

#include <string>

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

void CountEntry(const CheckEntry& entry, CountRule rule) {
    // An entry dated after today waits for its day before it counts anywhere.
    if (entry.Date > TodayText.Day) return;
    std::string_view code = entry.CheckNo;
    bool deposit = code == DepositCode || (rule == CountRule::Screen && code == SecondDepositCode);
    if (deposit) ActivityTotals.Deposits += entry.Amount;
    if (code == BalanceCode) ActivityTotals.BeginningBalance += entry.Amount;
    if (code == ChargeCode) ActivityTotals.MiscCharges += entry.Amount;
    if (entry.Amount < 0) ActivityTotals.Checks += entry.Amount;
    ActivityTotals.EndBalance += entry.Amount;
}

void AccumulateTotals(const CheckEntry* head) {
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        CountEntry(*entry, CountRule::Screen);
}

int EndBalanceColour() {
    return ActivityTotals.EndBalance <= 0 ? 12 : 10;
}

namespace {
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
    LoadAccount();
    // The notice has been shown; the bar keeps what it showed before.
    if (AccountOpenResult != 0) return;
    AccumulateTotals(EntryListHead);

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
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
}
