// The entry record's list: making, linking and releasing entries, the numeric value of a
// check number, and the sort by check number that runs before adding saves.
#include "account/entries.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "platform/workers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define POOL_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define POOL_POISON(at, size) ((void)(at), (void)(size))
#define POOL_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

static_assert(sizeof(CheckEntry) == 40, "an entry is one 40-byte record");

CheckEntry* EntryListHead = nullptr;
CheckEntry* CurrentEntry = nullptr;

namespace {

// The entry pool: blocks of huge-page size filled in order, a free list for entries
// released one by one, and every block handed back once no entry is left. Slots are
// numbered in the order they were first handed out.
constexpr size_t PoolBlockBytes = size_t(2) << 20;
constexpr size_t EntriesPerBlock = PoolBlockBytes / sizeof(CheckEntry);

struct EntryPool {
    std::vector<char*> Blocks;
    size_t SlotsUsed = 0;
    size_t Live = 0;
    void* FreeList = nullptr;
};
EntryPool Pool;

CheckEntry* PoolSlot(size_t slot) {
    return reinterpret_cast<CheckEntry*>(Pool.Blocks[slot / EntriesPerBlock] +
                                         slot % EntriesPerBlock * sizeof(CheckEntry));
}

void* PoolTake() {
    void* entry;
    if (Pool.FreeList != nullptr) {
        entry = Pool.FreeList;
        POOL_UNPOISON(entry, sizeof(CheckEntry));
        Pool.FreeList = *static_cast<void**>(entry);
    } else {
        if (Pool.SlotsUsed == Pool.Blocks.size() * EntriesPerBlock) {
            // The first block stays in small pages: most accounts fit in part of it.
            void* block = MapBlock(PoolBlockBytes, !Pool.Blocks.empty());
            if (block == nullptr) return nullptr;
            Pool.Blocks.push_back(static_cast<char*>(block));
            POOL_POISON(block, PoolBlockBytes);
        }
        entry = PoolSlot(Pool.SlotsUsed++);
        POOL_UNPOISON(entry, sizeof(CheckEntry));
    }
    ++Pool.Live;
    return entry;
}

// Every block handed back, whatever is in them.
void EmptyPool() {
    for (char* block : Pool.Blocks) {
        POOL_UNPOISON(block, PoolBlockBytes);
        UnmapBlock(block, PoolBlockBytes);
    }
    Pool = EntryPool{};
}

void PoolGive(void* entry) {
    *static_cast<void**>(entry) = Pool.FreeList;
    Pool.FreeList = entry;
    POOL_POISON(entry, sizeof(CheckEntry));
    if (--Pool.Live != 0) return;
    EmptyPool();
    // What the operation used besides (its file buffers, the sort's arrays) goes back too.
    ReturnFreeMemory();
}

}  // namespace

bool ReserveEntries(size_t n) {
    if (Pool.Live != 0 || !Pool.Blocks.empty() || n == 0) return false;
    size_t blocks = (n + EntriesPerBlock - 1) / EntriesPerBlock;
    for (size_t b = 0; b < blocks; ++b) {
        void* block = MapBlock(PoolBlockBytes, b > 0);
        if (block == nullptr) {
            DropReservedEntries();
            return false;
        }
        Pool.Blocks.push_back(static_cast<char*>(block));
        POOL_POISON(block, PoolBlockBytes);
    }
    for (size_t b = 0; b < blocks; ++b) {
        size_t inBlock = std::min(EntriesPerBlock, n - b * EntriesPerBlock);
        POOL_UNPOISON(Pool.Blocks[b], inBlock * sizeof(CheckEntry));
    }
    Pool.SlotsUsed = n;
    Pool.Live = n;
    return true;
}

CheckEntry* ReservedEntry(size_t slot) {
    return PoolSlot(slot);
}

void DropReservedEntries() {
    EmptyPool();
}

void* CheckEntry::operator new(size_t, const std::nothrow_t&) noexcept {
    return PoolTake();
}

void* CheckEntry::operator new(size_t size) {
    void* entry = operator new(size, std::nothrow);
    if (entry == nullptr) throw std::bad_alloc();
    return entry;
}

void CheckEntry::operator delete(void* entry) noexcept {
    if (entry != nullptr) PoolGive(entry);
}

