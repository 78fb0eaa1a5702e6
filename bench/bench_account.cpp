// How the account data layer scales: loading, totalling, sorting and saving accounts of
// a thousand to a million entries, the old exchange passes beside the sort, and the
// memory an entry takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "account/account_files.h"
#include "account/check_sort.h"
#include "account/entries.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "operations/account_snapshot.h"
#include "operations/totals.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "workplace.h"

namespace {

// The run's directory and console, with the working window and a today after every date.
struct AccountWorkplace : Workplace {
    AccountWorkplace() {
        UseWorkingWindow();
        TodayText.Day = 200000;
    }
};

AccountWorkplace& Place() {
    static AccountWorkplace place;
    return place;
}

struct Contents {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
};

// An account as adding leaves it before the sort: check numbers in no order, codes and
// duplicates among them, cents amounts.
std::vector<Contents> Account(size_t count) {
    static const char* const codes[] = {"DEP", "XDEP", "BAL", "SC", "TELR"};
    std::mt19937 rng{unsigned(count)};
    std::vector<Contents> entries(count);
    for (Contents& e : entries) {
        bool code = rng() % 5 == 0;
        e.CheckNo = code ? codes[rng() % 5] : std::to_string(rng() % 100000);
        e.Date = DayNumber(140000 + rng() % 5000);
        double cents = double(rng() % 10000000) / 100;
        e.Amount = code && e.CheckNo[0] != 'S' && e.CheckNo[0] != 'T' ? cents : -cents;
    }
    return entries;
}

// The list with the given contents from the head.
void BuildList(const std::vector<Contents>& entries) {
    EntryListHead = nullptr;
    for (size_t i = entries.size(); i-- > 0;) {
        CheckEntry* e = NewEntry();
        e->CheckNo = entries[i].CheckNo;
        e->Date = entries[i].Date;
        e->Amount = entries[i].Amount;
        PushEntry(e);
    }
}

void Refill(const std::vector<Contents>& entries) {
    CheckEntry* e = EntryListHead;
    for (const Contents& c : entries) {
        e->CheckNo = c.CheckNo;
        e->Date = c.Date;
        e->Amount = c.Amount;
        e = e->Next;
    }
}

void Release() {
    ReleaseEntries(EntryListHead);
    EntryListHead = CurrentEntry = nullptr;
}

void Save() {
    AccountFile.Bind(CurrentAccountName);
    AccountFile.Create();
    SecondFile.Bind(NullDeviceName);
    SecondFile.Create();
    SaveEntries(EntryListHead);
    AccountFile.Close();
    SecondFile.Close();
}

// The account file of that many entries, written once.
void PrepareFile(size_t count) {
    Place();
    BuildList(Account(count));
    Save();
    Release();
}

// The goals are set for the largest account: a million entries each way in half a second.
void MillionGoal(benchmark::State& state, size_t count) {
    if (count >= 1000000) state.SetLabel("goal: under 500 ms");
}

void BM_Load(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    PrepareFile(count);
    for (auto _ : state) {
        LoadAccount();
        benchmark::DoNotOptimize(EntryListHead);
        state.PauseTiming();
        Release();
        state.ResumeTiming();
    }
    MillionGoal(state, count);
    state.SetItemsProcessed(state.iterations() * int64_t(count));
    state.counters["file_bytes"] = double(std::filesystem::file_size(CurrentAccountName));
}

// The start's summary bar: the file read through once, its sums from the last entry. Each
// pass forgets what the last one found, as a fresh start knows nothing of the file.
void BM_SummaryBar(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    PrepareFile(count);
    for (auto _ : state) {
        ForgetSnapshot();
        DrawSummaryBar();
        benchmark::DoNotOptimize(ActivityTotals);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

// The reading alone: every entry parsed and handed to a visitor that keeps nothing.
void BM_Scan(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    PrepareFile(count);
    for (auto _ : state) {
        double sum = 0;
        ScanAccount([&sum](const CheckEntry& entry) { sum += entry.Amount; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

// A listing's reading: every entry from the file's end, after a summary found them all
// in the writer's layout.
void BM_ListedFromLast(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    PrepareFile(count);
    DrawSummaryBar();
    for (auto _ : state) {
        ListedAccount account;
        double sum = 0;
        if (account.Open())
            while (const CheckEntry* entry = account.Next()) sum += entry->Amount;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

// The totals a save keeps, over a loaded list.
void BM_Totals(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    Place();
    BuildList(Account(count));
    for (auto _ : state) {
        AccountSums sums;
        for (const CheckEntry* entry = EntryListHead; entry != nullptr; entry = entry->Next)
            sums.Add(*entry);
        benchmark::DoNotOptimize(sums.Totals());
    }
    Release();
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

void BM_Sort(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    Place();
    std::vector<Contents> entries = Account(count);
    BuildList(entries);
    for (auto _ : state) {
        state.PauseTiming();
        Refill(entries);
        state.ResumeTiming();
        SortByCheckNumber();
    }
    Release();
    MillionGoal(state, count);
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

// The n passes of adjacent exchanges that the sort replaces.
void SortByPasses(CheckEntry* head) {
    long n = CountEntries(head);
    for (long pass = 0; pass < n; ++pass) {
        for (CheckEntry* a = head; a != nullptr && a->Next != nullptr; a = a->Next) {
            CheckEntry* b = a->Next;
            if (CheckNumberValue(b->CheckNo) < CheckNumberValue(a->CheckNo)) {
                std::swap(a->CheckNo, b->CheckNo);
                std::swap(a->Date, b->Date);
                std::swap(a->Amount, b->Amount);
            }
        }
    }
}

void BM_SortByPasses(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    Place();
    std::vector<Contents> entries = Account(count);
    BuildList(entries);
    for (auto _ : state) {
        state.PauseTiming();
        Refill(entries);
        state.ResumeTiming();
        SortByPasses(EntryListHead);
    }
    Release();
    state.SetLabel("the old exchange passes, beside the sort at 10000");
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

void BM_Save(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    Place();
    BuildList(Account(count));
    for (auto _ : state) Save();
    Release();
    MillionGoal(state, count);
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

// What QUIT in adding does to the list: the sort that moves the contents, then the save.
void BM_SortedSave(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    Place();
    std::vector<Contents> entries = Account(count);
    BuildList(entries);
    for (auto _ : state) {
        state.PauseTiming();
        Refill(entries);
        state.ResumeTiming();
        SortEntriesByCheckNumber(EntryListHead);
        AccountFile.Bind(CurrentAccountName);
        AccountFile.Create();
        SaveEntries(EntryListHead);
        AccountFile.Close();
    }
    Release();
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

void BM_MemoryPerEntry(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    PrepareFile(count);
    double perEntry = 0;
    for (auto _ : state) {
        malloc_trim(0);
        size_t before = ResidentBytes();
        LoadAccount();
        size_t after = ResidentBytes();
        perEntry = double(after - before) / double(count);
        state.PauseTiming();
        Release();
        state.ResumeTiming();
    }
    state.counters["resident_bytes_per_entry"] = perEntry;
    state.SetLabel("goal: at most 48 bytes an entry");
    state.counters["sizeof_CheckEntry"] = double(sizeof(CheckEntry));
}

}  // namespace

BENCHMARK(BM_Load)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryBar)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListedFromLast)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Totals)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPasses)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedSave)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerEntry)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
