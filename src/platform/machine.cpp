// Machine services: the clock through the active console, and the printer stream to a
// device, a file or a command.
#include "platform/machine.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/console.h"
#include "platform/files.h"

extern char** environ;

void ReadClockDate(int& year, int& month, int& day, int& weekday) {
    ClockReading now = ActiveConsole().ReadClock();
    year = now.Year;
    month = now.Month;
    day = now.Day;
    weekday = now.Weekday;
}

void ReadClockTime(int& hour, int& minute, int& second, int& hundredths) {
    ClockReading now = ActiveConsole().ReadClock();
    hour = now.Hour;
    minute = now.Minute;
    second = now.Second;
    hundredths = now.Hundredths;
}

namespace {
constexpr const char* PrinterVariable = "TAVOLIN_PRINTER";
constexpr const char* DefaultPrinterFile = "LPT1.PRN";

bool PrinterOpened = false;  // opened, or tried and failed
int PrinterFd = -1;
pid_t PrinterCommand = -1;

void OpenCommand(const std::string& command) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    // What the command says would land in the middle of the full-screen display; a user
    // who wants it keeps it with a redirection of the command's own.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The signals this program ignores are the command's to handle as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = -1;
    int err = posix_spawn(&child, "/bin/sh", &actions, &attributes,
                          const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (err != 0) {
        ::close(ends[1]);
        return;
    }
    PrinterCommand = child;
    PrinterFd = ends[1];
}

void OpenPath(const std::string& path) {
    struct stat info {};
    bool device = ::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
    int flags = device ? O_WRONLY | O_NOCTTY | O_CLOEXEC : O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    PrinterFd = ::open(path.c_str(), flags, 0666);
}

void OpenDestination(const std::string& destination) {
    // A command that has gone away must give a failed write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    PrinterOpened = true;
    if (!destination.empty() && destination[0] == '|')
        OpenCommand(destination.substr(1));
    else
        OpenPath(destination);
    // A stream that did not open leaves nothing pending (that would silence the screen);
    // its first write fails instead.
}
}  // namespace

void OpenPrinterStream() {
    const char* chosen = std::getenv(PrinterVariable);
    ReopenPrinterStream(chosen != nullptr && *chosen != '\0' ? chosen : DefaultPrinterFile);
}

void ReopenPrinterStream(const std::string& destination) {
    ClosePrinterStream();
    OpenDestination(destination);
}

void PrinterOutput(std::string_view text) {
    if (IoErrorPending()) return;
    if (!PrinterOpened) OpenPrinterStream();
    if (PrinterFd < 0) {
        RecordIoError(IoDeviceFault);
        return;
    }
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        ssize_t done = ::write(PrinterFd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            RecordIoError(errno == EPIPE ? IoDeviceFault : IoCodeFromErrno(errno));
            return;
        }
        if (done == 0) {
            RecordIoError(IoDeviceFault);
            return;
        }
        data += done;
        size -= size_t(done);
    }
}

void ClosePrinterStream() {
    if (PrinterFd >= 0) ::close(PrinterFd);
    PrinterFd = -1;
    if (PrinterCommand > 0) {
        int status = 0;
        while (::waitpid(PrinterCommand, &status, 0) < 0 && errno == EINTR) {
        }
        PrinterCommand = -1;
    }
    PrinterOpened = false;
}
