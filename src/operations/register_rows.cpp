// The register's rows in date order, with the balance kept by blocks of rows, so that a
// change costs one move of the row table and a sum of what follows it.
#include "operations/register_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/parallel.h"

namespace {
constexpr uint64_t PlaceMask = 0xffffffffu;

uint64_t KeyIn(const CheckEntry& entry) {
    return uint64_t(reinterpret_cast<uintptr_t>(entry.Prev));
}

void SetKey(CheckEntry& entry, uint64_t key) {
    entry.Prev = reinterpret_cast<CheckEntry*>(uintptr_t(key));
}

bool Before(const CheckEntry& a, const CheckEntry& b) {
    if (a.Date != b.Date) return a.Date < b.Date;
    return KeyIn(a) < KeyIn(b);
}

CheckEntry& EntryOf(uint32_t slot) {
    return *static_cast<CheckEntry*>(EntryAtSlot(slot));
}

bool SlotsBefore(uint32_t a, uint32_t b) {
    return Before(EntryOf(a), EntryOf(b));
}

// The order key an entry carries in Prev while it is a row, its place in the file kept.
uint64_t RegisterKeyOf(const CheckEntry& entry) {
    return uint64_t(RegisterNumberKey(entry.CheckNo)) << 32 | (KeyIn(entry) & PlaceMask);
}

// Rows the register reserves beyond the account, so that typing new entries does not
// move the whole table.
constexpr size_t SpareRows = 256;
// A count by day is taken when the days span no more than this many for each entry.
constexpr int64_t DaysPerEntry = 4;
// The fewest rows worth a thread of their own.
constexpr size_t ParallelRows = 64 * 1024;
}  // namespace

void RegisterRows::Start(DayNumber today, size_t expected) {
    Release();
    Today = today;
    NextPlace = 0;
    FirstDay = std::numeric_limits<DayNumber>::max();
    LastDay = std::numeric_limits<DayNumber>::min();
    // A guess from the file's size: what is not used of it is never touched.
    Adding.emplace(expected);
    AddingRoom = *Adding ? expected : 0;
}

bool RegisterRows::GrowAdding() {
    size_t room = std::max<size_t>(AddingRoom * 2, 1024);
    ScratchArray<Added> grown(room);
    if (!grown) return false;
    if (AddingCount != 0) std::memcpy(grown.get(), Adding->get(), AddingCount * sizeof(Added));
    Adding.reset();
    Adding.emplace(std::move(grown));
    AddingRoom = room;
    return true;
}

void RegisterRows::AddedRun(uint32_t firstSlot, uint32_t count, DayNumber firstDay, DayNumber lastDay) {
    FromRun = true;
    RunFirst = firstSlot;
    RunCount = count;
    NextPlace = count;
    FirstDay = std::min(FirstDay, firstDay);
    LastDay = std::max(LastDay, lastDay);
}

void RegisterRows::DropAdding() {
    Adding.reset();
    AddingCount = AddingRoom = 0;
    LastAdded = nullptr;
    FromRun = false;
    RunFirst = RunCount = 0;
}

