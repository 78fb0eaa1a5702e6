// The five running totals, the rule by which one entry counts into them, and the
// summary bar that shows them under the status line.
#include "operations/totals.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "account/account_files.h"
#include "account/entries.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "operations/account_snapshot.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "support/numbers.h"
#include "support/text.h"

ActivityTotalsRecord ActivityTotals;

AmountsFromLast::~AmountsFromLast() {
    for (char* block : Blocks) UnmapBlock(block, BlockBytes);
}

bool AmountsFromLast::AddBlock() {
    // The first block is in small pages: a short account uses only part of it.
    void* block = MapBlock(BlockBytes, !Blocks.empty());
    if (block == nullptr) return false;
    try {
        Blocks.push_back(static_cast<char*>(block));
    } catch (const std::bad_alloc&) {
        UnmapBlock(block, BlockBytes);
        return false;
    }
    InBlock = 0;
    return true;
}

void ResetTotals() {
    ActivityTotals = ActivityTotalsRecord{};
}

CountClass ClassOf(const CheckNoText& code, CountRule rule) {
    constexpr uint64_t Deposit = CheckNoText::KeyOf(DepositCode),
                       SecondDeposit = CheckNoText::KeyOf(SecondDepositCode),
                       Balance = CheckNoText::KeyOf(BalanceCode),
                       Charge = CheckNoText::KeyOf(ChargeCode);
    // Without a branch: a long account's codes and checks come in no order.
    uint64_t key = code.Key();
    bool deposit = (key == Deposit) | ((key == SecondDeposit) & (rule == CountRule::Screen));
    return CountClass(uint8_t(deposit) * uint8_t(CountClass::Deposit) +
                      uint8_t(key == Balance) * uint8_t(CountClass::Balance) +
                      uint8_t(key == Charge) * uint8_t(CountClass::Charge));
}

void CountAmount(CountClass kind, double amount) {
    if (kind == CountClass::Deposit) ActivityTotals.Deposits += amount;
    if (kind == CountClass::Balance) ActivityTotals.BeginningBalance += amount;
    if (kind == CountClass::Charge) ActivityTotals.MiscCharges += amount;
    if (amount < 0) ActivityTotals.Checks += amount;
    ActivityTotals.EndBalance += amount;
}

namespace {
// CountAmount without a branch that a long account's mixed kinds would keep
// mispredicting: a total that does not take the amount takes +0, which changes none of
// them, as none of them is ever -0.
void AddWithoutBranches(ActivityTotalsRecord& t, double amount, CountClass kind) {
    uint64_t bits;
    std::memcpy(&bits, &amount, sizeof bits);
    auto only = [bits](bool taken) {
        uint64_t kept = bits & (0 - uint64_t(taken));
        double value;
        std::memcpy(&value, &kept, sizeof value);
        return value;
    };
    t.Deposits += only(kind == CountClass::Deposit);
    t.BeginningBalance += only(kind == CountClass::Balance);
    t.MiscCharges += only(kind == CountClass::Charge);
    t.Checks += only(amount < 0);
    t.EndBalance += amount;
}
}  // namespace

void CountEntry(const CheckEntry& entry, CountRule rule) {
    // An entry dated after today waits for its day before it counts anywhere.
    if (entry.Date > TodayText.Day) return;
    CountAmount(ClassOf(entry.CheckNo, rule), entry.Amount);
}

int EndBalanceColour() {
    return ActivityTotals.EndBalance <= 0 ? 12 : 10;
}

namespace {
struct BarTotal {
    int Column;
    int Colour;  // 0: the end balance's own colour
    const char* Picture;
    double ActivityTotalsRecord::*Field;
};

constexpr BarTotal BarTotals[] = {
    {7, 10, "#####.##", &ActivityTotalsRecord::BeginningBalance},
    {21, 10, "#####.##", &ActivityTotalsRecord::Deposits},
    {32, 12, "######.##", &ActivityTotalsRecord::Checks},
    {47, 12, "####.##", &ActivityTotalsRecord::MiscCharges},
    {63, 0, "#####.##", &ActivityTotalsRecord::EndBalance},
};
}  // namespace

AccountSums::AccountSums() : Today(TodayText.Day) {}

void AccountSums::Add(const CheckEntry& entry) {
    // The account file takes the entries of Flag 0.
    if (entry.Flag != 0) return;
    AddAmount(entry.Amount, entry.Date <= Today ? ClassOf(entry.CheckNo, CountRule::Screen)
                                                : CountClass::Waiting);
}

void AccountSums::AddAmount(double amount, CountClass kind) {
    All += amount;
    if (kind != CountClass::Waiting) AddWithoutBranches(Counted, amount, kind);
}

