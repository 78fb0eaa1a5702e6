// The person's settings for reading statement files, from the environment: every one the
// statement layer reads, in one place.
#pragma once

#include <string>

#include "statement/statement_fields.h"

// TAVOLIN_STATEMENT_ACCOUNT: the last digits of the account to take from a file that
// holds several; empty when not set.
std::string StatementAccountSetting();
// The order TAVOLIN_STATEMENT_DATES (or TAVOLIN_CSV_DATES) asks for: dmy or mdy.
DateOrder DateOrderSetting();
