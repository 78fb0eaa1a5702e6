// The register's rows in date order, with the balance kept by blocks of rows, so that a
// change costs one move of the row table and a sum of what follows it.
#include "operations/register_rows.h"

#include <algorithm>
#include <new>

namespace {
constexpr uint64_t PlaceMask = 0xffffffffu;

uint64_t KeyIn(const CheckEntry& entry) {
    return uint64_t(reinterpret_cast<uintptr_t>(entry.Prev));
}

bool Before(const CheckEntry* a, const CheckEntry* b) {
    if (a->Date != b->Date) return a->Date < b->Date;
    return KeyIn(*a) < KeyIn(*b);
}

// Rows the register reserves beyond the account, so that typing new entries does not
// move the whole table.
constexpr size_t SpareRows = 256;
}  // namespace

uint64_t RegisterKeyOf(const CheckEntry& entry) {
    uint32_t value = uint32_t(CheckNumberValue(entry.CheckNo)) ^ 0x80000000u;
    return uint64_t(value) << 32 | (KeyIn(entry) & PlaceMask);
}

namespace {
void SetKey(CheckEntry& entry, uint64_t key) {
    entry.Prev = reinterpret_cast<CheckEntry*>(uintptr_t(key));
}
}  // namespace

bool RegisterRows::Build(CheckEntry* head, DayNumber today) {
    Release();
    Today = today;
    size_t count = size_t(CountEntries(head));
    try {
        Rows.reserve(count + SpareRows);
        BlockStart.reserve(count / BlockRows + SpareRows);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    size_t index = 0;
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next, ++index) {
        SetKey(*entry, count - 1 - index);
        SetKey(*entry, RegisterKeyOf(*entry));
        Rows.push_back(entry);
    }
    NextPlace = uint32_t(count);
    std::sort(Rows.begin(), Rows.end(), Before);
    SumBlocksFrom(0);
    return true;
}

void RegisterRows::Release() {
    for (CheckEntry* entry : Rows) entry->Prev = nullptr;
    std::vector<CheckEntry*>().swap(Rows);
    std::vector<double>().swap(BlockStart);
}

size_t RegisterRows::CountedRows() const {
    return size_t(std::partition_point(Rows.begin(), Rows.end(),
                                       [this](const CheckEntry* e) { return e->Date <= Today; }) -
                  Rows.begin());
}

double RegisterRows::BalanceAfter(size_t row) const {
    size_t block = row / BlockRows;
    double sum = BlockStart[block];
    for (size_t r = block * BlockRows; r <= row; ++r) sum += Rows[r]->Amount;
    return sum;
}

size_t RegisterRows::RowOf(const CheckEntry* entry) const {
    auto at = std::lower_bound(Rows.begin(), Rows.end(), entry, Before);
    return size_t(at - Rows.begin());
}

void RegisterRows::AmountChanged(size_t row, double) {
    // Summed again rather than moved by the difference, so that every balance is the sum
    // of its rows, as the totals add them.
    SumBlocksFrom(row);
}

size_t RegisterRows::Moved(size_t row) {
    CheckEntry* entry = Rows[row];
    SetKey(*entry, RegisterKeyOf(*entry));
    Rows.erase(Rows.begin() + long(row));
    size_t to = RowOf(entry);
    Rows.insert(Rows.begin() + long(to), entry);
    SumBlocksFrom(std::min(row, to));
    return to;
}

bool RegisterRows::Insert(CheckEntry* entry, size_t& row) {
    SetKey(*entry, NextPlace);
    SetKey(*entry, RegisterKeyOf(*entry));
    row = RowOf(entry);
    try {
        Rows.insert(Rows.begin() + long(row), entry);
    } catch (const std::bad_alloc&) {
        entry->Prev = nullptr;
        return false;
    }
    ++NextPlace;
    SumBlocksFrom(row);
    return true;
}

void RegisterRows::Remove(size_t row) {
    Rows.erase(Rows.begin() + long(row));
    SumBlocksFrom(row);
}

long RegisterRows::PlaceOf(const CheckEntry& entry) const {
    return long(KeyIn(entry) & PlaceMask) + 1;
}

void RegisterRows::SumBlocksFrom(size_t row) {
    size_t blocks = Rows.size() / BlockRows + 1;
    BlockStart.resize(blocks);
    size_t block = std::min(row / BlockRows, blocks - 1);
    double running = block == 0 ? 0 : BlockStart[block];
    for (size_t b = block; b < blocks; ++b) {
        BlockStart[b] = running;
        size_t end = std::min(Rows.size(), (b + 1) * BlockRows);
        for (size_t r = b * BlockRows; r < end; ++r) running += Rows[r]->Amount;
    }
}
