// Menu choice 5: balancing against the bank statement.
#pragma once

#include <string>

extern bool BalanceAborted;
extern int RowCount;
extern int LastRow;
// The statement's ending balance, once typed with F2; kept for the rest of the run only.
extern bool StatementTaken;
extern double StatementBalance;

void BalanceAccount();
// The tagging loop of balancing, with the statement file read at once when one is named.
void TagUnclearedEntries(const std::string& statementFile);
