// Calendar day numbers: day 0 is 1 January 1600, -1 is no valid date.
#pragma once

#include <cstdint>
#include <string>

using DayNumber = int32_t;
constexpr DayNumber NoDate = -1;
// 31 December 3999, the calendar's last day.
constexpr DayNumber LastCalendarDay = 876581;

bool YearIsLeap(int16_t year);
int16_t MonthLength(int16_t month, int16_t year);
bool DateIsValid(int16_t day, int16_t month, int16_t year);
DayNumber DayNumberFromDate(int16_t day, int16_t month, int16_t year);
void DateFromDayNumber(DayNumber n, int16_t& day, int16_t& month, int16_t& year);
uint8_t WeekdayOf(DayNumber n);
DayNumber TodayDayNumber();
// The day as YYYY-MM-DD, the form of journals, CSV files and statements.
std::string IsoDateText(DayNumber day);
