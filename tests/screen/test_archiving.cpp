// Archiving: the archive's name, the new account with its carried-forward balance, the
// refusals, and that no step leaves an entry in no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "operations/archiving.h"
#include "operations/totals.h"
#include "frame/state.h"
#include "support/harness.h"

namespace {

// Archiving must move this text byte for byte into the archive, so the order of the entries and
// the written form of the amounts matter as much as their values.
const std::string Cleared =
    EntryLines("BAL", Day(1, 10, 1990), 100) + EntryLines("101", Day(3, 10, 1990), -30);
// These entries open the new account as they stand. Their total of 27.5 must stay out of the
// carried-forward balance, or the new account would count it twice.
const std::string Uncleared =
    EntryLines("102", Day(4, 10, 1990), -12.5) + EntryLines("DEP", Day(5, 10, 1990), 40);
// The sum of Cleared, 100 - 30. It is written by hand, so it has to change whenever an amount in
// Cleared does.
constexpr double ClearedSum = 70;

// A balanced account as balancing leaves it.
struct BalancedRun : ScreenRun {
    // The base ScreenRun is built first, so WriteFile already works here. Archiving needs all
    // three of these: without the flag or without either file it refuses, as the refusal tests
    // further down show.
    BalancedRun() {
        WriteFile("Tavol1.DAT", Cleared);
        WriteFile("Tavol3.DAT", Uncleared);
        RunState.AccountBalanced = true;
    }
};

// Pads to the 78 columns of the window's inside. When the space left is odd, the extra blank goes
// to the right: a text of 49 characters gets 14 blanks before it and 15 after. The text must not
// be longer than 78, because the unsigned subtraction would wrap.
std::string Centred(const std::string& text) {
    size_t left = (78 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(78 - left - text.size(), ' ');
}

// The two blanks before the quoted name are part of the message and count in its centring.
std::string SavedMessage(const std::string& name) {
    return "Balanced Account Saved on disk as  \"" + name + "\"";
}

TEST(Archiving, NameFromThePreviousMonth) {
    // January also steps the year back: 10 January 1991 gives DEC90 and 1 January 2000 gives
    // DEC99. The year keeps two digits, so January 2001 gives DEC00. 31 December must give NOV90
    // although November has no 31st day.
    struct Case {
        int Year, Month, Day;
        const char* Name;
    } cases[] = {
        {1990, 12, 1, "NOV90.DAT"}, {1990, 12, 31, "NOV90.DAT"}, {1991, 1, 10, "DEC90.DAT"},
        {2000, 1, 1, "DEC99.DAT"},  {2001, 1, 31, "DEC00.DAT"},  {2005, 3, 5, "FEB05.DAT"},
        {1990, 11, 5, "OCT90.DAT"}, {2010, 2, 28, "JAN10.DAT"},
    };
    // Each case needs a run of its own: the first two both expect NOV90.DAT, and in a shared
    // directory the second would find that name taken.
    for (const Case& c : cases) {
        BalancedRun run;
        run.SetClock(c.Year, c.Month, c.Day);
        // This key answers the pause under the message. Without it the script would run out and
        // Run would not return true.
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(ArchiveAccount)) << c.Name;
        EXPECT_EQ(ArchiveName, c.Name);
        EXPECT_EQ(run.ReadFile(c.Name), Cleared) << c.Name;
        // The uncleared entries come first and the carried-forward BAL last, dated by the run's
        // clock and not by the month that was archived.
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"),
                  Uncleared + EntryLines("BAL", Day(c.Day, c.Month, c.Year), ClearedSum))
            << c.Name;
        EXPECT_FALSE(run.Exists("Tavol3.DAT")) << c.Name;
        EXPECT_EQ(run.Leftovers(), std::vector<std::string>{}) << c.Name;
        // The flag is used up by a successful archiving, so the next one needs a new balancing.
        EXPECT_FALSE(RunState.AccountBalanced) << c.Name;
        EXPECT_EQ(run.Text(2, 11, 78), Centred(SavedMessage(c.Name))) << c.Name;
        // Column 20 lies inside the message, which starts at column 18 for a name of nine
        // characters. Success is shown in attribute 10, the refusals in 12.
        EXPECT_EQ(run.Attr(20, 11), 10) << c.Name;
        EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue") << c.Name;
        EXPECT_EQ(AccountOpenResult, 2) << c.Name;
    }
}

