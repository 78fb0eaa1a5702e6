// The benchmarks' surroundings: a temporary directory as the current one and the screen
// on a scripted console, for the whole run of a benchmark program.
#pragma once

#include <unistd.h>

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
