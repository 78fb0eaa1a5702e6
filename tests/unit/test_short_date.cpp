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

void ExpectReadings(const Clock& clock, const std::vector<ReadCase>& cases) {
    const DayNumber today = TodayText.Day;
    ASSERT_EQ(today,
              Date(clock.Console.Clock.Day, clock.Console.Clock.Month, clock.Console.Clock.Year));
    for (const ReadCase& c : cases) {
        CheckEntry entry;
        entry.Date = 77;
        CurrentEntry = &entry;
        ParseShortDate(c.Typed, today);
        CurrentEntry = nullptr;
        DayNumber expected = c.Year == 0 ? today : Date(c.Day, c.Month, c.Year);
        EXPECT_EQ(entry.Date, expected)
            << '"' << c.Typed << "\" read as " << ShortDateText(entry.Date);
    }
}

TEST(ParseShortDate, On5November1990) {
    Clock clock(5, 11, 1990);
    ExpectReadings(clock, {
                              {"05NOV90", 5, 11, 1990},
                              {" 5NOV90", 5, 11, 1990},
                              {"+5NOV90", 5, 11, 1990},
                              {"25DEC90", 25, 12, 1990},  // post-dated, this year
                              {"29FEB92", 29, 2, 1992},
                              {"05NOV05", 5, 11, 1905},
                              {"05NOV 7", 5, 11, 1907},
                              {"05NOV+7", 5, 11, 1907},
                              {"05NOV01", 5, 11, 1901},  // 89 years back
                              {"05NOV99", 5, 11, 1999},
                              {"05NOV00", 5, 11, 2000},  // 10 years ahead
                              {"29FEB00", 29, 2, 2000},  // 2000 is a leap year; 1900 was not
                              {"05NOV1990", 5, 11, 1919},
                              // No readable year: the current one.
                              {"05NOV", 5, 11, 1990},
                              {"05NOV9", 5, 11, 1990},
                              {"05NOVxx", 5, 11, 1990},
                              {"05NOV  ", 5, 11, 1990},
                              {"05JAN", 5, 1, 1990},
                              // Today.
                              {"", 0, 0, 0},
                              {"5 NOV90", 0, 0, 0},
                              {"05nov90", 0, 0, 0},
                              {"31FEB90", 0, 0, 0},
                              {"00NOV90", 0, 0, 0},
                              {"5NOV90", 0, 0, 0},
                              {"-5NOV90", 0, 0, 0},
                              {"05NOV-5", 0, 0, 0},
                              {"0", 0, 0, 0},
                              {"05", 0, 0, 0},
                              {"05NO", 0, 0, 0},
                          });
}

TEST(ParseShortDate, On22December2026) {
    Clock clock(22, 12, 2026);
    ExpectReadings(clock, {
                              {"15JAN27", 15, 1, 2027},  // the post-dated check
                              {"22DEC26", 22, 12, 2026},
                              {"05NOV90", 5, 11, 1990},
                              {"05JAN05", 5, 1, 2005},
                              {"01JAN00", 1, 1, 2000},
                              {"31DEC99", 31, 12, 1999},
                              {"01JAN37", 1, 1, 1937},    // 89 years back
                              {"31DEC36", 31, 12, 2036},  // 10 years ahead
                              {"29FEB28", 29, 2, 2028},
                              {"05NOV2026", 5, 11, 2020},
                              {"05NOV 5", 5, 11, 2005},
                              // No readable year: the current one.
                              {"05NOV", 5, 11, 2026},
                              {"05NOV9", 5, 11, 2026},
                              {"15JAN", 15, 1, 2026},
                              // Today.
                              {"29FEB26", 0, 0, 0},
                              {"29FEB", 0, 0, 0},  // no 29 February in the current year
                              {"31FEB90", 0, 0, 0},
                              {"05NOV-5", 0, 0, 0},
                              {"05nov90", 0, 0, 0},
                              {"", 0, 0, 0},
                          });
}

// The hundred years move on with the clock's year, not with the day.
TEST(ParseShortDate, TheWindowTurnsWithTheYear) {
    {
        Clock clock(31, 12, 2026);
        ExpectReadings(clock, {{"01JAN37", 1, 1, 1937}, {"31DEC36", 31, 12, 2036}});
    }
    {
        Clock clock(1, 1, 2027);
        ExpectReadings(
            clock, {{"01JAN37", 1, 1, 2037}, {"31DEC37", 31, 12, 2037}, {"01JAN38", 1, 1, 1938}});
    }
}

// Today a day after the date, so that a reading that fell back to today is told apart.
TEST(ShortDate, EveryDateFrom1600To2100ReadsBackNearItsOwnYear) {
    for (DayNumber n = 0; n <= Date(31, 12, 2100); ++n) {
        std::string text = ShortDateText(n);
        ASSERT_EQ(text.size(), 7u) << n;
        ASSERT_EQ(ShortDateValue(text, n + 1), n) << text;
    }
}

TEST(ShortDate, DatesOutsideTheWindowReadAHundredYearsOff) {
    Clock clock(22, 12, 2026);
    EXPECT_EQ(ShortDateValue(ShortDateText(Date(31, 12, 1936)), TodayText.Day), Date(31, 12, 2036));
    EXPECT_EQ(ShortDateValue(ShortDateText(Date(1, 1, 2037)), TodayText.Day), Date(1, 1, 1937));
    EXPECT_EQ(ShortDateValue(ShortDateText(Date(15, 1, 1927)), TodayText.Day), Date(15, 1, 2027));
}

}  // namespace
