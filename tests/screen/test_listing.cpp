// The activity listing: row layout and colours, the entries left out, the page pauses and
// the end balance at the foot.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/listing.h"
#include "operations/totals.h"
#include "platform/console.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "support/harness.h"

namespace {

const DayNumber Today = Day(5, 11, 1990);

// Listing row r is screen row r + 2, listing column c screen column c + 1.
std::string ListingText(const ScreenRun& run, int column, int row, int length) {
    return run.Text(column + 1, row + 2, length);
}
uint8_t ListingAttr(const ScreenRun& run, int column, int row) {
    return run.Attr(column + 1, row + 2);
}

const std::string PausePrompt = "<< MORE >>  Hit any KEY to Continue";

TEST(Listing, RowsInListOrderWithHeadingDashesAndTotal) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes({{"DEP", Day(2, 11, 1990), 500},
                                              {"7", Day(3, 11, 1990), -12.5},
                                              {"999", Today + 1, -40},  // tomorrow: no row, no gap
                                              {"101", Today, -100.25}}));
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ListActivity));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);

    // The heading on screen row 2, centred in 77 columns, in colour 15.
    EXPECT_EQ(run.Text(2, 2, 78),
              std::string(23, ' ') + "Check No.    Date       Amount " + std::string(24, ' '));
    EXPECT_EQ(run.Attr(25, 2), 15);

    const char* rows[] = {"  DEP     02NOV90     500.00", "    7     03NOV90     -12.50",
                          "  101     05NOV90    -100.25"};
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ListingText(run, 26, r, 28), rows[r - 1]);
        EXPECT_EQ(ListingText(run, 1, r, 25), std::string(25, ' '));
        EXPECT_EQ(ListingText(run, 54, r, 25), std::string(25, ' '));
        for (int c : {26, 30, 36, 42, 46, 53}) EXPECT_EQ(ListingAttr(run, c, r), 7) << c;
    }
    EXPECT_EQ(ListingText(run, 46, 4, 9), " ------- ");
    EXPECT_EQ(ListingAttr(run, 47, 4), 7);
    EXPECT_EQ(ListingText(run, 35, 5, 19), "TOTAL >>     387.25");
    EXPECT_EQ(ListingAttr(run, 35, 5), 7);
    EXPECT_EQ(ListingAttr(run, 46, 5), 10);
    EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue");
    EXPECT_EQ(EntryListHead, nullptr);
}

TEST(Listing, AmountColumns) {
    struct Case {
        double Amount;
        const char* Listed;  // from listing column 46
    };
    const Case cases[] = {
        {-1234.5, "-1234.50 "}, {123456.78, "123456.78"}, {7, "    7.00 "},
        {0, "    0.00 "},       {0.125, "    0.13 "},     {-0.5, "   -0.50 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Listed);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", EntryLines("BAL", Today, c.Amount));
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(ListActivity));
        EXPECT_EQ(ListingText(run, 46, 1, 9), c.Listed);
    }
}

// n checks numbered 1 to n, each -1.00, with a few entries dated later mixed in.
Items Checks(int n, bool withFuture) {
    Items list;
    for (int i = 1; i <= n; ++i) {
        list.push_back({std::to_string(i), Today - 40 + i, -1});
        if (withFuture && i % 5 == 0) list.push_back({"9" + std::to_string(i), Today + i, -1});
    }
    return list;
}

TEST(Listing, PagesAndWhereTheFootEnds) {
    struct Case {
        int Listed;
        bool WithFuture;
        int Pauses;     // page pauses before the continue pause
        int FirstItem;  // check number left on listing row 1 at the end (0: none)
        int DashesRow, TotalRow;
        const char* Balance;
    };
    const Case cases[] = {
        {0, false, 0, 0, 1, 2, "    0.00"},     {0, true, 0, 0, 1, 2, "    0.00"},
        {1, false, 0, 1, 2, 3, "   -1.00"},     {16, false, 0, 1, 17, 18, "  -16.00"},
        {16, true, 0, 1, 17, 18, "  -16.00"},   {17, false, 1, 2, 17, 18, "  -17.00"},
        {17, true, 1, 2, 17, 18, "  -17.00"},   {18, false, 1, 3, 17, 18, "  -18.00"},
        {35, false, 2, 20, 17, 18, "  -35.00"}, {40, false, 2, 25, 17, 18, "  -40.00"},
        {40, true, 2, 25, 17, 18, "  -40.00"},
    };
    // After the summary bar has read the file, the listing reads it from its end a page
    // at a time; without it, the account is loaded whole. The screens are the same.
    for (bool summarized : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Listed) + (c.WithFuture ? " with later entries" : "") +
                     (summarized ? " after the summary bar" : ""));
        Items list = c.Listed == 0 && c.WithFuture
                         ? Items{{"900", Today + 1, 5}, {"901", Today + 9, 5}}
                         : Checks(c.Listed, c.WithFuture);
        auto listing = [summarized] {
            if (summarized) DrawSummaryBar();
            ListActivity();
        };
        {
            // One key short: the listing stands at its continue pause, so every earlier
            // key went to a page pause.
            ScreenRun run;
            run.WriteFile("Tavol1.DAT", AccountBytes(list));
            run.Console.Keys(std::string(size_t(c.Pauses), 'a'));
            EXPECT_FALSE(run.Run(listing));
            EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue");
        }
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(list));
        run.Console.Keys(std::string(size_t(c.Pauses) + 1, 'a'));
        ASSERT_TRUE(run.Run(listing));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);

        if (c.FirstItem != 0) {
            // Consecutive check numbers down to the last one, no gaps.
            for (int r = 1; r < c.DashesRow; ++r)
                EXPECT_EQ(ListingText(run, 26, r, 5),
                          ListedCheckNo(std::to_string(c.FirstItem + r - 1)))
                    << "row " << r;
            EXPECT_EQ(c.FirstItem + c.DashesRow - 2, c.Listed);
        }
        EXPECT_EQ(ListingText(run, 47, c.DashesRow, 7), "-------");
        EXPECT_EQ(ListingText(run, 35, c.TotalRow, 8), "TOTAL >>");
        EXPECT_EQ(ListingText(run, 46, c.TotalRow, 8), c.Balance);
        EXPECT_EQ(ListingAttr(run, 46, c.TotalRow), 12);
        EXPECT_EQ(run.Text(2, 21, 78).find(PausePrompt), std::string::npos);
    }
}

