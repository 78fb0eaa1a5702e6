// The printer stream: one job per report to a device, a file, a FIFO or a command, with
// every failure reported and no wait without end.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/change_record_names.h"
#include "platform/clocks.h"
#include "platform/durable_steps.h"
#include "platform/io_codes.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/temporary_names.h"

extern char** environ;

namespace {
constexpr const char* PrinterVariable = "TAVOLIN_PRINTER";
constexpr const char* TimeoutVariable = "TAVOLIN_PRINTER_TIMEOUT";
constexpr const char* DefaultPrinterFile = "LPT1.PRN";
constexpr long long DefaultLimitMs = 30000;
constexpr long long LongestLimitMs = 1000LL * 1000 * 1000;
// Waits are cut into slices so that a break typed meanwhile is noticed at once.
constexpr int SliceMs = 50;
// A command that was told to end (TERM) is killed when it has not after this long.
constexpr int TermGraceMs = 1000;
constexpr int BreakGraceMs = 100;

std::string ChosenDestination;
bool Open = false;
int Fd = -1;
bool Piped = false;     // a pipe or FIFO: what is written must be read before the end
IoCode JobError = IoOk;  // the first failure of this job
bool TimedOut = false;  // the printer stopped taking data
pid_t Command = -1;     // also its process group
volatile std::sig_atomic_t CommandGroup = 0;  // the same, for a signal handler
long long LimitMs = DefaultLimitMs;


long long TimeLimitMs() {
    const char* text = std::getenv(TimeoutVariable);
    if (text == nullptr || *text == '\0') return DefaultLimitMs;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    if (*end != '\0' || !(seconds > 0)) return DefaultLimitMs;
    double ms = seconds * 1000;
    return ms >= double(LongestLimitMs) ? LongestLimitMs : std::max(1LL, (long long)ms);
}

// The command has been reaped.
void ForgetCommand() {
    Command = -1;
    CommandGroup = 0;
}

// Ends the command's whole group (TERM, then KILL) and reaps it.
void EndCommand(int graceMs) {
    if (Command <= 0) return;
    ::kill(-Command, SIGTERM);
    long long deadline = NowMs() + graceMs;
    for (;;) {
        // WNOWAIT keeps the leader a zombie, so that its group id cannot be reused
        // before the KILL below.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(Command), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == Command)
            break;
        if (NowMs() >= deadline) break;
        ::poll(nullptr, 0, 10);
        NoticeBreakKey();
        if (BreakRequested()) break;
    }
    ::kill(-Command, SIGKILL);
    while (::waitpid(Command, nullptr, 0) < 0 && errno == EINTR) {
    }
    ForgetCommand();
}

void Release() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    Open = false;
}

// One slice of a wait: for events on fd (none: only POLLERR and POLLHUP), or for the
// time alone (fd < 0). False once a break is typed: the wait ends there, and the next key
// or text ends the program and the job with it.
bool WaitSlice(int fd, short events, long long deadline, int sliceMs) {
    long long left = std::max(0LL, std::min<long long>(deadline - NowMs(), sliceMs));
    pollfd watched{fd, events, 0};
    ::poll(&watched, fd >= 0 ? 1 : 0, int(left));
    NoticeBreakKey();
    return !BreakRequested();
}

IoCode StartCommand(const std::string& command) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return IoCodeFromErrno(errno);
    // Only our end waits with poll; the command reads as usual.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    // What the command says would land in the middle of the full-screen display; a user
    // who wants it keeps it with a redirection of the command's own.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The signals this program ignores are the command's to handle as usual. Its own
    // process group lets a stuck command be ended with everything it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = -1;
    int err = posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv),
                          environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (err != 0) {
        ::close(ends[1]);
        return IoCodeFromErrno(err);
    }
    Command = child;
    CommandGroup = child;
    Fd = ends[1];
    Piped = true;
    return IoOk;
}

const ChangeRecordNames* Guarded = nullptr;

// A name in the account directory that is the account's: one of its files, the change
// record, or the temporary file of either.
bool GuardedName(std::string_view name) {
    if (Guarded->Names(name)) return true;
    std::string_view base = TemporaryNameBase(name);
    return !base.empty() && Guarded->Names(base);
}

bool SameFile(const char* name, const struct stat& file) {
    struct stat info {};
    return ::stat(name, &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino;
}

// A printout appended to an account file would be read back as entries: refused by name
// (in the account directory, links followed) and as the same file (hard links too).
bool NamesAccountFile(const std::string& path) {
    if (Guarded == nullptr) return false;
    struct stat here {};
    if (::stat(".", &here) != 0) return false;
    std::string target = SaveTarget(path);
    if (target.empty()) target = path;
    struct stat dir {};
    if (GuardedName(BaseOf(target)) && ::stat(DirectoryOf(target).c_str(), &dir) == 0 &&
        dir.st_dev == here.st_dev && dir.st_ino == here.st_ino)
        return true;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    bool same = SameFile(Guarded->Record, file);
    for (const std::string& linked : Guarded->Linked) same = same || SameFile(linked.c_str(), file);
    if (DIR* listing = same ? nullptr : ::opendir(".")) {
        while (const dirent* item = ::readdir(listing))
            if (GuardedName(item->d_name) && SameFile(item->d_name, file)) {
                same = true;
                break;
            }
        ::closedir(listing);
    }
    return same;
}

IoCode OpenPath(const std::string& path) {
    if (NamesAccountFile(path)) return IoAccountFile;
    // Without blocking: a FIFO with no reader fails at once (ENXIO) and a device that is
    // not ready is waited for with poll, not in open or write.
    Fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                0666);
    if (Fd < 0) return IoCodeFromErrno(errno);
    struct stat info {};
    Piped = ::fstat(Fd, &info) == 0 && S_ISFIFO(info.st_mode);
    return IoOk;
}