CheckEntry* NewEntry() {
    CheckEntry* entry = new (std::nothrow) CheckEntry;
    if (entry == nullptr) {
        // The list has no limit of its own; with no memory left the account on disk is
        // still whole, so end plainly and give the terminal back.
        IoResult();
        HandBackScreen();
        ConsoleWriteLine("Tavolin: no memory left for another entry; the account is unchanged");
        ActiveConsole().Exit(1);
    }
    CurrentEntry = entry;
    return entry;
}

void PushEntry(CheckEntry* entry) {
    entry->Next = EntryListHead;
    EntryListHead = entry;
}

void ReleaseEntries(CheckEntry* first) {
    // Releasing the shared list leaves no link pointing at freed entries.
    if (first != nullptr && first == EntryListHead) {
        EntryListHead = nullptr;
        CurrentEntry = nullptr;
    }
    while (first != nullptr) {
        CheckEntry* next = first->Next;
        delete first;
        first = next;
    }
}

void ReleaseList() {
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    CurrentEntry = nullptr;
}

long CountEntries(const CheckEntry* first) {
    long count = 0;
    for (; first != nullptr; first = first->Next) ++count;
    return count;
}

bool IntegerTextValue(std::string_view text, int32_t& value) {
    value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t magnitude = 0;
    uint64_t limit;
    size_t digits = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
        limit = 0xFFFFFFFFu;
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                return false;
            }
            magnitude = magnitude * 16 + uint64_t(digit);
            if (magnitude > limit) return false;
        }
    } else {
        limit = negative ? 2147483648u : 2147483647u;
        for (; i < text.size(); ++i, ++digits) {
            char c = text[i];
            if (c < '0' || c > '9') return false;
            magnitude = magnitude * 10 + uint64_t(c - '0');
            if (magnitude > limit) return false;
        }
    }
    if (digits == 0) return false;
    uint32_t bits = uint32_t(magnitude);
    if (negative) bits = 0u - bits;
    value = int32_t(bits);
    return true;
}

int32_t CheckNumberValue(std::string_view checkNo) {
    // Plain digits, as most check numbers are, need none of the general parse.
    int32_t value;
    if (!PlainDecimalValue(checkNo, value)) IntegerTextValue(checkNo, value);
    return value;
}

bool CheckNoIsNumber(std::string_view text) {
    int32_t value;
    return IntegerTextValue(text, value);
}

size_t LongSortEntries = 100000;

namespace {

// Adjacent exchanges, pass after pass; only used when there is no memory for the
// keys, since it needs none.
void SortByExchanges(CheckEntry* head, long count) {
    for (long pass = 0; pass < count; ++pass) {
        for (CheckEntry* a = head; a->Next != nullptr; a = a->Next) {
            CheckEntry* b = a->Next;
            if (CheckNumberValue(b->CheckNo) < CheckNumberValue(a->CheckNo)) {
                std::swap(a->CheckNo, b->CheckNo);
                std::swap(a->Date, b->Date);
                std::swap(a->Amount, b->Amount);
            }
        }
    }
}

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

// The entries at the list's positions. A list loaded or typed into a fresh pool is its
// slots from the last to the first, so a position tells its entry with no table.
class Positions {
public:
    bool Start(CheckEntry* head, size_t n) {
        Top = SlotOf(head);
        if (Top + 1 == n) {
            size_t i = 0;
            for (CheckEntry* e = head; e != nullptr && e == PoolSlot(Top - i); e = e->Next) ++i;
            if (i == n) return true;
        }
        Table.reset(new (std::nothrow) CheckEntry*[n]);
        if (!Table) return false;
        size_t i = 0;
        for (CheckEntry* e = head; e != nullptr; e = e->Next) Table[i++] = e;
        return true;
    }
    CheckEntry& At(size_t position) const {
        return Table ? *Table[position] : *PoolSlot(Top - position);
    }
    void HandOver(size_t& top, std::unique_ptr<CheckEntry*[]>& table) {
        top = Top;
        table = std::move(Table);
    }

private:
    size_t Top = 0;
    std::unique_ptr<CheckEntry*[]> Table;

