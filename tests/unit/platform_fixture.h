// Small fixtures for the platform's own tests: a fresh screen on a scripted console, and
// a fresh temporary directory that is left again at the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "scripted_console.h"

// Each fixture changes state of the whole process in its constructor and lets go of it in its
// destructor, so a test holds one as a local for as long as it needs it. FreshScreen resets the
// global Screen and puts its own console in use; TempDir moves the current directory, which is
// where the relative names given to Write and Read then lead.
struct FreshScreen {
    ScriptedConsole Console;
    FreshScreen() {
        Console.StepHundredths = 0;
        UseConsole(&Console);
        Screen = ScreenModel{};
        InitScreenServices();
        IoResult();
    }
    ~FreshScreen() {
        IoResult();
        // Console dies with this object, so it must not stay the one in use.
        UseConsole(nullptr);
    }
    FreshScreen(const FreshScreen&) = delete;
    FreshScreen& operator=(const FreshScreen&) = delete;
};

struct TempDir {
    std::filesystem::path Original;
    std::filesystem::path Path;
    TempDir() {
        Original = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "tavolin-unit-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Path = pattern;
        std::filesystem::current_path(Path);
    }
    ~TempDir() {
        // Leaves the directory before it is removed; the error code keeps a failed removal from
        // throwing out of the destructor.
        std::filesystem::current_path(Original);
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Read(const std::string& name) {
        // A missing file reads as an empty string, just like an empty file.
        std::ifstream in(name, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // The names in the directory, sorted, to see what a save left behind.
    std::string Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string all;
        // A blank follows the last name too: files b and a give "a b ".
        for (const std::string& name : names) all += name + " ";
        return all;
    }
};
