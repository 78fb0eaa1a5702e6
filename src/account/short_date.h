// The short ddMMMyy date text of entries.
#pragma once

#include <string>

#include "support/calendar.h"

extern const char* const MonthAbbreviations[12];

std::string ShortDateText(DayNumber n);
// Reads a typed date into the Date of CurrentEntry; unreadable dates give today.
void ParseShortDate(const std::string& typed);
// The same reading, returning the date.
DayNumber ShortDateValue(const std::string& typed);
