// An account file read from its end: each entry's start found from where it ends, then
// read forward by the file form's own routine.
#include "account/entries_from_last.h"

#include <cstring>
#include <new>

#include "account/account_form.h"
#include "support/digit_words.h"

namespace {
// Enough characters before an entry's end to find where it starts: the longest entry in
// the writer's form and the line end before it.
constexpr size_t Margin = 64;

// The bytes of the word that are c, each as its top bit.
uint64_t BytesEqual(uint64_t word, uint8_t c) {
    uint64_t x = word ^ EachByte(c);
    return ~(((x & EachByte(0x7F)) + EachByte(0x7F)) | x | EachByte(0x7F));
}

// Where the line that ends at lineEnd starts, when it holds at most longest characters
// and no CR and follows a CR LF, or starts the file when fileStartInData; false when it
// does not.
bool FindLineStart(const char* data, size_t lineEnd, size_t longest, bool fileStartInData,
                   size_t& start) {
    size_t cr = 0;
    if (lineEnd >= 16) {
        // The nearest CR among the sixteen characters before the line's end.
        uint64_t near = BytesEqual(CharWord(data + lineEnd - 8), '\r');
        uint64_t far = BytesEqual(CharWord(data + lineEnd - 16), '\r');
        if (near != 0)
            cr = lineEnd - 8 + size_t(63 - __builtin_clzll(near)) / 8;
        else if (far != 0)
            cr = lineEnd - 16 + size_t(63 - __builtin_clzll(far)) / 8;
        else
            return false;
    } else {
        size_t i = lineEnd;
        while (i > 0 && data[i - 1] != '\r') --i;
        if (i == 0) {
            if (!fileStartInData || lineEnd > longest) return false;
            start = 0;
            return true;
        }
        cr = i - 1;
    }
    if (cr + 2 > lineEnd || data[cr + 1] != '\n' || lineEnd - (cr + 2) > longest) return false;
    start = cr + 2;
    return true;
}

// A Ctrl-Z before the file's last character: a reading from the start stops there.
bool HasEndMark(const char* from, size_t size) {
    return std::memchr(from, EndOfFileMark, size) != nullptr;
}
}  // namespace

bool EntriesFromLast::Start(Step& failed) {
    Started = true;
    uint64_t size = Channel.OpenedSize();
    size_t piece = size < ReadPieceBytes ? size_t(size) : ReadPieceBytes;
    Data.reset(new (std::nothrow) char[ReadPieceBytes + Margin + LongestEntryText]);
    if (!Data) {
        failed = Step::Unsuited;
        return false;
    }
    DataStart = size - piece;
    if (piece > 0 && !Channel.ReadAt(DataStart, Data.get(), piece)) {
        failed = Step::ReadFailed;
        return false;
    }
    Filled = piece;
    // A Ctrl-Z as the last character ends the file there; anywhere else it is a
    // reading from the start that must find it.
    FileEnd = piece > 0 && uint8_t(Data[piece - 1]) == EndOfFileMark ? piece - 1 : piece;
    if (HasEndMark(Data.get(), FileEnd)) {
        failed = Step::Unsuited;
        return false;
    }
    KnowsEnd = true;
    Cursor = FileEnd;
    return true;
}

// The piece before what is held, put in front of the characters not given yet and of
// the few after them that a reading of the last of those may look at.
bool EntriesFromLast::ReadEarlier(Step& failed) {
    size_t keep = Filled < Cursor + LongestEntryText ? Filled : Cursor + LongestEntryText;
    size_t piece = DataStart < ReadPieceBytes ? size_t(DataStart) : ReadPieceBytes;
    std::memmove(Data.get() + piece, Data.get(), keep);
    DataStart -= piece;
    if (!Channel.ReadAt(DataStart, Data.get(), piece)) {
        failed = Step::ReadFailed;
        return false;
    }
    if (HasEndMark(Data.get(), piece)) {
        failed = Step::Unsuited;
        return false;
    }
    Filled = piece + keep;
    Cursor += piece;
    FileEnd += piece;
    if (FileEnd > Filled) KnowsEnd = false;
    return true;
}

EntriesFromLast::Step EntriesFromLast::Next(CheckEntry& entry) {
    Step failed;
    if (!Started && !Start(failed)) return failed;
    while (Cursor < Margin && DataStart > 0)
        if (!ReadEarlier(failed)) return failed;
    if (Cursor == 0) return Step::FirstReached;

    const char* data = Data.get();
    bool fileStartInData = DataStart == 0;
    size_t end = Cursor;
    // The amount line is always as wide; the date line and the CheckNo line hold no CR.
    if (end < AmountFileWidth + 4 || data[end - 2] != '\r' || data[end - 1] != '\n')
        return Step::Unsuited;
    size_t amountAt = end - 2 - AmountFileWidth;
    if (data[amountAt - 2] != '\r' || data[amountAt - 1] != '\n') return Step::Unsuited;
    size_t dateAt, checkNoAt;
    if (!FindLineStart(data, amountAt - 2, 8, false, dateAt) || dateAt < 2 ||
        !FindLineStart(data, dateAt - 2, CheckNoLength, fileStartInData, checkNoAt))
        return Step::Unsuited;
    // What a reading from the start takes otherwise only where its pieces end: an LF in a
    // CheckNo, a byte-order mark. The entry is longer than a word.
    size_t checkNoLength = dateAt - 2 - checkNoAt;
    uint64_t checkNoBytes = EachByte(0x80) >> (8 * (8 - checkNoLength) & 63);
    if (checkNoLength != 0 && (BytesEqual(CharWord(data + checkNoAt), '\n') & checkNoBytes) != 0)
        return Step::Unsuited;
    if (fileStartInData && checkNoAt == 0 && end >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        return Step::Unsuited;

    FormCursor in{data + checkNoAt, data + (KnowsEnd ? FileEnd : Filled), KnowsEnd};
    in.AtFileStart = fileStartInData && checkNoAt == 0;
    ReadFormEntry(in, entry);
    if (in.Short || in.Fault != FormFault::None || in.At != data + end) return Step::Unsuited;
    Cursor = checkNoAt;
    return Step::Entry;
}