void AccountSums::Keep(const TextChannel& written, bool readsBack) const {
    AccountSnapshot snapshot;
    snapshot.Today = Today;
    snapshot.Summed = true;
    snapshot.Totals = Counted;
    snapshot.Sum = All;
    KeepSavedSnapshot(written, readsBack, snapshot);
}

void AccountSums::Take(const AccountSnapshot& snapshot) {
    Counted = snapshot.Totals;
    All = snapshot.Sum;
}

AccountSumming SumOpenAccount(AccountSums& sums, std::optional<FileIdentity> opened,
                              bool forToday, EntryWatch* watch) {
    if (watch) watch->SawWholeFile = false;
    // A file that stands as it was last read whole or saved has the sums it had then.
    const AccountSnapshot* known = opened ? SnapshotFor(*opened) : nullptr;
    if (known && known->Summed && (known->Today == sums.Day() || !forToday)) {
        sums.Take(*known);
        return {FinishReading(AccountFile, ReadResult{})};
    }
    // Read from the file's end where its layout allows, else from its start with the
    // amounts kept, to be added from the last entry to the first as a loaded list adds
    // them. A reading from the end leaves the channel's own place in the file where it was.
    AccountSnapshot found;
    found.Today = sums.Day();
    bool whole = true;
    ReadResult result;
    EntriesFromLast reader(AccountFile);
    AccountSums fromLast = sums;
    EntriesFromLast::Step step =
        watch ? reader.EachFromLast([&](const CheckEntry& entry) {
                    fromLast.Add(entry);
                    watch->See(entry);
                })
              : reader.EachFromLast([&fromLast](const CheckEntry& entry) { fromLast.Add(entry); });
    if (step == EntriesFromLast::Step::FirstReached) {
        sums = fromLast;
        found.LaidOut = true;
    } else {
        if (watch) watch->Restart();
        AmountsFromLast kept;
        auto keep = [&](const CheckEntry& entry) {
            CountClass kind = entry.Date <= sums.Day() ? ClassOf(entry.CheckNo, CountRule::Screen)
                                                       : CountClass::Waiting;
            // With no memory left, what is left is added as it is read.
            if (!whole || !kept.Add(entry.Amount, kind)) {
                whole = false;
                sums.AddAmount(entry.Amount, kind);
            }
            if (watch) watch->See(entry);
        };
        result = ScanEntriesWith(AccountFile, keep);
        kept.FromLast([&sums](double amount, CountClass kind) { sums.AddAmount(amount, kind); });
        found.LaidOut = result.WritersLayout;
    }
    FileIdentity after;
    bool unchanged = opened && result.Fault == FormFault::None &&
                     AccountFile.ReadFailure() == 0 && AccountFile.Identity(after) &&
                     after == *opened;
    IoCode code = FinishReading(AccountFile, result);
    if (watch) watch->SawWholeFile = code == IoOk;
    if (code != 0 || !unchanged) {
        ForgetSnapshot();
    } else {
        found.Identity = *opened;
        found.Summed = whole;
        found.Totals = sums.Totals();
        found.Sum = sums.Sum();
        KeepReadingSnapshot(found);
    }
    return {code, whole};
}

namespace {
void DrawBar(EntryWatch* watch) {
    ResetTotals();
    // No list is needed for the sums. They are added from the last entry of the file to
    // the first, the order of a loaded list, so that they come out to the last bit as
    // they always have.
    if (StartAccountScan()) {
        AccountSums sums;
        // Sums that could not be kept to the last bit for want of memory were added as they
        // were read: the bar shows them all the same.
        IoCode code = SumOpenAccount(sums, ScannedIdentity(), true, watch).Code;
        ActivityTotals = sums.Totals();
        if (code != 0) {
            AccountOpenResult = int16_t(code);
            ReportUnreadable(CurrentAccountName, code);
        }
    }
    // The notice has been shown; the bar keeps what it showed before.
    if (AccountOpenResult != 0) return;

    SetTextWindow(2, 23, 79, 24);
    ClearTextWindow();
    SetForeground(7);
    MoveCursor(1, 1);
    ConsoleWrite(
        CenterText("Beg. Bal.     Deposits      Checks    Misc Charges     End Balance", ' ', 78));
    for (const BarTotal& total : BarTotals) {
        MoveCursor(total.Column, 2);
        SetForeground(total.Colour != 0 ? total.Colour : EndBalanceColour());
        ConsoleWrite(FormatNumberPicture(total.Picture, ActivityTotals.*total.Field));
    }

    UseWorkingWindow();
}
}  // namespace

void DrawSummaryBar() {
    DrawBar(nullptr);
}

void DrawSummaryBarWatching(EntryWatch& watch) {
    watch.SawWholeFile = false;
    DrawBar(&watch);
}
