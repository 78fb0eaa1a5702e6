// Whole files read at once, opened so that nothing but a regular file is read.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io_codes.h"

// Opens path first, then judges type and size through the descriptor, so the checks and the bytes
// concern one file even if path is renamed meanwhile. Every error return leaves text empty.
IoCode ReadWholeFile(const std::string& path, size_t limit, std::string& text, bool followLinks,
                     uint32_t* owner) {
    text.clear();
    int fd = open(path.c_str(),
                  O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno == ELOOP && !followLinks ? IoNotAFile : IoCodeFromErrno(errno);
    struct stat about;
    if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
        close(fd);
        return IoNotAFile;
    }
    // Set before the size check, so a file refused as too large still reports its owner.
    if (owner != nullptr) *owner = uint32_t(about.st_uid);
    if (size_t(about.st_size) > limit) {
        close(fd);
        return IoFileTooLarge;
    }
    text.reserve(size_t(about.st_size));
    char piece[65536];
    for (;;) {
        ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Taken before close, which may change errno.
            IoCode code = errno == EIO ? IoDiskRead : IoCodeFromErrno(errno);
            close(fd);
            text.clear();
            return code;
        }
        if (got == 0) break;
        text.append(piece, size_t(got));
        // The file can grow after fstat: with limit 100, 100 bytes pass and 101 fail.
        if (text.size() > limit) {
            close(fd);
            text.clear();
            return IoFileTooLarge;
        }
    }
    close(fd);
    return IoOk;
}
