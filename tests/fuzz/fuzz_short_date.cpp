// Any typed text as an entry's date: it becomes a real date of the twentieth century or
// today, and a written date with a two-digit year reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "account/entries.h"
#include "account/short_date.h"
#include "fuzz_common.h"
#include "shell/frame.h"
#include "support/calendar.h"

namespace {
const DayNumber FirstOf1900 = DayNumberFromDate(1, 1, 1900);
const DayNumber FirstOf1910 = DayNumberFromDate(1, 1, 1910);
const DayNumber LastOf1999 = DayNumberFromDate(31, 12, 1999);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first four bytes give a day number to write and to stand for today.
    int32_t n = 0;
    if (size >= 4) {
        std::memcpy(&n, data, 4);
        data += 4;
        size -= 4;
    }
    // No today that could stand in for a failed reading of the written date.
    TodayText.Day = NoDate;
    std::string written = ShortDateText(n);
    if (n >= FirstOf1900 && n < FirstOf1910) FUZZ_CHECK(written.size() == 6);
    if (n >= FirstOf1910 && n <= LastOf1999) {
        FUZZ_CHECK(written.size() == 7);
        FUZZ_CHECK(ShortDateValue(written) == n);
    }

    TodayText.Day = n;
    std::string typed(reinterpret_cast<const char*>(data), size);
    DayNumber date = ShortDateValue(typed);
    if (date != TodayText.Day) {
        int16_t day, month, year;
        DateFromDayNumber(date, day, month, year);
        FUZZ_CHECK(DateIsValid(day, month, year));
        FUZZ_CHECK(DayNumberFromDate(day, month, year) == date);
        // Only two characters of the year are read.
        FUZZ_CHECK(year >= 1900 && year <= 1999);
        FUZZ_CHECK(typed.size() >= 5);
        FUZZ_CHECK(std::memcmp(typed.data() + 2, MonthAbbreviations[month - 1], 3) == 0);
    }

    CheckEntry entry;
    CurrentEntry = &entry;
    ParseShortDate(typed);
    FUZZ_CHECK(entry.Date == date);
    CurrentEntry = nullptr;
    return 0;
}
