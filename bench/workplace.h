// The benchmarks' surroundings: a temporary directory as the current one and the screen
// on a scripted console, for the whole run of a benchmark program.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "account/account_files.h"
#include "frame/frame.h"
#include "platform/console_io.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "scripted_console.h"

struct Workplace {
    ScriptedConsole Console;
    std::filesystem::path Home = std::filesystem::current_path();
    std::string Dir;
    Workplace() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavolin-bench-XXXXXX").string();
        Dir = mkdtemp(pattern.data());
        std::filesystem::current_path(Dir);
        Console.StepHundredths = 0;
        UseConsole(&Console);
        InitScreenServices();
    }
    ~Workplace() {
        std::filesystem::current_path(Home);
        std::filesystem::remove_all(Dir);
    }
};

// The current account of count entries up to today, perDay of them to a day: a deposit
// every tenth entry, checks numbered from 1000 through checkSpan numbers.
inline void WriteSteadyAccount(int count, int checkSpan, int perDay) {
    TextChannel file;
    file.Bind(CurrentAccountName);
    file.Create();
    for (int i = 0; i < count; ++i) {
        CheckEntry entry;
        entry.CheckNo = i % 10 == 0 ? "DEP" : std::to_string(1000 + i % checkSpan);
        entry.Date = TodayText.Day - (count - i) / perDay;
        entry.Amount = i % 10 == 0 ? 1500.0 : -(i % 977) - 0.25;
        WriteEntry(file, entry);
    }
    file.Close();
}

// The memory the process holds, as the system counts it: for what a step keeps an entry
// (the pool's share of the record and what the heap keeps besides).
inline size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}
