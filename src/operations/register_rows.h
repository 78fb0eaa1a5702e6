// The register's rows: the account's entries in date order with the running balance, kept
// in order as entries change, without a walk of the whole account for any one key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>
#include <memory>

#include "account/entries.h"
#include "account/entry_pool.h"
#include "account/scratch_array.h"

// The high half of a row's order key: its check number's value, moved so that unsigned
// order is the signed one.
inline uint32_t RegisterNumberKey(std::string_view checkNo) {
    return uint32_t(CheckNumberValue(checkNo)) ^ 0x80000000u;
}

// One day's entries stand in the order the account keeps them: by check number as the
// save sorts them (codes before checks), those of the same number in the order they
// were entered. An entry dated after today comes after today's by its date alone, so the
// entries the totals leave out stand together at the end.
//
// While the rows hold the list, each entry's Prev holds its order key (its check
// number's value and its place in the file), which nothing else reads meanwhile; Release
// clears it.
class RegisterRows {
public:
    // The rows built while the account is read: Start, then Add for each entry in file
    // order as it goes onto the list, then Finish. False from Add or Finish when there is
    // no memory for the rows (Release then clears what was added).
    void Start(DayNumber today, size_t expected);
    bool Add(CheckEntry* entry) {
        if (AddingCount == AddingRoom && !GrowAdding()) return false;
        Added* adding = Adding->get();
        // Entries made one after another from the pool mostly stand one after another.
        uint32_t slot = LastAdded != nullptr && entry == LastAdded + 1 ? LastSlot + 1 : EntrySlotOf(entry);
        uint32_t number = RegisterNumberKey(entry->CheckNo);
        adding[AddingCount++] = Added{entry->Date, slot, number};
        entry->Prev = reinterpret_cast<CheckEntry*>(uintptr_t(uint64_t(number) << 32 | NextPlace++));
        LastAdded = entry;
        LastSlot = slot;
        FirstDay = entry->Date < FirstDay ? entry->Date : FirstDay;
        LastDay = entry->Date > LastDay ? entry->Date : LastDay;
        return true;
    }
    bool Finish();
    void Release();
    // The same for an account read on several threads at once into a run of the pool's
    // slots, in file order: Start, then AddAt on any thread for each entry with its place
    // in the file (0 for the first), then AddedRun with the run and the days it spans, then
    // Finish.
    static void AddAt(uint32_t place, CheckEntry& entry) {
        uint32_t number = RegisterNumberKey(entry.CheckNo);
        entry.Prev = reinterpret_cast<CheckEntry*>(uintptr_t(uint64_t(number) << 32 | place));
    }
    void AddedRun(uint32_t firstSlot, uint32_t count, DayNumber firstDay, DayNumber lastDay);

    size_t Size() const { return Rows.size(); }
    CheckEntry* At(size_t row) const { return static_cast<CheckEntry*>(EntryAtSlot(Rows[row])); }
    // The rows dated up to today: the ones the totals count.
    size_t CountedRows() const;
    // The balance after the row, the rows before it added in.
    double BalanceAfter(size_t row) const;
    // The row of an entry that stands in its place.
    size_t RowOf(const CheckEntry* entry) const;

    // The entry at row has had its amount changed: its block is summed again.
    void AmountChanged(size_t row);
    // The entry at row has had its date or number changed: it moves to its new place,
    // which is returned.
    size_t Moved(size_t row);
    // A new entry, the next place in the file after every other; its row. False when
    // there is no memory for it.
    bool Insert(CheckEntry* entry, size_t& row);
    // The row goes (its entry stays in the list, for the caller to mark; its Prev cleared).
    void Remove(size_t row);

    // The place in the file the entry has: 1 for the first entry of the file, and after
    // the file's last the entries inserted since, in their order.
    long PlaceOf(const CheckEntry& entry) const;

private:
    static constexpr size_t BlockRows = 256;
    // A table that grows without its new rows being zeroed first: the sort fills them.
    template <class T>
    struct LeftUnset : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = LeftUnset<U>;
        };
        template <class U>
        void construct(U* at) noexcept {
            ::new (static_cast<void*>(at)) U;
        }
        template <class U, class... Args>
        void construct(U* at, Args&&... args) {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<uint32_t, LeftUnset<uint32_t>> Rows;  // the entries' slots in the pool: four bytes a row
    std::vector<double> BlockSum;  // the sum of each block of rows
    DayNumber Today = 0;
    uint32_t NextPlace = 0;
    // While the account is read: each entry's day, slot and number's part of its key, in
    // file order, and the days they span.
    struct Added {
        DayNumber Date;
        uint32_t Slot;
        uint32_t Number;
    };
    std::optional<ScratchArray<Added>> Adding;
    size_t AddingCount = 0, AddingRoom = 0;
    const CheckEntry* LastAdded = nullptr;
    uint32_t LastSlot = 0;
    // Or else the run of slots the entries were read into, from AddedRun.
    bool FromRun = false;
    uint32_t RunFirst = 0, RunCount = 0;
    DayNumber FirstDay = 0, LastDay = 0;
    bool GrowAdding();
    void DropAdding();
    // The sums of the blocks that hold the rows from first to last (to the end when last
    // is past it).
    void SumBlocks(size_t first, size_t last);
    // The sums of the blocks from first up to end, which BlockSum has room for.
    void SumBlockRange(size_t first, size_t end);
    bool SortByDay();
    template <class Source>
    bool SortByDayFrom(size_t count, const Source& source);
};
