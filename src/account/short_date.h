// The short ddMMMyy date text of entries.
#pragma once

#include <string>

#include "support/calendar.h"

extern const char* const MonthAbbreviations[12];

// Always seven characters (two-digit year) for a real date.
std::string ShortDateText(DayNumber n);
// Reads a typed date into the Date of CurrentEntry; unreadable dates give today, the
// caller's day. A two-digit year is placed within the 89 years before today's year and
// the 10 after.
void ParseShortDate(const std::string& typed, DayNumber today);
// The same reading, returning the date.
DayNumber ShortDateValue(const std::string& typed, DayNumber today);
// The year ending in those two digits among the 89 years before todayYear and the 10
// after: the window of typed dates, and of the years in archive names.
int WindowedYear(int lastTwo, int todayYear);
