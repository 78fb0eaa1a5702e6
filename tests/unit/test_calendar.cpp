// Calendar day numbers: conversions both ways, validity, weekdays and today.
#include <gtest/gtest.h>

#include <cstdint>

#include "scripted_console.h"
#include "support/calendar.h"

namespace {

// One row serves both directions: the date is the input and Number the answer, or the reverse.
struct DateCase {
    int16_t Day, Month, Year;
    DayNumber Number;
};

TEST(Calendar, DayNumberFromDate) {
    // Day 0 is itself a valid date, so only -1 tells an invalid one. Years 0 to 99 count from
    // 1900. For 1 January 1900 the sum is 300 years of 365 days, 109500, plus 73 leap days, since
    // 1700 and 1800 have none: 109573.
    const DateCase cases[] = {
        {1, 1, 1600, 0},
        {31, 1, 1600, 30},
        {1, 2, 1600, 31},
        {29, 2, 1600, 59},
        {1, 3, 1600, 60},
        {31, 12, 1600, 365},
        {1, 1, 1601, 366},
        {31, 12, 1899, 109572},
        {1, 1, 1900, 109573},
        {1, 1, 0, 109573},
        {15, 11, 1990, 142763},
        {15, 11, 90, 142763},
        {5, 11, 1990, 142753},
        {1, 1, 2000, 146097},
        {29, 2, 2000, 146156},
        {31, 12, 1999, 146096},
        {31, 12, 3999, 876581},
        {31, 12, 99, 146096},
        // Invalid dates.
        {29, 2, 1900, -1},
        {29, 2, 90, -1},
        {31, 4, 1990, -1},
        {0, 1, 1990, -1},
        {1, 13, 1990, -1},
        {1, 0, 1990, -1},
        {1, 1, 1599, -1},
        {1, 1, 4000, -1},
        {-5, 1, 1990, -1},
        // A negative year is not a two-digit year: -100 must not become 1800.
        {1, 1, -100, -1},
        {1, 1, -1, -1},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Day << "." << c.Month << "." << c.Year);
        EXPECT_EQ(DayNumberFromDate(c.Day, c.Month, c.Year), c.Number);
    }
}

TEST(Calendar, DateFromDayNumber) {
    // The number -1 gives 0, 0, 0, matching the answer for an invalid date. Other negative numbers
    // are not carried back into 1599: -2 gives day -1 of January 1600. 1 March 1700 is 36525 days
    // for the first century plus 59, as that February has 28 days.
    const DateCase cases[] = {
        {0, 0, 0, -1},
        {-1, 1, 1600, -2},
        {1, 1, 1600, 0},
        {31, 1, 1600, 30},
        {1, 2, 1600, 31},
        {29, 2, 1600, 59},
        {1, 3, 1600, 60},
        {31, 12, 1600, 365},
        {1, 1, 1601, 366},
        {1, 3, 1700, 36584},
        {15, 11, 1990, 142763},
        {29, 2, 2000, 146156},
        {31, 12, 3999, 876581},
        // Past the last valid day the 400-year cycle goes on.
        {1, 1, 4000, 876582},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "day number " << c.Number);
        // Starting from 99 shows that all three fields are written, including the zeros expected
        // for -1.
        int16_t day = 99, month = 99, year = 99;
        DateFromDayNumber(c.Number, day, month, year);
        EXPECT_EQ(day, c.Day);
        EXPECT_EQ(month, c.Month);
        EXPECT_EQ(year, c.Year);
    }
}

