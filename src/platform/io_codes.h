// The I/O result codes, and the one pending code that every text channel (files, printer,
// screen output, console input) shares.
#pragma once

#include <string>

// I/O result codes, in the old system's numbering.
constexpr int IoOk = 0;
constexpr int IoFileNotFound = 2;
constexpr int IoPathNotFound = 3;
constexpr int IoTooManyFiles = 4;  // too many open files
constexpr int IoAccessDenied = 5;
constexpr int IoNoMemory = 8;    // not enough memory
constexpr int IoDiskRead = 100;  // disk read error
constexpr int IoDiskFull = 101;  // disk write error: no space, or a file size limit
constexpr int IoNotOpen = 103;
constexpr int IoNotOpenForInput = 104;
constexpr int IoNotOpenForOutput = 105;
constexpr int IoDeviceFault = 160;  // printer or pipe write failure
constexpr int IoOtherFailure = 162;
// Not in the old numbering: a directory, FIFO or device where a file was expected.
constexpr int IoNotAFile = 170;
// Nor this: a file whose content was not all taken in by its reader, so that writing back
// what was read would lose some of it.
constexpr int IoNotReadWhole = 171;
// Nor this: a change of several files that could not be finished holds the file.
constexpr int IoChangeUnfinished = 172;
// Not in the old numbering: a file kept from saves for the rest of the run, because what
// is kept aside for it would no longer fit it after a save.
constexpr int IoHeldBack = 173;
// Nor this: a file larger than its reader takes.
constexpr int IoFileTooLarge = 174;
// Nor this: another program holds a lock that the step waited for in vain.
constexpr int IoBusy = 175;
// Nor this: a file is no longer as a record of the program says it was.
constexpr int IoChangedSince = 176;
// Nor this: a record that this program did not write, or cannot trust.
constexpr int IoUntrusted = 177;
// The process that held it when IoBusy was last given, 0 when it could not be told; the
// code's text names it.
extern long BusyProcess;

// Returns the pending code and clears it (0 when none is pending).
int IoResult();
// True while a code is pending: text reads and writes then do nothing.
bool IoErrorPending();
// The pending code, left pending.
int PendingIoCode();
// Records a failing text operation's code; only the first one counts.
void RecordIoError(int code);
// A failing open, create, append, rename or close replaces the pending code.
void ReplaceIoError(int code);
// The code for an errno value.
int IoCodeFromErrno(int err);
// A short text for a code, for messages: "the disk is full", ...
std::string IoErrorText(int code);