TEST(Listing, PagePauseScreen) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Checks(20, false)));
    EXPECT_FALSE(run.Run(ListActivity));  // waits at the first page pause
    EXPECT_EQ(ListingText(run, 26, 17, 5), "   17");
    EXPECT_EQ(ListingText(run, 1, 18, 78), std::string(78, ' '));
    EXPECT_EQ(ListingText(run, 1, 19, 78),
              std::string(21, ' ') + PausePrompt + std::string(22, ' '));
    EXPECT_EQ(ListingAttr(run, 22, 19), 13);
    // The status line runs while the pause waits.
    EXPECT_EQ(run.Text(12, 22, 14), " NOV 05, 1990 ");
}

TEST(Listing, AfterThePageTheNextRowsScrollTheWindow) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Checks(19, false)));
    run.Console.Keys("a");
    EXPECT_FALSE(run.Run(ListActivity));  // at the continue pause
    // 18 and 19 went to rows 18 and 19, and each line after them scrolled the window.
    EXPECT_EQ(ListingText(run, 26, 1, 5), "    4");
    EXPECT_EQ(ListingText(run, 26, 16, 5), "   19");
    EXPECT_EQ(ListingAttr(run, 30, 16), 7);  // rows after a pause keep the listing's colour
    EXPECT_EQ(ListingText(run, 47, 17, 7), "-------");
    EXPECT_EQ(ListingText(run, 35, 18, 8), "TOTAL >>");
    EXPECT_EQ(run.Text(2, 2, 78).find("Check No."), 23u);  // the heading stays
    EXPECT_EQ(run.Row(21).find(PausePrompt), std::string::npos);
    EXPECT_NE(run.Row(21).find("Hit any Key to Continue"), std::string::npos);
}

TEST(Listing, ExtendedKeyAtThePageLeavesItsSecondCodeForTheNextWait) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Checks(17, false)));
    run.Console.Extended(Scan::Down);
    ASSERT_TRUE(run.Run(ListActivity));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_EQ(RunState.LastKey, Scan::Down);  // the continue pause took the second code
}

// A file changed after the summary bar read it is loaded whole again, as it now is.
TEST(Listing, FileChangedSinceTheSummaryIsReadAgain) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Checks(3, false)));
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run([&run] {
        DrawSummaryBar();
        // The same size, the same inode, another time: only the times tell.
        std::string path = run.Dir + "/Tavol1.DAT";
        auto time = std::filesystem::last_write_time(path);
        std::string bytes = run.ReadFile("Tavol1.DAT");
        bytes[0] = '7';
        std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out).write(bytes.data(), 1);
        std::filesystem::last_write_time(path, time + std::chrono::seconds(1));
        ListActivity();
    }));
    // The file's first entry is the last row.
    EXPECT_EQ(ListingText(run, 26, 1, 5), "    1");
    EXPECT_EQ(ListingText(run, 26, 3, 5), "    7");
}

// A file cut short while it is listed from its end: the rest is not what was read, so
// the listing stops with the refusal, and the file is kept from saves.
TEST(Listing, FileCutWhileListedFromItsEndStopsTheListing) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(Checks(40, false)));
    run.Console.Keys("x");
    bool failed = false;
    ASSERT_TRUE(run.Run([&] {
        DrawSummaryBar();
        ListedAccount account;
        ASSERT_TRUE(account.Open());
        std::filesystem::resize_file(run.Dir + "/Tavol1.DAT", 10);
        while (account.Next() != nullptr) {
        }
        failed = account.Failed();
    }));
    EXPECT_TRUE(failed);
    EXPECT_NE(run.Row(11).find("Tavol1.DAT cannot be read - nothing will be saved over it"),
              std::string::npos);
    EXPECT_EQ(FileProtection("Tavol1.DAT"), IoNotReadWhole);
    EXPECT_EQ(EntryListHead, nullptr);
}

TEST(Listing, MissingFileShowsOnlyTheNotice) {
    ScreenRun run;
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(ListActivity));
    EXPECT_EQ(run.Console.KeysLeft(), 0u);
    EXPECT_NE(run.Row(11).find("File Does Not Exist"), std::string::npos);
    EXPECT_EQ(run.Row(2).find("Check No."), std::string::npos);
    EXPECT_EQ(run.ScreenDump().find("TOTAL"), std::string::npos);
}

}  // namespace
