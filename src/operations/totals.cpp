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
#include "platform/console_io.h"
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

namespace {
// A CheckNo's characters and length as one number, equal for equal CheckNos: the
// characters past its length are always zero. Read in two parts of the sizes it is
// stored in, which the processor passes on from the stores that made the entry.
static_assert(sizeof(CheckNoText) == 6 && CheckNoLength == 5);
uint64_t CodeKey(const CheckNoText& code) {
    uint32_t low;
    uint16_t high;
    std::memcpy(&low, &code, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&code) + sizeof low, sizeof high);
    return low | uint64_t(high) << 32;
}
// The same for a code's text.
constexpr uint64_t CodeKey(const char* text) {
    uint64_t key = 0;
    size_t length = 0;
    for (; text[length] != '\0'; ++length) key |= uint64_t(uint8_t(text[length])) << (8 * length);
    return key | uint64_t(length) << (8 * CheckNoLength);
}
}  // namespace

CountClass ClassOf(const CheckNoText& code, CountRule rule) {
    constexpr uint64_t Deposit = CodeKey(DepositCode), SecondDeposit = CodeKey(SecondDepositCode),
                       Balance = CodeKey(BalanceCode), Charge = CodeKey(ChargeCode);
    // Without a branch: a long account's codes and checks come in no order.
    uint64_t key = CodeKey(code);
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

void CountAmounts(const AmountsFromLast& amounts) {
    ActivityTotalsRecord t = ActivityTotals;
    amounts.FromLast([&t](double amount, CountClass kind) { AddWithoutBranches(t, amount, kind); });
    ActivityTotals = t;
}

void CountEntry(const CheckEntry& entry, CountRule rule) {
    // An entry dated after today waits for its day before it counts anywhere.
    if (entry.Date > TodayText.Day) return;
    CountAmount(ClassOf(entry.CheckNo, rule), entry.Amount);
}

void AccumulateTotals(const CheckEntry* head) {
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        CountEntry(*entry, CountRule::Screen);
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

namespace {
// What the sums of the current account file came to when it was last read whole, or
// saved from the list: good for as long as the file stands as it stood then.
struct KnownSums {
    FileIdentity Identity;
    bool LaidOut = false;  // every entry in the writer's layout
    DayNumber Today = 0;   // the day the totals were counted for
    ActivityTotalsRecord Totals;
    std::optional<double> Sum;  // every amount whatever its date, from the last entry
};
std::optional<KnownSums> Known;

// What the whole reading that just ended found, for the file as it stood then.
void Remember(bool laidOut, const ActivityTotalsRecord& totals, DayNumber today,
              std::optional<double> sum) {
    std::optional<FileIdentity> read = WholeReadingIdentity();
    if (!read) return;
    Known = KnownSums{*read, laidOut, today, totals, sum};
}
}  // namespace

AccountSums::AccountSums() : Today(TodayText.Day) {}

void AccountSums::Add(const CheckEntry& entry) {
    // The account file takes the entries of Flag 0.
    if (entry.Flag != 0) return;
    All += entry.Amount;
    if (entry.Date <= Today)
        AddWithoutBranches(Counted, entry.Amount, ClassOf(entry.CheckNo, CountRule::Screen));
}

void AccountSums::Keep(bool readsBack) const {
    Known.reset();
    std::optional<FileIdentity> written = AccountFile.WrittenIdentity();
    FileIdentity now;
    if (!readsBack || !written || !FileIdentityOf(CurrentAccountName, now) ||
        !now.SameContentAs(*written))
        return;
    Known = KnownSums{now, true, Today, Counted, All};
    NoteLaidOut(now);
}

void ForgetKnownSums() {
    Known.reset();
    ForgetLaidOut();
}

bool KnownAccountSum(double& sum) {
    FileIdentity opened;
    if (!Known || !Known->Sum || !AccountFile.Identity(opened) || !(opened == Known->Identity))
        return false;
    sum = *Known->Sum;
    return true;
}

void DrawSummaryBar() {
    ResetTotals();
    // No list is needed for the sums. They are added from the last entry of the file to
    // the first, the order of a loaded list, so that they come out to the last bit as
    // they always have: read from the file's end where its layout allows, else read from
    // the start with what counts kept. A file that stands as it was last read whole or
    // saved has the sums it had then.
    DayNumber today = TodayText.Day;
    if (!StartAccountScan()) {
        // The notice has been shown.
    } else if (Known && Known->Today == today && ScannedIdentity() == Known->Identity) {
        ActivityTotals = Known->Totals;
        ReadResult same;
        same.WritersLayout = Known->LaidOut;
        FinishAccountScan(same);
    } else {
        Known.reset();
        AccountSums sums;
        if (ScanOpenedAccountFromLast([&sums](const CheckEntry& entry) { sums.Add(entry); })) {
            ActivityTotals = sums.Totals();
            Remember(true, sums.Totals(), today, sums.Sum());
        } else {
            AmountsFromLast counted;
            bool allKept = true;
            ScanAccount([&counted, &allKept, today](const CheckEntry& entry) {
                if (entry.Date > today) return;
                if (!counted.Add(entry.Amount, ClassOf(entry.CheckNo, CountRule::Screen))) {
                    CountEntry(entry, CountRule::Screen);  // no memory left: counted as read
                    allKept = false;
                }
            });
            CountAmounts(counted);
            if (allKept) Remember(false, ActivityTotals, today, std::nullopt);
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
