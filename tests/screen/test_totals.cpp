// The counting rule of the five totals, and the summary bar drawn from the account file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/account_writer.h"
#include "account/entries.h"
#include "frame/frame.h"
#include "operations/account_loading.h"
#include "operations/account_snapshot.h"
#include "operations/totals.h"
#include "platform/io_codes.h"
#include "platform/screen.h"
#include "support/harness.h"

namespace {

const DayNumber Today = Day(5, 11, 1990);

struct CountCase {
    const char* CheckNo;
    DayNumber Date;
    double Amount;
    CountRule Rule;
    // Expected: BeginningBalance, Deposits, Checks, MiscCharges, EndBalance.
    double Beg, Dep, Chk, Misc, End;
};

TEST(CountEntry, EachEntryCountsWhereItsCodeAndSignSay) {
    const CountCase cases[] = {
        {"SC", Today, -5.00, CountRule::Screen, 0, 0, -5, -5, -5},
        {"XDEP", Today, 100, CountRule::Screen, 0, 100, 0, 0, 100},
        {"XDEP", Today, 100, CountRule::Report, 0, 0, 0, 0, 100},
        {"DEP", Today, 100, CountRule::Report, 0, 100, 0, 0, 100},
        {"dep", Today, 100, CountRule::Screen, 0, 0, 0, 0, 100},
        {"BAL", Today, 250, CountRule::Screen, 250, 0, 0, 0, 250},
        {"BAL", Today, -250, CountRule::Screen, -250, 0, -250, 0, -250},
        {"TELR", Today, -20, CountRule::Screen, 0, 0, -20, 0, -20},
        {"101", Today - 30, -12.5, CountRule::Screen, 0, 0, -12.5, 0, -12.5},
        {"ATM", Today, 7, CountRule::Screen, 0, 0, 0, 0, 7},
        {"DEP", Today + 1, 100, CountRule::Screen, 0, 0, 0, 0, 0},
        {"SC", Today + 1, -5, CountRule::Screen, 0, 0, 0, 0, 0},
    };
    ScreenRun run;
    ASSERT_TRUE(run.Run([] {}));  // today's texts
    ASSERT_EQ(TodayText.Day, Today);
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::string(c.CheckNo) + " " + std::to_string(c.Amount) + " day " +
                     std::to_string(c.Date - Today));
        CheckEntry entry;
        entry.CheckNo = c.CheckNo;
        entry.Date = c.Date;
        entry.Amount = c.Amount;
        ResetTotals();
        CountEntry(entry, c.Rule);
        EXPECT_DOUBLE_EQ(ActivityTotals.BeginningBalance, c.Beg);
        EXPECT_DOUBLE_EQ(ActivityTotals.Deposits, c.Dep);
        EXPECT_DOUBLE_EQ(ActivityTotals.Checks, c.Chk);
        EXPECT_DOUBLE_EQ(ActivityTotals.MiscCharges, c.Misc);
        EXPECT_DOUBLE_EQ(ActivityTotals.EndBalance, c.End);
    }
}

const std::string LabelRow = std::string(6, ' ') +
                             "Beg. Bal.     Deposits      Checks    Misc Charges     End Balance" +
                             std::string(6, ' ');

// A small account: a balance, deposits under both codes, a check, a charge, a lower-case
// dep that is no deposit, and a deposit dated tomorrow.
std::string SmallAccount() {
    return EntryLines("DEP", Today + 1, 1000) + EntryLines("dep", Day(4, 11, 1990), 40) +
           EntryLines("SC", Today, -5) + EntryLines("XDEP", Today, 100) +
           EntryLines("101", Day(3, 11, 1990), -25.5) + EntryLines("DEP", Day(2, 11, 1990), 500) +
           EntryLines("BAL", Day(1, 11, 1990), 250);
}

struct BarValue {
    int Column;  // screen column
    const char* Text;
    int Colour;
};

void ExpectBar(const ScreenRun& run, const std::vector<BarValue>& values) {
    EXPECT_EQ(run.Text(2, 23, 78), LabelRow);
    EXPECT_EQ(run.Attr(8, 23), 7);
    for (const BarValue& v : values) {
        SCOPED_TRACE(v.Column);
        std::string text = v.Text;
        EXPECT_EQ(run.Text(v.Column, 24, int(text.size())), text);
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(run.Attr(v.Column + int(i), 24), v.Colour);
    }
}

// The bar adds the amounts up from the last entry of the file, as the list was walked;
// past the first block of kept amounts too.
TEST(AmountsFromLast, GivesBackEveryAmountFromTheLast) {
    const size_t count = 300000;
    AmountsFromLast kept;
    for (size_t i = 0; i < count; ++i) ASSERT_TRUE(kept.Add(double(i), CountClass(i % 4)));
    size_t expected = count;
    kept.FromLast([&](double amount, CountClass kind) {
        --expected;
        ASSERT_EQ(amount, double(expected));
        ASSERT_EQ(kind, CountClass(expected % 4));
    });
    EXPECT_EQ(expected, 0u);
}

// The sums run from the head of a loaded list, the last entry of the file, as they
// always have: in file order 0.01 is lost against 1E14 and the balance shows 0.02.
// In the writer's form the file is read from its end; with a number in another form it
// is read from its start. Either way the sums start from its last entry.
TEST(SummaryBar, AddsFromTheLastEntryOfTheFile) {
    const std::string day = std::to_string(Today);
    for (const std::string& last : {EntryLines("101", Today, -1e14), "101\r\n" + day + "\r\n-1E14\r\n"}) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", EntryLines("DEP", Today, 0.01) + EntryLines("DEP", Today, 1e14) + last);
        ASSERT_TRUE(run.Run(DrawSummaryBar));
        EXPECT_EQ(ActivityTotals.EndBalance, 0.01) << last;
        EXPECT_EQ(run.Text(64, 24, 8), "    0.01") << last;
    }
}

