// Text-file channels: whole-file reading a piece at a time, buffered writing, and saves
// that replace the old file only once the new one is safely on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_codes.h"

class RunningChecksum;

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
    // (IoOk opened, IoFileNotFound, another code for another failure). Only a regular file
    // is read, and the open never waits (a FIFO would block it for good).
    void OpenRead();
    // The result of the last OpenRead itself, whatever code was pending before it.
    IoCode OpenCode() const { return LastOpenCode; }
    // Creates the bound file anew. Writing goes to a temporary file beside it, which
    // Close syncs and renames over the old file, so a failed or interrupted save leaves
    // the old file whole. A symbolic link is written through: the temporary file is made
    // beside the link's target, which it replaces, and the link stays a link.
    void Create();
    // Closes; after Create this commits the new file. Returns IoOk when everything written
    // since Create or Append reached the file, else the code of the first failure (the
    // old file is then untouched).
    IoCode Close();
    // Closes after Create without putting the new file in place: it stays, synced, under
    // its temporary name, for a change of several files to rename onto the target. The
    // same result as Close; after a failure nothing is kept and both names are empty.
    IoCode CloseKept(std::string& temp, std::string& target);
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
    // The code of a read that failed after the opening (IoOk when none): what was read
    // before it is only part of the file.
    IoCode ReadFailure() const { return ReadCode; }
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
    // The same from any thread, with nothing recorded: how many characters stood there before
    // the file's end (size at most), or -1 when the read failed, which a reading of the
    // channel's own then finds out again.
    long ReadAtQuietly(uint64_t offset, char* out, size_t size) const;
    // Straight after OpenRead: every character the reading from the start reads (the
    // first piece, then each ReadMore's, not ReadAt's) also goes to sum, until it closes.
    void SumReads(RunningChecksum& sum);
    // The open file as it stands now; false when it cannot be told.
    bool Identity(FileIdentity& identity) const;
    // After Create, the file that the last Close or CloseKept finished writing, as it
    // stood when it was synced: empty when that save failed, or for the null device.
    std::optional<FileIdentity> WrittenIdentity() const { return WrittenAs; }

    // Writing; does nothing while a code is pending.
    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});

    // The first failure since Create or Append (IoOk when none).
    IoCode SaveError() const { return FirstError; }

  private:
    enum class Mode { Closed, Reading, Writing };
    std::string BoundName;
    Mode State = Mode::Closed;
    int Fd = -1;
    bool Committing = false;  // Create: Fd is the temporary file
    std::string TempName;
    std::string Target;            // Create: the file the temporary one replaces
    std::unique_ptr<char[]> Data;  // reading: the piece read ahead
    size_t Capacity = 0;
    size_t Filled = 0;
    size_t ReadPos = 0;
    bool ReadDone = false;
    IoCode ReadCode = IoOk;
    size_t SizeHint = 0;  // the size the file had when it was opened
    std::string OutBuffer;
    IoCode FirstError = IoOk;
    IoCode LastOpenCode = IoOk;
    bool Dropped = false;  // text silenced by a pending code while writing
    std::optional<FileIdentity> WrittenAs;
    RunningChecksum* Summing = nullptr;
    IoCode ReadPiece();
    void ReleaseData();
    void Flush();
    IoCode Finish(bool commit);
    IoCode Open();
    void Fail(IoCode code);
    void StartWriting();
};
