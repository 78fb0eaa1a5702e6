// The screen frame, the status line with the running clock, and today's texts.
#pragma once

#include <string>

#include "support/calendar.h"

struct TodayTexts {
    std::string Text;  // today as ddMMMyy, at most 7 characters; set by DrawStatusLine
    DayNumber Day = 0;
};
extern TodayTexts TodayText;

extern std::string NowTimeText;
extern std::string TodayDayText;
extern std::string TodayYearText;
extern std::string TodayYear2Text;
extern std::string TodayMonthAbbrev;

extern const char* const MonthNames[13];    // [1] to [12]
extern const char* const WeekdayNames[7];  // as WeekdayOf counts

// The working window, screen columns 2 to 79, rows 2 to 21.
void UseWorkingWindow();

void DrawFrame();
// Reads the clock and refreshes today's texts except TodayText.Text; returns the long
// date line.
std::string RefreshDateTexts();
void DrawStatusLine();
// The clock run while a field waits for a key: the cursor stays where it was, in the
// field, and keeps its shape.
void DrawStatusLineInPlace();