// Every valid date, in calendar order, is the next day number, and converts back to
// itself.
TEST(Calendar, EveryValidDateRoundTrips) {
    // Counts the dates independently of the conversion, so a skipped or repeated number fails at
    // the very date where it happens.
    DayNumber expected = 0;
    for (int16_t year = 1600; year <= 3999; ++year) {
        for (int16_t month = 1; month <= 12; ++month) {
            // MonthLength sets the bound, so it is tested too: a month one day short would make
            // the next month's first number run ahead of the count.
            for (int16_t day = 1; day <= MonthLength(month, year); ++day) {
                DayNumber n = DayNumberFromDate(day, month, year);
                ASSERT_EQ(n, expected) << day << "." << month << "." << year;
                int16_t d = 0, m = 0, y = 0;
                DateFromDayNumber(n, d, m, y);
                // Stops at the first mismatch; one wrong rule could otherwise print hundreds of
                // thousands of failures.
                ASSERT_TRUE(d == day && m == month && y == year)
                    << n << " gave " << d << "." << m << "." << y;
                ++expected;
            }
        }
    }
    // The years 1600 to 3999 make six 400-year cycles of 146097 days, 876582 in all. The last
    // valid number is one less, because counting starts at 0.
    EXPECT_EQ(expected, 876582);
}

// Only the weekday's upper bound is checked here. The converted date goes unread: the point is
// that the arithmetic gets through the ends of the 32-bit range.
TEST(Calendar, DayNumbersFarOutsideTheValidRangeStayQuiet) {
    const DayNumber extremes[] = {INT32_MIN, -100000, INT32_MAX};
    for (DayNumber n : extremes) {
        int16_t d = 0, m = 0, y = 0;
        DateFromDayNumber(n, d, m, y);
        EXPECT_LE(WeekdayOf(n), 6) << n;
    }
}

// Sunday is 0 and day 0 is a Saturday, so the weekday is the number plus 6, modulo 7: 142763
// leaves 5, and 5 + 6 gives 4, a Thursday. Negative numbers need a remainder rounded downwards: -8
// + 6 is -2, which must become 5.
TEST(Calendar, WeekdayOf) {
    const struct {
        DayNumber Number;
        uint8_t Weekday;
    } cases[] = {
        {0, 6},
        {-1, 5},
        {1, 0},
        {142763, 4},
        {142753, 1},
        {146097, 6},
        {876581, 5},
        // Before 1600 a day still names a weekday: seven days before a Saturday.
        {-7, 6},
        {-8, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(WeekdayOf(c.Number), c.Weekday) << c.Number;
}

// A month outside 1 to 12 has length 0 instead of an error. Short years are read as 19xx here too:
// year 0 has the 28-day February of 1900, year 96 the 29 days of 1996.
TEST(Calendar, MonthLength) {
    const struct {
        int16_t Month, Year, Length;
    } cases[] = {
        {1, 1990, 31}, {4, 1990, 30}, {2, 1990, 28},  {2, 1996, 29}, {2, 2000, 29}, {2, 1900, 28},
        {2, 0, 28},    {2, 96, 29},   {12, 3999, 31}, {0, 1990, 0},  {13, 1990, 0}, {-1, 1990, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthLength(c.Month, c.Year), c.Length) << c.Month << "/" << c.Year;
}

// Year 0 stands for 1900 and is therefore not leap, though 0 divides by 400. 4000 and 8000 divide
// by 400 as well and still count as common years; valid dates end at 3999, so the day numbers
// never depend on this.
TEST(Calendar, YearIsLeap) {
    const struct {
        int16_t Year;
        bool Leap;
    } cases[] = {
        {1600, true},  {1996, true},  {2000, true},  {2400, true}, {1700, false}, {1900, false},
        {1990, false}, {2100, false}, {4000, false}, {0, false},   {96, true},    {8000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(YearIsLeap(c.Year), c.Leap) << c.Year;
}

TEST(Calendar, TodayComesFromTheClock) {
    ScriptedConsole console;
    UseConsole(&console);
    console.Clock.Year = 1990;
    console.Clock.Month = 11;
    console.Clock.Day = 5;
    EXPECT_EQ(TodayDayNumber(), 142753);
    console.Clock.Year = 2000;
    console.Clock.Month = 2;
    console.Clock.Day = 29;
    EXPECT_EQ(TodayDayNumber(), 146156);
    // The console is a local object, so it must be taken out of use before it goes. The checks
    // above are EXPECT and not ASSERT, so this line is reached even when they fail.
    UseConsole(nullptr);
}

}  // namespace
