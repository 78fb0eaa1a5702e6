// Text-file channels.
#include "platform/text_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/durable_steps.h"
#include "platform/fault_hooks.h"
#include "platform/fingerprint.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/temporary_names.h"

// Large enough for few reads, small enough to stay in the cache while it is parsed.
size_t ReadPieceBytes = 256 * 1024;

namespace {
constexpr size_t WriteChunk = 64 * 1024;

constexpr const char* NullDevicePath = "/dev/null";

bool IsNullDevice(std::string_view name) {
    return name == NullDeviceName;
}

IoCode LastErrorCode() {
    return IoCodeFromErrno(errno);
}

// The mode a plain create would give: the old file's when it is replaced, else as the
// umask allows.
mode_t CreateMode(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}  // namespace

TextChannel::~TextChannel() {
    // Never commit a save that was not closed: the old file stays.
    if (Fd >= 0) ::close(Fd);
    if (Committing && !TempName.empty()) ::unlink(TempName.c_str());
}

void TextChannel::Bind(std::string_view name) {
    if (State != Mode::Closed) Close();
    BoundName = std::string(name);
}

void TextChannel::Fail(IoCode code) {
    if (FirstError == IoOk) FirstError = code;
    RecordIoError(code);
}

void TextChannel::OpenRead() {
    LastOpenCode = Open();
    if (LastOpenCode != 0) ReplaceIoError(LastOpenCode);
}

IoCode TextChannel::Open() {
    if (State != Mode::Closed) Close();
    Summing = nullptr;
    ReleaseData();
    ReadDone = false;
    ReadCode = IoOk;
    SizeHint = 0;
    bool null = IsNullDevice(BoundName);
    std::string path = null ? NullDevicePath : BoundName;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return LastErrorCode();
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        IoCode code = LastErrorCode();
        ::close(fd);
        return code;
    }
    if (!null && !S_ISREG(info.st_mode)) {
        ::close(fd);
        return IoNotAFile;
    }
    Fd = fd;
    SizeHint = null ? 0 : size_t(info.st_size);
    // The first piece is read now, so that a file that cannot be read fails its opening.
    IoCode code = ReadPiece();
    if (code != IoOk) {
        ::close(Fd);
        Fd = -1;
        ReleaseData();
        return code;
    }
    State = Mode::Reading;
    return IoOk;
}

// One read of the next piece behind what is buffered; the consumed characters make room.
IoCode TextChannel::ReadPiece() {
    // A small file is read whole into a buffer of its size and one more character, which
    // the read that finds the end needs.
    size_t piece = SizeHint != 0 && SizeHint < ReadPieceBytes ? SizeHint + 1 : ReadPieceBytes;
    size_t left = Filled - ReadPos;
    if (left + piece > Capacity) {
        size_t capacity = Capacity * 2 > left + piece ? Capacity * 2 : left + piece;
        std::unique_ptr<char[]> larger(new (std::nothrow) char[capacity]);
        if (!larger) return IoNoMemory;
        if (left > 0) std::memcpy(larger.get(), Data.get() + ReadPos, left);
        Data = std::move(larger);
        Capacity = capacity;
    } else if (ReadPos > 0 && left > 0) {
        std::memmove(Data.get(), Data.get() + ReadPos, left);
    }
    ReadPos = 0;
    Filled = left;
    for (;;) {
        ssize_t got = ::read(Fd, Data.get() + Filled, piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ReadDone = true;
            return errno == EIO ? IoDiskRead : LastErrorCode();
        }
        if (Summing != nullptr) Summing->Add(std::string_view(Data.get() + Filled, size_t(got)));
        Filled += size_t(got);
        if (got == 0) ReadDone = true;
        return IoOk;
    }
}

void TextChannel::SumReads(RunningChecksum& sum) {
    if (State != Mode::Reading) return;
    Summing = &sum;
    sum.Add(std::string_view(Data.get(), Filled));
}

void TextChannel::ReleaseData() {
    Data.reset();
    Capacity = Filled = ReadPos = 0;
}

bool TextChannel::ReadMore() {
    if (State != Mode::Reading || ReadDone || IoErrorPending()) return false;
    size_t had = Filled - ReadPos;
    IoCode code = ReadPiece();
    if (code != IoOk) {
        ReadCode = code;
        RecordIoError(code);
    }
    return Filled > had;
}

bool TextChannel::ReadAt(uint64_t offset, char* out, size_t size) {
    if (State != Mode::Reading || IoErrorPending()) return false;
    long got = ReadAtQuietly(offset, out, size);
    if (got == long(size)) return true;
    // A failed read leaves errno as the read set it.
    IoCode code = got < 0 ? (errno == EIO ? IoDiskRead : LastErrorCode()) : IoNotReadWhole;
    ReadCode = code;
    RecordIoError(code);
    return false;
}

long TextChannel::ReadAtQuietly(uint64_t offset, char* out, size_t size) const {
    if (State != Mode::Reading) return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(Fd, out + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return long(done);
}

namespace {
FileIdentity IdentityOf(const struct stat& info) {
    FileIdentity identity;
    identity.Device = uint64_t(info.st_dev);
    identity.Inode = uint64_t(info.st_ino);
    identity.Size = uint64_t(info.st_size);
    identity.ModifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.ChangedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}
}  // namespace

bool TextChannel::Identity(FileIdentity& identity) const {
    struct stat info {};
    if (Fd < 0 || ::fstat(Fd, &info) != 0) return false;
    identity = IdentityOf(info);
    return true;
}

bool FileIdentityOf(const std::string& name, FileIdentity& identity) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    identity = IdentityOf(info);
    return true;
}

