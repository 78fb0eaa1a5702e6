// The locks of the account directory. The run lock of a copy that may save here is a byte
// of the lock file, which only those who can write the directory can open; a copy that
// cannot write here locks the directory itself, which anyone who can list it can, and so
// never keeps out one that can. The change lock is another byte of the lock file. Both
// are open-file-description locks: they go with the process however it ends, and no other
// open or close of the file drops them.
#include "platform/run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clocks.h"
#include "platform/directory.h"
#include "platform/durable_steps.h"
#include "platform/io_codes.h"

int ChangeLockWaitMs = 5000;
void (*ChangeWaitHook)() = nullptr;

namespace {
int DirectoryFd = -1;
int LockFileFd = -1;
int ReaderFd = -1;
constexpr const char* LockFileName = ".tavolin.lock";
constexpr off_t RunByte = 0, ChangeByte = 1;

// 0, or the errno of a flock that cannot be had at once.
int FlockExclusively(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// One byte of the lock file, locked (type F_WRLCK or F_RDLCK) or unlocked (F_UNLCK):
// 0, or the errno of a lock that cannot be had at once.
int LockByte(int fd, off_t byte, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR) continue;
        return errno == EACCES ? EWOULDBLOCK : errno;
    }
    return 0;
}

// Tries the byte until the wait is over, calling the hook once when it first waits.
int LockByteWaiting(int fd, off_t byte, short type, void (*hook)()) {
    long long deadline = NowMs() + ChangeLockWaitMs;
    bool waited = false;
    for (;;) {
        int err = LockByte(fd, byte, type);
        if (err != EWOULDBLOCK || NowMs() >= deadline) return err;
        if (!waited && hook != nullptr) hook();
        waited = true;
        ::poll(nullptr, 0, 10);
    }
}

// The process holding a flock on the inode, from /proc/locks; 0 when it cannot be told.
long FlockHolder(const struct stat& info) {
    FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  (unsigned long)info.st_ino);
    long holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953530 0 EOF"; lines with "->" wait.
        char kind[16], mode[16], access[16], device[64];
        long pid = 0;
        if (std::strstr(line, "->") != nullptr) continue;
        if (std::sscanf(line, "%*d: %15s %15s %15s %ld %63s", kind, mode, access, &pid, device) !=
            5)
            continue;
        if (std::strcmp(kind, "FLOCK") == 0 && std::strcmp(device, wanted) == 0 && pid > 0)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

