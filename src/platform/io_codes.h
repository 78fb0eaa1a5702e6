// The I/O result codes, and the one pending code that every text channel (files, printer,
// screen output, console input) shares.
#pragma once

#include <cstdint>
#include <string>

// I/O result codes: one name for each meaning. The numbers up to 162 are the old system's,
// kept because results are stored and compared by number (a 16-bit result code holds them);
// the rest are this program's own. A code converts to its number, never back from a plain
// int.
enum IoCode : int16_t {
    IoOk = 0,                  // nothing failed
    IoFileNotFound = 2,        // no such file
    IoPathNotFound = 3,        // a directory on the way to the file is missing
    IoTooManyFiles = 4,        // too many open files
    IoAccessDenied = 5,        // the system refused: no permission, read-only, a taken name
    IoNoMemory = 8,            // not enough memory for the step
    IoDiskRead = 100,          // the device failed a read
    IoDiskFull = 101,          // no space left, or a file size limit reached
    IoNotOpen = 103,           // written to, or added to, while not open
    IoNotOpenForInput = 104,   // read while open for writing
    IoNotOpenForOutput = 105,  // written while open for reading, or the printer not open
    IoDeviceFault = 160,       // a device, a pipe or the printer's command failed what was written
    IoOtherFailure = 162,      // a failure the system gave that has no code of its own
    IoNotAFile = 170,          // a directory, FIFO, device or link where a file was expected
    IoNotReadWhole = 171,      // content its reader did not take in whole: a save would lose it
    IoChangeUnfinished = 172,  // a change of several files that could not be finished holds it
    IoHeldBack = 173,          // kept from saves for the run: what is kept aside would not fit
    IoFileTooLarge = 174,      // larger than its reader takes
    IoBusy = 175,              // another program holds a lock that the step waited for in vain
    IoChangedSince = 176,      // no longer as a record of this program says it was
    IoUntrusted = 177,         // a record that this program did not write, or cannot trust
    IoAccountFile = 178,       // one of the account's own files, where no account file may go
    IoTextDropped = 179,       // text that a pending code silenced never reached the file
    IoAppendBroken = 180,      // an addition could not be cut back: the file takes no more
};
// The process that held it when IoBusy was last given, 0 when it could not be told; the
// code's text names it.
extern long BusyProcess;

// Returns the pending code and clears it (IoOk when none is pending).
IoCode IoResult();
// True while a code is pending: text reads and writes then do nothing.
bool IoErrorPending();
// The pending code, left pending.
IoCode PendingIoCode();
// Records a failing text operation's code; only the first one counts.
void RecordIoError(IoCode code);
// A failing open, create, append, rename or close replaces the pending code.
void ReplaceIoError(IoCode code);
// The code for an errno value.
IoCode IoCodeFromErrno(int err);
// A short text for a code, for messages: "the disk is full", ...
std::string IoErrorText(IoCode code);
