// The machine's clocks.
#include "platform/clocks.h"

#include <ctime>

ClockReading ReadWallClock() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    ClockReading reading;
    // tm_year counts from 1900 and tm_mon from 0, so 90 and 10 become 1990 and 11.
    reading.Year = local.tm_year + 1900;
    reading.Month = local.tm_mon + 1;
    reading.Day = local.tm_mday;
    reading.Weekday = local.tm_wday;
    reading.Hour = local.tm_hour;
    reading.Minute = local.tm_min;
    reading.Second = local.tm_sec;
    // Nanoseconds cut down to 0 to 99: 987654321 gives 98.
    reading.Hundredths = int(now.tv_nsec / 10000000);
    return reading;
}

// Setting the wall clock does not move this one; only differences between readings mean anything.
long long NowMs() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}
