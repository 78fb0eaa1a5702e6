// Machine services: the clock.
#pragma once

// The clock (local time on the terminal, the script's clock in tests).
void ReadClockDate(int& year, int& month, int& day, int& weekday);
void ReadClockTime(int& hour, int& minute, int& second, int& hundredths);
