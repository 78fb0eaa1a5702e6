// The five running totals of the account's activity, and the summary bar.
#pragma once

#include <cstddef>
#include <vector>

#include "account/entries.h"

struct ActivityTotalsRecord {
    double EndBalance = 0;
    double Deposits = 0;
    double Checks = 0;
    double MiscCharges = 0;
    double BeginningBalance = 0;
};
extern ActivityTotalsRecord ActivityTotals;

enum class CountRule { Screen, Report };
// Which of the totals besides the end balance and the checks an entry counts in.
enum class CountClass : uint8_t { Other, Deposit, Balance, Charge };

// Amounts kept in file order to be added up from the last one: the order of a loaded
// list, which gives the sums to the last bit as they always were. Kept in large blocks,
// so that a long account costs no copying and few page faults.
class AmountsFromLast {
public:
    AmountsFromLast() = default;
    AmountsFromLast(const AmountsFromLast&) = delete;
    AmountsFromLast& operator=(const AmountsFromLast&) = delete;
    ~AmountsFromLast();
    // False when no memory is left for it.
    bool Add(double amount, CountClass kind = CountClass::Other);
    template <class Visit>
    void FromLast(Visit visit) const {
        for (size_t i = Count; i-- > 0;) {
            const Record& r = Blocks[i / PerBlock][i % PerBlock];
            visit(r.Amount, r.Kind);
        }
    }

private:
    struct Record {
        double Amount;
        CountClass Kind;
    };
    static constexpr size_t BlockBytes = size_t(2) << 20;
    static constexpr size_t PerBlock = BlockBytes / sizeof(Record);
    std::vector<Record*> Blocks;
    size_t Count = 0;
};

void ResetTotals();
void CountEntry(const CheckEntry& entry, CountRule rule);
// CountEntry in two halves: what the CheckNo makes of the entry, and the sums.
CountClass ClassOf(const CheckNoText& code, CountRule rule);
void CountAmount(CountClass kind, double amount);
void AccumulateTotals(const CheckEntry* head);
int EndBalanceColour();
void DrawSummaryBar();
