// How fast amounts, dates and times are turned into text: the listing and the status
// line call these once per entry and once per pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/calendar.h"
#include "support/numbers.h"
#include "support/pictures.h"

namespace {

// Signs alternate and sizes grow: 0.005, then -37.135, up to about -37092.875. The added half cent
// makes two-decimal rounding do some work.
std::vector<double> SomeAmounts() {
    std::vector<double> amounts;
    for (int i = 0; i < 1000; ++i) amounts.push_back((i % 2 ? -1 : 1) * (i * 37.13 + 0.005));
    return amounts;
}

void AmountPicture(benchmark::State& state) {
    std::vector<double> amounts = SomeAmounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumberPicture("######.##", amounts[i]));
        // Wraps round, so the amounts are taken in turn however many iterations run.
        i = (i + 1) % amounts.size();
    }
}
BENCHMARK(AmountPicture);

void AmountText(benchmark::State& state) {
    std::vector<double> amounts = SomeAmounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FixedAmountText(amounts[i], 2));
        i = (i + 1) % amounts.size();
    }
}
BENCHMARK(AmountText);

void HugeAmountPicture(benchmark::State& state) {
    // 1e300 has 301 digits before the point and the picture only 255 places, so this times a value
    // that cannot fit.
    std::string picture(255, '#');
    for (auto _ : state) benchmark::DoNotOptimize(FormatNumberPicture(picture, 1e300));
}
BENCHMARK(HugeAmountPicture);

void DayNumberRoundTrip(benchmark::State& state) {
    DayNumber n = 0;
    for (auto _ : state) {
        int16_t d = 0, m = 0, y = 0;
        DateFromDayNumber(n, d, m, y);
        benchmark::DoNotOptimize(DayNumberFromDate(d, m, y));
        // 97 shares no factor with 876582, so n passes through every day from 0 to 876581 before
        // one repeats.
        n = (n + 97) % 876582;
    }
}
BENCHMARK(DayNumberRoundTrip);

void ClockPicture(benchmark::State& state) {
    TimeOfDay t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatTimePicture("HH:mm:ss te", t));
        // One second on each pass, back to 0 after 86399, the last second of the day.
        t = (t + 1) % 86400;
    }
}
BENCHMARK(ClockPicture);

}  // namespace
