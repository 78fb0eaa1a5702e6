// The short ddMMMyy date: writing a day number, reading a typed date.
#include <gtest/gtest.h>

#include <string>

#include "account/entries.h"
#include "account/short_date.h"
#include "shell/frame.h"

namespace {

DayNumber Date(int day, int month, int year) {
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
}

TEST(ShortDateText, Table) {
    struct Case {
        DayNumber Day;
        const char* Text;
    } cases[] = {
        {Date(5, 11, 1990), "05NOV90"},
        {Date(25, 12, 1999), "25DEC99"},
        {Date(1, 1, 2000), "01JAN0"},
        {Date(5, 1, 2005), "05JAN5"},
        {Date(15, 3, 2010), "15MAR10"},
        {Date(1, 1, 2100), "01JAN10"},
        {Date(1, 1, 1905), "01JAN5"},
        {Date(1, 1, 1899), "01JAN-1"},
        {0, "01JAN-3"},
        {Date(31, 7, 1950), "31JUL50"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortDateText(c.Day), c.Text) << c.Day;
}

struct Today {
    Today() { TodayText.Day = Date(20, 6, 1995); }
    ~Today() { TodayText = TodayTexts{}; }
};

TEST(ShortDateValue, Table) {
    Today today;
    const DayNumber now = TodayText.Day;
    struct Case {
        std::string Typed;
        DayNumber Day;
    } cases[] = {
        {"05NOV90", Date(5, 11, 1990)},
        {" 5NOV90", Date(5, 11, 1990)},
        {"5 NOV90", now},
        {"05nov90", now},
        {"31FEB90", now},
        {"29FEB92", Date(29, 2, 1992)},
        {"00NOV90", now},
        {"05NOV05", Date(5, 11, 1905)},
        {"05NOV9", Date(5, 11, 1900)},
        {"05NOV", Date(5, 11, 1900)},
        {"05NOV1990", Date(5, 11, 1919)},
        {"5NOV90", now},
        {"", now},
        {"0", now},
        {"05", now},
        {"05NO", now},
        {"-5NOV90", now},
        {"+5NOV90", Date(5, 11, 1990)},
        {"05NOVxx", Date(5, 11, 1900)},
        {"05NOV 7", Date(5, 11, 1907)},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortDateValue(c.Typed), c.Day) << '"' << c.Typed << '"';
}

TEST(ParseShortDate, StoresIntoTheCurrentEntry) {
    Today today;
    CheckEntry entry;
    CurrentEntry = &entry;
    ParseShortDate("29FEB92");
    EXPECT_EQ(entry.Date, Date(29, 2, 1992));
    ParseShortDate("junk");
    EXPECT_EQ(entry.Date, TodayText.Day);
    CurrentEntry = nullptr;
    ParseShortDate("29FEB92");  // no entry: nothing to store, no harm
}

TEST(ShortDate, SevenCharacterDatesReadBackAndSixCharacterOnesDoNot) {
    Today today;
    for (DayNumber n = Date(1, 1, 1910); n <= Date(31, 12, 1999); ++n)
        ASSERT_EQ(ShortDateValue(ShortDateText(n)), n) << ShortDateText(n);
    // A one-digit year field reaches the terminating 0, so the year reads as 1900.
    EXPECT_EQ(ShortDateValue(ShortDateText(Date(5, 1, 1905))), Date(5, 1, 1900));
    EXPECT_EQ(ShortDateValue(ShortDateText(Date(5, 1, 2005))), Date(5, 1, 1900));
    EXPECT_EQ(ShortDateValue(ShortDateText(Date(5, 1, 2015))), Date(5, 1, 1915));
}

}  // namespace
