// Menu choice 5: balancing against the bank statement.
#pragma once

extern bool BalanceAborted;
extern int RowCount;
extern int LastRow;

void BalanceAccount();
void TagUnclearedEntries();
