// Any typed text as an entry's date: it becomes the year typed, a date within a hundred
// years of today, the nearest date, or today; every written date reads back as itself
// near its own year.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "account/entries.h"
#include "account/short_date.h"
#include "fuzz_common.h"
#include "frame/frame.h"
#include "support/calendar.h"

namespace {

const DayNumber LastValidDay = DayNumberFromDate(31, 12, 3999);

int YearOf(DayNumber n) {
    int16_t day, month, year;
    DateFromDayNumber(n, day, month, year);
    return year;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The year as typed after the month: four digits, or a field of two characters of
// leading blanks, an optional sign and digits.
enum class YearForm { None, Whole, Short };
YearForm TypedYear(const std::string& typed, size_t at, int& year) {
    if (typed.size() >= at + 4 && IsDigit(typed[at]) && IsDigit(typed[at + 1]) &&
        IsDigit(typed[at + 2]) && IsDigit(typed[at + 3])) {
        year = std::stoi(typed.substr(at, 4));
        return YearForm::Whole;
    }
    if (typed.size() < at + 2) return YearForm::None;
    std::string field = typed.substr(at, 2);
    size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return YearForm::None;
    int sign = 1;
    if (field[i] == '+' || field[i] == '-') sign = field[i++] == '-' ? -1 : 1;
    if (i == field.size()) return YearForm::None;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (!IsDigit(field[i])) return YearForm::None;
        value = value * 10 + (field[i] - '0');
    }
    year = sign * value;
    return YearForm::Short;
}

DayNumber Distance(DayNumber a, DayNumber b) {
    return a > b ? a - b : b - a;
}

void CheckWritten(DayNumber n, uint8_t ahead) {
    std::string written = ShortDateText(n);
    if (n < 0 || n > LastValidDay) return;
    FUZZ_CHECK(written.size() == 7);
    int year = YearOf(n);
    FUZZ_CHECK(written[5] == char('0' + year % 100 / 10) && written[6] == char('0' + year % 10));
    // Today from 10 years before the date's year to 89 after it, never the date itself,
    // so that a reading that fell back to today is seen.
    int todayYear = year - 10 + ahead % 100;
    DayNumber today = DayNumberFromDate(1, 1, int16_t(todayYear));
    if (today == n) today = DayNumberFromDate(2, 1, int16_t(todayYear));
    if (todayYear < 1600 || todayYear > 3999) return;
    TodayText.Day = today;
    FUZZ_CHECK(ParseShortDateOn(written, today) == n);
}

void CheckTyped(DayNumber today, const std::string& typed) {
    TodayText.Day = today;
    DayNumber date = ParseShortDateOn(typed, today);
    if (date == today) return;
    int16_t day, month, year;
    DateFromDayNumber(date, day, month, year);
    FUZZ_CHECK(DateIsValid(day, month, year));
    FUZZ_CHECK(DayNumberFromDate(day, month, year) == date);
    // The month after a day of two characters, or of one digit.
    FUZZ_CHECK(typed.size() >= 4);
    size_t monthAt = IsDigit(typed[1]) ? 2 : 1;
    FUZZ_CHECK(typed.size() >= monthAt + 3);
    FUZZ_CHECK(std::memcmp(typed.data() + monthAt, MonthAbbreviations[month - 1], 3) == 0);
    if (monthAt == 1) FUZZ_CHECK(typed[0] - '0' == day);
    // A today outside the calendar (no clock gives one) has no window to check.
    if (today < 0 || today > LastValidDay) return;
    int todayYear = YearOf(today);
    int typedYear = 0;
    switch (TypedYear(typed, monthAt + 3, typedYear)) {
        case YearForm::Whole:
            FUZZ_CHECK(year == typedYear);
            return;
        case YearForm::Short: {
            FUZZ_CHECK(typedYear >= 0);
            // The one year of the window from 89 before today's to 10 after that ends in
            // the typed digits.
            int expected = 0;
            for (int candidate = todayYear - 89; candidate <= todayYear + 10; ++candidate)
                if ((candidate % 100 + 100) % 100 == typedYear) expected = candidate;
            FUZZ_CHECK(year == expected);
            return;
        }
        case YearForm::None:
            // The nearest of that day in the years around today's, the past on a tie.
            FUZZ_CHECK(year >= todayYear - 1 && year <= todayYear + 1);
            for (int candidate = todayYear - 1; candidate <= todayYear + 1; ++candidate) {
                if (candidate < 1600 || candidate > 3999) continue;
                DayNumber other = DayNumberFromDate(day, month, int16_t(candidate));
                if (other == NoDate || other == date) continue;
                FUZZ_CHECK(Distance(other, today) > Distance(date, today) ||
                           (Distance(other, today) == Distance(date, today) && date < other));
            }
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first four bytes give a day number to write and to stand for today, the fifth
    // how far today's year lies after the written date's.
    int32_t n = 0;
    if (size >= 4) {
        std::memcpy(&n, data, 4);
        data += 4;
        size -= 4;
    }
    uint8_t ahead = 0;
    if (size >= 1) {
        ahead = data[0];
        ++data;
        --size;
    }
    CheckWritten(n, ahead);

    std::string typed(reinterpret_cast<const char*>(data), size);
    CheckTyped(n, typed);

    CheckEntry entry;
    CurrentEntry = &entry;
    ParseShortDate(typed, TodayText.Day);
    FUZZ_CHECK(entry.Date == ParseShortDateOn(typed, TodayText.Day));
    CurrentEntry = nullptr;
    return 0;
}
