// The frame around every screen, the status line with the running clock, and today's
// date texts that the other screens use.
#include "frame/frame.h"

#include <cstdlib>

#include "platform/console_io.h"
#include "platform/screen.h"
#include "support/pictures.h"

TodayTexts TodayText;
std::string NowTimeText;
std::string TodayDayText;
std::string TodayYearText;
std::string TodayYear2Text;
std::string TodayMonthAbbrev;

// Each name ends in a blank because RefreshDateTexts puts the day straight after it, and its first
// three letters become TodayMonthAbbrev. The empty first entry lets a month's number serve as the
// index.
const char* const MonthNames[13] = {"",        "JANUARY ",  "FEBURARY ", "MARCH ",    "APRIL ",
                                    "MAY ",    "JUNE ",     "JULY ",     "AUGUST ",   "SEPTEMBER ",
                                    "OCTOBER ", "NOVEMBER ", "DECEMBER "};
const char* const WeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

namespace {
constexpr char Vertical = char(179);
constexpr char Horizontal = char(205);

// The numeric value of a picture's text, leading blanks skipped; 0 when it is none.
int NumberOf(const std::string& text) { return std::atoi(text.c_str()); }

// Draws one row's two bars from column 1: the first leaves the cursor in column 2, and 2 + 78 is
// column 80. DrawFrame calls it row after row without moving the cursor, so it counts on the write
// in column 80 wrapping to the next row.
void WriteSideBars() {
    ConsoleWrite(std::string(1, Vertical));
    MoveCursor(CursorColumn() + 78, CursorRow());
    ConsoleWrite(std::string(1, Vertical));
}

void WriteBorderRow(char left, char right) {
    ConsoleWrite(std::string(1, left) + std::string(78, Horizontal) + std::string(1, right));
}
}  // namespace

void UseWorkingWindow() { SetTextWindow(2, 2, 79, 21); }

// Draws from row 2 down: side bars on rows 2 to 21, the divider on 22, bars on 23 and 24, the
// bottom border on 25. The top border has to come after the scrolling, which moves every row. No
// window is set before the drawing, so the whole screen must be the text window on entry.
void DrawFrame() {
    SetBackground(0);
    ClearTextWindow();
    SetForeground(7);
    MoveCursor(1, 2);
    for (int row = 0; row < 20; ++row) WriteSideBars();
    WriteBorderRow(char(198), char(181));
    for (int row = 0; row < 2; ++row) WriteSideBars();
    // Writing the screen's last cell scrolls the whole screen up one row; the scroll
    // down below puts the frame back on rows 2 to 25.
    WriteBorderRow(char(212), char(190));
    ScrollRegionDown(1, 1, ScreenColumns, ScreenRows, 1);
    MoveCursor(1, 1);
    WriteBorderRow(char(213), char(184));
    MoveCursor(36, 1);
    SetForeground(12);
    ConsoleWrite(" Tavolin ");
    UseWorkingWindow();
    SetBackground(0);
    ClearTextWindow();
}

std::string RefreshDateTexts() {
    NowTimeText = FormatNowPicture("HH:mm:ss te");
    std::string shortTime = FormatNowPicture("HH:mm te");
    TodayDayText = FormatTodayPicture("dd");
    TodayYearText = FormatTodayPicture("yyyy");
    TodayYear2Text = FormatTodayPicture("yy").substr(0, 2);
    int month = NumberOf(FormatTodayPicture("MM"));
    // A month outside 1 to 12 gives an empty name and abbreviation and does not read past the
    // table.
    std::string monthName = month >= 1 && month <= 12 ? MonthNames[month] : "";
    TodayMonthAbbrev = monthName.substr(0, 3);
    TodayText.Day = DayNumberFromDate(int16_t(NumberOf(TodayDayText)), int16_t(month),
                                      int16_t(NumberOf(TodayYearText)));
    std::string weekday = WeekdayNames[WeekdayOf(TodayText.Day) % 7];
    return weekday + ", " + monthName + TodayDayText + ", " + TodayYearText + "   -  " +
           shortTime;
}

void DrawStatusLine() {
    RefreshDateTexts();
    SetTextWindow(1, 1, ScreenColumns, ScreenRows);
    MoveCursor(12, 22);
    SetForeground(11);
    ConsoleWrite(" " + TodayMonthAbbrev + " " + TodayDayText + ", " + TodayYearText + " ");
    MoveCursor(56, 22);
    ConsoleWrite(" " + NowTimeText + " ");
    // On 12 November 1990 this joins 12, NOV and 90 into 12NOV90.
    TodayText.Text = (TodayDayText + TodayMonthAbbrev + TodayYear2Text).substr(0, 7);
    UseWorkingWindow();
    SetForeground(15);
}

// DrawStatusLine moves the cursor to write its texts, hence the save and restore around it. The
// working window and foreground colour 15 are still left set.
void DrawStatusLineInPlace() {
    uint16_t position = 0, shape = 0;
    SaveCursor(position, shape);
    DrawStatusLine();
    RestoreCursor(position, shape);
}
