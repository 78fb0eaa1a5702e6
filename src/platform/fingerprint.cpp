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

// Reduces bytes to a 64-bit XXH3 checksum, at once or piece by piece. FingerprintFile feeds a file
// through a RunningChecksum, which also counts the bytes, so size and sum come from the same
// single reading. The result is filled in only once the end of the file was reached without an
// error.
uint64_t Checksum(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

RunningChecksum::RunningChecksum() : State(XXH3_createState()) {
    if (State != nullptr) XXH3_64bits_reset(State);
}

RunningChecksum::~RunningChecksum() {
    XXH3_freeState(State);
}

void RunningChecksum::Add(std::string_view bytes) {
    if (State == nullptr) return;
    XXH3_64bits_update(State, bytes.data(), bytes.size());
    Count += bytes.size();
}

void RunningChecksum::Reset() {
    if (State != nullptr) XXH3_64bits_reset(State);
    Count = 0;
}

uint64_t RunningChecksum::Sum() const {
    // The digest leaves the state unchanged, so more bytes may be added after it.
    return State != nullptr ? XXH3_64bits_digest(State) : 0;
}

IoCode FingerprintFile(const std::string& name, FileFingerprint& print, bool followLinks) {
    print = FileFingerprint{};
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could turn it
    // away.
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
    RunningChecksum sum;
    if (!buffer || !sum) {
        ::close(fd);
        return IoNoMemory;
    }
    IoCode code = IoOk;
    for (;;) {
        ssize_t got = ::read(fd, buffer.get(), Piece);
        if (got < 0 && errno == EINTR) continue;
        // EIO is told apart here because IoCodeFromErrno would report it as a device write fault.
        if (got < 0) code = errno == EIO ? IoDiskRead : IoCodeFromErrno(errno);
        if (got <= 0) break;
        sum.Add(std::string_view(buffer.get(), size_t(got)));
    }
    ::close(fd);
    if (code == IoOk) {
        print.Exists = true;
        print.Size = sum.Size();
        print.Sum = sum.Sum();
    }
    return code;
}
