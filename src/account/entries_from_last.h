// Reading an account file from its last entry back to its first, a piece at a time. The
// form allows it only where every entry is as the writer puts it: each is then found from
// its end, and read by the same routine as a reading from the start, so that both give
// the same entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "account/entries.h"
#include "platform/files.h"

class EntriesFromLast {
public:
    enum class Step {
        Entry,         // the entry before the one given last (the file's last at first)
        FirstReached,  // every entry has been given
        Unsuited,      // an entry not in the writer's form, or no memory: read from the start
        ReadFailed,    // the channel's ReadFailure says why
    };

    // The channel is open for reading.
    explicit EntriesFromLast(TextChannel& channel) : Channel(channel) {}
    Step Next(CheckEntry& entry);

private:
    TextChannel& Channel;
    std::unique_ptr<char[]> Data;
    uint64_t DataStart = 0;  // the file offset of Data[0]
    size_t Filled = 0;
    size_t Cursor = 0;  // in Data: where the next entry to give ends
    size_t FileEnd = 0;  // in Data: the end of the file or its closing Ctrl-Z, when KnowsEnd
    bool KnowsEnd = false;
    bool Started = false;
    bool Start(Step& failed);
    bool ReadEarlier(Step& failed);
};
