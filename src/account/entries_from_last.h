// Reading an account file from its last entry back to its first, a piece at a time. The
// form allows it where every entry is laid out as the writer lays them out: in a piece
// read from the end, the first entry start is then found from the line ends, and the
// piece is read forward from there by the same routine as a reading from the start, up
// to exactly where the later piece began. The pieces then join into that reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "account/entries.h"
#include "platform/text_channel.h"

class EntriesFromLast {
public:
    enum class Step {
        Entry,         // the entry before the one given last (the file's last at first)
        FirstReached,  // every entry has been given
        Unsuited,      // an entry not in the writer's layout, or no memory: read from the start
        ReadFailed,    // the channel's ReadFailure says why
    };

    // The channel is open for reading.
    explicit EntriesFromLast(TextChannel& channel) : Channel(channel) {}
    Step Next(CheckEntry& entry);
    // The entries of the next piece back at once, in file order, to be taken from the
    // last; Next then goes on before them. Valid until the next call.
    Step NextPiece(std::span<const CheckEntry>& entries);
    // Every entry handed to visit, from the file's last to its first: FirstReached when
    // all were, else the step that stopped the reading.
    template <class Visit>
    Step EachFromLast(Visit visit) {
        std::span<const CheckEntry> piece;
        Step step;
        while ((step = NextPiece(piece)) == Step::Entry)
            for (size_t i = piece.size(); i-- > 0;) visit(piece[i]);
        return step;
    }

private:
    TextChannel& Channel;
    std::unique_ptr<char[]> Data;
    uint64_t FileEnd = 0;    // the end of the file, or of its closing Ctrl-Z
    uint64_t PieceEnd = 0;   // where the entries read so far begin
    std::vector<CheckEntry> Piece;  // room for a piece's entries, read into it in file order
    size_t Left = 0;                // the first so many of them, not given yet
    bool Started = false;
    Step Start();
    // The next piece back read in, once every entry of the last one is given.
    Step Fill();
    Step ReadPiece();
};