bool RegisterRows::Finish() {
    size_t count = FromRun ? RunCount : AddingCount;
    try {
        Rows.reserve(count + SpareRows);
        BlockSum.reserve(count / BlockRows + SpareRows);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    if (!SortByDay()) {
        Rows.clear();
        for (size_t i = 0; i < count; ++i) Rows.push_back(FromRun ? RunFirst + uint32_t(i) : (*Adding)[i].Slot);
        std::sort(Rows.begin(), Rows.end(), SlotsBefore);
    }
    DropAdding();
    // Every block summed, shared among the cores for a long account.
    size_t blocks = Rows.size() / BlockRows + 1;
    BlockSum.resize(blocks);
    size_t stretches = std::max<size_t>(1, std::min(ParallelThreads(), Rows.size() / ParallelRows));
    RunEach(stretches, [&](size_t s) {
        SumBlockRange(blocks * s / stretches, blocks * (s + 1) / stretches);
    });
    return true;
}

// The rows counted into their days in file order, then each day put in order of its
// numbers on its own: an account's days are few beside its entries. A long account is
// shared among the cores: each counts and places a stretch of the file, whose entries go
// after those of the stretches before it in every day. False when its days are too far
// apart for a count.
namespace {
// The entries read into a run of slots, by their places in the file.
struct SlotRun {
    uint32_t First;
    DayNumber Day(size_t i) const { return EntryOf(First + uint32_t(i)).Date; }
    uint32_t Slot(size_t i) const { return First + uint32_t(i); }
    uint32_t Number(size_t i) const { return uint32_t(KeyIn(EntryOf(First + uint32_t(i))) >> 32); }
};
}  // namespace

bool RegisterRows::SortByDay() {
    if (FromRun) return SortByDayFrom(RunCount, SlotRun{RunFirst});
    struct Table {
        const Added* Items;
        DayNumber Day(size_t i) const { return Items[i].Date; }
        uint32_t Slot(size_t i) const { return Items[i].Slot; }
        uint32_t Number(size_t i) const { return Items[i].Number; }
    };
    return SortByDayFrom(AddingCount, Table{Adding->get()});
}

template <class Source>
bool RegisterRows::SortByDayFrom(size_t count, const Source& source) {
    if (count == 0) return true;
    int64_t span = int64_t(LastDay) - int64_t(FirstDay) + 1;
    if (span > int64_t(count) * DaysPerEntry + 4096) return false;
    size_t days = size_t(span);
    // A stretch's count of every day costs as much as its entries at most.
    size_t stretches = std::max<size_t>(1, std::min({ParallelThreads(), count / ParallelRows, count / days}));
    std::vector<uint32_t> starts, at;
    // Filled by the stretches at once.
    ScratchArray<uint32_t> numbers(count, true);
    if (!numbers) return false;
    try {
        starts.assign(days + 1, 0);
        at.assign(stretches * days, 0);
        Rows.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto stretch = [count, stretches](size_t s) { return count / stretches * s + std::min(s, count % stretches); };
    RunEach(stretches, [&](size_t s) {
        uint32_t* mine = at.data() + s * days;
        for (size_t i = stretch(s); i < stretch(s + 1); ++i) ++mine[size_t(source.Day(i) - FirstDay)];
    });
    // Each stretch's place in each day: after the stretches before it.
    uint32_t row = 0;
    for (size_t day = 0; day < days; ++day) {
        starts[day] = row;
        for (size_t s = 0; s < stretches; ++s) {
            uint32_t n = at[s * days + day];
            at[s * days + day] = row;
            row += n;
        }
    }
    starts[days] = row;
    RunEach(stretches, [&](size_t s) {
        uint32_t* next = at.data() + s * days;
        for (size_t i = stretch(s); i < stretch(s + 1); ++i) {
            uint32_t to = next[size_t(source.Day(i) - FirstDay)]++;
            Rows[to] = source.Slot(i);
            numbers[to] = source.Number(i);
        }
    });
    // A day's entries stand in file order now: a day as a saved file leaves it is in
    // order of its numbers already. Another is sorted by number, then by that order.
    bool sorted = RunEach(stretches, [&](size_t s) {
        std::vector<uint64_t> day;
        std::vector<uint32_t> slots;
        for (size_t d = days * s / stretches; d < days * (s + 1) / stretches; ++d) {
            uint32_t from = starts[d], to = starts[d + 1];
            if (to - from < 2 || std::is_sorted(numbers.get() + from, numbers.get() + to)) continue;
            size_t size = to - from;
            day.resize(size);
            slots.assign(Rows.begin() + from, Rows.begin() + to);
            for (size_t i = 0; i < size; ++i) day[i] = uint64_t(numbers[from + i]) << 32 | i;
            std::sort(day.begin(), day.end());
            for (size_t i = 0; i < size; ++i) Rows[from + i] = slots[uint32_t(day[i])];
        }
    });
    return sorted;
}

void RegisterRows::Release() {
    for (uint32_t slot : Rows) EntryOf(slot).Prev = nullptr;
    for (size_t i = 0; i < AddingCount; ++i) EntryOf((*Adding)[i].Slot).Prev = nullptr;
    if (FromRun)
        for (uint32_t i = 0; i < RunCount; ++i) EntryOf(RunFirst + i).Prev = nullptr;
    DropAdding();
    decltype(Rows)().swap(Rows);
    std::vector<double>().swap(BlockSum);
}

size_t RegisterRows::CountedRows() const {
    return size_t(std::partition_point(Rows.begin(), Rows.end(),
                                       [this](uint32_t slot) { return EntryOf(slot).Date <= Today; }) -
                  Rows.begin());
}

double RegisterRows::BalanceAfter(size_t row) const {
    size_t block = row / BlockRows;
    double sum = 0;
    for (size_t b = 0; b < block; ++b) sum += BlockSum[b];
    for (size_t r = block * BlockRows; r <= row; ++r) sum += EntryOf(Rows[r]).Amount;
    return sum;
}

size_t RegisterRows::RowOf(const CheckEntry* entry) const {
    auto at = std::lower_bound(Rows.begin(), Rows.end(), entry,
                               [](uint32_t slot, const CheckEntry* e) { return Before(EntryOf(slot), *e); });
    return size_t(at - Rows.begin());
}

void RegisterRows::AmountChanged(size_t row) {
    // Its block summed again rather than moved by the difference, so that every balance is
    // a sum of its rows.
    SumBlocks(row, row);
}

size_t RegisterRows::Moved(size_t row) {
    uint32_t slot = Rows[row];
    CheckEntry& entry = EntryOf(slot);
    SetKey(entry, RegisterKeyOf(entry));
    Rows.erase(Rows.begin() + long(row));
    size_t to = RowOf(&entry);
    Rows.insert(Rows.begin() + long(to), slot);
    SumBlocks(std::min(row, to), std::max(row, to));
    return to;
}

bool RegisterRows::Insert(CheckEntry* entry, size_t& row) {
    SetKey(*entry, NextPlace);
    SetKey(*entry, RegisterKeyOf(*entry));
    row = RowOf(entry);
    try {
        Rows.insert(Rows.begin() + long(row), EntrySlotOf(entry));
    } catch (const std::bad_alloc&) {
        entry->Prev = nullptr;
        return false;
    }
    ++NextPlace;
    SumBlocks(row, Rows.size());
    return true;
}

void RegisterRows::Remove(size_t row) {
    EntryOf(Rows[row]).Prev = nullptr;
    Rows.erase(Rows.begin() + long(row));
    SumBlocks(row, Rows.size());
}

long RegisterRows::PlaceOf(const CheckEntry& entry) const {
    return long(KeyIn(entry) & PlaceMask) + 1;
}

void RegisterRows::SumBlocks(size_t first, size_t last) {
    size_t blocks = Rows.size() / BlockRows + 1;
    BlockSum.resize(blocks);
    SumBlockRange(std::min(first / BlockRows, blocks - 1), std::min(blocks, last / BlockRows + 1));
}

void RegisterRows::SumBlockRange(size_t first, size_t end) {
    for (size_t b = first; b < end; ++b) {
        double sum = 0;
        size_t stop = std::min(Rows.size(), (b + 1) * BlockRows);
        for (size_t r = b * BlockRows; r < stop; ++r) {
            // Rows in date order are entries all over the pool: ask for those ahead early.
            if (r + 16 < Rows.size()) __builtin_prefetch(EntryAtSlot(Rows[r + 16]));
            sum += EntryOf(Rows[r]).Amount;
        }
        BlockSum[b] = sum;
    }
}
