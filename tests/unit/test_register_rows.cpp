// The register's rows against the plain reading of what they must be: every entry in date
// order (one day's by check number, then by place in the file), the balance after each the
// sum of all before it, through every kind of change.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "account/entries.h"
#include "account/entry_pool.h"
#include "operations/register_rows.h"

namespace {

struct Plain {
    CheckEntry* Entry;
    long Place;
};

// The rows of a list as a load leaves it (the file's last entry at the head), added in
// file order as the register's reading adds them.
bool BuildRows(RegisterRows& rows, CheckEntry* head, DayNumber today) {
    std::vector<CheckEntry*> fileOrder;
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next) fileOrder.push_back(entry);
    rows.Start(today, fileOrder.size());
    for (size_t i = fileOrder.size(); i-- > 0;)
        if (!rows.Add(fileOrder[i])) return false;
    return rows.Finish();
}

// The rows as they must be, worked out from scratch.
std::vector<CheckEntry*> PlainOrder(std::vector<Plain> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Plain& a, const Plain& b) {
        if (a.Entry->Date != b.Entry->Date) return a.Entry->Date < b.Entry->Date;
        int64_t va = CheckNumberValue(a.Entry->CheckNo), vb = CheckNumberValue(b.Entry->CheckNo);
        if (va != vb) return va < vb;
        return a.Place < b.Place;
    });
    std::vector<CheckEntry*> order;
    for (const Plain& p : entries) order.push_back(p.Entry);
    return order;
}

void ExpectRows(const RegisterRows& rows, const std::vector<Plain>& entries, DayNumber today,
                const std::string& after) {
    std::vector<CheckEntry*> order = PlainOrder(entries);
    ASSERT_EQ(rows.Size(), order.size()) << after;
    double balance = 0;
    size_t counted = 0;
    for (size_t r = 0; r < order.size(); ++r) {
        ASSERT_EQ(rows.At(r), order[r]) << after << ", row " << r;
        EXPECT_EQ(rows.RowOf(order[r]), r) << after;
        balance += order[r]->Amount;
        ASSERT_NEAR(rows.BalanceAfter(r), balance, 1e-6) << after << ", row " << r;
        counted += order[r]->Date <= today;
    }
    EXPECT_EQ(rows.CountedRows(), counted) << after;
}

const char* const Numbers[] = {"DEP", "SC", "101", "102", "40000", "7", "TELR", "BAL", "12 "};

TEST(RegisterRows, EveryChangeKeepsTheOrderAndTheBalances) {
    std::mt19937 random(36);
    const DayNumber today = 142753;
    CheckEntry* head = nullptr;
    std::vector<Plain> entries;
    // A list as a load leaves it: the head is the file's last entry.
    const int count = 1000;
    for (int i = 0; i < count; ++i) {
        auto* entry = new CheckEntry;
        entry->CheckNo = Numbers[random() % std::size(Numbers)];
        entry->Date = today - 40 + DayNumber(random() % 50);
        entry->Amount = double(int(random() % 200000) - 100000) / 100;
        entry->Next = head;
        head = entry;
        entries.push_back({entry, i + 1});
    }
    RegisterRows rows;
    ASSERT_TRUE(BuildRows(rows, head, today));
    ExpectRows(rows, entries, today, "the build");
    for (const Plain& p : entries) EXPECT_EQ(rows.PlaceOf(*p.Entry), p.Place);

    std::vector<CheckEntry*> added;
    for (int step = 0; step < 200; ++step) {
        size_t row = random() % rows.Size();
        CheckEntry* entry = rows.At(row);
        std::string what;
        switch (step % 4) {
            case 0:
                what = "an amount changed";
                entry->Amount += 1.25;
                rows.AmountChanged(row);
                break;
            case 1:
                what = "a date or number changed";
                if (step % 8 == 1)
                    entry->Date = today - 40 + DayNumber(random() % 50);
                else
                    entry->CheckNo = Numbers[random() % std::size(Numbers)];
                EXPECT_EQ(rows.At(rows.Moved(row)), entry) << step;
                break;
            case 2: {
                what = "an entry added";
                auto* fresh = new CheckEntry;
                fresh->CheckNo = Numbers[random() % std::size(Numbers)];
                fresh->Date = today - 40 + DayNumber(random() % 50);
                fresh->Amount = 3;
                size_t at = 0;
                ASSERT_TRUE(rows.Insert(fresh, at));
                EXPECT_EQ(rows.At(at), fresh);
                entries.push_back({fresh, long(count + added.size() + 1)});
                EXPECT_EQ(rows.PlaceOf(*fresh), entries.back().Place);
                added.push_back(fresh);
                break;
            }
            case 3:
                what = "a row removed";
                rows.Remove(row);
                entries.erase(std::find_if(entries.begin(), entries.end(),
                                           [entry](const Plain& p) { return p.Entry == entry; }));
                break;
        }
        ExpectRows(rows, entries, today, what + " at step " + std::to_string(step));
        if (HasFailure()) break;
    }
    rows.Release();
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        EXPECT_EQ(entry->Prev, nullptr);
    ReleaseEntries(head);
    for (CheckEntry* entry : added) delete entry;
}

