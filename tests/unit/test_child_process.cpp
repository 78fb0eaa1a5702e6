// Work done in a forked child: what it gives back, what it says, how it ends, and the
// private temporary directory that does not outlive it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace {

// Twenty seconds is ample for these callbacks, and it turns a child that hangs into a failed test
// instead of a stuck run.
ChildSetup QuickSetup() {
    ChildSetup setup;
    setup.TimeoutSeconds = 20;
    return setup;
}

TEST(ChildProcess, OutputDiagnosticsAndEnvironment) {
    ChildSetup setup = QuickSetup();
    setup.Environment = {{"TZ", "UTC"}, {"TAVOLIN_CHILD_TEST", "given"}};
    std::string seen;
    ChildRun run;
    RunInChild(
        setup,
        [](const std::string& directory, std::string& output) {
            const char* tmp = std::getenv("TMPDIR");
            const char* given = std::getenv("TAVOLIN_CHILD_TEST");
            // The directory goes last so that the parent can cut it off at the last bar; its name
            // differs from run to run and cannot be compared with a fixed text.
            output = std::string(std::getenv("TZ")) + "|" + (given ? given : "") + "|" +
                     (tmp != nullptr && directory == tmp ? "private" : "shared") + "|" + directory;
            std::fputs("to standard output\n", stdout);
            // Output to anything but a terminal is normally held in a buffer, while standard error
            // is not. Without the flush the two lines could arrive in the wrong order.
            std::fflush(stdout);
            std::fputs("to standard error\n", stderr);
            return 0;
        },
        run);
    ASSERT_TRUE(run.Succeeded());
    EXPECT_EQ(run.Output.substr(0, run.Output.rfind('|')), "UTC|given|private");
    // Both streams are collected in Errors, in the order written. Output carries only the string
    // the callback filled in.
    EXPECT_EQ(run.Errors, "to standard output\nto standard error\n");
    std::string directory = run.Output.substr(run.Output.rfind('|') + 1);
    EXPECT_FALSE(directory.empty());
    EXPECT_FALSE(std::filesystem::exists(directory));
    // The variable was set for the child alone; the parent's environment must stay as it was.
    EXPECT_EQ(std::getenv("TAVOLIN_CHILD_TEST"), nullptr);
}

TEST(ChildProcess, FilesLeftInTheDirectoryGoWithIt) {
    ChildRun run;
    RunInChild(
        QuickSetup(),
        [](const std::string& directory, std::string& output) {
            std::filesystem::create_directory(directory + "/inner");
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the child ends. A file inside a subdirectory means the cleanup has to go down
            // the tree.
            std::ofstream(directory + "/inner/left") << "x";
            output = directory;
            return 0;
        },
        run);
    ASSERT_TRUE(run.Succeeded());
    EXPECT_FALSE(std::filesystem::exists(run.Output));
}

TEST(ChildProcess, HowItEnds) {
    ChildRun run;
    RunInChild(
        QuickSetup(),
        [](const std::string&, std::string& output) {
            output = "partial";
            return 3;
        },
        run);
    EXPECT_TRUE(run.Exited);
    // The callback's return value becomes the exit code. What it put in the output still arrives,
    // although the run does not count as a success.
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_EQ(run.Output, "partial");

    // The same run object is used again on purpose: Exited was true after the first child and has
    // to be cleared by this one.
    RunInChild(
        QuickSetup(),
        [](const std::string&, std::string&) -> int {
            std::raise(SIGSEGV);
            return 0;
        },
        run);
    EXPECT_FALSE(run.Exited);
    EXPECT_EQ(run.Signal, SIGSEGV);
    EXPECT_FALSE(run.Succeeded());

    ChildSetup brief = QuickSetup();
    // One second against a sleep of sixty. The child is ended with SIGKILL, and TimedOut tells
    // this from a kill that came from elsewhere.
    brief.TimeoutSeconds = 1;
    RunInChild(
        brief,
        [](const std::string&, std::string&) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            return 0;
        },
        run);
    EXPECT_TRUE(run.TimedOut);
    EXPECT_EQ(run.Signal, SIGKILL);
    EXPECT_FALSE(run.Succeeded());

    ChildSetup small = QuickSetup();
    // The callback returns 0 but offers 1048576 bytes against a limit of 1000, so a zero return
    // alone does not make a run succeed.
    small.OutputLimit = 1000;
    RunInChild(
        small,
        [](const std::string&, std::string& output) {
            output.assign(1 << 20, 'x');
            return 0;
        },
        run);
    EXPECT_TRUE(run.TooLarge);
    EXPECT_FALSE(run.Succeeded());
}

// A large result and a lot said on standard error at once: neither pipe may block the other.
TEST(ChildProcess, LargeOutputAndDiagnosticsTogether) {
    ChildRun run;
    RunInChild(
        QuickSetup(),
        [](const std::string&, std::string& output) {
            // Three MiB of result and one MiB of diagnostics are both far more than a pipe
            // normally holds, 64 KiB by default on Linux. The parent has to drain both while the
            // child is still writing.
            output.assign(3 << 20, 'o');
            std::string said(1 << 20, 'e');
            std::fwrite(said.data(), 1, said.size(), stderr);
            return 0;
        },
        run);
    ASSERT_TRUE(run.Succeeded());
    EXPECT_EQ(run.Output.size(), size_t(3 << 20));
    EXPECT_EQ(run.Errors.size(), size_t(1 << 20));
}

}  // namespace