    // The slot of a pool entry; SlotsUsed for anything else.
    static size_t SlotOf(const CheckEntry* entry) {
        const char* at = reinterpret_cast<const char*>(entry);
        for (size_t b = 0; b < Pool.Blocks.size(); ++b) {
            const char* block = Pool.Blocks[b];
            if (at >= block && at < block + PoolBlockBytes)
                return b * EntriesPerBlock + size_t(at - block) / sizeof(CheckEntry);
        }
        return Pool.SlotsUsed;
    }
};

// The destination of every position's contents, by counting when the keys span a
// range no larger than the list (one pass), else by digits of 11 bits from the
// lowest, as many as the range needs. Both keep equal keys in list order.
// keys holds each position's key (low the least, high the greatest) and receives its
// destination.
// With byPlace, keys receives instead the position whose contents go to each place; the
// counting then takes the keys again from the entries, as it overwrites them.
bool Destinations(uint32_t* keys, size_t n, uint32_t low, uint32_t high,
                  const Positions* byPlace = nullptr) {
    uint64_t span = uint64_t(high - low) + 1;
    if (span <= n) {
        std::vector<uint32_t> next(size_t(span) + 1, 0);
        for (size_t i = 0; i < n; ++i) ++next[keys[i] - low + 1];
        for (size_t k = 1; k <= span; ++k) next[k] += next[k - 1];
        if (byPlace != nullptr) {
            for (size_t i = 0; i < n; ++i)
                keys[next[SortKey(byPlace->At(i)) - low]++] = uint32_t(i);
        } else {
            for (size_t i = 0; i < n; ++i) keys[i] = next[keys[i] - low]++;
        }
        return true;
    }
    // Positions in the order reached so far, and the same for the next digit.
    std::unique_ptr<uint32_t[]> order(new (std::nothrow) uint32_t[n]);
    std::unique_ptr<uint32_t[]> spare(new (std::nothrow) uint32_t[n]);
    if (!order || !spare) return false;
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    constexpr int DigitBits = 11;
    for (int shift = 0; shift < 32; shift += DigitBits) {
        uint32_t mask = (1u << DigitBits) - 1;
        if (shift > 0 && (high - low) >> shift == 0) break;
        size_t next[(1u << DigitBits) + 1] = {};
        for (size_t i = 0; i < n; ++i) ++next[((keys[i] - low) >> shift & mask) + 1];
        for (size_t d = 1; d <= mask + 1; ++d) next[d] += next[d - 1];
        for (size_t j = 0; j < n; ++j) {
            uint32_t position = order[j];
            spare[next[(keys[position] - low) >> shift & mask]++] = position;
        }
        order.swap(spare);
    }
    if (byPlace != nullptr)
        std::copy(order.get(), order.get() + n, keys);
    else
        for (size_t j = 0; j < n; ++j) keys[order[j]] = uint32_t(j);
    return true;
}

void SwapContents(CheckEntry& a, CheckEntry& b) {
    Contents held = TakeContents(a);
    PutContents(a, TakeContents(b));
    PutContents(b, held);
}

// Moves every position's contents to its destination, so that memory is used in order
// rather than at random. Each contents first goes into the run of positions that holds
// its destination, each run filled from its start as cards are dealt into piles: only
// the piles' next places are busy at any time. A full run, still in the cache, is then
// put in order along the cycles. A finished position is marked as its own destination.
void MoveContents(const Positions& positions, uint32_t* destination, size_t n) {
    constexpr size_t Run = 4096;
    size_t runs = (n + Run - 1) / Run;
    std::vector<size_t> next(runs);
    for (size_t r = 0; r < runs; ++r) next[r] = r * Run;
    for (size_t r = 0; r < runs; ++r) {
        size_t end = std::min(n, (r + 1) * Run);
        while (next[r] < end) {
            size_t p = next[r];
            size_t pile = destination[p] / Run;
            if (pile == r) {
                ++next[r];
                continue;
            }
            size_t q = next[pile]++;
            if (q + 2 < n) __builtin_prefetch(&positions.At(q + 2), 1);
            SwapContents(positions.At(p), positions.At(q));
            std::swap(destination[p], destination[q]);
        }
        // The run's entries were dealt into it over the whole first round; fetched in
        // order now, they are not each waited for when the cycles reach them.
        for (size_t p = r * Run; p < end; p += 2) __builtin_prefetch(&positions.At(p), 1);
        for (size_t start = r * Run; start < end; ++start) {
            size_t to = destination[start];
            if (to == start) continue;
            Contents carried = TakeContents(positions.At(start));
            destination[start] = uint32_t(start);
            while (to != start) {
                CheckEntry& entry = positions.At(to);
                Contents held = TakeContents(entry);
                PutContents(entry, carried);
                carried = held;
                size_t after = destination[to];
                destination[to] = uint32_t(to);
                to = after;
            }
            PutContents(positions.At(start), carried);
        }
    }
}

// Each position's key into keys, with the least and the greatest and whether they are
// in order already; on several threads for a long list.
void TakeKeys(CheckEntry* head, const Positions& positions, uint32_t* keys, size_t n,
              uint32_t& low, uint32_t& high, bool& ordered, bool inParts) {
    struct Range {
        uint32_t Low = UINT32_MAX, High = 0;
        bool Ordered = true;
    };
    unsigned parts = inParts && n >= LongSortEntries ? unsigned(WorkersFor(0, 0)) : 1;
    std::unique_ptr<Range[]> ranges(parts > 1 ? new (std::nothrow) Range[parts] : nullptr);
    if (!ranges) {
        Range range;
        size_t i = 0;
        for (const CheckEntry* e = head; e != nullptr; e = e->Next, ++i) {
            uint32_t key = SortKey(*e);
            keys[i] = key;
            range.Low = std::min(range.Low, key);
            range.High = std::max(range.High, key);
            if (i > 0 && key < keys[i - 1]) range.Ordered = false;
        }
        low = range.Low, high = range.High, ordered = range.Ordered;
        return;
    }
    RunOnWorkers(parts, [&](unsigned part) {
        size_t from = n * part / parts, to = n * (part + 1) / parts;
        Range range;
        for (size_t i = from; i < to; ++i) {
            uint32_t key = SortKey(positions.At(i));
            keys[i] = key;
            range.Low = std::min(range.Low, key);
            range.High = std::max(range.High, key);
            if (i > from && key < keys[i - 1]) range.Ordered = false;
        }
        ranges[part] = range;
    });
    low = UINT32_MAX, high = 0, ordered = true;
    for (unsigned part = 0; part < parts; ++part) {
        low = std::min(low, ranges[part].Low);
        high = std::max(high, ranges[part].High);
        size_t from = n * part / parts;
        ordered &= ranges[part].Ordered && (part == 0 || keys[from] >= keys[from - 1]);
    }
}

// The destination of every position's contents into destination, unless the list is in
// order already; false when there is no memory for it.
bool FindDestinations(CheckEntry* head, size_t n, Positions& positions,
                      std::unique_ptr<uint32_t[]>& destination, bool& ordered,
                      bool byPlace = false) {
    destination.reset(new (std::nothrow) uint32_t[n]);
    if (!destination || !positions.Start(head, n)) return false;
    uint32_t low, high;
    TakeKeys(head, positions, destination.get(), n, low, high, ordered, byPlace);
    return ordered ||
           Destinations(destination.get(), n, low, high, byPlace ? &positions : nullptr);
}

bool SortByRadix(CheckEntry* head, size_t n) {
    std::unique_ptr<uint32_t[]> destination;
    Positions positions;
    bool ordered = true;  // as an account saved by adding is
    if (!FindDestinations(head, n, positions, destination, ordered)) return false;
    if (!ordered) MoveContents(positions, destination.get(), n);
    return true;
}

}  // namespace