TEST(Archiving, TakenNamesAreSkippedAndKept) {
    struct Case {
        const char* Name;
        std::vector<std::string> Files, Directories;
        const char* Expected;
        // The number of names tried, the free one included: with NOV90.DAT and NOV90-1.DAT taken,
        // NOV90-2.DAT is the third try. It is thus one more than the number in the expected name.
        int Collisions;
        std::vector<std::string> Links = {};  // to nowhere
    } cases[] = {
        {"two taken", {"NOV90.DAT", "NOV90-1.DAT"}, {}, "NOV90-2.DAT", 3},
        {"a gap is used", {"NOV90.DAT", "NOV90-2.DAT"}, {}, "NOV90-1.DAT", 2},
        // A directory of that name cannot be read, nor may it be replaced.
        {"a directory", {}, {"NOV90.DAT"}, "NOV90-1.DAT", 2},
        {"past the ninth",
         {"NOV90.DAT", "NOV90-1.DAT", "NOV90-2.DAT", "NOV90-3.DAT", "NOV90-4.DAT", "NOV90-5.DAT",
          "NOV90-6.DAT", "NOV90-7.DAT", "NOV90-8.DAT", "NOV90-9.DAT"},
         {},
         "NOV90-10.DAT",
         11},
        // Opened, it is "no such file"; yet the name is taken, and the archive through it
        // would land somewhere else.
        {"a link to nowhere", {}, {}, "NOV90-1.DAT", 2, {"NOV90.DAT"}},
    };
    for (const Case& c : cases) {
        BalancedRun run;
        run.SetClock(1990, 12, 3);
        // Each file holds its own name, so both overwriting one and swapping two would show in the
        // comparison below.
        for (const std::string& name : c.Files) run.WriteFile(name, "old " + name);
        for (const std::string& name : c.Directories) std::filesystem::create_directory(name);
        for (const std::string& name : c.Links) std::filesystem::create_symlink("gone.DAT", name);
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(ArchiveAccount)) << c.Name;
        EXPECT_EQ(ArchiveName, c.Expected) << c.Name;
        EXPECT_EQ(CollisionCount, c.Collisions) << c.Name;
        EXPECT_EQ(run.ReadFile(c.Expected), Cleared) << c.Name;
        for (const std::string& name : c.Files)
            EXPECT_EQ(run.ReadFile(name), "old " + name) << c.Name;
        for (const std::string& name : c.Directories)
            EXPECT_TRUE(std::filesystem::is_directory(name)) << c.Name;
        // read_symlink looks at the link itself and does not follow it, so this fails if the link
        // was replaced by a file.
        for (const std::string& name : c.Links)
            EXPECT_EQ(std::filesystem::read_symlink(name), "gone.DAT") << c.Name;
        // Writing the archive through the link would have created this target.
        EXPECT_FALSE(run.Exists("gone.DAT")) << c.Name;
        EXPECT_EQ(run.Text(2, 11, 78), Centred(SavedMessage(c.Expected))) << c.Name;
    }
}

TEST(Archiving, MessageWithTheCounterName) {
    BalancedRun run;
    run.SetClock(1990, 12, 3);
    run.WriteFile("NOV90.DAT", "a");
    run.WriteFile("NOV90-1.DAT", "b");
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ArchiveAccount));
    // Spelled out without Centred, as a check on that helper too: 15 + 48 + 15 columns make 78.
    EXPECT_EQ(run.Text(2, 11, 78), std::string(15, ' ') +
                                       "Balanced Account Saved on disk as  \"NOV90-2.DAT\"" +
                                       std::string(15, ' '));
}

TEST(Archiving, CarryForwardAndTheNewAccount) {
    const DayNumber today = Day(5, 11, 1990);
    struct Case {
        const char* Name;
        std::string Current, Uncleared;
        // The first case gives 100 - 30 + 20 = 90: the entry dated a week ahead counts, the
        // uncleared -5 does not.
        double Sum;
    } cases[] = {
        // Entries dated after today and the account's own BAL entries count as well.
        {"every entry whatever its date",
         EntryLines("BAL", today - 30, 100) + EntryLines("101", today - 2, -30) +
             EntryLines("DEP", today + 7, 20),
         EntryLines("102", today - 1, -5), 90},
        {"empty current account", "", Uncleared, 0},
        {"empty uncleared file", Cleared, "", ClearedSum},
        {"both empty", "", "", 0},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", c.Current);
        run.WriteFile("Tavol3.DAT", c.Uncleared);
        // Set by hand, since BalancedRun would bring its own two files.
        RunState.AccountBalanced = true;
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(ArchiveAccount)) << c.Name;
        EXPECT_DOUBLE_EQ(CarryForwardSum, c.Sum) << c.Name;
        EXPECT_EQ(run.ReadFile("OCT90.DAT"), c.Current) << c.Name;
        // A BAL entry is written even when the sum is 0, so with both files empty the new account
        // still holds one entry.
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), c.Uncleared + EntryLines("BAL", today, c.Sum))
            << c.Name;
        EXPECT_FALSE(run.Exists("Tavol3.DAT")) << c.Name;
    }
}