// An account read into a run of the pool's slots at once, long enough to be shared among
// the cores, gives the rows the reading entry by entry gives.
TEST(RegisterRows, ALongAccountReadInARunIsInTheSameOrder) {
    std::mt19937 random(37);
    const DayNumber today = 142753;
    const uint32_t count = 150000;
    uint32_t first = 0;
    ASSERT_TRUE(TakeEntryRun(count, first));
    std::vector<Plain> entries;
    RegisterRows rows;
    rows.Start(today, count);
    DayNumber firstDay = today, lastDay = today;
    for (uint32_t place = 0; place < count; ++place) {
        auto* entry = ::new (EntryAtSlot(first + place)) CheckEntry;
        entry->CheckNo = Numbers[random() % std::size(Numbers)];
        entry->Date = today - 300 + DayNumber(random() % 310);
        entry->Amount = double(int(random() % 200000) - 100000) / 100;
        entry->Next = place == 0 ? nullptr : static_cast<CheckEntry*>(EntryAtSlot(first + place - 1));
        firstDay = std::min(firstDay, entry->Date);
        lastDay = std::max(lastDay, entry->Date);
        RegisterRows::AddAt(place, *entry);
        entries.push_back({entry, long(place) + 1});
    }
    rows.AddedRun(first, count, firstDay, lastDay);
    ASSERT_TRUE(rows.Finish());
    // The order and the sums, without a sum of every row before each.
    std::vector<CheckEntry*> order = PlainOrder(entries);
    ASSERT_EQ(rows.Size(), order.size());
    double balance = 0;
    for (size_t r = 0; r < order.size(); ++r) {
        ASSERT_EQ(rows.At(r), order[r]) << r;
        balance += order[r]->Amount;
        if (r % 997 == 0 || r + 1 == order.size()) {
            ASSERT_NEAR(rows.BalanceAfter(r), balance, 1e-4) << r;
        }
    }
    for (const Plain& p : entries) ASSERT_EQ(rows.PlaceOf(*p.Entry), p.Place);
    rows.Release();
    ReleaseEntries(static_cast<CheckEntry*>(EntryAtSlot(first + count - 1)));
    EXPECT_TRUE(EntryPoolBlocks.empty());
}

TEST(RegisterRows, DaysTooFarApartAreSortedAllTheSame) {
    // A date typed by hand far from the others: no count by day, the same order.
    std::vector<Plain> entries;
    CheckEntry* head = nullptr;
    const DayNumber days[] = {5, 2000000000, -7, 5, 142753, -1};
    for (size_t i = 0; i < std::size(days); ++i) {
        auto* entry = new CheckEntry;
        entry->CheckNo = i % 2 ? "DEP" : "101";
        entry->Date = days[i];
        entry->Amount = double(i);
        entry->Next = head;
        head = entry;
        entries.push_back({entry, long(i + 1)});
    }
    RegisterRows rows;
    ASSERT_TRUE(BuildRows(rows, head, 142753));
    ExpectRows(rows, entries, 142753, "far days");
    rows.Release();
    ReleaseEntries(head);
}

}  // namespace
