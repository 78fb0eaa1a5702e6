// Text-file channels and the one pending I/O error code that every text channel (files,
// printer, screen output, console input) shares.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// I/O result codes, in the old system's numbering.
constexpr int IoOk = 0;
constexpr int IoFileNotFound = 2;
constexpr int IoPathNotFound = 3;
constexpr int IoTooManyFiles = 4;  // too many open files
constexpr int IoAccessDenied = 5;
constexpr int IoNoMemory = 8;  // not enough memory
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
// The process that held it when IoBusy was last given, 0 when it could not be told; the
// code's text names it.
extern long BusyProcess;

// Returns the pending code and clears it (0 when none is pending).
int IoResult();
// True while a code is pending: text reads and writes then do nothing.
bool IoErrorPending();
// Records a failing text operation's code; only the first one counts.
void RecordIoError(int code);
// A failing open, create, append, rename or close replaces the pending code.
void ReplaceIoError(int code);
// The code for an errno value.
int IoCodeFromErrno(int err);
// A short text for a code, for messages: "the disk is full", ...
std::string IoErrorText(int code);

// The null device: a channel bound to this name discards what is written and leaves no file.
constexpr std::string_view NullDeviceName = "NUL";

// How much one read of a file takes; tests make it small to put the ends of pieces
// everywhere.
extern size_t ReadPieceBytes;

// Ctrl-Z ends a text file.
constexpr uint8_t EndOfFileMark = 26;

// What tells one state of a file from another without reading it: which file it is,
// its size, and when its content and its inode last changed.
struct FileIdentity {
    uint64_t Device = 0, Inode = 0, Size = 0;
    int64_t ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const FileIdentity&) const = default;
    // The same file with the same content, its inode perhaps changed since (a rename).
    bool SameContentAs(const FileIdentity& other) const {
        return Device == other.Device && Inode == other.Inode && Size == other.Size &&
               ModifiedNs == other.ModifiedNs;
    }
};
// The regular file at name, through symbolic links, as it stands now; false when there
// is none or it cannot be told.
bool FileIdentityOf(const std::string& name, FileIdentity& identity);

class TextChannel {
public:
    TextChannel() = default;
    ~TextChannel();
    TextChannel(const TextChannel&) = delete;
    TextChannel& operator=(const TextChannel&) = delete;

    void Bind(std::string_view name);
    const std::string& Name() const { return BoundName; }
    // Bound to the null device: what is written to it need not even be made.
    bool Discards() const { return BoundName == NullDeviceName; }

    // Opens the bound file for reading; the result is left as the pending code
    // (0 opened, 2 no such file, another code for another failure). Only a regular file
    // is read, and the open never waits (a FIFO would block it for good).
    void OpenRead();
    // The result of the last OpenRead itself, whatever code was pending before it.
    int OpenCode() const { return LastOpenCode; }
    // Creates the bound file anew. Writing goes to a temporary file beside it, which
    // Close syncs and renames over the old file, so a failed or interrupted save leaves
    // the old file whole. A symbolic link is written through: the temporary file is made
    // beside the link's target, which it replaces, and the link stays a link.
    void Create();
    // Closes; after Create this commits the new file. Returns 0 when everything written
    // since Create or Append reached the file, else the code of the first failure (the
    // old file is then untouched).
    int Close();
    // Closes after Create without putting the new file in place: it stays, synced, under
    // its temporary name, for a change of several files to rename onto the target. The
    // same result as Close; after a failure nothing is kept and both names are empty.
    int CloseKept(std::string& temp, std::string& target);
    // Reading, for parsers. The file is read a piece at a time: Buffered gives the
    // characters read ahead and not consumed yet (empty unless open for reading with no
    // code pending), ReadMore reads the next piece behind them (false at the end of the
    // file, or on a failure, which is left pending), SkipRead consumes. UnreadText reads
    // all that is left first.
    std::string_view Buffered() const {
        if (State != Mode::Reading || IoErrorPending()) return {};
        return std::string_view(Data.get() + ReadPos, Filled - ReadPos);
    }
    bool ReadMore();
    bool AllRead() const { return ReadDone; }
    // The code of a read that failed after the opening (0 when none): what was read
    // before it is only part of the file.
    int ReadFailure() const { return ReadCode; }
    std::string_view UnreadText() {
        while (ReadMore()) {
        }
        return Buffered();
    }
    void SkipRead(size_t count) {
        size_t left = Filled - ReadPos;
        ReadPos += count < left ? count : left;
    }
    // Reading anywhere, for a parser that goes from the end: the size the file had when
    // it was opened, and exactly size characters from offset into out. A file that ends
    // before them fails as not read whole; the failure is left pending as ReadMore's.
    uint64_t OpenedSize() const { return SizeHint; }
    bool ReadAt(uint64_t offset, char* out, size_t size);
    // The open file as it stands now; false when it cannot be told.
    bool Identity(FileIdentity& identity) const;
    // After Create, the file that the last Close or CloseKept finished writing, as it
    // stood when it was synced: empty when that save failed, or for the null device.
    std::optional<FileIdentity> WrittenIdentity() const { return WrittenAs; }

