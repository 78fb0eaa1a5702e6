// The register's rows: the account's entries in date order with the running balance, kept
// in order as entries change, without a walk of the whole account for any one key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "account/entries.h"
#include "account/entry_pool.h"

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
    // The list from head as loaded (its last entry in the file at the head), count long.
    // False when there is no memory for the rows (the list is untouched then).
    bool Build(CheckEntry* head, DayNumber today);
    void Release();

    size_t Size() const { return Rows.size(); }
    CheckEntry* At(size_t row) const { return static_cast<CheckEntry*>(EntryAtSlot(Rows[row])); }
    // The rows dated up to today: the ones the totals count.
    size_t CountedRows() const;
    // The balance after the row, the rows before it added in.
    double BalanceAfter(size_t row) const;
    // The row of an entry that stands in its place.
    size_t RowOf(const CheckEntry* entry) const;

    // The entry at row has had its amount changed by delta.
    void AmountChanged(size_t row, double delta);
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
    std::vector<uint32_t> Rows;  // the entries' slots in the pool: four bytes a row
    std::vector<double> BlockSum;  // the sum of each block of rows
    DayNumber Today = 0;
    uint32_t NextPlace = 0;
    // The sums of the blocks that hold the rows from first to last (to the end when last
    // is past it).
    void SumBlocks(size_t first, size_t last);
    bool SortByDay(CheckEntry* head, size_t count, DayNumber first, DayNumber last);
};

// The order key an entry carries in Prev while it is a row.
uint64_t RegisterKeyOf(const CheckEntry& entry);
