// Text-file channels and the one pending I/O error code that every text channel (files,
// printer, screen output, console input) shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// I/O result codes, in the old system's numbering.
constexpr int IoOk = 0;
constexpr int IoFileNotFound = 2;
constexpr int IoPathNotFound = 3;
constexpr int IoAccessDenied = 5;
constexpr int IoDiskFull = 101;  // disk write error: no space, or a file size limit
constexpr int IoNotOpen = 103;
constexpr int IoNotOpenForInput = 104;
constexpr int IoNotOpenForOutput = 105;
constexpr int IoDeviceFault = 160;  // printer or pipe write failure
constexpr int IoOtherFailure = 162;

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

// Ctrl-Z ends a text file.
constexpr uint8_t EndOfFileMark = 26;

class TextChannel {
public:
    TextChannel() = default;
    ~TextChannel();
    TextChannel(const TextChannel&) = delete;
    TextChannel& operator=(const TextChannel&) = delete;

    void Bind(std::string_view name);
    const std::string& Name() const { return BoundName; }

    // Opens the bound file for reading; the result is left as the pending code
    // (0 opened, 2 no such file, another code for another failure).
    void OpenRead();
    // Creates the bound file anew. Writing goes to a temporary file beside it, which
    // Close syncs and renames over the old file, so a failed or interrupted save leaves
    // the old file whole.
    void Create();
    // Opens the bound file for appending (writing goes on after its last character).
    void Append();
    // Closes; after Create this commits the new file. Returns 0 when everything written
    // since Create or Append reached the file, else the code of the first failure (the
    // old file is then untouched).
    int Close();
    // Gives the bound (closed) file a new name; an existing file of that name is never
    // replaced. The channel stays bound to the old name, as the old system did.
    void Rename(std::string_view newName);

    // Reading. AtEnd is true when no character is left or the next one is Ctrl-Z; it
    // skips nothing. PeekChar gives -1 at the end, ReadChar -1 and consumes nothing.
    bool AtEnd();
    int PeekChar();
    int ReadChar();
    // Bulk reading for parsers: the characters not yet read (empty unless open for
    // reading with no code pending), and moving the reading position on over them.
    std::string_view UnreadText() const {
        if (State != Mode::Reading || IoErrorPending()) return {};
        return std::string_view(Data.data() + ReadPos, Data.size() - ReadPos);
    }
    void SkipRead(size_t count) {
        size_t left = Data.size() - ReadPos;
        ReadPos += count < left ? count : left;
    }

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
    std::vector<char> Data;  // reading: the whole file
    size_t ReadPos = 0;
    std::string OutBuffer;
    int FirstError = 0;
    bool Dropped = false;  // text silenced by a pending code while writing
    void Flush();
    void Fail(int code);
    void StartWriting();
};

// True when a file of that name exists in the current directory.
bool FileExists(std::string_view name);
// Removes a file; false when it failed.
bool RemoveFile(std::string_view name);
