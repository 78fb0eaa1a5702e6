// The short ddMMMyy date text of entries.
#pragma once

#include <string>
#include <string_view>

#include "support/calendar.h"

extern const char* const MonthAbbreviations[12];

// Always seven characters (two-digit year) for a real date.
std::string ShortDateText(DayNumber n);
// A typed date on the given today, the caller's day: the day in one or two digits, the
// month, then the year in two digits (placed within the 89 years before today's year and
// the 10 after) or four; with no readable year, the date nearest today. A date that
// cannot be read, or does not exist, is today.
DayNumber ParseShortDateOn(std::string_view typed, DayNumber today);
// The same reading into the Date of CurrentEntry.
void ParseShortDate(const std::string& typed, DayNumber today);
// The year ending in those two digits among the 89 years before todayYear and the 10
// after: the window of typed dates, and of the years in archive names.
int WindowedYear(int lastTwo, int todayYear);
