// The short ddMMMyy date of entries: written for the listings, read from what the user
// types for a new entry.
#include "account/short_date.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/entries.h"
#include "support/text.h"

const char* const MonthAbbreviations[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

std::string ShortDateText(DayNumber n) {
    // Not a date: it keeps the text it has always had.
    if (n == NoDate) return "0-1";
    int16_t day, month, year;
    DateFromDayNumber(n, day, month, year);
    std::string dayText = std::to_string(day);
    if (day >= 1 && day <= 9) dayText = "0" + dayText;
    // Always two digits, so that every date is seven characters and the columns after it
    // stay in place.
    int lastTwo = (year % 100 + 100) % 100;
    std::string yearText{char('0' + lastTwo / 10), char('0' + lastTwo % 10)};
    std::string monthText = month >= 1 && month <= 12 ? MonthAbbreviations[month - 1] : "";
    return dayText + monthText + yearText;
}

namespace {

// A numeric field of the typed date: leading blanks, an optional sign, then digits up
// to the field's end.
bool FieldNumber(std::string_view field, int& value) {
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    if (i == field.size()) return false;
    int number = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        number = number * 10 + (field[i] - '0');
    }
    value = negative ? -number : number;
    return true;
}

int MonthAt(std::string_view typed, size_t first) {
    if (first + 3 > typed.size()) return 0;
    for (int m = 0; m < 12; ++m)
        if (typed.compare(first, 3, MonthAbbreviations[m]) == 0) return m + 1;
    return 0;
}

int YearOf(DayNumber n) {
    int16_t day, month, year;
    DateFromDayNumber(n, day, month, year);
    return year;
}


constexpr int FirstYear = 1600, LastYear = 3999;

DayNumber DateInYear(int day, int month, int year) {
    // Below 100 the calendar would read the year as 19yy.
    if (year < FirstYear || year > LastYear) return NoDate;
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
}

// A date typed without its year is the one nearest today, so that an entry typed a few
// days late across New Year lands in the year it was written; a tie goes to the past.
DayNumber NearestDate(int day, int month, DayNumber today) {
    int todayYear = YearOf(today);
    DayNumber best = NoDate;
    for (int year = todayYear - 1; year <= todayYear + 1; ++year) {
        DayNumber date = DateInYear(day, month, year);
        if (date == NoDate) continue;
        // Wide enough for any today a caller may pass.
        long long distance = std::llabs((long long)date - today);
        if (best == NoDate || distance < std::llabs((long long)best - today)) best = date;
    }
    return best;
}

}  // namespace

// The year ending in those two digits among the 89 years before today's and the 10
// after: post-dated checks reach a little ahead, everything else typed lies behind.
int WindowedYear(int lastTwo, int todayYear) {
    int first = todayYear - 89;
    int offset = (lastTwo - first) % 100;
    if (offset < 0) offset += 100;
    return first + offset;
}

DayNumber ParseShortDateOn(std::string_view typed, DayNumber today) {
    if (typed.empty()) return today;
    // A field that reaches past the last typed character cannot be read.
    int day = 0;
    size_t monthAt = 2;
    if (typed.size() < 2 || !FieldNumber(typed.substr(0, 2), day)) {
        // One digit of the day, the month right after it.
        if (!IsDigit(typed[0]) || MonthAt(typed, 1) == 0) return today;
        day = typed[0] - '0';
        monthAt = 1;
    }
    int month = MonthAt(typed, monthAt);
    if (month == 0) return today;
    size_t yearAt = monthAt + 3;
    std::string_view rest = typed.substr(yearAt);
    DayNumber date = NoDate;
    int year = 0;
    if (rest.size() >= 4 && IsDigit(rest[0]) && IsDigit(rest[1]) && IsDigit(rest[2]) &&
        IsDigit(rest[3])) {
        // The whole year typed; what follows it is ignored, as after a short date.
        FieldNumber(rest.substr(0, 4), year);
        date = DateInYear(day, month, year);
    } else if (rest.size() >= 2 && FieldNumber(rest.substr(0, 2), year)) {
        if (year < 0) return today;
        date = DateInYear(day, month, WindowedYear(year, YearOf(today)));
    } else {
        date = NearestDate(day, month, today);
    }
    return date == NoDate ? today : date;
}

void ParseShortDate(const std::string& typed, DayNumber today) {
    if (CurrentEntry != nullptr) CurrentEntry->Date = ParseShortDateOn(typed, today);
}
