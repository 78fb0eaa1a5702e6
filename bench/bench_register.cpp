// The register on an account of a million entries: how long it takes to open against the
// start of the program, how long each key takes to answer, and what it keeps per entry.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/typed_record.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "operations/account_snapshot.h"
#include "operations/register.h"
#include "operations/totals.h"
#include "platform/files.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "scripted_console.h"
#include "shell/main_menu.h"
#include "workplace.h"

namespace {

constexpr int EntryCount = 1000000;
using Clock = std::chrono::steady_clock;

// Ten years and more of a busy account: a deposit every tenth entry, a text on one entry
// half the account away from today for the search to find.
struct RegisterWorkplace : Workplace {
    RegisterWorkplace() {
        Console.PatienceTicks = 1;
        RefreshDateTexts();
        WriteSteadyAccount(EntryCount, 30000, 200);
        TextChannel texts;
        texts.Bind("Tavol1.TXT");
        texts.Create();
        // Entry 500007: check 21007 of -(500007 % 977) - 0.25.
        texts.Write("5:21007 " + std::to_string(TodayText.Day - (EntryCount - 500007) / 200) +
                    " -7.6025000000E+02 1 ACME HARDWARE\n");
        texts.Close();
    }
};

RegisterWorkplace& Place() {
    static RegisterWorkplace place;
    return place;
}

// Runs a routine until it waits for a key the script lacks.
void UntilWaiting(void (*routine)()) {
    try {
        UseWorkingWindow();
        routine();
    } catch (const ScriptEnded&) {
    }
}

// What a register left when it stopped waiting: its list and its typed record.
void ForgetRegister() {
    ReleaseList();
    ForgetTypedRecord();
    RemoveFile(TypedRecordName);
}

// A start as a fresh run makes it: nothing known yet of the account's file.
void StartToMenu() {
    ForgetSnapshot();
    ForgetProtectedFiles();
    RunTavolin();
}

void BM_StartToTheMenu(benchmark::State& state) {
    Place();
    for (auto _ : state) UntilWaiting(StartToMenu);
    state.SetLabel("the start's time: the register opens within it");
}

void BM_RegisterOpens(benchmark::State& state) {
    Place();
    // The run's first open takes memory the process never had, which some machines are
    // slow to hand out the first time: shown on its own, beside the opens after it.
    Clock::time_point first = Clock::now();
    UntilWaiting(ShowRegister);
    double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    ForgetRegister();
    for (auto _ : state) {
        UntilWaiting(ShowRegister);
        state.PauseTiming();
        ForgetRegister();
        state.ResumeTiming();
    }
    state.counters["first_open_ms"] = firstMs;
    state.SetLabel("goal: within the start's time");
}

void BM_RegisterMemory(benchmark::State& state) {
    Place();
    double perEntry = 0;
    for (auto _ : state) {
        malloc_trim(0);
        size_t before = ResidentBytes();
        UntilWaiting(ShowRegister);
        perEntry = double(ResidentBytes() - before) / EntryCount;
        ForgetRegister();
    }
    state.counters["resident_bytes_per_entry"] = perEntry;
    state.SetLabel("goal: at most 48 bytes an entry");
}

KeyPress Ext(uint8_t scan) {
    return KeyPress{0, scan};
}
std::vector<KeyPress> Typed(const std::string& text) {
    std::vector<KeyPress> keys;
    for (char c : text) keys.push_back(KeyPress{uint8_t(c), 0});
    return keys;
}

// One key's job, typed after the keys that lead to it: the time of the last key is the
// one counted.
struct KeyJob {
    const char* Name;
    std::vector<KeyPress> Before;
    KeyPress Key;
};

std::vector<KeyJob> Jobs() {
    auto edit = [](const std::string& date, const std::string& amount) {
        std::vector<KeyPress> keys = Typed("\r" + date + "\r\r\r" + amount);
        return keys;
    };
    return {
        {"Down", {}, Ext(Scan::Down)},
        {"Up", {}, Ext(Scan::Up)},
        {"PgDn", {}, Ext(Scan::PgDn)},
        {"PgUp", {}, Ext(Scan::PgUp)},
        {"Home", {}, Ext(Scan::Home)},
        {"End", {}, Ext(Scan::End)},
        {"/ a text half a million rows away", Typed("/acme"), KeyPress{13, 0}},
        {"/ an amount in the next rows", Typed("/1500"), KeyPress{13, 0}},
        {"Enter on a changed amount", edit("", "12"), KeyPress{13, 0}},
        {"Enter on a date moving a row to the start", edit("01JAN1601", ""), KeyPress{13, 0}},
        {"U undoing it", {}, KeyPress{'U', 0}},
    };
}

// Every job's key times, from one register opened on the million entries.
const std::map<std::string, std::vector<double>>& KeyTimes() {
    static std::map<std::string, std::vector<double>> times;
    if (!times.empty()) return times;
    Place();
    constexpr int Rounds = 20;
    std::vector<KeyJob> jobs = Jobs();
    std::vector<std::pair<KeyPress, const char*>> script;  // null: not timed
    for (int round = 0; round < Rounds; ++round)
        for (const KeyJob& job : jobs) {
            for (const KeyPress& key : job.Before) script.push_back({key, nullptr});
            script.push_back({job.Key, job.Name});
        }
    size_t next = 0;
    const char* timing = nullptr;
    Clock::time_point sent;
    Place().Console.Generator = [&](KeyPress& key) {
        Clock::time_point now = Clock::now();
        if (timing != nullptr)
            times[timing].push_back(std::chrono::duration<double>(now - sent).count());
        timing = nullptr;
        if (next >= script.size()) return false;
        key = script[next].first;
        timing = script[next].second;
        ++next;
        sent = Clock::now();
        return true;
    };
    UntilWaiting(ShowRegister);
    Place().Console.Generator = nullptr;
    ForgetRegister();
    return times;
}

void BM_RegisterKey(benchmark::State& state, const std::string& name) {
    const std::vector<double>& times = KeyTimes().at(name);
    size_t at = 0;
    for (auto _ : state) state.SetIterationTime(times[at++ % times.size()]);
    state.SetLabel("goal: within 1 to 2 ms");
}

int RegisterKeyBenchmarks() {
    for (const KeyJob& job : Jobs()) {
        std::string name = job.Name;
        benchmark::RegisterBenchmark(("BM_RegisterKey/1000000/" + name).c_str(),
                                     [name](benchmark::State& state) { BM_RegisterKey(state, name); })
            ->UseManualTime()
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int Registered = RegisterKeyBenchmarks();

}  // namespace

BENCHMARK(BM_StartToTheMenu)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RegisterOpens)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RegisterMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
