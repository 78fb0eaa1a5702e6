// The pending I/O code and the codes' texts.
#include "platform/io_codes.h"

#include <cerrno>

namespace {
// Keeps one pending I/O code for the whole process, and turns errno values into codes and codes
// into messages. A failure stays pending until IoResult takes it, and meanwhile ConsoleWrite
// writes nothing, so a caller has to collect the code before text goes out again. RecordIoError
// and ReplaceIoError differ in which failure wins when one is already pending.
IoCode PendingCode = IoOk;
}  // namespace

long BusyProcess = 0;

IoCode IoResult() {
    IoCode code = PendingCode;
    PendingCode = IoOk;
    return code;
}

bool IoErrorPending() {
    return PendingCode != 0;
}

IoCode PendingIoCode() {
    return PendingCode;
}

void RecordIoError(IoCode code) {
    // Later failures often follow from the first, which tells more: with IoDiskFull (101) pending,
    // recording IoNotOpen (103) leaves 101.
    if (PendingCode == 0) PendingCode = code;
}

void ReplaceIoError(IoCode code) {
    // IoOk is ignored, so a step that succeeds does not wipe out an earlier failure; with 101
    // pending, IoFileNotFound makes it 2.
    if (code != 0) PendingCode = code;
}

IoCode IoCodeFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return IoFileNotFound;
        case ENOTDIR:
            return IoPathNotFound;
        case EMFILE:
        case ENFILE:
            return IoTooManyFiles;
        case EACCES:
        case EPERM:
        case EEXIST:
        case EISDIR:
        case EROFS:
            return IoAccessDenied;
        case ENOSPC:
        // InitScreenServices ignores SIGXFSZ, so a write beyond the file size limit arrives here
        // as EFBIG instead of killing the program.
        case EFBIG:
        case EDQUOT:
            return IoDiskFull;
        case EPIPE:
        case EIO:
            return IoDeviceFault;
        case ELOOP:
        case ENXIO:
        case ENODEV:
            return IoNotAFile;
        default:
            return IoOtherFailure;
    }
}

std::string IoErrorText(IoCode code) {
    switch (code) {
        case IoOk:
            return "no error";
        case IoFileNotFound:
            return "no such file";
        case IoPathNotFound:
            return "no such directory";
        case IoTooManyFiles:
            return "too many open files";
        case IoAccessDenied:
            return "access denied";
        case IoNoMemory:
            return "not enough memory";
        case IoDiskRead:
            return "disk read error";
        case IoDiskFull:
            return "the disk is full or a file size limit was reached";
        case IoNotOpen:
            return "the file is not open";
        case IoNotOpenForInput:
            return "the file is not open for reading";
        case IoNotOpenForOutput:
            return "the file is not open for writing";
        case IoDeviceFault:
            return "device write fault";
        case IoNotAFile:
            return "not a regular file";
        case IoNotReadWhole:
            return "it could not be read whole";
        case IoChangeUnfinished:
            return "a change of the account is not finished";
        case IoHeldBack:
            return "held back until the next start";
        case IoFileTooLarge:
            return "the file is too large";
        case IoChangedSince: return "it has changed since";
        case IoUntrusted: return "a record this program cannot trust";
        case IoAccountFile: return "it is one of the account's files";
        case IoBusy:
            // BusyProcess is read when the text is made, not when the code was given, so a change
            // in between alters the process named.
            return BusyProcess > 0 ? "the account is busy (process " + std::to_string(BusyProcess) +
                                         " reads it)"
                                   : std::string("the account is busy (another program reads it)");
        case IoOtherFailure:
        case IoTextDropped:
        case IoAppendBroken:
        default:
            return "input or output failed";
    }
}
