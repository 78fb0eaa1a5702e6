// Any typed text as an entry's date: it becomes a real date within a hundred years of
// today, or today; and every written date reads back as itself near its own year.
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

// The year field as typed: leading blanks, an optional sign, digits to the field's end.
bool TypedYear(const std::string& typed, int& year) {
    if (typed.size() < 7) return false;
    std::string field = typed.substr(5, 2);
    size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    int sign = 1;
    if (field[i] == '+' || field[i] == '-') sign = field[i++] == '-' ? -1 : 1;
    if (i == field.size()) return false;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        value = value * 10 + (field[i] - '0');
    }
    year = sign * value;
    return true;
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
    FUZZ_CHECK(ShortDateValue(written, today) == n);
}

void CheckTyped(DayNumber today, const std::string& typed) {
    TodayText.Day = today;
    DayNumber date = ShortDateValue(typed, today);
    int typedYear = 0;
    bool readable = TypedYear(typed, typedYear);
    if (readable && typedYear < 0) FUZZ_CHECK(date == today);
    if (date == today) return;
    int16_t day, month, year;
    DateFromDayNumber(date, day, month, year);
    FUZZ_CHECK(DateIsValid(day, month, year));
    FUZZ_CHECK(DayNumberFromDate(day, month, year) == date);
    FUZZ_CHECK(std::memcmp(typed.data() + 2, MonthAbbreviations[month - 1], 3) == 0);
    // A today outside the calendar (no clock gives one) has no window to check.
    if (today < 0 || today > LastValidDay) return;
    int todayYear = YearOf(today);
    if (!readable) {
        FUZZ_CHECK(year == todayYear);
        return;
    }
    // The one year of the window from 89 before today's to 10 after that ends in the
    // typed digits.
    int expected = 0;
    for (int candidate = todayYear - 89; candidate <= todayYear + 10; ++candidate)
        if ((candidate % 100 + 100) % 100 == typedYear) expected = candidate;
    FUZZ_CHECK(year == expected);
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
    FUZZ_CHECK(entry.Date == ShortDateValue(typed, TodayText.Day));
    CurrentEntry = nullptr;
    return 0;
}
