// The steps that make a save last.
#include "platform/durable_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/fault_hooks.h"
#include "platform/io_codes.h"

namespace {
// The most links a save follows before it calls the chain a loop, as the kernel does.
constexpr int MostLinks = 40;
}  // namespace

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        size -= size_t(done);
    }
    return true;
}

std::string BaseOf(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string DirectoryOf(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

IoCode SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened for reading cannot be synced by anyone; what is
    // in it is as durable as the file system makes it.
    if (fd < 0) return IoOk;
    int err = SyncFaultHook != nullptr ? SyncFaultHook() : 0;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    ::close(fd);
    // A file system that cannot sync a directory at all has nothing to fail.
    if (err == EINVAL || err == EROFS || err == EBADF) err = 0;
    if (err != 0) return IoCodeFromErrno(err);
    DiskStep("directory synced");
    return IoOk;
}

int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
    // A file system without the no-replace rename: a hard link fails on an existing name.
    if (::link(from, to) != 0) return errno;
    if (::unlink(from) != 0) {
        err = errno;
        ::unlink(to);
        return err;
    }
    return 0;
}

std::string SaveTarget(const std::string& name) {
    std::string path = name;
    for (int links = 0; links <= MostLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || size_t(length) >= sizeof target) return {};
        std::string next(target, size_t(length));
        std::string dir = DirectoryOf(path);
        path = next.front() == '/' || dir == "." ? next : dir + "/" + next;
    }
    return {};
}
