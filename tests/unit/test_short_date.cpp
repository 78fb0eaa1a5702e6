// The short ddMMMyy date: writing a day number, reading a typed date under the clock.
#include <gtest/gtest.h>

#include <string>

#include "account/entries.h"
#include "account/short_date.h"
#include "scripted_console.h"
#include "frame/frame.h"

namespace {

DayNumber Date(int day, int month, int year) {
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
}

TEST(ShortDateText, Table) {
    struct Case {
        DayNumber Day;
        const char* Text;
    } cases[] = {
        {0, "01JAN00"},  // 1 January 1600
        {Date(31, 12, 1699), "31DEC99"},
        {Date(1, 1, 1899), "01JAN99"},
        {Date(1, 1, 1900), "01JAN00"},
        {Date(1, 1, 1905), "01JAN05"},
        {Date(31, 7, 1950), "31JUL50"},
        {Date(5, 11, 1990), "05NOV90"},
        {Date(25, 12, 1999), "25DEC99"},
        {Date(1, 1, 2000), "01JAN00"},
        {Date(5, 1, 2005), "05JAN05"},
        {Date(15, 3, 2010), "15MAR10"},
        {Date(15, 1, 2027), "15JAN27"},
        {Date(1, 1, 2100), "01JAN00"},
        {Date(31, 12, 2100), "31DEC00"},
        {NoDate, "0-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortDateText(c.Day), c.Text) << c.Day;
}

// Today as the program reads it: from the console's clock, through the status line's
// texts.
struct Clock {
    ScriptedConsole Console;
    Clock(int day, int month, int year) {
        Console.Clock.Year = year;
        Console.Clock.Month = month;
        Console.Clock.Day = day;
        Console.Clock.Weekday = WeekdayOf(Date(day, month, year));
        UseConsole(&Console);
        RefreshDateTexts();
    }
    ~Clock() {
        TodayText = TodayTexts{};
        UseConsole(nullptr);
    }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
};

struct ReadCase {
    std::string Typed;
    int Day, Month, Year;  // 0, 0, 0: today
};

struct Today {
    int Day, Month, Year;
    std::vector<ReadCase> Cases;
};

// Typed dates on several todays: the rules that do not depend on the day, then those that
// do, at year ends and around leap days.
TEST(ParseShortDateOn, Table) {
    const Today todays[] = {
        {5,
         11,
         1990,
         {
             {"05NOV90", 5, 11, 1990},
             {" 5NOV90", 5, 11, 1990},
             {"+5NOV90", 5, 11, 1990},
             {"5NOV90", 5, 11, 1990},  // one digit of the day
             {"5NOV", 5, 11, 1990},
             {"25DEC90", 25, 12, 1990},  // post-dated, this year
             {"29FEB92", 29, 2, 1992},
             {"05NOV05", 5, 11, 1905},
             {"05NOV 7", 5, 11, 1907},
             {"05NOV+7", 5, 11, 1907},
             {"05NOV01", 5, 11, 1901},  // 89 years back
             {"05NOV99", 5, 11, 1999},
             {"05NOV00", 5, 11, 2000},  // 10 years ahead
             {"29FEB00", 29, 2, 2000},  // 2000 is a leap year; 1900 was not
             {"05NOV1990", 5, 11, 1990},
             {"5NOV1990", 5, 11, 1990},
             {"05NOV1776", 5, 11, 1776},  // the whole year is never windowed
             {"05NOV2091", 5, 11, 2091},
             {"05NOV1990XYZ", 5, 11, 1990},  // what follows a date is ignored
             {"05NOV90XYZ", 5, 11, 1990},
             {"05NOV199", 5, 11, 1919},  // three digits: the first two are the year
             // No readable year: the date nearest today.
             {"05NOV", 5, 11, 1990},
             {"05NOV9", 5, 11, 1990},
             {"05NOVxx", 5, 11, 1990},
             {"05NOV  ", 5, 11, 1990},
             {"05JAN", 5, 1, 1991},  // two months ahead, not ten back
             {"05JUN", 5, 6, 1990},
             // Today.
             {"", 0, 0, 0},
             {"5 NOV90", 0, 0, 0},
             {"05nov90", 0, 0, 0},
             {"31FEB90", 0, 0, 0},
             {"31FEB1990", 0, 0, 0},
             {"00NOV90", 0, 0, 0},
             {"0NOV90", 0, 0, 0},
             {"-5NOV90", 0, 0, 0},
             {"05NOV-5", 0, 0, 0},
             {"05NOV0090", 0, 0, 0},  // before the calendar begins
             {"05NOV1599", 0, 0, 0},
             {"5", 0, 0, 0},
             {"05", 0, 0, 0},
             {"05NO", 0, 0, 0},
             {"5NO", 0, 0, 0},
             {"NOV90", 0, 0, 0},
         }},
        {22,
         12,
         2026,
         {
             {"15JAN27", 15, 1, 2027},  // the post-dated check
             {"22DEC26", 22, 12, 2026},
             {"3DEC26", 3, 12, 2026},
             {"03DEC2026", 3, 12, 2026},
             {"3DEC2026", 3, 12, 2026},
             {"05NOV90", 5, 11, 1990},
             {"05JAN05", 5, 1, 2005},
             {"01JAN00", 1, 1, 2000},
             {"31DEC99", 31, 12, 1999},
             {"01JAN37", 1, 1, 1937},    // 89 years back
             {"31DEC36", 31, 12, 2036},  // 10 years ahead
             {"29FEB28", 29, 2, 2028},
             {"05NOV2026", 5, 11, 2026},
             {"05NOV 5", 5, 11, 2005},
             {"05NOV", 5, 11, 2026},
             {"15JAN", 15, 1, 2027},
             {"22JUN", 22, 6, 2027},  // 182 days ahead, 183 back
             {"29FEB", 0, 0, 0},      // no 29 February this year, last year or next
             {"29FEB26", 0, 0, 0},
             {"31FEB90", 0, 0, 0},
             {"05NOV-5", 0, 0, 0},
             {"05nov90", 0, 0, 0},
             {"", 0, 0, 0},
         }},
        {28, 12, 2026, {{"05JAN", 5, 1, 2027}, {"28DEC", 28, 12, 2026}, {"01JUL", 1, 7, 2026}}},
        {31, 12, 2026, {{"01JAN", 1, 1, 2027}, {"30DEC", 30, 12, 2026}, {"1JAN", 1, 1, 2027}}},
        {2,
         1,
         2027,
         {{"28DEC", 28, 12, 2026},
          {"02JAN", 2, 1, 2027},
          {"2JAN", 2, 1, 2027},
          {"01JUL", 1, 7, 2027},
          {"01AUG", 1, 8, 2026},
          {"28DEC27", 28, 12, 2027},
          {"28DEC2026", 28, 12, 2026}}},
        // The years around a leap day: only a year that has it can give it.
        {29,
         2,
         2028,
         {{"29FEB", 29, 2, 2028},
          {"29FEB28", 29, 2, 2028},
          {"1MAR", 1, 3, 2028},
          {"28FEB", 28, 2, 2028},
          {"29FEB2028", 29, 2, 2028},
          {"29FEB2029", 0, 0, 0}}},
        {31, 12, 2027, {{"29FEB", 29, 2, 2028}, {"28FEB", 28, 2, 2028}}},
        {1, 1, 2029, {{"29FEB", 29, 2, 2028}, {"28FEB", 28, 2, 2029}}},
        {1, 9, 2030, {{"29FEB", 0, 0, 0}}},
        {1, 1, 2028, {{"02JUL", 2, 7, 2027}}},  // 183 days either way: the past
        {1, 3, 2100, {{"29FEB", 0, 0, 0}, {"29FEB2000", 29, 2, 2000}, {"29FEB00", 0, 0, 0}}},
        // The calendar's ends: no year before 1600 or after 3999.
        {15, 1, 1600, {{"05DEC", 5, 12, 1600}, {"05JAN", 5, 1, 1600}, {"05DEC1600", 5, 12, 1600}}},
        {20, 12, 3999, {{"05JAN", 5, 1, 3999}, {"05DEC", 5, 12, 3999}}},
    };
    for (const Today& t : todays) {
        DayNumber today = Date(t.Day, t.Month, t.Year);
        ASSERT_NE(today, NoDate);
        for (const ReadCase& c : t.Cases) {
            DayNumber expected = c.Year == 0 ? today : Date(c.Day, c.Month, c.Year);
            DayNumber read = ParseShortDateOn(c.Typed, today);
            EXPECT_EQ(read, expected) << '"' << c.Typed << "\" on " << ShortDateText(today)
                                      << " read as " << ShortDateText(read);
        }
    }
}

// The entry's date comes from the run's today, as the status line has it.
TEST(ParseShortDate, ReadsOnTheClocksToday) {
    Clock clock(2, 1, 2027);
    ASSERT_EQ(TodayText.Day, Date(2, 1, 2027));
    struct Case {
        std::string Typed;
        DayNumber Expected;
    } cases[] = {
        {"28DEC", Date(28, 12, 2026)}, {"", Date(2, 1, 2027)}, {"5NOV90", Date(5, 11, 1990)}};
    for (const Case& c : cases) {
        CheckEntry entry;
        entry.Date = 77;
        CurrentEntry = &entry;
        ParseShortDate(c.Typed, TodayText.Day);
        CurrentEntry = nullptr;
        EXPECT_EQ(entry.Date, c.Expected) << c.Typed;
        EXPECT_EQ(ParseShortDateOn(c.Typed, TodayText.Day), c.Expected) << c.Typed;
    }
}

// The hundred years move on with the clock's year, not with the day.
TEST(ParseShortDateOn, TheWindowTurnsWithTheYear) {
    EXPECT_EQ(ParseShortDateOn("01JAN37", Date(31, 12, 2026)), Date(1, 1, 1937));
    EXPECT_EQ(ParseShortDateOn("31DEC36", Date(31, 12, 2026)), Date(31, 12, 2036));
    EXPECT_EQ(ParseShortDateOn("01JAN37", Date(1, 1, 2027)), Date(1, 1, 2037));
    EXPECT_EQ(ParseShortDateOn("31DEC37", Date(1, 1, 2027)), Date(31, 12, 2037));
    EXPECT_EQ(ParseShortDateOn("01JAN38", Date(1, 1, 2027)), Date(1, 1, 1938));
}

// Today a day after the date, so that a reading that fell back to today is told apart.
TEST(ShortDate, EveryDateFrom1600To2100ReadsBackNearItsOwnYear) {
    for (DayNumber n = 0; n <= Date(31, 12, 2100); ++n) {
        std::string text = ShortDateText(n);
        ASSERT_EQ(text.size(), 7u) << n;
        ASSERT_EQ(ParseShortDateOn(text, n + 1), n) << text;
    }
}

TEST(ShortDate, DatesOutsideTheWindowReadAHundredYearsOff) {
    Clock clock(22, 12, 2026);
    EXPECT_EQ(ParseShortDateOn(ShortDateText(Date(31, 12, 1936)), TodayText.Day), Date(31, 12, 2036));
    EXPECT_EQ(ParseShortDateOn(ShortDateText(Date(1, 1, 2037)), TodayText.Day), Date(1, 1, 1937));
    EXPECT_EQ(ParseShortDateOn(ShortDateText(Date(15, 1, 1927)), TodayText.Day), Date(15, 1, 2027));
}

}  // namespace
