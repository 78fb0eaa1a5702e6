// The order of a statement's day and month where the file leaves it open: the reading that
// fits the file, else the one that matches the account better, else a refusal that says
// how to choose.
#pragma once

#include <string>
#include <vector>

#include "platform/function_ref.h"
#include "statement/matching.h"

// How far apart the lines of one statement may lie: a quarter, the longest period banks
// give one statement for.
constexpr DayNumber LongestStatementDays = 93;

// For a statement whose dates could be day or month first (DayFirstDates not empty):
// where only one reading puts every line on or before today (a day later for the zones)
// and within LongestStatementDays of each other, that one; else the reading whose lines
// match more of the account's entries and archives; with a note saying which was taken.
// False, with a reason that names TAVOLIN_STATEMENT_DATES, where neither wins. A statement
// whose order is known is left as it is.
bool SettleStatementDates(Statement& statement, DayNumber today, CheckEntry* accountHead,
                          const std::vector<ArchiveEntries>& archives, std::string& reason);

// The matching of one reading of the statement: false when it refuses the reading.
using StatementMatching = FunctionRef<bool(const Statement& reading, MatchResult& result)>;
// The same, for an account whose entries the caller matches its own way.
bool SettleStatementDates(Statement& statement, DayNumber today, StatementMatching match,
                          std::string& reason);
