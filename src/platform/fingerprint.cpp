// The size and checksum of a file, read in large pieces.
#include "platform/fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include <xxhash.h>

#include "platform/io_codes.h"

uint64_t Checksum(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

IoCode FingerprintFile(const std::string& name, FileFingerprint& print, bool followLinks) {
    print = FileFingerprint{};
    int fd =
        ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT) return IoOk;
        return errno == ELOOP && !followLinks ? IoNotAFile : IoCodeFromErrno(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return IoNotAFile;
    }
    constexpr size_t Piece = 1 << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[Piece]);
    XXH3_state_t* state = XXH3_createState();
    if (!buffer || state == nullptr) {
        XXH3_freeState(state);
        ::close(fd);
        return IoNoMemory;
    }
    XXH3_64bits_reset(state);
    IoCode code = IoOk;
    uint64_t size = 0;
    for (;;) {
        ssize_t got = ::read(fd, buffer.get(), Piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) code = errno == EIO ? IoDiskRead : IoCodeFromErrno(errno);
        if (got <= 0) break;
        XXH3_64bits_update(state, buffer.get(), size_t(got));
        size += uint64_t(got);
    }
    ::close(fd);
    if (code == IoOk) {
        print.Exists = true;
        print.Size = size;
        print.Sum = XXH3_64bits_digest(state);
    }
    XXH3_freeState(state);
    return code;
}
