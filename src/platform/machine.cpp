// Machine services: the clock through the active console.
#include "platform/machine.h"

#include "platform/console.h"

// Takes one reading of the active console's clock and copies its date fields out, so the four
// values belong together.
void ReadClockDate(int& year, int& month, int& day, int& weekday) {
    ClockReading now = ActiveConsole().ReadClock();
    year = now.Year;
    month = now.Month;
    day = now.Day;
    weekday = now.Weekday;
}

// Takes its own reading, separate from ReadClockDate's, so midnight can fall between the two
// calls.
void ReadClockTime(int& hour, int& minute, int& second, int& hundredths) {
    ClockReading now = ActiveConsole().ReadClock();
    hour = now.Hour;
    minute = now.Minute;
    second = now.Second;
    hundredths = now.Hundredths;
}
