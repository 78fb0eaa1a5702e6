// What the fuzz targets share: a private working directory, a fresh scripted screen,
// and the one way a target reports a broken promise.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "scripted_console.h"

// Prints what went wrong and stops the run, so libFuzzer keeps the input.
[[noreturn]] inline void FuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) FuzzFailure(#condition); \
    } while (0)

// A fresh directory for the run's files, removed at its end. The current directory is
// left alone: libFuzzer writes the corpus and crash files by relative names. Files go
// to memory where the machine offers it, since every save syncs.
inline std::string MakeFuzzDirectory() {
    std::error_code ignored;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ignored))
        base = "/dev/shm";
    std::string pattern = (base / "tavolin-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static std::string dir;
    dir = pattern;
    std::atexit([] {
        std::error_code quiet;
        std::filesystem::remove_all(dir, quiet);
    });
    return pattern;
}

// A blank screen on the given console, with no key, scan code or I/O error left over
// from the input before.
inline void FreshScreen(ScriptedConsole& console) {
    UseConsole(&console);
    Screen = ScreenModel{};
    InitScreenServices();
    ResetKeyboard();
    IoResult();
}