void Fail(IoCode code, bool timedOut) {
    if (JobError == IoOk) JobError = code;
    TimedOut = TimedOut || timedOut;
    RecordIoError(code);
}

// Waits until the reader has taken everything written; a reader that goes away first
// lost the rest of the report.
IoCode Drain() {
    long long deadline = NowMs() + LimitMs;
    int lastUnread = -1;
    int slice = 1;
    bool readerGone = false;
    for (;;) {
        int unread = 0;
        if (::ioctl(Fd, FIONREAD, &unread) != 0 || unread <= 0) return IoOk;
        if (readerGone) return IoDeviceFault;
        if (unread != lastUnread) deadline = NowMs() + LimitMs;
        lastUnread = unread;
        if (NowMs() >= deadline) {
            TimedOut = true;
            return IoDeviceFault;
        }
        pollfd watched{Fd, 0, 0};
        readerGone = ::poll(&watched, 1, 0) > 0 && (watched.revents & POLLERR) != 0;
        if (!readerGone && !WaitSlice(Fd, 0, deadline, slice)) return IoDeviceFault;
        slice = std::min(slice * 2, SliceMs);
    }
}

IoCode WaitForCommand() {
    long long deadline = NowMs() + LimitMs;
    int slice = 1;
    for (;;) {
        int status = 0;
        pid_t ended = ::waitpid(Command, &status, WNOHANG);
        if (ended == Command) {
            ForgetCommand();
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? IoOk : IoDeviceFault;
        }
        if (ended < 0 && errno != EINTR) {
            ForgetCommand();
            return IoDeviceFault;
        }
        if (NowMs() >= deadline) {
            EndCommand(TermGraceMs);
            return IoDeviceFault;
        }
        if (!WaitSlice(-1, 0, deadline, slice)) return IoDeviceFault;
        slice = std::min(slice * 2, SliceMs);
    }
}
}  // namespace

void AbandonPrinterJob() {
    Release();
    EndCommand(BreakGraceMs);
}

void KillPrinterCommandFromSignal() {
    // No time to wait for it: the program is dying, and nothing may be left behind.
    if (CommandGroup > 0) ::kill(-pid_t(CommandGroup), SIGKILL);
}

void GuardPrinterAgainst(const ChangeRecordNames* names) { Guarded = names; }

void SetPrinterDestination(const std::string& destination) {
    ChosenDestination = destination;
}

void OpenPrinterStream() {
    if (Open) ClosePrinterStream();
    // A command that has gone away must give a failed write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    LimitMs = TimeLimitMs();
    std::string destination = ChosenDestination;
    if (destination.empty()) {
        const char* chosen = std::getenv(PrinterVariable);
        destination = chosen != nullptr && *chosen != '\0' ? chosen : DefaultPrinterFile;
    }
    Open = true;
    TimedOut = false;
    Piped = false;
    JobError = destination[0] == '|' ? StartCommand(destination.substr(1)) : OpenPath(destination);
    if (JobError != IoOk) ReplaceIoError(JobError);
}

void PrinterOutput(std::string_view text) {
    if (IoErrorPending()) return;
    if (!Open || Fd < 0) {
        Fail(Open ? IoDeviceFault : IoNotOpenForOutput, false);
        return;
    }
    const char* data = text.data();
    size_t size = text.size();
    long long deadline = NowMs() + LimitMs;
    while (size > 0) {
        ssize_t done = ::write(Fd, data, size);
        if (done > 0) {
            data += done;
            size -= size_t(done);
            deadline = NowMs() + LimitMs;
        } else if (done < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (NowMs() >= deadline) {
                Fail(IoDeviceFault, true);
                return;
            }
            if (!WaitSlice(Fd, POLLOUT, deadline, SliceMs)) {
                Fail(IoDeviceFault, false);
                return;
            }
        } else {
            Fail(done == 0 || errno == EPIPE ? IoDeviceFault : IoCodeFromErrno(errno), false);
            return;
        }
    }
}

IoCode ClosePrinterStream() {
    if (!Open) return IoOk;
    IoCode code = IoOk;
    if (Fd >= 0 && Piped && JobError == 0) code = Drain();
    if (Fd >= 0 && ::close(Fd) != 0 && errno != EINTR && code == IoOk)
        code = IoCodeFromErrno(errno);
    Fd = -1;
    if (Command > 0) {
        // A printer that took nothing for the whole limit is not waited for again.
        if (TimedOut) {
            EndCommand(TermGraceMs);
        } else {
            IoCode ended = WaitForCommand();
            if (code == IoOk) code = ended;
        }
    }
    Open = false;
    if (code != IoOk) ReplaceIoError(code);
    return JobError != IoOk ? JobError : code;
}
