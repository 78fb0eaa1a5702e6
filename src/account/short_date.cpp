// The short ddMMMyy date of entries: written for the listings, read from what the user
// types for a new entry.
#include "account/short_date.h"

#include <cstdint>
#include <cstring>
#include <string>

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
bool FieldNumber(const char* field, size_t length, int& value) {
    size_t i = 0;
    while (i < length && field[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    if (i == length) return false;
    int number = 0;
    for (; i < length; ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        number = number * 10 + (field[i] - '0');
    }
    value = negative ? -number : number;
    return true;
}

int YearOf(DayNumber today) {
    int16_t day, month, year;
    DateFromDayNumber(today, day, month, year);
    return year;
}

}  // namespace

// Post-dated checks reach a little ahead, everything else typed lies behind.
int WindowedYear(int lastTwo, int todayYear) {
    int first = todayYear - 89;
    int offset = (lastTwo - first) % 100;
    if (offset < 0) offset += 100;
    return first + offset;
}

DayNumber ShortDateValue(const std::string& typed, DayNumber today) {
    if (typed.empty()) return today;
    std::string buffer(typed.size() + 1, '\0');
    TextToZeroTerminated(typed, buffer.data());
    // The terminating 0 stands just after the last typed character; a field that
    // reaches it, or would run past it, cannot be read.
    size_t terminator = typed.size();
    auto readable = [&](size_t first, size_t length) { return first + length <= terminator; };

    int day = 0;
    if (!readable(0, 2) || !FieldNumber(&buffer[0], 2, day)) return today;
    int month = 0;
    if (readable(2, 3)) {
        for (int m = 0; m < 12; ++m)
            if (std::memcmp(&buffer[2], MonthAbbreviations[m], 3) == 0) month = m + 1;
    }
    if (month == 0) return today;
    // An unreadable year field is the current year.
    int year = YearOf(today);
    int typedYear = 0;
    if (readable(5, 2) && FieldNumber(&buffer[5], 2, typedYear)) {
        if (typedYear < 0) return today;
        year = WindowedYear(typedYear, year);
    }
    if (year > INT16_MAX) return today;  // past every valid year
    DayNumber date = DayNumberFromDate(int16_t(day), int16_t(month), int16_t(year));
    return date == NoDate ? today : date;
}

void ParseShortDate(const std::string& typed, DayNumber today) {
    if (CurrentEntry != nullptr) CurrentEntry->Date = ShortDateValue(typed, today);
}
