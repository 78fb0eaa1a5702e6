// Machine services: the clock through the active console, and the steady clock of the
// platform's own waits.
#include "platform/machine.h"

#include <ctime>

#include "platform/console.h"
#include "platform/platform_shared.h"

long long PlatformShared::NowMs() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void ReadClockDate(int& year, int& month, int& day, int& weekday) {
    ClockReading now = ActiveConsole().ReadClock();
    year = now.Year;
    month = now.Month;
    day = now.Day;
    weekday = now.Weekday;
}

void ReadClockTime(int& hour, int& minute, int& second, int& hundredths) {
    ClockReading now = ActiveConsole().ReadClock();
    hour = now.Hour;
    minute = now.Minute;
    second = now.Second;
    hundredths = now.Hundredths;
}
