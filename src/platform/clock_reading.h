// One reading of the clock, as the consoles give it.
#pragma once

struct ClockReading {
    int Year = 1990, Month = 11, Day = 5, Weekday = 1;
    int Hour = 10, Minute = 32, Second = 5, Hundredths = 0;
};
