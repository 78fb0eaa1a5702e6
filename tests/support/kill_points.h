// Killing a piece of work at each of its disk steps, and the directory's files around it:
// what the kill-point tests of a change and of the typed record share.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/harness.h"

// The names in the current directory but the printer's file, sorted.
std::vector<std::string> DirectoryNames();

// Every regular file of the directory but the printer's, by name, and putting them back
// in place of whatever is there then.
using Snapshot = std::vector<std::pair<std::string, std::string>>;
Snapshot TakeSnapshot(const ScreenRun& run);
void PutBack(const ScreenRun& run, const Snapshot& files);

// The disk steps the work takes, by name, in this process.
std::vector<std::string> DiskStepsOf(const std::function<void()>& work);
// Forks a child that runs the work and dies of the signal after its step-th disk step;
// false when it ended without reaching that step.
bool StoppedAtStep(const std::function<void()>& work, int step, int signal);
// A balancing in a child that tags the first entry and stops right after its change
// record is put in place; false when it did not stop there.
bool BalancingStoppedAfterItsRecord(ScreenRun& run);
