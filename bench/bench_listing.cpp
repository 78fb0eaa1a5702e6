// How long the listing of a ten-year account takes to show: from the key that chooses it
// to the first finished page, waiting at its page pause.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "account/account_files.h"
#include "account/check_sort.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "operations/listing.h"
#include "platform/screen.h"
#include "scripted_console.h"
#include "workplace.h"

namespace {

constexpr int EntryCount = 10000;

// The run's directory with a ten-year account in it.
struct ListingWorkplace : Workplace {
    ListingWorkplace() {
        Console.PatienceTicks = 1;  // the first wait with no key ends the run
        RefreshDateTexts();
        WriteSteadyAccount(EntryCount, EntryCount, 3);
    }
};

ListingWorkplace& Place() {
    static ListingWorkplace place;
    return place;
}

// Runs the listing with the given keys until it waits for one more.
void ListUntilWaiting(const std::string& keys) {
    Place().Console.Keys(keys);
    try {
        UseWorkingWindow();
        ListActivity();
    } catch (const ScriptEnded&) {
    }
    ReleaseEntries(EntryListHead);
}

void BM_ListingFirstPage(benchmark::State& state) {
    Place();
    for (auto _ : state) ListUntilWaiting("");
    state.SetLabel("goal: under 100 ms (the screen follows the key at once)");
}

}  // namespace

BENCHMARK(BM_ListingFirstPage)->Unit(benchmark::kMillisecond);