// The carried-forward balance adds from the last entry of the file to the first: in
// file order 0.01 is lost against 1E14 and 0.015625 would be carried.
// From the file's end in the writer's form, from its start with a number in another form.
// So it is when the sum comes from the summary bar's reading of the file, and when the
// file has changed since that reading.
TEST(Archiving, CarriesTheSumFromTheLastEntry) {
    const DayNumber day = Day(1, 11, 1990);
    // Nothing leaves the reading to archiving itself. Bar has the summary bar read the same file
    // beforehand. BarThenChange lets the bar read a different file, so that a sum kept from that
    // reading would be out of date.
    enum class Before { Nothing, Bar, BarThenChange };
    for (const std::string& last : {EntryLines("101", day, -1e14),
                                    "101\r\n" + std::to_string(day) + "\r\n-1E14\r\n"}) {
        for (Before before : {Before::Nothing, Before::Bar, Before::BarThenChange}) {
            SCOPED_TRACE(int(before));
            ScreenRun run;
            const std::string account = EntryLines("DEP", day, 0.01) + EntryLines("DEP", day, 1e14) + last;
            // For the changed file the bar sees only the last entry, whose sum is -1E14. Carrying
            // that old sum on would miss the expected 0.01 by far.
            run.WriteFile("Tavol1.DAT", before == Before::BarThenChange ? last : account);
            if (before != Before::Nothing) {
                ASSERT_TRUE(run.Run(DrawSummaryBar));
            }
            if (before == Before::BarThenChange) run.WriteFile("Tavol1.DAT", account);
            run.WriteFile("Tavol3.DAT", Uncleared);
            RunState.AccountBalanced = true;
            run.Console.Keys("x");
            ASSERT_TRUE(run.Run(ArchiveAccount));
            std::string carried = run.ReadFile("Tavol1.DAT");
            // Guards the subtraction below: with a shorter file the unsigned start would wrap and
            // substr would throw.
            ASSERT_GE(carried.size(), AmountFileWidth + 2);
            // The BAL entry closes the file and its amount is its last line, so the final
            // AmountFileWidth characters before the line end are the carried sum. Comparing text
            // shows a difference that a tolerant comparison of numbers might pass.
            EXPECT_EQ(carried.substr(carried.size() - AmountFileWidth - 2),
                      AmountFileText(0.01) + "\r\n")
                << last;
        }
    }
}

TEST(Archiving, RefusedWithoutBalancing) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", Cleared);
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ArchiveAccount));
    EXPECT_EQ(
        run.Text(2, 11, 78),
        std::string(18, ' ') + "ACCOUNT MUST BE BALANCED PRIOR TO ARCHIVAL" + std::string(18, ' '));
    // The message has 42 characters and 18 blanks before it, so column 20 is exactly its first
    // letter.
    EXPECT_EQ(run.Attr(20, 11), 12);
    EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue");
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), Cleared);
    EXPECT_FALSE(run.Exists("OCT90.DAT"));
}

TEST(Archiving, SecondArchiveWithoutBalancingIsRefused) {
    BalancedRun run;
    // One key for the pause after the saved message, one for the pause after the refusal.
    run.Console.Keys("xx");
    ASSERT_TRUE(run.Run([] {
        ArchiveAccount();
        ArchiveAccount();
    }));
    // The first archiving has already removed Tavol3.DAT, yet the refusal speaks of balancing: the
    // flag is looked at before the uncleared file.
    EXPECT_NE(run.Row(11).find("ACCOUNT MUST BE BALANCED PRIOR TO ARCHIVAL"), std::string::npos);
    // OCT90.DAT is taken by now, so this is the name a second archive would have been given.
    EXPECT_FALSE(run.Exists("OCT90-1.DAT"));
    EXPECT_EQ(run.ReadFile("OCT90.DAT"), Cleared);
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"),
              Uncleared + EntryLines("BAL", Day(5, 11, 1990), ClearedSum));
}

