// The machine's clock as local time: what the terminal console and a run without a
// console read; everything else reads the clock through the active console.
#pragma once

#include "platform/clock_reading.h"

ClockReading ReadWallClock();