    // Writing; does nothing while a code is pending.
    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});

    // The first failure since Create or Append (0 when none).
    int SaveError() const { return FirstError; }

private:
    enum class Mode { Closed, Reading, Writing };
    std::string BoundName;
    Mode State = Mode::Closed;
    int Fd = -1;
    bool Committing = false;  // Create: Fd is the temporary file
    std::string TempName;
    std::string Target;  // Create: the file the temporary one replaces
    std::unique_ptr<char[]> Data;  // reading: the piece read ahead
    size_t Capacity = 0;
    size_t Filled = 0;
    size_t ReadPos = 0;
    bool ReadDone = false;
    int ReadCode = 0;
    size_t SizeHint = 0;  // the size the file had when it was opened
    std::string OutBuffer;
    int FirstError = 0;
    int LastOpenCode = 0;
    bool Dropped = false;  // text silenced by a pending code while writing
    std::optional<FileIdentity> WrittenAs;
    int ReadPiece();
    void ReleaseData();
    void Flush();
    int Finish(bool commit);
    int Open();
    void Fail(int code);
    void StartWriting();
};

// The file that a save of name replaces: a symbolic link followed to the end of its chain
// (a dangling link gives the path it names); empty for a loop of links.
std::string SaveTarget(const std::string& name);
// The temporary file beside a save's target: "." before the target's name, six random
// characters after it. True when a name in the account directory has that form.
bool IsTemporaryName(std::string_view name);
// Syncs a directory, so that renames and removals in it last: 0, or the code of the
// failure.
int SyncDirectory(const std::string& dir);
// For fault tests: asked before each directory sync; an errno fails the sync with it.
extern int (*SyncFaultHook)();
// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string& name);
// Renames without ever replacing an existing file; 0 or the errno.
int RenameNoReplace(const char* from, const char* to);
// Writes all of it, through interruptions and short writes; false with errno set.
bool WriteAll(int fd, const char* data, size_t size);

// A file that is there but could not be read: no save, append or rename may touch it for
// the rest of the run, or what is in it would be lost. code is the reason, for refusals.
void ProtectFile(std::string_view name, int code);
// The reason a file is protected, or 0.
int FileProtection(std::string_view name);
// A fresh run: nothing is protected.
void ForgetProtectedFiles();

// For fault tests: called after each step that changes what a crash would leave on disk
// (a sync, a rename, a removal), with the step's name. The program never sets it.
extern void (*DiskStepHook)(const char* step);
// Calls the hook when one is set.
void DiskStep(const char* step);

// True when a file of that name exists in the current directory.
bool FileExists(std::string_view name);
// True when anything at all has that name, a link that leads nowhere included.
bool NameTaken(std::string_view name);
// Removes a file; false when it failed.
bool RemoveFile(std::string_view name);
