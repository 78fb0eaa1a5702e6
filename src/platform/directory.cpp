// The working directory: checked and changed before anything else opens a file.
#include "platform/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// Moves the process to another working directory and answers questions about directories.
// ChangeDirectory checks in steps, so each refusal sets its own reason and leaves the working
// directory as it was.
std::string ReasonFor(int err) {
    switch (err) {
        case ENOENT:
            return "does not exist";
        case ENOTDIR:
            return "is not a directory";
        case EACCES:
            return "cannot be entered (permission denied)";
        default:
            return std::strerror(err);
    }
}
}  // namespace

bool ChangeDirectory(const std::string& dir, std::string& whyNot) {
    if (dir.empty()) {
        whyNot = "is an empty name";
        return false;
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        whyNot = ReasonFor(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        // stat succeeded and left no errno to explain this, so ENOTDIR is supplied by hand.
        whyNot = ReasonFor(ENOTDIR);
        return false;
    }
    if (::chdir(dir.c_str()) != 0) {
        whyNot = ReasonFor(errno);
        return false;
    }
    return true;
}

std::string CurrentDirectory() {
    // Given a null buffer and size 0, glibc allocates the name itself, so it must be freed here.
    char* name = ::getcwd(nullptr, 0);
    if (name == nullptr) return {};
    std::string result = name;
    std::free(name);
    return result;
}

bool DirectoryWritable(const std::string& dir) {
    // Making or removing an entry needs both write and search permission; AT_EACCESS tests the
    // effective user, not the real one.
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
