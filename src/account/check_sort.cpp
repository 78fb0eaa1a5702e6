// The sort by check number: the keys and the order found over a table of the entries,
// by counting or by digits, then the contents moved along the order's cycles.
#include "account/check_sort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace {

// The sort key as an unsigned number in the same order: the sign bit flipped.
uint32_t SortKey(const CheckEntry& entry) {
    return uint32_t(CheckNumberValue(entry.CheckNo)) ^ 0x80000000u;
}

// What the sort moves from one position to another; Flag, Prev and Next stay.
struct Contents {
    CheckNoText CheckNo;
    DayNumber Date;
    double Amount;
};

Contents TakeContents(const CheckEntry& entry) {
    return Contents{entry.CheckNo, entry.Date, entry.Amount};
}

void PutContents(CheckEntry& entry, const Contents& contents) {
    entry.CheckNo = contents.CheckNo;
    entry.Date = contents.Date;
    entry.Amount = contents.Amount;
}

// For each place, the position whose contents go there, equal keys in list order: by
// counting when the keys span no more values than there are entries, else by digits of
// 11 bits from the lowest, as many as the span needs.
bool FindOrder(const uint32_t* keys, size_t n, uint32_t low, uint32_t high, uint32_t* order) {
    uint64_t span = uint64_t(high - low) + 1;
    if (span <= n) {
        std::unique_ptr<uint32_t[]> next(new (std::nothrow) uint32_t[size_t(span) + 1]());
        if (!next) return false;
        for (size_t i = 0; i < n; ++i) ++next[keys[i] - low + 1];
        for (size_t k = 1; k <= span; ++k) next[k] += next[k - 1];
        for (size_t i = 0; i < n; ++i) order[next[keys[i] - low]++] = uint32_t(i);
        return true;
    }
    std::unique_ptr<uint32_t[]> spare(new (std::nothrow) uint32_t[n]);
    if (!spare) return false;
    uint32_t* reached = order;  // positions in the order reached so far
    uint32_t* other = spare.get();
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
    if (reached != order) std::copy(reached, reached + n, order);
    return true;
}

}  // namespace

bool SortEntriesByCheckNumber(CheckEntry* head) {
    size_t n = size_t(CountEntries(head));
    if (n < 2) return true;
    if (uint64_t(n) >= 0xFFFFFFFFu) return false;
    std::unique_ptr<CheckEntry*[]> table(new (std::nothrow) CheckEntry*[n]);
    std::unique_ptr<uint32_t[]> keys(new (std::nothrow) uint32_t[n]);
    if (!table || !keys) return false;
    uint32_t low = UINT32_MAX, high = 0;
    bool ordered = true;  // as an account saved by adding is
    size_t i = 0;
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next, ++i) {
        uint32_t key = SortKey(*entry);
        table[i] = entry;
        keys[i] = key;
        low = key < low ? key : low;
        high = key > high ? key : high;
        ordered &= i == 0 || key >= keys[i - 1];
    }
    if (ordered) return true;
    std::unique_ptr<uint32_t[]> order(new (std::nothrow) uint32_t[n]);
    if (!order || !FindOrder(keys.get(), n, low, high, order.get())) return false;
    keys.reset();
    // Each cycle of the order is followed once, its first contents carried round; a
    // place done is marked as taking its own contents.
    for (size_t start = 0; start < n; ++start) {
        if (order[start] == start) continue;
        Contents carried = TakeContents(*table[start]);
        size_t place = start;
        for (;;) {
            size_t from = order[place];
            order[place] = uint32_t(place);
            if (from == start) {
                PutContents(*table[place], carried);
                break;
            }
            PutContents(*table[place], TakeContents(*table[from]));
            place = from;
        }
    }
    return true;
}