// The holder of the lock file's run byte writes its process number into the file, since
// a lock of an open file description names no process.
long LockFileHolder(int fd) {
    char text[24] = {};
    ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

// The permissions of the lock file: read and write for each class of users that may
// write the directory, nothing for the others, who could otherwise hold its locks.
mode_t LockFileMode(const struct stat& dir) {
    mode_t mode = S_IRUSR | S_IWUSR;
    if ((dir.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
    if ((dir.st_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
    return mode;
}

// The lock file open for writing, made if it is not there, with the permissions that
// follow the directory's whatever the umask of the first; one made by an older version for
// everyone is put right by its owner. -1 with errno when it cannot be.
int OpenLockFile() {
    struct stat dir {};
    if (::stat(".", &dir) != 0) return -1;
    mode_t mode = LockFileMode(dir);
    int fd = ::open(LockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
        // Root's file in another user's directory is that user's, as the directory is.
        if (::geteuid() == 0 && ::fchown(fd, dir.st_uid, dir.st_gid) != 0) {
            // Kept root's: the classes of the mode are then only less open.
        }
        if (::fchmod(fd, mode) != 0) {
            // The umask's mode is no more open than this one.
        }
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(LockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    bool mine = info.st_uid == ::geteuid() || ::geteuid() == 0;
    if (mine && (info.st_mode & 0777 & ~mode) != 0 && ::fchmod(fd, mode) != 0) {
        // Left as it was: the owner can put it right.
    }
    return fd;
}

// The process that holds a lock on the byte of the open file, other than this one, from
// the locks each process's open files show; 0 when it cannot be told. A lock of an open
// file description names no process in /proc/locks.
long ByteHolder(int fd, off_t byte) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, " %02x:%02x:%lu ", major(info.st_dev), minor(info.st_dev),
                  (unsigned long)info.st_ino);
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    long holder = 0, self = long(::getpid());
    while (holder == 0) {
        const dirent* process = ::readdir(proc);
        if (process == nullptr) break;
        long pid = std::strtol(process->d_name, nullptr, 10);
        if (pid <= 0 || pid == self) continue;
        std::string fds = std::string("/proc/") + process->d_name + "/fdinfo";
        DIR* open = ::opendir(fds.c_str());
        if (open == nullptr) continue;
        while (holder == 0) {
            const dirent* item = ::readdir(open);
            if (item == nullptr) break;
            if (item->d_name[0] == '.') continue;
            FILE* about = std::fopen((fds + "/" + item->d_name).c_str(), "re");
            if (about == nullptr) continue;
            char line[256];
            while (holder == 0 && std::fgets(line, sizeof line, about) != nullptr) {
                // "lock:\t1: OFDLCK ADVISORY  READ -1 fe:00:10953026 1 1"
                const char* at = std::strstr(line, wanted);
                if (std::strncmp(line, "lock:", 5) != 0 || at == nullptr) continue;
                long long first = 0, last = 0;
                char end[8] = {};
                int got = std::sscanf(at + std::strlen(wanted), "%lld %7s", &first, end);
                if (got < 2) continue;
                last = std::strcmp(end, "EOF") == 0 ? -1 : std::atoll(end);
                if (first <= byte && (last < 0 || byte <= last)) holder = pid;
            }
            std::fclose(about);
        }
        ::closedir(open);
    }
    ::closedir(proc);
    return holder;
}
}  // namespace

bool TakeAccountDirectory(std::string& whyNot) {
    if (DirectoryFd >= 0 || LockFileFd >= 0) return true;
    std::string dir = CurrentDirectory();
    if (dir.empty()) dir = ".";
    long holder = 0;
    bool busy = false;

    int fileFd = OpenLockFile();
    int fileErr = fileFd < 0 ? errno : LockByte(fileFd, RunByte, F_WRLCK);
    if (fileErr == EWOULDBLOCK) {
        busy = true;
        holder = LockFileHolder(fileFd);
    }
    // The directory as well where it can be listed, so that a copy that cannot write here
    // finds this one; one of those that holds it already keeps this one out of nothing.
    int dirFd = -1, dirErr = 0;
    if (!busy) {
        dirFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirErr = dirFd < 0 ? errno : FlockExclusively(dirFd);
        if (dirErr == EWOULDBLOCK && fileErr != 0) {
            busy = true;
            struct stat info {};
            if (::fstat(dirFd, &info) == 0) holder = FlockHolder(info);
        }
    }
    bool dirLocked = dirErr == 0 && dirFd >= 0, fileLocked = fileFd >= 0 && fileErr == 0;
    if (!busy && (dirLocked || fileLocked)) {
        if (dirLocked) DirectoryFd = dirFd;
        if (fileLocked) {
            LockFileFd = fileFd;
            std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fileFd, 0) != 0 || !WriteAll(fileFd, pid.data(), pid.size())) {
                // Only the name of the holder is lost for a second copy's refusal.
            }
        } else if (fileFd >= 0) {
            ::close(fileFd);
        }
        if (!dirLocked && dirFd >= 0) ::close(dirFd);
        return true;
    }
    if (busy) {
        whyNot = "the account in " + dir + " is in use by another tavolin";
        if (holder > 0) whyNot += " (process " + std::to_string(holder) + ")";
    } else {
        // NFS emulates flock with record locks, and a directory may be searchable but not
        // readable: the lock file's reason is the one that tells what to change.
        whyNot = "the account in " + dir +
                 " cannot be locked: " + std::strerror(fileErr != 0 ? fileErr : dirErr);
    }
    if (dirFd >= 0) ::close(dirFd);
    if (fileFd >= 0) ::close(fileFd);
    return false;
}

IoCode LockChanges() {
    if (LockFileFd < 0) return IoOk;
    int err = LockByteWaiting(LockFileFd, ChangeByte, F_WRLCK, nullptr);
    if (err == 0) return IoOk;
    if (err != EWOULDBLOCK) return IoCodeFromErrno(err);
    // Only those who may save here can open the file to hold it: a reader of theirs.
    BusyProcess = ByteHolder(LockFileFd, ChangeByte);
    return IoBusy;
}

void UnlockChanges() {
    if (LockFileFd >= 0) LockByte(LockFileFd, ChangeByte, F_UNLCK);
}

bool ShareChanges(std::string& whyNot) {
    UnshareChanges();
    int fd = ::open(LockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No copy ever ran here, or this user may not write here and so holds no lock
        // that could keep a save waiting: the reading goes on without one.
        if (errno == ENOENT || errno == EACCES) return true;
        whyNot = std::string("the account's lock file cannot be opened: ") + std::strerror(errno);
        return false;
    }
    int err = LockByteWaiting(fd, ChangeByte, F_RDLCK, ChangeWaitHook);
    if (err != 0) {
        ::close(fd);
        whyNot = err == EWOULDBLOCK
                     ? "the account is being changed by another tavolin; try again"
                     : std::string("the account's lock file cannot be locked: ") +
                           std::strerror(err);
        return false;
    }
    ReaderFd = fd;
    return true;
}

void UnshareChanges() {
    if (ReaderFd >= 0) ::close(ReaderFd);
    ReaderFd = -1;
}