// What Create and Append share: a closed channel with no failure and nothing buffered.
void TextChannel::StartWriting() {
    if (State != Mode::Closed) Close();
    WrittenAs.reset();
    FirstError = IoOk;
    Dropped = false;
    OutBuffer.clear();
    Committing = false;
    TempName.clear();
}

void TextChannel::Create() {
    StartWriting();
    Target.clear();
    if (IsNullDevice(BoundName)) {
        Fd = ::open(NullDevicePath, O_WRONLY | O_CLOEXEC);
    } else {
        IoCode refusal = FileProtection(BoundName);
        std::string target = SaveTarget(BoundName);
        struct stat info {};
        if (refusal == 0 && target.empty()) refusal = IoCodeFromErrno(ELOOP);
        if (refusal == 0) refusal = FileProtection(target);
        if (refusal == 0 && ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            refusal = IoNotAFile;
        if (refusal != 0) {
            FirstError = refusal;
            ReplaceIoError(FirstError);
            return;
        }
        mode_t mode = CreateMode(target);
        std::string temp = TemporaryTemplateFor(target);
        Fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (Fd >= 0) {
            Committing = true;
            TempName = temp;
            Target = target;
            if (::fchmod(Fd, mode) != 0) {
                // Only the mode is off; the save itself can go on.
            }
        }
    }
    if (Fd < 0) {
        FirstError = LastErrorCode();
        ReplaceIoError(FirstError);
        return;
    }
    State = Mode::Writing;
}

void TextChannel::Flush() {
    if (OutBuffer.empty()) return;
    if (FirstError == 0 && Fd >= 0 && !WriteAll(Fd, OutBuffer.data(), OutBuffer.size()))
        Fail(LastErrorCode());
    OutBuffer.clear();
}

IoCode TextChannel::Close() {
    return Finish(true);
}

IoCode TextChannel::CloseKept(std::string& temp, std::string& target) {
    temp.clear();
    target.clear();
    std::string kept = Committing ? TempName : std::string();
    std::string replaced = Target;
    IoCode code = Finish(false);
    if (code == 0 && !kept.empty()) {
        temp = kept;
        target = replaced;
    }
    return code;
}

IoCode TextChannel::Finish(bool commit) {
    if (State == Mode::Reading) {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
        Summing = nullptr;
        ReleaseData();
        State = Mode::Closed;
        return IoOk;
    }
    if (State == Mode::Closed) return FirstError;

    Flush();
    // Text that a pending code silenced never reached the file: that is a failed save,
    // not a finished one.
    if (FirstError == 0 && Dropped)
        FirstError = IoErrorPending() ? PendingIoCode() : IoTextDropped;
    IoCode closing = IoOk;  // a failure of the closing itself replaces the pending code
    if (FirstError == 0 && Committing) {
        if (::fsync(Fd) != 0)
            closing = LastErrorCode();
        else
            DiskStep("file synced");
    }
    struct stat written {};
    if (Committing && FirstError == 0 && closing == 0 && ::fstat(Fd, &written) == 0)
        WrittenAs = IdentityOf(written);
    if (::close(Fd) != 0 && closing == 0) closing = LastErrorCode();
    Fd = -1;
    if (Committing) {
        bool good = FirstError == 0 && closing == 0;
        if (good && commit) {
            if (::rename(TempName.c_str(), Target.c_str()) != 0) {
                closing = LastErrorCode();
                good = false;
            } else {
                DiskStep("file renamed");
                // In place but perhaps not for good: the save did not surely land.
                closing = SyncDirectory(DirectoryOf(Target));
            }
        }
        if (!good) {
            ::unlink(TempName.c_str());
            WrittenAs.reset();
        }
        TempName.clear();
        Committing = false;
    }
    OutBuffer.clear();
    OutBuffer.shrink_to_fit();
    State = Mode::Closed;
    if (closing != 0) {
        ReplaceIoError(closing);
        if (FirstError == 0) FirstError = closing;
    }
    return FirstError;
}

void TextChannel::Write(std::string_view text) {
    if (IoErrorPending()) {
        if (State == Mode::Writing && !text.empty()) Dropped = true;
        return;
    }
    if (State != Mode::Writing) {
        Fail(State == Mode::Reading ? IoNotOpenForOutput : IoNotOpen);
        return;
    }
    if (FirstError != 0) return;
    if (text.size() >= WriteChunk) {
        // A long text goes to the file as it is, after what was buffered before it.
        Flush();
        if (FirstError == 0 && Fd >= 0 && !WriteAll(Fd, text.data(), text.size()))
            Fail(LastErrorCode());
        return;
    }
    OutBuffer.append(text);
    if (OutBuffer.size() >= WriteChunk) Flush();
}

void TextChannel::WriteLine(std::string_view text) {
    if (IoErrorPending()) {
        if (State == Mode::Writing) Dropped = true;
        return;
    }
    Write(text);
    Write("\r\n");
}