void SortEntriesByCheckNumber(CheckEntry* head) {
    long count = CountEntries(head);
    if (count < 2) return;
    size_t n = size_t(count);
    if (uint64_t(count) < 0xFFFFFFFFu && SortByRadix(head, n)) return;
    SortByExchanges(head, count);
}

SortedEntries::SortedEntries() = default;
SortedEntries::~SortedEntries() = default;

bool SortedEntries::Start(CheckEntry* head, long count) {
    *this = SortedEntries();
    if (count < 1 || uint64_t(count) >= 0xFFFFFFFFu) return false;
    size_t n = size_t(count);
    Positions positions;
    bool ordered = true;
    if (!FindDestinations(head, n, positions, Order, ordered, true)) {
        Order.reset();
        return false;
    }
    if (ordered)
        for (size_t i = 0; i < n; ++i) Order[i] = uint32_t(i);
    positions.HandOver(Top, Table);
    Count = n;
    return true;
}

const CheckEntry& SortedEntries::At(size_t k) const {
    size_t position = Order[k];
    return Table ? *Table[position] : *PoolSlot(Top - position);
}

void ShowSortingNotice() {
    SetBackground(0);
    ClearTextWindow();
    MoveCursor(35, 10);
    SetForeground(0);
    SetBackground(4);
    ConsoleWriteLine(" W A I T ");
    MoveCursor(27, CursorRow());
    ConsoleWriteLine(" * *  Sorting checks  * * ");
    SetBackground(0);
}

void SortByCheckNumber() {
    ShowSortingNotice();
    SortEntriesByCheckNumber(EntryListHead);
}
