// Calendar day numbers: the Gregorian calendar counted in days from 1 January 1600,
// validity of dates, weekdays and today.
#include "support/calendar.h"

#include <cstdio>

#include "platform/machine.h"

namespace {

// A year below 100 is taken as 19xx. The test is on the unsigned form, so a negative
// year is left alone and later found invalid.
int16_t AdjustTwoDigitYear(int16_t year) {
    if (static_cast<uint16_t>(year) < 100) return static_cast<int16_t>(1900 + year);
    return year;
}

}  // namespace

bool YearIsLeap(int16_t year) {
    if (year % 4 != 0) return false;
    if (year % 4000 == 0) return false;
    if (year % 100 != 0) return true;
    return year % 400 == 0;
}

int16_t MonthLength(int16_t month, int16_t year) {
    year = AdjustTwoDigitYear(year);
    switch (month) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            return YearIsLeap(year) ? 29 : 28;
        default:
            return 0;
    }
}

bool DateIsValid(int16_t day, int16_t month, int16_t year) {
    year = AdjustTwoDigitYear(year);
    if (day < 1 || year < 1600 || year > 3999) return false;
    if (month < 1 || month > 12) return false;
    return MonthLength(month, year) >= day;
}

DayNumber DayNumberFromDate(int16_t day, int16_t month, int16_t year) {
    year = AdjustTwoDigitYear(year);
    if (!DateIsValid(day, month, year)) return NoDate;
    // The March-based formula below would need year 1599 for these two months.
    if (year == 1600 && month == 1) return day - 1;
    if (year == 1600 && month == 2) return day + 30;
    int32_t m = month;
    int32_t y = year;
    if (m > 2) {
        m -= 3;
    } else {
        m += 9;
        y -= 1;
    }
    int32_t years = y - 1600;
    return ((years % 100) * 1461) / 4 + ((years / 100) * 146097) / 4 + (m * 153 + 2) / 5 + day + 59;
}

void DateFromDayNumber(DayNumber n, int16_t& day, int16_t& month, int16_t& year) {
    if (n == NoDate) {
        day = month = year = 0;
        return;
    }
    if (n < 60) {
        year = 1600;
        if (n <= 30) {
            month = 1;
            day = static_cast<int16_t>(n + 1);
        } else {
            month = 2;
            day = static_cast<int16_t>(n - 30);
        }
        return;
    }
    // Wide enough that no day number can overflow on the way; within 32 bits the
    // results are the same.
    int64_t t = (int64_t(n) - 59) * 4 - 1;
    int64_t centuries = t / 146097;
    int64_t u = ((t % 146097) / 4) * 4 + 3;
    int64_t y = centuries * 100 + u / 1461;
    int64_t v = ((u % 1461) + 4) / 4 * 5 - 3;
    int64_t m = v / 153;
    day = static_cast<int16_t>(((v % 153) + 5) / 5);
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        y += 1;
    }
    month = static_cast<int16_t>(m);
    year = static_cast<int16_t>(y + 1600);
}

uint8_t WeekdayOf(DayNumber n) {
    // Floored, so that a day before 1600 still names a weekday (0 to 6) rather than a
    // negative index; for every day from -6 on this is (n + 6) mod 7.
    int64_t r = (int64_t(n) + 6) % 7;
    if (r < 0) r += 7;
    return static_cast<uint8_t>(r);
}

DayNumber TodayDayNumber() {
    int year = 0, month = 0, day = 0, weekday = 0;
    ReadClockDate(year, month, day, weekday);
    return DayNumberFromDate(static_cast<int16_t>(day), static_cast<int16_t>(month),
                             static_cast<int16_t>(year));
}

std::string IsoDateText(DayNumber day) {
    int16_t d = 0, m = 0, y = 0;
    DateFromDayNumber(day, d, m, y);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(y), int(m), int(d));
    return text;
}
