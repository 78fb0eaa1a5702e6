#include "account/entries_in_parts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "account/account_form.h"
#include "account/entry_pool.h"
#include "account/writers_layout.h"
#include "platform/parallel.h"

size_t SmallestReadPart = size_t(256) << 10;
size_t FewestReadingCores = 4;
size_t ReadingsInParts = 0;

namespace {
// What stands before an entry start, for the line ends to show it.
constexpr size_t Before = LaidEntryStartAfter;
// How far past a place the first entry start after it stands at most.
constexpr size_t StartWithin = LaidEntryMost + 2;

// The few characters between a cut and the entry start after it, as one part read them.
struct CutCharacters {
    std::array<char, StartWithin + 1> Chars{};
    size_t Size = 0;
    bool operator==(const CutCharacters& other) const {
        return Size == other.Size && std::memcmp(Chars.data(), other.Chars.data(), Size) == 0;
    }
};

// A part is cut from the others at From and To, its checksum taken over those characters;
// it reads the entries from the first entry start at or after From up to the one at or
// after To, where the next part's entries start.
struct Part {
    uint64_t From = 0, To = 0;
    uint64_t Start = 0, NextStart = 0;
    uint32_t Count = 0, FirstPlace = 0;
    bool Suited = false;
    uint64_t Sum = 0;
    // What it read after From up to its Start, and after To up to NextStart: the
    // characters its neighbour read on its side of the cut.
    CutCharacters AfterFrom, AfterTo;
};

struct Window {
    std::unique_ptr<char[]> Data{new (std::nothrow) char[ReadWindowRoom]};
};

// The first entry start from at on, within the characters around at.
bool EntryStartFrom(const TextChannel& channel, uint64_t at, uint64_t& start) {
    if (at == 0) {
        start = 0;
        return true;
    }
    char around[Before + StartWithin + 1];
    uint64_t from = at - Before;
    long got = channel.ReadAtQuietly(from, around, sizeof around);
    size_t found = 0;
    if (got < long(Before) || !FirstLaidEntryStart(around, Before, size_t(got) + 1, found)) return false;
    start = from + found;
    return true;
}

// Finds where the part's entries start and end, and how many there are by their line ends.
void Survey(const TextChannel& channel, Part& part, uint64_t fileEnd, bool last) {
    if (!EntryStartFrom(channel, part.From, part.Start)) return;
    if (last)
        part.NextStart = fileEnd;
    else if (!EntryStartFrom(channel, part.To, part.NextStart))
        return;
    if (part.NextStart < part.Start) return;
    Window window;
    if (!window.Data) return;
    size_t lines = 0;
    for (uint64_t at = part.Start; at < part.NextStart;) {
        size_t size = size_t(std::min<uint64_t>(ReadWindowBytes, part.NextStart - at));
        if (channel.ReadAtQuietly(at, window.Data.get(), size) != long(size)) return;
        const char* data = window.Data.get();
        // A Ctrl-Z before the file's last character stops a reading there.
        if (std::memchr(data, EndOfFileMark, size) != nullptr) return;
        lines += size_t(std::count(data, data + size, '\n'));
        at += size;
    }
    if (lines % 3 != 0 || lines / 3 > UINT32_MAX) return;
    part.Count = uint32_t(lines / 3);
    part.Suited = true;
}

// The characters of [from, to) that stand in the window read at dataAt, added to cut.
void KeepCutCharacters(CutCharacters& cut, uint64_t from, uint64_t to, const char* data, uint64_t dataAt,
                       size_t size) {
    uint64_t first = std::max(from + cut.Size, dataAt), last = std::min(to, dataAt + size);
    if (first >= last) return;
    std::memcpy(cut.Chars.data() + cut.Size, data + (first - dataAt), size_t(last - first));
    cut.Size += size_t(last - first);
}

// Reads the part's entries into their slots, as a reading from the start reads them, with
// the checksum of its characters.
bool ReadPart(const TextChannel& channel, Part& part, size_t index, uint32_t firstSlot, uint64_t size,
              bool last, PartEntryVisit visit, const std::atomic<bool>& givenUp) {
    Window window;
    RunningChecksum checksum;
    if (!window.Data || !checksum) return false;
    char* const data = window.Data.get();
    // Entries start before stop; the reading of the last may look past it.
    const uint64_t stop = part.NextStart;
    const uint64_t readEnd = last ? size : std::min(size, std::max(part.To, stop + LongestEntryText + 8));
    uint64_t dataAt = part.From;  // where data's first character stands in the file
    size_t filled = 0;
    // Reads on after what the window holds, summing the characters up to To.
    auto readMore = [&]() {
        size_t want = size_t(std::min<uint64_t>(ReadWindowRoom - filled, readEnd - (dataAt + filled)));
        uint64_t newAt = dataAt + filled;
        if (channel.ReadAtQuietly(newAt, data + filled, want) != long(want)) return false;
        if (newAt < part.To)
            checksum.Add(std::string_view(data + filled, size_t(std::min<uint64_t>(want, part.To - newAt))));
        KeepCutCharacters(part.AfterFrom, part.From, part.Start, data + filled, newAt, want);
        KeepCutCharacters(part.AfterTo, part.To, stop, data + filled, newAt, want);
        filled += want;
        return true;
    };
    uint32_t made = 0;
    auto take = [&](CheckEntry& entry) {
        uint32_t place = part.FirstPlace + made++;
        entry.Prev = nullptr;
        entry.Flag = 0;
        entry.Next = place == 0 ? nullptr : static_cast<CheckEntry*>(EntryAtSlot(firstSlot + place - 1));
        visit(index, place, firstSlot + place, entry);
    };
    if (!readMore() || part.Start - dataAt > filled) return false;
    // The entries start after the cut.
    const char* next = data + (part.Start - dataAt);
    for (;;) {
        bool final = last && dataAt + filled == readEnd;
        // A last part's Ctrl-Z is no entry.
        const char* const until = data + std::min<uint64_t>(filled, stop - dataAt);
        FormCursor in{next, last ? until : data + filled, final};
        bool needMore = false;
        while (in.At < until) {
            in.AtFileStart = dataAt + uint64_t(in.At - data) == 0;
            if (made == part.Count) return false;
            uint32_t slot = firstSlot + part.FirstPlace + made;
            size_t fit = std::min<size_t>(part.Count - made, EntriesPerPoolBlock - slot % EntriesPerPoolBlock);
            auto* out = static_cast<CheckEntry*>(EntryAtSlot(slot));
            size_t read = ReadWrittenEntries(in, until, out, fit);
            for (size_t i = 0; i < read; ++i) take(out[i]);
            if (in.At >= until || read == fit) continue;
            // Near the window's end, the layout cannot be told yet.
            if (!final && size_t(in.End - in.At) < LongestEntryText + 8) {
                needMore = true;
                break;
            }
            in.Fault = FormFault::None;
            CheckEntry& entry = out[read];
            const char* entryAt = in.At;
            ReadFormEntry(in, entry);
            if (in.Short) {
                // Read again from its start once there is more of it.
                in.At = entryAt;
                needMore = true;
                break;
            }
            if (in.Fault != FormFault::None || !in.WritersLayout) return false;
            take(entry);
        }
        uint64_t reached = dataAt + uint64_t(in.At - data);
        if (reached >= stop) {
            if (reached != stop || made != part.Count) return false;
            // Only a last part's Ctrl-Z may be left to sum.
            while (dataAt + filled < part.To) {
                dataAt += filled;
                filled = 0;
                if (!readMore() || filled == 0) return false;
            }
            part.Sum = checksum.Sum();
            return true;
        }
        // What is left of the window goes to its start, and more is read after it.
        size_t used = size_t(in.At - data);
        // An entry as long as the window, or running past what the part may read, is none
        // the writer made.
        if (!needMore || (used == 0 && filled == ReadWindowRoom) || dataAt + filled == readEnd) return false;
        std::memmove(data, data + used, filled - used);
        filled -= used;
        dataAt += used;
        next = data;
        if (givenUp.load(std::memory_order_relaxed) || !readMore()) return false;
    }
}

// The whole file's checksum, read from the start, with the checksum of each part's
// characters from From to To, which must be those it read.
bool SumWhole(const TextChannel& channel, const std::vector<Part>& parts, uint64_t size, bool endMark,
              FileFingerprint& print, std::vector<uint64_t>& partSums, const std::atomic<bool>& givenUp) {
    Window window;
    RunningChecksum whole, part;
    if (!window.Data || !whole || !part) return false;
    size_t index = 0;
    const char* data = window.Data.get();
    for (uint64_t at = 0;;) {
        if (givenUp.load(std::memory_order_relaxed)) return false;
        // One character more than the size opened: none may be there.
        size_t want = size_t(std::min<uint64_t>(ReadWindowBytes, size + 1 - at));
        long got = channel.ReadAtQuietly(at, window.Data.get(), want);
        if (got < 0 || at + uint64_t(got) > size) return false;
        whole.Add(std::string_view(data, size_t(got)));
        for (uint64_t p = at; p < at + uint64_t(got);) {
            uint64_t end = std::min(at + uint64_t(got), parts[index].To);
            part.Add(std::string_view(data + (p - at), size_t(end - p)));
            p = end;
            if (p == parts[index].To) {
                partSums[index] = part.Sum();
                if (++index == parts.size()) break;
                part.Reset();
            }
        }
        at += uint64_t(got);
        if (got != long(want)) break;
    }
    if (index != parts.size() || whole.Size() != size) return false;
    // The Ctrl-Z the parts took the file to end with.
    char lastChar = 0;
    if (endMark != (channel.ReadAtQuietly(size - 1, &lastChar, 1) == 1 && uint8_t(lastChar) == EndOfFileMark))
        return false;
    print = FileFingerprint{true, whole.Size(), whole.Sum()};
    return true;
}
}  // namespace

