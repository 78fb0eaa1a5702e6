// The benchmarks' surroundings: a temporary directory as the current one and the screen
// on a scripted console, for the whole run of a benchmark program.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/console_io.h"
#include "platform/screen.h"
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
