// Menu choice 5: balancing against the bank statement.
#pragma once

#include <string>

#include "support/calendar.h"

// What the run knows of the bank's statement, in this run only, in no file.
struct StatementStateRecord {
    // The statement's ending balance, typed with F2 or from the statement file; kept for
    // the rest of the period. A file read replaces it.
    bool Taken = false;
    double Balance = 0;
    // The last day of the statement file read in this balancing; 0 when none was read.
    DayNumber FileEnd = 0;
    // The end of the statement file of the balancing saved last, until archiving.
    DayNumber BalancedEnd = 0;
    // The last day of the statement file the period before was balanced with, when this
    // run balanced it from a file and archived it; 0 when not known.
    DayNumber PeriodBeforeEnd = 0;
};
extern StatementStateRecord StatementState;
// Archiving ends the period, and with it the statement balance.
void EndStatementPeriod();

void BalanceAccount();
// The tagging loop of balancing, with the statement file read at once when one is named.
void TagUnclearedEntries(const std::string& statementFile);