size_t ReadingPartsFor(uint64_t size) {
    // On fewer cores the parts' own work (their counts, the checksums that tie them to the
    // whole file's) costs what they save.
    size_t threads = ParallelThreads();
    if (threads < FewestReadingCores) return 0;
    // Twice the threads, so that none waits long on the last part of another; fewer than
    // four parts save less than the threads cost.
    size_t parts = size_t(std::min<uint64_t>(std::max<size_t>(threads * 2, 4),
                                             size / std::max<size_t>(SmallestReadPart, 1)));
    return parts < 4 ? 0 : parts;
}

std::optional<EntriesInParts> ReadEntriesInParts(TextChannel& channel, size_t count, PartEntryVisit visit) {
    uint64_t size = channel.OpenedSize();
    if (count < 2 || size / count < 2 * (Before + StartWithin + LongestEntryText)) return std::nullopt;
    std::vector<Part> parts;
    std::vector<uint64_t> partSums;
    try {
        parts.resize(count);
        partSums.resize(count);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i) {
        parts[i].From = size / count * i;
        parts[i].To = i + 1 == count ? size : size / count * (i + 1);
    }
    // A Ctrl-Z as the last character ends the file there, as a reading from the start sees it.
    char lastChar = 0;
    if (channel.ReadAtQuietly(size - 1, &lastChar, 1) != 1) return std::nullopt;
    bool endMark = uint8_t(lastChar) == EndOfFileMark;
    uint64_t fileEnd = endMark ? size - 1 : size;

    EntriesInParts read;
    bool summed = false, taken = false, partsRead = false;
    // Once one job finds the file unsuited, the others stop at their next window.
    std::atomic<bool> givenUp{false};
    auto readParts = [&]() {
        if (!RunEach(count, [&](size_t i) { Survey(channel, parts[i], fileEnd, i + 1 == count); })) return false;
        uint64_t entries = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!parts[i].Suited || (i + 1 < count && parts[i].NextStart != parts[i + 1].Start)) return false;
            parts[i].FirstPlace = uint32_t(entries);
            entries += parts[i].Count;
        }
        if (parts[0].Start != 0 || entries > UINT32_MAX) return false;
        read.Count = uint32_t(entries);
        if (!TakeEntryRun(read.Count, read.FirstSlot)) return false;
        taken = true;
        return RunEach(count, [&](size_t i) {
            if (!ReadPart(channel, parts[i], i, read.FirstSlot, size, i + 1 == count, visit, givenUp))
                givenUp.store(true);
        }) && !givenUp.load();
    };
    // The whole file's checksum, the longest job of all, beside the parts from the start.
    RunEach(2, [&](size_t job) {
        bool& done = job == 0 ? summed : partsRead;
        done = job == 0 ? SumWhole(channel, parts, size, endMark, read.Print, partSums, givenUp) : readParts();
        if (!done) givenUp.store(true);
    });
    // Every character an entry was read from is one the whole file's checksum took: a part's
    // own, or one its neighbour read the same on its side of a cut.
    bool same = summed && partsRead;
    for (size_t i = 0; same && i < count; ++i) {
        same = parts[i].Sum == partSums[i];
        if (i + 1 < count) same = same && parts[i].AfterTo == parts[i + 1].AfterFrom;
    }
    if (!same) {
        if (taken) GiveEntryRun(read.FirstSlot, read.Count);
        return std::nullopt;
    }
    ++ReadingsInParts;
    read.Head = read.Count == 0 ? nullptr : static_cast<CheckEntry*>(EntryAtSlot(read.FirstSlot + read.Count - 1));
    return read;
}
