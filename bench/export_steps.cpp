// The real program's export of a long account, its output read from a pipe as a pager or
// another tool reads it: the time taken and the peak memory beyond the export of an empty
// account. Prints tab-separated rows (measure, figure, goal).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "long_account.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The peak a step may take beyond the empty export, as the screens' steps may.
constexpr double PeakPerEntryGoal = 48;

struct Outcome {
    double Ms = 0;
    long PeakKb = 0;
    size_t Bytes = 0;  // of the output
};

// The program's export in dir, its output drained from a pipe.
bool RunExport(const std::string& program, const fs::path& dir, const char* format, Outcome& out) {
    int pipe[2];
    if (::pipe(pipe) != 0) return false;
    // Taken before the fork, so the time covers creating the process, its exec, the draining of
    // the pipe and its exit.
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    // The child's failures leave through _exit, which does not flush the stdio buffers copied from
    // the parent; 126 and 127 are non-zero, so the parent reports a failed export.
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(pipe[1], STDOUT_FILENO);
        close(pipe[0]);
        close(pipe[1]);
        std::string option = std::string("--export=") + format;
        execl(program.c_str(), program.c_str(), option.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its own write end: read returns 0 only when no process holds one,
    // and the loop below would otherwise wait forever.
    close(pipe[1]);
    if (pid < 0) return false;
    static char buffer[1 << 16];
    // Drains to the end of the output, so that a full pipe does not hold the program up. A read
    // interrupted by a signal is tried again; another error ends the loop.
    for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            out.Bytes += size_t(n);
        else if (errno != EINTR)
            break;
    close(pipe[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this child alone, where getrusage for children would give the
    // largest peak of all runs so far.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "export: --export=%s failed in %s\n", format, dir.c_str());
        return false;
    }
    out.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    out.PeakKb = usage.ru_maxrss;
    return true;
}

// The quickest time and the highest peak of a few runs.
bool Measure(const std::string& program, const fs::path& dir, const char* format, Outcome& best) {
    // A STEPS_REPEATS that is no number reads as 0 and still gives one run; unset means three.
    const int repeats = std::getenv("STEPS_REPEATS") ? std::atoi(std::getenv("STEPS_REPEATS")) : 3;
    for (int i = 0; i < std::max(repeats, 1); ++i) {
        Outcome o;
        if (!RunExport(program, dir, format, o)) return false;
        // The first time is taken as it is, since the 0 that best starts with would win every
        // minimum.
        best.Ms = i == 0 ? o.Ms : std::min(best.Ms, o.Ms);
        best.PeakKb = std::max(best.PeakKb, o.PeakKb);
        best.Bytes = o.Bytes;
    }
    return true;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::exit(1);
    std::fclose(file);
}

std::string Figure(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM COUNT...\n", argv[0]);
        return 2;
    }
    // Made absolute because the child changes directory before exec, where a relative path would
    // no longer lead to the program.
    std::string program = fs::absolute(argv[1]).string();
    std::string pattern = (fs::temp_directory_path() / "tavolin-export-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    fs::path root = pattern;
    bool ok = true;
    const char* const formats[] = {"ledger", "csv"};

    fs::create_directory(root / "empty");
    WriteFile(root / "empty" / CurrentAccountName, "");
    // One baseline for each format, indexed like formats, so that the program's fixed memory is
    // taken off before the rest is shared out among the entries.
    Outcome empty[2];
    for (int f = 0; f < 2; ++f)
        if (!Measure(program, root / "empty", formats[f], empty[f])) return 1;

    for (int a = 2; a < argc; ++a) {
        size_t count = size_t(std::atol(argv[a]));
        fs::path dir = root / std::to_string(count);
        fs::create_directory(dir);
        WriteFile(dir / CurrentAccountName, AccountBytes(count));
        for (int f = 0; f < 2; ++f) {
            Outcome o;
            if (!Measure(program, dir, formats[f], o)) return 1;
            std::string at =
                "export, " + std::to_string(count) + " entries: --export=" + formats[f];
            // ru_maxrss is in kilobytes on Linux. With 100,000 entries and 4,700 kB beyond the
            // empty export this is 4,700 * 1024 / 100,000 = 48.1 bytes, just over the goal.
            double perEntry = double(o.PeakKb - empty[f].PeakKb) * 1024.0 / double(count);
            // Small accounts are not judged, since fixed costs weigh too much there: 1,024 kB over
            // 1,000 entries is already 1,049 bytes each.
            bool met = count < 100000 || perEntry <= PeakPerEntryGoal;
            if (!met) ok = false;
            std::printf("%s, to a pipe\t%.1f ms (%.1f MB out)\t-\n", at.c_str(), o.Ms,
                        o.Bytes / 1e6);
            std::printf(
                "%s, peak memory\t%s\t%s\n", at.c_str(),
                (Figure("%.1f MB beyond the empty account", (o.PeakKb - empty[f].PeakKb) / 1024.0) +
                 Figure(" = %.0f bytes an entry", perEntry))
                    .c_str(),
                count >= 100000 ? (Figure("at most %.0f bytes an entry", PeakPerEntryGoal) +
                                   (met ? "" : " (missed)"))
                                      .c_str()
                                : "-");
        }
    }
    fs::remove_all(root);
    // A missed memory goal shows in the exit status too, after all rows have been printed.
    return ok ? 0 : 1;
}
