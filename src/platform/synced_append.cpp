// Appending that lasts: every addition synced before the caller goes on.
#include "platform/synced_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/durable_steps.h"
#include "platform/fault_hooks.h"
#include "platform/io_codes.h"

namespace {
IoCode SyncData(int fd) {
    for (;;) {
        if (::fdatasync(fd) == 0) return IoOk;
        if (errno != EINTR) return IoCodeFromErrno(errno);
    }
}

}  // namespace


IoCode AppendedFile::Create(const std::string& name, std::string_view first) {
    Close();
    mode_t mask = ::umask(0);
    ::umask(mask);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                    0666 & ~mask);
    if (fd < 0) return IoCodeFromErrno(errno);
    IoCode code = WriteAll(fd, first.data(), first.size()) ? IoOk : IoCodeFromErrno(errno);
    if (code == IoOk) code = SyncData(fd);
    // The name must last as well, or a crash could keep the bytes and lose the file.
    if (code == IoOk) code = SyncDirectory(DirectoryOf(name));
    if (code != IoOk) {
        ::close(fd);
        ::unlink(name.c_str());
        return code;
    }
    DiskStep("typed record made");
    Fd = fd;
    Length = first.size();
    AllKept = true;
    Broken = false;
    return IoOk;
}

IoCode AppendedFile::Add(std::string_view bytes) {
    if (Fd < 0) return IoNotOpen;
    if (Broken) {
        AllKept = false;
        return IoAppendBroken;
    }
    int err = AppendFaultHook != nullptr ? AppendFaultHook() : 0;
    if (err == 0 && !WriteAll(Fd, bytes.data(), bytes.size())) err = errno;
    IoCode code = err != 0 ? IoCodeFromErrno(err) : SyncData(Fd);
    if (code != IoOk) {
        AllKept = false;
        // A torn addition would hide every later one from the reader.
        if (::ftruncate(Fd, off_t(Length)) != 0 || SyncData(Fd) != 0) Broken = true;
        return code;
    }
    Length += bytes.size();
    DiskStep("typed entry synced");
    return IoOk;
}

void AppendedFile::Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}
