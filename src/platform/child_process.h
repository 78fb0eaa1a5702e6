// Work that must not take the program down with it (a library reading an untrusted file)
// done in a forked child: a time limit, its own temporary directory, its diagnostics
// captured, and only its result sent back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/function_ref.h"

struct ChildSetup {
    int TimeoutSeconds = 20;
    // Set in the child before the work runs (TZ, for instance); TMPDIR is set anyway.
    std::vector<std::pair<std::string, std::string>> Environment;
    // Output and diagnostics past this many bytes stop the child: a failure.
    size_t OutputLimit = 64u << 20;
};

struct ChildRun {
    bool Started = false;  // the directory, the pipes and the child could be made
    bool Exited = false;   // it ended by itself, with ExitCode
    int ExitCode = -1;
    int Signal = 0;         // the signal that ended it, 0 if none
    bool TimedOut = false;  // stopped at the time limit
    bool TooLarge = false;  // stopped at the output limit
    std::string Output;     // what the work gave back
    std::string Errors;     // what it wrote on its standard error and output
    // True when the work ran to its end and said so with exit code 0.
    bool Succeeded() const { return Started && Exited && ExitCode == 0 && !TimedOut && !TooLarge; }
};

// Runs work(directory, output) in a forked child whose TMPDIR is a fresh private
// directory (also given as directory), which is removed with all it holds afterwards.
// The child's standard input is the null device; its standard output and error are
// captured into run.Errors. What the work puts in output reaches run.Output; its result
// is the child's exit code. A child still running at the time limit is killed.
void RunInChild(const ChildSetup& setup,
                FunctionRef<int(const std::string& directory, std::string& output)> work,
                ChildRun& run);
