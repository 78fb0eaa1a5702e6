// The five running totals of the account's activity, and the summary bar.
#pragma once

#include "account/entries.h"

struct ActivityTotalsRecord {
    double EndBalance = 0;
    double Deposits = 0;
    double Checks = 0;
    double MiscCharges = 0;
    double BeginningBalance = 0;
};
extern ActivityTotalsRecord ActivityTotals;

enum class CountRule { Screen, Report };
// Which of the totals besides the end balance and the checks an entry counts in.
enum class CountClass : uint8_t { Other, Deposit, Balance, Charge };

void ResetTotals();
void CountEntry(const CheckEntry& entry, CountRule rule);
// CountEntry in two halves: what the CheckNo makes of the entry, and the sums.
CountClass ClassOf(const CheckNoText& code, CountRule rule);
void CountAmount(CountClass kind, double amount);
void AccumulateTotals(const CheckEntry* head);
int EndBalanceColour();
void DrawSummaryBar();
