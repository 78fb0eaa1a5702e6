// The shared pending I/O error and the text-file channels: whole-file reading, buffered
// writing, and saves that replace the old file only once the new one is safely on disk.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
int PendingCode = 0;

constexpr size_t WriteChunk = 64 * 1024;
constexpr const char* NullDevicePath = "/dev/null";

bool IsNullDevice(std::string_view name) { return name == NullDeviceName; }

int LastErrorCode() { return IoCodeFromErrno(errno); }

// Writes all of it, through interruptions and short writes; false with errno set.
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

std::string DirectoryOf(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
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

void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The new file is in place already; a directory that cannot be synced changes nothing.
    ::fsync(fd);
    ::close(fd);
}

// Renames without ever replacing an existing file; 0 or the errno.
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
}  // namespace

int IoResult() {
    int code = PendingCode;
    PendingCode = 0;
    return code;
}

bool IoErrorPending() { return PendingCode != 0; }

void RecordIoError(int code) {
    if (PendingCode == 0) PendingCode = code;
}

void ReplaceIoError(int code) {
    if (code != 0) PendingCode = code;
}

int IoCodeFromErrno(int err) {
    switch (err) {
        case ENOENT: return IoFileNotFound;
        case ENOTDIR: return IoPathNotFound;
        case EACCES:
        case EPERM:
        case EEXIST:
        case EISDIR:
        case EROFS: return IoAccessDenied;
        case ENOSPC:
        case EFBIG:
        case EDQUOT: return IoDiskFull;
        case EPIPE:
        case EIO: return IoDeviceFault;
        default: return IoOtherFailure;
    }
}

std::string IoErrorText(int code) {
    switch (code) {
        case IoOk: return "no error";
        case IoFileNotFound: return "no such file";
        case IoPathNotFound: return "no such directory";
        case IoAccessDenied: return "access denied";
        case IoDiskFull: return "the disk is full or a file size limit was reached";
        case IoNotOpen: return "the file is not open";
        case IoNotOpenForInput: return "the file is not open for reading";
        case IoNotOpenForOutput: return "the file is not open for writing";
        case IoDeviceFault: return "device write fault";
        default: return "input or output failed";
    }
}

TextChannel::~TextChannel() {
    // Never commit a save that was not closed: the old file stays.
    if (Fd >= 0) ::close(Fd);
    if (Committing && !TempName.empty()) ::unlink(TempName.c_str());
}

void TextChannel::Bind(std::string_view name) {
    if (State != Mode::Closed) Close();
    BoundName = std::string(name);
}

void TextChannel::Fail(int code) {
    if (FirstError == 0) FirstError = code;
    RecordIoError(code);
}

void TextChannel::OpenRead() {
    if (State != Mode::Closed) Close();
    Data.clear();
    ReadPos = 0;
    std::string path = IsNullDevice(BoundName) ? NullDevicePath : BoundName;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ReplaceIoError(LastErrorCode());
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ReplaceIoError(LastErrorCode());
        ::close(fd);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        ReplaceIoError(IoAccessDenied);
        ::close(fd);
        return;
    }
    if (S_ISREG(info.st_mode)) Data.reserve(size_t(info.st_size));
    char chunk[WriteChunk];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ReplaceIoError(LastErrorCode());
            ::close(fd);
            Data.clear();
            return;
        }
        if (got == 0) break;
        Data.insert(Data.end(), chunk, chunk + got);
    }
    ::close(fd);
    State = Mode::Reading;
}

// What Create and Append share: a closed channel with no failure and nothing buffered.
void TextChannel::StartWriting() {
    if (State != Mode::Closed) Close();
    FirstError = 0;
    Dropped = false;
    OutBuffer.clear();
    Committing = false;
    TempName.clear();
}

void TextChannel::Create() {
    StartWriting();
    if (IsNullDevice(BoundName)) {
        Fd = ::open(NullDevicePath, O_WRONLY | O_CLOEXEC);
    } else {
        struct stat info {};
        if (::stat(BoundName.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            FirstError = IoAccessDenied;
            ReplaceIoError(FirstError);
            return;
        }
        mode_t mode = CreateMode(BoundName);
        std::string dir = DirectoryOf(BoundName);
        std::string temp = (dir == "." ? std::string() : dir + "/") + "." + BaseOf(BoundName) + ".XXXXXX";
        Fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (Fd >= 0) {
            Committing = true;
            TempName = temp;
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

void TextChannel::Append() {
    StartWriting();
    std::string path = IsNullDevice(BoundName) ? NullDevicePath : BoundName;
    // No O_CREAT: appending to a missing file is "no such file", as it always was.
    Fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (Fd < 0) {
        FirstError = LastErrorCode();
        ReplaceIoError(FirstError);
        return;
    }
    struct stat info {};
    if (::fstat(Fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(Fd);
        Fd = -1;
        FirstError = IoAccessDenied;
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

int TextChannel::Close() {
    if (State == Mode::Reading) {
        Data.clear();
        Data.shrink_to_fit();
        ReadPos = 0;
        State = Mode::Closed;
        return 0;
    }
    if (State == Mode::Closed) return FirstError;

    Flush();
    // Text that a pending code silenced never reached the file: that is a failed save,
    // not a finished one.
    if (FirstError == 0 && Dropped) FirstError = PendingCode != 0 ? PendingCode : IoOtherFailure;
    int closing = 0;  // a failure of the closing itself replaces the pending code
    if (FirstError == 0 && Committing && ::fsync(Fd) != 0) closing = LastErrorCode();
    if (::close(Fd) != 0 && closing == 0) closing = LastErrorCode();
    Fd = -1;
    if (Committing) {
        if (FirstError == 0 && closing == 0 && ::rename(TempName.c_str(), BoundName.c_str()) != 0)
            closing = LastErrorCode();
        if (FirstError == 0 && closing == 0)
            SyncDirectory(DirectoryOf(BoundName));
        else
            ::unlink(TempName.c_str());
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

void TextChannel::Rename(std::string_view newName) {
    if (State != Mode::Closed || IsNullDevice(BoundName) || IsNullDevice(newName)) {
        ReplaceIoError(IoAccessDenied);
        return;
    }
    std::string target(newName);
    int err = RenameNoReplace(BoundName.c_str(), target.c_str());
    if (err != 0) ReplaceIoError(IoCodeFromErrno(err));
}

bool TextChannel::AtEnd() {
    if (State != Mode::Reading || IoErrorPending()) return true;
    return ReadPos >= Data.size() || uint8_t(Data[ReadPos]) == EndOfFileMark;
}

int TextChannel::PeekChar() {
    if (State != Mode::Reading || IoErrorPending() || ReadPos >= Data.size()) return -1;
    return uint8_t(Data[ReadPos]);
}

int TextChannel::ReadChar() {
    int c = PeekChar();
    if (c >= 0) ++ReadPos;
    return c;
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

bool FileExists(std::string_view name) {
    struct stat info {};
    return ::stat(std::string(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RemoveFile(std::string_view name) { return ::unlink(std::string(name).c_str()) == 0; }
