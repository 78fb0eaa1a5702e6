// Disk steps counted and killed at, and the directory kept aside and put back.
#include "support/kill_points.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "operations/balancing.h"
#include "platform/fault_hooks.h"
#include "platform/keyboard.h"

namespace {
// Plain process memory: a forked child counts in its own copy, and the parent's values stay as
// they were.
int StepsSeen = 0, KillAtStep = 0, KillSignal = SIGKILL;
std::vector<std::string> StepNames;

void CountStep(const char* step) {
    ++StepsSeen;
    StepNames.push_back(step);
}

void DieAtStep(const char*) {
    // Counted before comparing, so steps number from 1, and a KillAtStep of 0 never matches.
    if (++StepsSeen == KillAtStep) kill(getpid(), KillSignal);
}
}  // namespace

std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator("."))
        if (item.path().filename() != "printer.out")
            names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Snapshot TakeSnapshot(const ScreenRun& run) {
    Snapshot files;
    for (const std::string& name : DirectoryNames())
        if (std::filesystem::is_regular_file(name)) files.emplace_back(name, run.ReadFile(name));
    return files;
}

void PutBack(const ScreenRun& run, const Snapshot& files) {
    // Everything goes first, so files made since the snapshot do not survive beside the restored
    // ones.
    for (const std::string& name : DirectoryNames()) std::filesystem::remove_all(name);
    for (const auto& [name, bytes] : files) run.WriteFile(name, bytes);
}

std::vector<std::string> DiskStepsOf(const std::function<void()>& work) {
    StepsSeen = 0;
    StepNames.clear();
    DiskStepHook = CountStep;
    work();
    DiskStepHook = nullptr;
    // The name at index 0 belongs to step 1 of StoppedAtStep.
    return StepNames;
}

bool StoppedAtStep(const std::function<void()>& work, int step, int signal) {
    pid_t child = fork();
    if (child == 0) {
        StepsSeen = 0;
        KillAtStep = step;
        KillSignal = signal;
        DiskStepHook = DieAtStep;
        work();
        _exit(0);
    }
    // Work that finishes before reaching the step exits with 0, which gives false, as does a
    // failed fork.
    return child > 0 && Reap(child) == 1000 + signal;
}

bool BalancingStoppedAfterItsRecord(ScreenRun& run) {
    pid_t child = fork();
    if (child == 0) {
        DiskStepHook = [](const char* step) {
            // Status 0 is given only here; a run that ends without this step gives 1, so the
            // parent can tell them apart.
            if (std::string(step) == "record renamed") _exit(0);
        };
        run.Console.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1);
        run.Run(BalanceAccount);
        _exit(1);
    }
    return child > 0 && Reap(child) == 0;
}
