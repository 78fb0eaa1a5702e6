// The bank's texts ("OVERDRAFT FEE", "ACME PAYROLL") given to the entries that a
// statement file clears or adds, so that what the bank says of an entry is kept.
#pragma once

#include "account/entries.h"
#include "statement/matching.h"
#include "statement/statement.h"

// The line's text for the entry, unless the entry has one of its own already.
void TakeBankText(const CheckEntry& entry, const StatementLine& line);
// For each account entry of a cleared row of one line.
void TakeBankTexts(const Statement& statement, const MatchResult& result);