TEST(SummaryBar, SmallAccountTotalsUpToToday) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", SmallAccount());
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    ExpectBar(run, {{8, "  250.00", 10},
                    {22, "  600.00", 10},
                    {33, "   -30.50", 12},
                    {48, "  -5.00", 12},
                    {64, "  859.50", 10}});
    // Nothing else on the value row.
    std::string row = run.Text(2, 24, 78);
    EXPECT_EQ(row, std::string(6, ' ') + "  250.00" + std::string(6, ' ') + "  600.00" +
                       std::string(3, ' ') + "   -30.50" + std::string(6, ' ') + "  -5.00" +
                       std::string(9, ' ') + "  859.50" + std::string(8, ' '));
    // Back in the working window, the list released.
    EXPECT_EQ(Screen.WindowTop, 2);
    EXPECT_EQ(Screen.WindowBottom, 21);
    EXPECT_EQ(EntryListHead, nullptr);
}

TEST(SummaryBar, TomorrowsDepositCountsOnItsDay) {
    ScreenRun run;
    run.SetClock(1990, 11, 6);
    run.WriteFile("Tavol1.DAT", SmallAccount());
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    EXPECT_EQ(run.Text(22, 24, 8), " 1600.00");
    EXPECT_EQ(run.Text(64, 24, 8), " 1859.50");
}

TEST(SummaryBar, EndBalanceColourAtAndAboveZero) {
    struct Case {
        std::string File;
        const char* Shown;
        int Colour;
    };
    const Case cases[] = {
        {"", "    0.00", 12},
        {EntryLines("DEP", Today, 10) + EntryLines("101", Today, -10), "    0.00", 12},
        {EntryLines("DEP", Today, 0.01), "    0.01", 10},
        {EntryLines("101", Today, -0.01), "   -0.01", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shown);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", c.File);
        ASSERT_TRUE(run.Run(DrawSummaryBar));
        EXPECT_EQ(run.Text(64, 24, 8), c.Shown);
        EXPECT_EQ(run.Attr(64, 24), c.Colour);
        EXPECT_EQ(EndBalanceColour(), c.Colour);
    }
}

TEST(SummaryBar, EmptyFileShowsFiveZeros) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", "");
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    ExpectBar(run, {{8, "    0.00", 10},
                    {22, "    0.00", 10},
                    {33, "     0.00", 12},
                    {48, "   0.00", 12},
                    {64, "    0.00", 12}});
}

TEST(SummaryBar, MissingFileShowsTheNoticeAndKeepsTheBar) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", SmallAccount());
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    std::string before23 = run.Row(23), before24 = run.Row(24);
    std::vector<uint8_t> attrs;
    for (int c = 1; c <= 80; ++c) attrs.push_back(run.Attr(c, 24));

    std::remove("Tavol1.DAT");
    run.Console.Keys("x");  // the notice's pause
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_NE(run.Row(11).find("File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu"),
              std::string::npos);
    EXPECT_EQ(run.Row(23), before23);
    EXPECT_EQ(run.Row(24), before24);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(run.Attr(c, 24), attrs[size_t(c - 1)]) << c;
    // The totals were reset and not filled.
    EXPECT_EQ(ActivityTotals.EndBalance, 0);
}

// A save that writes the list in the writer's own form leaves its sums for the next
// bar, added from the head as a reading from the file's end would add them; a file
// changed since is read again.
TEST(SummaryBar, ASavedListsSumsStandForItsFile) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", "");
    ASSERT_TRUE(run.Run([] {
        // The head is the file's last entry: from it, 0.01 is kept against 1E14.
        for (double amount : {0.01, 1e14, -1e14}) {
            CheckEntry* entry = NewEntry();
            entry->CheckNo = "DEP";
            entry->Date = Today;
            entry->Amount = amount;
            PushEntry(entry);
        }
        AccountFile.Bind(CurrentAccountName);
        AccountFile.Create();
        AccountSums sums;
        bool readsBack =
            SaveEntries(EntryListHead, [&sums](const CheckEntry& entry) { sums.Add(entry); });
        ASSERT_EQ(AccountFile.Close(), 0);
        sums.Keep(AccountFile, readsBack);
        ReleaseList();
    }));
    AccountFile.Bind(CurrentAccountName);
    AccountFile.OpenRead();
    ASSERT_EQ(IoResult(), 0);
    const AccountSnapshot* known = SnapshotOfOpenAccount();
    AccountFile.Close();
    ASSERT_TRUE(known && known->Summed);
    EXPECT_EQ(known->Sum, 0.01);
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    EXPECT_EQ(ActivityTotals.EndBalance, 0.01);
    EXPECT_EQ(ActivityTotals.Deposits, 0.01);

    // Another entry behind the bar's back: read again, and known again from that reading.
    run.WriteFile("Tavol1.DAT", EntryLines("101", Today, -0.01) + run.ReadFile("Tavol1.DAT"));
    ASSERT_TRUE(run.Run(DrawSummaryBar));
    EXPECT_EQ(ActivityTotals.EndBalance, 0);
    EXPECT_EQ(run.Text(64, 24, 8), "    0.00");
    AccountFile.OpenRead();
    ASSERT_EQ(IoResult(), 0);
    known = SnapshotOfOpenAccount();
    AccountFile.Close();
    ASSERT_TRUE(known && known->Summed);
    EXPECT_EQ(known->Sum, 0);
}

}  // namespace