TEST(Archiving, RefusalsMoveNothing) {
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        const char* Message;
        // Only the missing uncleared file clears the flag. In the other cases it stays set, so
        // archiving can be tried again once the file is put right.
        bool BalancedAfter;
    } cases[] = {
        // Balancing must be possible again, or the account could never be archived.
        {"uncleared file removed by hand", [] { std::filesystem::remove("Tavol3.DAT"); },
         "UNCLEARED FILE Tavol3.DAT NOT FOUND - BALANCE ACCOUNT AGAIN", false},
        // There but not readable is not missing: the entries may still be in it.
        {"uncleared name is a directory",
         [] {
             // The file has to go first, because create_directory cannot turn an existing file
             // into a directory.
             std::filesystem::remove("Tavol3.DAT");
             std::filesystem::create_directory("Tavol3.DAT");
         },
         "Tavol3.DAT cannot be read: not a regular file - nothing will be saved over it", true},
        // Carrying forward 0 for an account that is there but unreadable would be wrong.
        {"current account unreadable",
         [] {
             std::filesystem::remove("Tavol1.DAT");
             std::filesystem::create_directory("Tavol1.DAT");
         },
         "Tavol1.DAT cannot be read: not a regular file - nothing will be saved over it", true},
        {"current account missing", [] { std::filesystem::remove("Tavol1.DAT"); },
         "Tavol1.DAT COULD NOT BE RENAMED - NOTHING ARCHIVED", true},
    };
    for (const Case& c : cases) {
        BalancedRun run;
        c.Setup();
        // Noted after Setup and before archiving, so the checks below compare with what the case
        // really left there. A directory counts as not there, which keeps ReadFile away from it.
        const bool currentThere = std::filesystem::is_regular_file("Tavol1.DAT");
        const bool unclearedThere = std::filesystem::is_regular_file("Tavol3.DAT");
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(ArchiveAccount)) << c.Name;
        EXPECT_EQ(run.Text(2, 11, 78), Centred(c.Message)) << c.Name;
        EXPECT_EQ(run.Attr(20, 11), 12) << c.Name;
        EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue") << c.Name;
        if (currentThere) {
            EXPECT_EQ(run.ReadFile("Tavol1.DAT"), Cleared) << c.Name;
        }
        if (unclearedThere) {
            EXPECT_EQ(run.ReadFile("Tavol3.DAT"), Uncleared) << c.Name;
        }
        // Also catches a current account newly created where there was none, or one put in place
        // of the directory.
        EXPECT_EQ(std::filesystem::is_regular_file("Tavol1.DAT"), currentThere) << c.Name;
        EXPECT_FALSE(run.Exists("OCT90.DAT")) << c.Name;
        EXPECT_EQ(run.Leftovers(), std::vector<std::string>{}) << c.Name;
        EXPECT_EQ(RunState.AccountBalanced, c.BalancedAfter) << c.Name;
    }
}

// A work file that an earlier version left is nobody's business now: archiving writes
// under a temporary name of its own and leaves the file alone.
TEST(Archiving, AnOldWorkFileIsLeftAlone) {
    BalancedRun run;
    // An entry found nowhere else in this test, so it would stand out if archiving took the old
    // file's content into the new account.
    const std::string old = EntryLines("999", Day(1, 1, 1990), 12345);
    run.WriteFile("Tavol1.NEW", old);
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ArchiveAccount));
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"),
              Uncleared + EntryLines("BAL", Day(5, 11, 1990), ClearedSum));
    EXPECT_EQ(run.ReadFile("OCT90.DAT"), Cleared);
    EXPECT_EQ(run.ReadFile("Tavol1.NEW"), old);
    EXPECT_EQ(run.Leftovers(), std::vector<std::string>{});
}

TEST(Archiving, BalanceThenArchiveFromTheMenu) {
    ScreenRun run;
    const DayNumber today = Day(5, 11, 1990);
    const std::string first = EntryLines("BAL", today - 20, 200);
    const std::string second = EntryLines("101", today - 5, -50);
    const std::string third = EntryLines("102", today - 1, -25);
    run.WriteFile("Tavol1.DAT", third + second + first);  // loads as first, second, third
    // 5 balances, and Down then F9 act on the second entry, which ends up as the uncleared one.
    // The 6 on the next line archives, and x answers its pause.
    run.Console.Keys("5").Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1);
    run.Console.Keys("6x");
    EXPECT_EQ(run.RunProgram(), -1);
    EXPECT_EQ(run.ReadFile("OCT90.DAT"), third + first);
    // The carried balance is 200 - 25 = 175. The uncleared -50 stays an entry of its own, so the
    // new account still totals 125, as the old one did.
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), second + EntryLines("BAL", today, 175));
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
    EXPECT_FALSE(RunState.AccountBalanced);
}

}  // namespace
