// An account file read from its end, a piece at a time, each piece read forward.
#include "account/entries_from_last.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "account/account_form.h"
#include "account/writers_layout.h"
#include "platform/text_channel.h"

namespace {
// Pieces of at most this much, so that a piece's entries stay in the cache; and at least
// two of the longest entries and the line end before them, so that one entry start
// always stands within a piece of a file in the writer's layout.
constexpr size_t LargestPiece = 64 * 1024;
constexpr size_t SmallestPiece = 2 * LongestEntryText + 2;

size_t PieceBytes() {
    return std::clamp(ReadPieceBytes, SmallestPiece, LargestPiece);
}
}  // namespace

EntriesFromLast::Step EntriesFromLast::Start() {
    Started = true;
    Data.reset(new (std::nothrow) char[PieceBytes() + LongestEntryText]);
    if (!Data) return Step::Unsuited;
    try {
        // The shortest entry takes 24 characters.
        Piece.resize(PieceBytes() / 24 + 1);
    } catch (const std::bad_alloc&) {
        return Step::Unsuited;
    }
    uint64_t size = Channel.OpenedSize();
    FileEnd = size;
    char last = 0;
    if (size > 0) {
        if (!Channel.ReadAt(size - 1, &last, 1)) return Step::ReadFailed;
        // A Ctrl-Z as the last character ends the file there.
        if (uint8_t(last) == EndOfFileMark) FileEnd = size - 1;
    }
    PieceEnd = FileEnd;
    return Step::Entry;
}

EntriesFromLast::Step EntriesFromLast::Next(CheckEntry& entry) {
    if (Left == 0)
        if (Step step = Fill(); step != Step::Entry) return step;
    entry = Piece[--Left];
    return Step::Entry;
}

EntriesFromLast::Step EntriesFromLast::NextPiece(std::span<const CheckEntry>& entries) {
    if (Left == 0)
        if (Step step = Fill(); step != Step::Entry) return step;
    entries = std::span<const CheckEntry>(Piece.data(), Left);
    Left = 0;
    return Step::Entry;
}

EntriesFromLast::Step EntriesFromLast::Fill() {
    if (!Started)
        if (Step step = Start(); step != Step::Entry) return step;
    while (Left == 0) {
        if (PieceEnd == 0) return Step::FirstReached;
        if (Step step = ReadPiece(); step != Step::Entry) return step;
    }
    return Step::Entry;
}

EntriesFromLast::Step EntriesFromLast::ReadPiece() {
    uint64_t start = PieceEnd > PieceBytes() ? PieceEnd - PieceBytes() : 0;
    // The characters after the piece too, which the reading of its last entry may look at.
    uint64_t readEnd = std::min(Channel.OpenedSize(), PieceEnd + LongestEntryText);
    size_t filled = size_t(readEnd - start);
    if (!Channel.ReadAt(start, Data.get(), filled)) return Step::ReadFailed;
    const char* data = Data.get();
    size_t end = size_t(PieceEnd - start);
    size_t first = 0;
    if (start > 0 && !FirstLaidEntryStart(data, LaidEntryStartAfter, end, first)) return Step::Unsuited;
    // A Ctrl-Z before the file's end stops a reading from the start there.
    if (std::memchr(data + first, EndOfFileMark, end - first) != nullptr) return Step::Unsuited;

    size_t stop = size_t(std::min(readEnd, FileEnd) - start);
    FormCursor in{data + first, data + stop, start + stop == FileEnd};
    in.AtFileStart = start == 0;
    const char* until = data + end;
    size_t count = 0;
    while (in.At < until) {
        count += ReadWrittenEntries(in, until, Piece.data() + count, Piece.size() - count);
        if (in.At >= until) break;
        // Room for the shortest entries cannot run out before the piece does.
        if (count == Piece.size()) return Step::Unsuited;
        in.Fault = FormFault::None;
        ReadFormEntry(in, Piece[count]);
        if (in.Short || in.Fault != FormFault::None || !in.WritersLayout) return Step::Unsuited;
        in.AtFileStart = false;
        ++count;
    }
    // The piece's entries must end where the later piece's began.
    if (in.At != until) return Step::Unsuited;
    Left = count;
    PieceEnd = start + first;
    return Step::Entry;
}
