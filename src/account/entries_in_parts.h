// A long account file read in parts on several cores at once, straight into entries from
// the pool. As a reading from the end does, it relies on the writer's layout: a part's
// first entry is found from the line ends before it, and the part is read forward up to
// exactly where the next part's first entry starts; a file not wholly so laid out, or
// with any fault, is left to the reading from the start, which says what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "account/account_form.h"
#include "account/entries.h"
#include "platform/fingerprint.h"
#include "platform/function_ref.h"
#include "platform/text_channel.h"

// The smallest part worth a thread of its own; tests make it small to cut a short file
// into many parts.
extern size_t SmallestReadPart;
// The fewest cores a reading in parts is worth; tests make it one, to read in parts on any
// machine.
extern size_t FewestReadingCores;
// The readings in parts that gave the entries, since the program started.
extern size_t ReadingsInParts;
// Each part's thread reads this much at a time, which stays in its cache while it is read,
// into a window with room for an entry more.
constexpr size_t ReadWindowBytes = 256 * 1024;
constexpr size_t ReadWindowRoom = ReadWindowBytes + LongestEntryText + 8;

// How many parts a file of the size is best read in: 0 when it is best read from the start.
size_t ReadingPartsFor(uint64_t size);

struct EntriesInParts {
    CheckEntry* Head = nullptr;  // the file's last entry; Next goes back to the first
    uint32_t Count = 0;          // in the pool's slots from FirstSlot on, in file order
    uint32_t FirstSlot = 0;
    FileFingerprint Print;       // of the characters the entries were read from
};

// What a part's thread does with each entry as it is made, in file order within the
// part: its place in the file (0 for the first), and its slot in the pool.
using PartEntryVisit = FunctionRef<void(size_t part, uint32_t place, uint32_t slot, CheckEntry& entry)>;

// Reads the channel, open and not yet read from, in the given number of parts (two at
// least). When the whole file is in the writer's layout with no fault and every part
// was read, its entries; otherwise nullopt, with nothing made and nothing recorded of the
// channel, whose reading from the start then finds why. The visitor may have seen entries
// of a reading that then failed, and runs on other threads than the caller's.
std::optional<EntriesInParts> ReadEntriesInParts(TextChannel& channel, size_t parts, PartEntryVisit visit);
