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

void ResetTotals();
void CountEntry(const CheckEntry& entry, CountRule rule);
void AccumulateTotals(const CheckEntry* head);
int EndBalanceColour();
void DrawSummaryBar();
