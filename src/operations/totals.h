// The five running totals of the account's activity, and the summary bar.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "account/entries.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"

struct AccountSnapshot;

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
// Waiting: an entry dated after today, in no total until its day.
enum class CountClass : uint8_t { Other, Deposit, Balance, Charge, Waiting };

// Amounts kept in file order to be added up from the last one: the order of a loaded
// list, which gives the sums to the last bit as they always were. Kept in large blocks,
// so that a long account costs no copying and few page faults; a block holds its
// amounts, then their kinds, so that an amount takes nine bytes.
class AmountsFromLast {
  public:
    AmountsFromLast() = default;
    AmountsFromLast(const AmountsFromLast&) = delete;
    AmountsFromLast& operator=(const AmountsFromLast&) = delete;
    ~AmountsFromLast();
    // False when no memory is left for it.
    bool Add(double amount, CountClass kind = CountClass::Other) {
        if (InBlock == PerBlock() && !AddBlock()) return false;
        char* block = Blocks.back();
        std::memcpy(block + InBlock * sizeof(double), &amount, sizeof amount);
        block[KindsAt() + InBlock] = char(kind);
        ++InBlock;
        ++Count;
        return true;
    }
    template <class Visit>
    void FromLast(Visit visit) const {
        for (size_t b = Blocks.size(); b-- > 0;) {
            const char* block = Blocks[b];
            const char* kinds = block + KindsAt();
            for (size_t at = b + 1 == Blocks.size() ? InBlock : PerBlock(); at-- > 0;) {
                double amount;
                std::memcpy(&amount, block + at * sizeof(double), sizeof amount);
                visit(amount, CountClass(kinds[at]));
            }
        }
    }

  private:
    // A block holds its amounts, then their kinds: nine bytes an amount.
    std::vector<char*> Blocks;
    size_t Count = 0;
    size_t InBlock = 0;  // in the last block
    static constexpr size_t BlockBytes = size_t(2) << 20;
    size_t PerBlock() const { return Blocks.empty() ? 0 : BlockBytes / (sizeof(double) + 1); }
    size_t KindsAt() const { return BlockBytes / (sizeof(double) + 1) * sizeof(double); }
    bool AddBlock();
};

void ResetTotals();
void CountEntry(const CheckEntry& entry, CountRule rule);
// CountEntry in two halves: what the CheckNo makes of the entry, and the sums.
CountClass ClassOf(const CheckNoText& code, CountRule rule);
void CountAmount(CountClass kind, double amount);
int EndBalanceColour();
void DrawSummaryBar();
// The summary bar's totals for today and the sum of every amount whatever its date, of
// the entries of Flag 0 handed to Add from the file's last entry to its first: the order
// of a reading from the file's end, and of the entries SaveEntries shows head first.
class AccountSums {
  public:
    AccountSums();
    void Add(const CheckEntry& entry);
    // Add for an amount of that kind (Waiting: dated after Today).
    void AddAmount(double amount, CountClass kind);
    const ActivityTotalsRecord& Totals() const { return Counted; }
    double Sum() const { return All; }
    // After written, the channel of the current account file, saved the entries with
    // SaveEntries' answer: when the file reads back as those entries and stands as the
    // save left it, its snapshot holds these sums.
    void Keep(const TextChannel& written, bool readsBack) const;
    // The sums a snapshot holds.
    void Take(const AccountSnapshot& snapshot);
    // The day the totals count for.
    DayNumber Day() const { return Today; }

  private:
    DayNumber Today;
    ActivityTotalsRecord Counted;
    double All = 0;
};
// Another look at every entry of the sums' reading of the current account file, so that
// it is read once: each entry handed to See in the order read (from the last or from the
// first), and Restart when the reading starts over from the file's start.
class EntryWatch {
  public:
    virtual void See(const CheckEntry& entry) = 0;
    virtual void Restart() = 0;
    // Set at the end of the reading: every entry of the file was seen, none twice.
    bool SawWholeFile = false;

  protected:
    ~EntryWatch() = default;
};

// The sums of the current account file open on AccountFile (as opened, when it could be
// told), which is closed after: its snapshot's while it stands as the snapshot found it
// (for the totals, on the same day), else read from its end where its layout allows,
// else from its start. A whole reading leaves the file's snapshot. Code IoOk, or that of a
// read that failed (the file is then protected); Exact false when the amounts could not be
// kept for want of memory (the sums then added as they were read, not to the last bit).
// With watch, every entry read is handed to it too.
struct AccountSumming {
    IoCode Code = IoOk;
    bool Exact = true;
};
AccountSumming SumOpenAccount(AccountSums& sums, std::optional<FileIdentity> opened,
                              bool forToday, EntryWatch* watch = nullptr);
// DrawSummaryBar, with watch handed every entry when the bar reads the file.
void DrawSummaryBarWatching(EntryWatch& watch);
