// The machine's two clocks: local time, which the terminal console and a run without a
// console read (everything else reads it through the active console), and a clock that
// only goes forward, for the deadlines of the platform's own waits.
#pragma once

#include "platform/clock_reading.h"

ClockReading ReadWallClock();
// Milliseconds of the clock that only goes forward.
long long NowMs();
