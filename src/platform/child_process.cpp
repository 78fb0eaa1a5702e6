// Forked children for risky work: a private temporary directory, captured diagnostics, a
// time limit, and the result sent back through a pipe.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/durable_steps.h"

namespace {

// TMPDIR counts only when it names an existing directory, otherwise /tmp is used. mkdtemp fills in
// the XXXXXX and makes the directory for this user alone; an empty result tells RunInChild to give
// up before anything else is made.
std::string MakePrivateDirectory() {
    std::error_code ignored;
    const char* base = std::getenv("TMPDIR");
    std::string root = base != nullptr && *base != 0 && std::filesystem::is_directory(base, ignored)
                           ? base
                           : "/tmp";
    std::string pattern = root + "/tavolin-child-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// An end still at -1 was never opened, so one cleanup serves whichever pipe2 call failed.
void CloseBoth(int pipeEnds[2]) {
    for (int i = 0; i < 2; ++i)
        if (pipeEnds[i] >= 0) close(pipeEnds[i]);
}

// In the child: none of the parent's handlers (its terminal restore) may run here, and a
// crash must leave no core file behind.
[[noreturn]] void RunChild(const ChildSetup& setup, const std::string& directory, int outEnd,
                           int errorEnd,
                           FunctionRef<int(const std::string&, std::string&)> work) {
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                       SIGTSTP, SIGPIPE, SIGXFSZ})
        ::signal(signal, SIG_DFL);
    // The signal mask is inherited through fork, so a signal the parent had blocked would
    // otherwise stay blocked here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    int null = open("/dev/null", O_RDONLY);
    // Standard output and error share one pipe, so stray prints from the work land in run.Errors
    // and never mix with its result. The copies dup2 makes do not carry O_CLOEXEC.
    if (null < 0 || dup2(null, 0) < 0 || dup2(errorEnd, 1) < 0 || dup2(errorEnd, 2) < 0) _exit(126);
    setenv("TMPDIR", directory.c_str(), 1);
    for (const auto& [name, value] : setup.Environment) setenv(name.c_str(), value.c_str(), 1);
    // TZ may just have been set above, and the C library must read it again before the work
    // converts times.
    tzset();

    std::string output;
    int code = work(directory, output);
    // _exit skips the parent's atexit handlers but also leaves stdio unflushed, so captured text
    // still buffered would be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    if (!WriteAll(outEnd, output.data(), output.size())) _exit(125);
    // Only the low eight bits survive: a result of 256 would reach the parent as 0, so work must
    // keep to 0 to 255.
    _exit(code & 0xff);
}

}  // namespace

void RunInChild(const ChildSetup& setup,
                FunctionRef<int(const std::string& directory, std::string& output)> work,
                ChildRun& run) {
    run = ChildRun{};
    std::string directory = MakePrivateDirectory();
    if (directory.empty()) return;
    int outPipe[2] = {-1, -1}, errorPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
        CloseBoth(outPipe);
        CloseBoth(errorPipe);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        return;
    }
    // What stdio holds must not be written a second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        close(outPipe[0]);
        close(errorPipe[0]);
        RunChild(setup, directory, outPipe[1], errorPipe[1], work);
    }
    // The parent must drop its write ends, or the reads below would never see end of file after
    // the child closes its own.
    close(outPipe[1]);
    close(errorPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errorPipe[0]);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        return;
    }
    run.Started = true;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.TimeoutSeconds);
    struct pollfd ends[2] = {{outPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
    std::string* into[2] = {&run.Output, &run.Errors};
    int open = 2;
    bool stop = false;
    char piece[65536];
    while (open > 0 && !stop) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            run.TimedOut = stop = true;
            break;
        }
        // Waits for at most a second at a time: 2500 ms left gives 1000, 300 left gives 300. A
        // timeout or an interrupting signal skips the reads and the deadline is checked again.
        int ready = poll(ends, 2, int(left > 1000 ? 1000 : left));
        if (ready < 0 && errno != EINTR) {
            stop = true;  // the child is not watched any more, so it is ended
            break;
        }
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            ssize_t got = read(ends[i].fd, piece, sizeof piece);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                close(ends[i].fd);
                // poll ignores a negative descriptor, so the other pipe can go on alone.
                ends[i].fd = -1;
                --open;
                continue;
            }
            into[i]->append(piece, size_t(got));
            // Both streams count towards one limit, checked after the append, so the strings may
            // end slightly above it.
            if (run.Output.size() + run.Errors.size() > setup.OutputLimit)
                run.TooLarge = stop = true;
        }
    }
    if (stop) kill(child, SIGKILL);
    for (auto& end : ends)
        if (end.fd >= 0) close(end.fd);

    // A child that closed its output but runs on is given the rest of its time, no more.
    int status = 0;
    pid_t waited;
    for (;;) {
        // Once the child is killed the wait may block; until then WNOHANG returns 0 while it runs,
        // and the deadline stays in force.
        waited = waitpid(child, &status, stop ? 0 : WNOHANG);
        if (waited < 0 && errno == EINTR) continue;
        if (waited != 0 || stop) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            run.TimedOut = stop = true;
            kill(child, SIGKILL);
            continue;
        }
        usleep(5000);
    }
    if (waited != child) {
        // Reaped elsewhere: nothing says how it ended, so it did not succeed.
    } else if (WIFEXITED(status)) {
        run.Exited = true;
        run.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.Signal = WTERMSIG(status);
    }
    // A child may exit with 0 just before the kill. Clearing Exited keeps a stopped run from
    // succeeding, even after a poll failure, which sets neither TimedOut nor TooLarge.
    if (stop) run.Exited = false;
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}
