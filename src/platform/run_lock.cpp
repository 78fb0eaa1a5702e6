// The lock on the account directory: flock on the directory itself, so that nothing is
// written into it, a read-only directory works and no stale lock outlives a crash; a lock
// file only where the directory cannot be locked.
#include "platform/run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/directory.h"

namespace {
int LockFd = -1;
constexpr const char* LockFileName = ".tavolin.lock";

// 0, or the errno of a lock that cannot be had at once.
int LockExclusively(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// The process holding a flock on the inode, from /proc/locks; 0 when it cannot be told.
long LockHolder(const struct stat& info) {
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
}  // namespace

bool TakeAccountDirectory(std::string& whyNot) {
    if (LockFd >= 0) return true;
    std::string dir = CurrentDirectory();
    if (dir.empty()) dir = ".";
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : LockExclusively(fd);
    if (err != 0 && err != EWOULDBLOCK) {
        // NFS emulates flock with record locks, which need a file open for writing, and a
        // directory may be searchable but not readable: a lock file stands in there.
        if (fd >= 0) ::close(fd);
        fd = ::open(LockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        err = fd < 0 ? errno : LockExclusively(fd);
    }
    if (err == 0) {
        LockFd = fd;
        return true;
    }
    if (err == EWOULDBLOCK) {
        struct stat info {};
        long holder = ::fstat(fd, &info) == 0 ? LockHolder(info) : 0;
        whyNot = "the account in " + dir + " is in use by another tavolin";
        if (holder > 0) whyNot += " (process " + std::to_string(holder) + ")";
    } else {
        whyNot = "the account in " + dir + " cannot be locked: " + std::strerror(err);
    }
    if (fd >= 0) ::close(fd);
    return false;
}

