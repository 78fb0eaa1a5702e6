// The sort by check number: the keys and each entry's place found by counting or by
// digits, then the contents carried to their places through arrays walked in list order.
#include "account/check_sort.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "account/scratch_array.h"
#include "support/digit_words.h"

namespace {

// The sort key as an unsigned number in the same order: the sign bit flipped. Up to
// five plain digits, as most check numbers are, are read as one word: the CheckNo's
// characters with what follows them in the entry.
uint32_t SortKey(const CheckEntry& entry) {
    static_assert(offsetof(CheckEntry, CheckNo) + sizeof(uint64_t) <= sizeof(CheckEntry));
    size_t length = entry.CheckNo.size();
    if (length - 1 < CheckNoLength) {
        uint64_t word;
        std::memcpy(&word,
                    reinterpret_cast<const unsigned char*>(&entry) + offsetof(CheckEntry, CheckNo),
                    sizeof word);
        uint64_t digits = DigitsAtTop(word, length);
        if (EightDigits(digits)) return uint32_t(EightDigitsValue(digits)) ^ 0x80000000u;
    }
    return uint32_t(CheckNumberValue(entry.CheckNo)) ^ 0x80000000u;
}

// For each position along the list, the place its contents go to, equal keys in list
// order, into places: by counting when the keys span no more values than there are
// entries, else by digits of 11 bits from the lowest, as many as the span needs. spare
// has room for n of them besides, and for the counts when the keys span no more than n.
void FindPlaces(const uint32_t* keys, size_t n, uint32_t low, uint32_t high, uint32_t* places,
                uint32_t* spare) {
    uint64_t span = uint64_t(high - low) + 1;
    if (span <= n) {
        uint32_t* next = spare;
        std::memset(next, 0, (size_t(span) + 1) * sizeof(uint32_t));
        for (size_t i = 0; i < n; ++i) ++next[keys[i] - low + 1];
        for (size_t k = 1; k <= span; ++k) next[k] += next[k - 1];
        for (size_t i = 0; i < n; ++i) places[i] = next[keys[i] - low]++;
        return;
    }
    // The positions in their order, pass by pass; the last order read backwards gives
    // the places.
    uint32_t* reached = places;
    uint32_t* other = spare;
    for (size_t i = 0; i < n; ++i) reached[i] = uint32_t(i);
    constexpr int DigitBits = 11;
    constexpr uint32_t Mask = (1u << DigitBits) - 1;
    for (int shift = 0; shift < 32; shift += DigitBits) {
        if (shift > 0 && (high - low) >> shift == 0) break;
        uint32_t next[Mask + 2] = {};
        for (size_t i = 0; i < n; ++i) ++next[((keys[i] - low) >> shift & Mask) + 1];
        for (size_t d = 1; d <= Mask + 1; ++d) next[d] += next[d - 1];
        for (size_t j = 0; j < n; ++j) {
            uint32_t position = reached[j];
            other[next[(keys[position] - low) >> shift & Mask]++] = position;
        }
        std::swap(reached, other);
    }
    for (size_t k = 0; k < n; ++k) other[reached[k]] = uint32_t(k);
    if (other != places) std::memcpy(places, other, n * sizeof(uint32_t));
}

// Carries one field of every entry to its place: copied into the room in the order of
// the places, then back along the list. Each step reads or writes in list order or at
// addresses it knows beforehand, so that a long list's cache misses overlap. The field
// is bytes of the entry, copied straight from it and back.
template <size_t Offset, size_t Size>
void CarryField(CheckEntry* head, const uint32_t* places, unsigned char* room) {
    size_t i = 0;
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        std::memcpy(room + size_t(places[i++]) * Size,
                    reinterpret_cast<unsigned char*>(entry) + Offset, Size);
    i = 0;
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        std::memcpy(reinterpret_cast<unsigned char*>(entry) + Offset, room + i++ * Size, Size);
}

// What the sort moves besides the amount, side by side in the entry; Flag, Prev and Next
// stay.
constexpr size_t RestAt = offsetof(CheckEntry, Date);
constexpr size_t RestSize = offsetof(CheckEntry, CheckNo) + sizeof(CheckNoText) - RestAt;
static_assert(offsetof(CheckEntry, CheckNo) == RestAt + sizeof(DayNumber) && RestSize == 10,
              "the date and the CheckNo are side by side");
static_assert(offsetof(CheckEntry, Flag) >= RestAt + RestSize, "the flag is not moved");

}  // namespace

bool SortEntriesByCheckNumber(CheckEntry* head) {
    size_t n = size_t(CountEntries(head));
    if (n < 2) return true;
    if (uint64_t(n) >= 0xFFFFFFFFu) return false;
    // One area for the whole sort, so that a long list's fresh pages are cleared once: the
    // places, then a room that holds the keys and the counts while the places are found,
    // and each field carried after. An ordered list touches only the keys' part of it.
    // For two entries or more, n keys and n + 1 counts fit in RestSize bytes an entry.
    static_assert(RestSize >= 2 * sizeof(uint32_t) + sizeof(uint32_t) / 2 &&
                  RestSize >= sizeof(double));
    ScratchArray<unsigned char> area(n * (sizeof(uint32_t) + RestSize));
    if (!area) return false;
    uint32_t* places = reinterpret_cast<uint32_t*>(area.get());
    unsigned char* room = area.get() + n * sizeof(uint32_t);
    uint32_t* keys = reinterpret_cast<uint32_t*>(room);
    uint32_t low = UINT32_MAX, high = 0;
    bool ordered = true;  // as an account saved by adding is
    size_t i = 0;
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next, ++i) {
        uint32_t key = SortKey(*entry);
        keys[i] = key;
        low = key < low ? key : low;
        high = key > high ? key : high;
        ordered &= i == 0 || key >= keys[i - 1];
    }
    if (ordered) return true;
    // The counts take at most n + 1 numbers, as the span is then no more than n.
    FindPlaces(keys, n, low, high, places, keys + n);
    // The amounts first, then the rest in the same room, so that room for one field is
    // all that is needed at a time.
    CarryField<offsetof(CheckEntry, Amount), sizeof(double)>(head, places, room);
    CarryField<RestAt, RestSize>(head, places, room);
    return true;
}
