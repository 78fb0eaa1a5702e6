// The balancing screen: the list and its scrolling, tagging, and the split of the account
// into the current and the uncleared file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "account/entries.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "platform/screen.h"
#include "scripted_console.h"
#include "frame/state.h"
#include "support/harness.h"

namespace {

// PointerRow looks for this character code in column 26 of each list row.
constexpr uint8_t PointerChar = 16;

// Entry i: check 100 + i, dated i days after 1 November 1990, amount -1.25 i.
std::string Entry(int i) {
    // Each entry gets its own number, date and amount, so a row or a file holding the wrong one
    // shows up. Entry(2) is check 102 of 3 November 1990 for -2.50, drawn as "  102  03NOV90
    // -2.50". Multiples of 1.25 are exact in binary, so rounding plays no part.
    return EntryLines(std::to_string(100 + i), Day(1, 11, 1990) + i, -1.25 * i);
}

// An account file whose list, once loaded, runs from the first given entry to the last:
// the file holds them tail first.
std::string FileOf(const std::vector<int>& headFirst) {
    std::string bytes;
    // Walking backwards turns the head-first argument into tail-first bytes: FileOf({1, 2, 3}) is
    // Entry(3), Entry(2), Entry(1). An empty argument gives an empty string, which the tests use
    // as the content expected of a file without entries.
    for (auto it = headFirst.rbegin(); it != headFirst.rend(); ++it) bytes += Entry(*it);
    return bytes;
}

// Both ends are included, so Range(2, 17) holds 16 numbers; a last below the first gives an empty
// vector.
std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int i = first; i <= last; ++i) ids.push_back(i);
    return ids;
}

// Screen rows of the list: list row r is screen row r + 4, list column c screen column c + 1.
int ScreenRowOf(int listRow) {
    // List row 1 is therefore screen row 5, and row 17, the last one these tests look at, is
    // screen row 21.
    return listRow + 4;
}

// The number is right-aligned in five columns, so entry 1 reads "  101" and the expected strings
// must carry the two leading blanks. A cleared row reads as five blanks.
std::string ShownCheckNo(const ScreenRun& run, int listRow) {
    return run.Text(28, ScreenRowOf(listRow), 5);
}

// The list row of the only pointer on the list, 0 when there is none, -1 for several.
int PointerRow(const ScreenRun& run) {
    int found = 0;
    // Row 17 is searched too, although the tests expect entries on rows 1 to 16 only, so a pointer
    // left behind below the list is counted as well.
    for (int r = 1; r <= 17; ++r) {
        if (run.Char(26, ScreenRowOf(r)) != PointerChar) continue;
        // A pointer drawn on the new row without erasing the old one gives -1, which matches none
        // of the expected rows.
        if (found != 0) return -1;
        found = r;
    }
    return found;
}

// The list row of "E N D", 0 when it is not shown.
int MarkerRow(const ScreenRun& run) {
    // The first match wins, so a second marker further down is not noticed here; the tests that
    // compare the rows below the list with blanks would catch it.
    for (int r = 1; r <= 17; ++r)
        if (run.Text(39, ScreenRowOf(r), 5) == "E N D") return r;
    return 0;
}

// The keys are only queued here. They are consumed once Run starts the screen, so every Press
// belongs before Run.
void Press(ScreenRun& run, uint8_t scan, int times) {
    for (int i = 0; i < times; ++i) run.Console.Extended(scan);
}

TEST(Balancing, FirstPageOfAShortList) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf({1, 2, 3}));
    // Character 27 with scan code 0 is Esc. Leaving this way keeps the list on the screen for the
    // checks that follow, whereas saving with F1 clears the window.
    run.Console.Key({27, 0});
    // Run gives true when the function under test has returned. The tests whose script runs out
    // while the screen still waits expect false instead.
    ASSERT_TRUE(run.Run(BalanceAccount));

    std::string up_down = std::string{char(24), ' ', char(25)};
    EXPECT_EQ(run.Text(2, 2, 20), std::string(20, ' '));
    // The hint is 37 characters long: three from up_down and 34 of text. With 20 blanks before it
    // in columns 2 to 21 it sits centred in columns 2 to 78.
    EXPECT_EQ(run.Text(22, 2, 37), up_down + "  F9  key to Tag Un-Cleared Checks");
    EXPECT_EQ(run.Text(2, 3, 22), std::string(22, ' '));
    EXPECT_EQ(run.Text(24, 3, 33), "F1 to Save/End  ---  Esc to Abort");
    EXPECT_EQ(run.Attr(22, 2), 7);
    // Row returns a string indexed from 0, so substr(1, 78) covers screen columns 2 to 79.
    EXPECT_EQ(run.Row(4).substr(1, 78), std::string(78, ' '));

    EXPECT_EQ(run.Text(28, 5, 24), "  101  02NOV90     -1.25");
    EXPECT_EQ(run.Attr(28, 5), 7);
    EXPECT_EQ(ShownCheckNo(run, 2), "  102");
    EXPECT_EQ(ShownCheckNo(run, 3), "  103");
    // The marker takes the row right after the last entry: three entries put it on list row 4,
    // which is screen row 8 in the next check.
    EXPECT_EQ(MarkerRow(run), 4);
    EXPECT_EQ(run.Attr(39, 8), 7);
    EXPECT_EQ(PointerRow(run), 1);
    EXPECT_EQ(run.Attr(26, 5), 15);
}

// Sixteen entries fill the page without a marker. With 17, fifteen Downs bring the pointer to
// entry 16 on row 16; the next one moves the list by two, because the last entry has to leave row
// 16 free for the marker. Entries 3 to 17 then stand on rows 1 to 15. In a longer list a Down on
// row 16 moves it by one: 20 Downs out of 30 entries reach entry 21, with entry 6 on row 1.
TEST(Balancing, MovingDownAndScrolling) {
    struct Case {
        const char* Name;
        int Count, Downs;
        int FirstShown, RowsShown;  // rows 1 to RowsShown show entries from FirstShown on
        int Marker, Pointer;
    } cases[] = {
        {"short list, Down stops at the last", 3, 5, 1, 3, 4, 3},
        {"Down on the last of a short list redraws in place", 3, 2, 1, 3, 4, 3},
        {"exactly a page: no marker, Down on row 16 does nothing", 16, 20, 1, 16, 0, 16},
        {"one past a page scrolls twice", 17, 16, 3, 15, 16, 15},
        {"one past a page, more Downs change nothing", 17, 25, 3, 15, 16, 15},
        {"two past a page", 18, 17, 4, 15, 16, 15},
        {"long list, pointer on row 16 while entries follow", 30, 20, 6, 16, 0, 16},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", FileOf(Range(1, c.Count)));
        Press(run, Scan::Down, c.Downs);
        run.Console.Key({27, 0});
        ASSERT_TRUE(run.Run(BalanceAccount)) << c.Name;
        // Row r must show check 100 + FirstShown + r - 1, padded with two blanks to the five
        // columns of ShownCheckNo. With FirstShown 3, row 15 is "  117".
        for (int r = 1; r <= c.RowsShown; ++r)
            EXPECT_EQ(ShownCheckNo(run, r),
                      std::to_string(100 + c.FirstShown + r - 1).insert(0, 2, ' '))
                << c.Name << " row " << r;
        EXPECT_EQ(MarkerRow(run), c.Marker) << c.Name;
        EXPECT_EQ(PointerRow(run), c.Pointer) << c.Name;
        // The comparison adds one when a marker is expected, so the loop begins below it: 3 rows
        // and a marker start it at row 5, while a full page of 16 without one leaves just row 17
        // to check.
        for (int r = c.RowsShown + 1 + (c.Marker != 0); r <= 17; ++r)
            EXPECT_EQ(run.Text(2, ScreenRowOf(r), 78), std::string(78, ' '))
                << c.Name << " row " << r;
    }
}

TEST(Balancing, UpScrollsBackToTheHead) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf(Range(1, 17)));
    // Entry 17 is now on row 15 and entry 3 on row 1. Of the Ups that follow, 14 only move the
    // pointer up to row 1, and two more scroll entries 2 and 1 back in.
    Press(run, Scan::Down, 16);
    Press(run, Scan::Up, 17);  // the last one finds no entry above the head
    run.Console.Key({27, 0});
    ASSERT_TRUE(run.Run(BalanceAccount));
    for (int r = 1; r <= 16; ++r)
        EXPECT_EQ(ShownCheckNo(run, r), std::to_string(100 + r).insert(0, 2, ' ')) << r;
    EXPECT_EQ(MarkerRow(run), 0);
    EXPECT_EQ(PointerRow(run), 1);
    // The scroll stops at row 16: what drops off there must not reappear on row 17.
    EXPECT_EQ(run.Text(2, ScreenRowOf(17), 78), std::string(78, ' '));
}

// Scrolling back must leave the list position consistent with the screen. Going down a second time
// has to end on the same picture as the first: entries 3 to 17, the marker on row 16 and the
// pointer on row 15.
TEST(Balancing, DownAfterScrollingBackEndsAsBefore) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf(Range(1, 17)));
    Press(run, Scan::Down, 16);
    Press(run, Scan::Up, 16);
    Press(run, Scan::Down, 16);
    run.Console.Key({27, 0});
    ASSERT_TRUE(run.Run(BalanceAccount));
    for (int r = 1; r <= 15; ++r)
        EXPECT_EQ(ShownCheckNo(run, r), std::to_string(102 + r).insert(0, 2, ' ')) << r;
    EXPECT_EQ(MarkerRow(run), 16);
    EXPECT_EQ(PointerRow(run), 15);
}

// A tagged entry scrolled away and back: Esc leaves it shown white again, and F1 saves
// it to the uncleared file.
void ScrollAwayAndBack(ScreenRun& run) {
    run.WriteFile("Tavol1.DAT", FileOf(Range(1, 17)));
    // F9 tags entry 1, since the pointer starts there. The 16 Downs push that row off the top, so
    // its colour can't survive on the screen and must be drawn again from the tag when the Ups
    // bring the entry back. The caller adds the key that ends the screen.
    run.Console.Extended(Scan::F9);
    Press(run, Scan::Down, 16);
    Press(run, Scan::Up, 16);
}

TEST(Balancing, TaggedEntryScrolledAwayComesBackWhite) {
    ScreenRun run;
    ScrollAwayAndBack(run);
    run.Console.Key({27, 0});
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_EQ(ShownCheckNo(run, 1), "  101");
    EXPECT_EQ(run.Attr(28, 5), 15);
    // Column 51 is the last of the 24 characters of entry text that start at column 28, so both
    // ends of the row are checked; the next row shows that the colour did not spread to an
    // untagged entry.
    EXPECT_EQ(run.Attr(51, 5), 15);
    EXPECT_EQ(run.Attr(28, 6), 7);
}

TEST(Balancing, TaggedEntryScrolledAwayIsSavedUncleared) {
    ScreenRun run;
    ScrollAwayAndBack(run);
    run.Console.Extended(Scan::F1);
    ASSERT_TRUE(run.Run(BalanceAccount));
    // Only the tagged entry moves to the uncleared file. The other 16 stay in the account in their
    // old order, with nothing lost or repeated by the scrolling.
    EXPECT_EQ(run.ReadFile("Tavol3.DAT"), Entry(1));
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), FileOf(Range(2, 17)));
}

// Key scripts on the three-entry list, from the pointer on the first entry.
struct TagCase {
    const char* Name;
    // Queues the whole script, including the F1 that saves; the test adds no key of its own.
    std::function<void(ScriptedConsole&)> Keys;
    // The two lists together hold each of the entries 1 to 3 once, because saving splits the
    // account. FileOf turns them into the tail-first order of the files.
    std::vector<int> Current, Uncleared;  // head first
};

TEST(Balancing, TaggingAndSaving) {
    TagCase cases[] = {
        {"no tag", [](ScriptedConsole& k) { k.Extended(Scan::F1); }, {1, 2, 3}, {}},
        {"second tagged",
         [](ScriptedConsole& k) { k.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1); },
         {1, 3},
         {2}},
        {"tagged twice is untagged",
         [](ScriptedConsole& k) {
             k.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F9).Extended(Scan::F1);
         },
         {1, 2, 3},
         {}},
        {"every entry tagged",
         [](ScriptedConsole& k) {
             k.Extended(Scan::F9)
                 .Extended(Scan::Down)
                 .Extended(Scan::F9)
                 .Extended(Scan::Down)
                 .Extended(Scan::F9);
             k.Extended(Scan::F1);
         },
         {},
         {1, 2, 3}},
        {"tag kept after moving away and back",
         [](ScriptedConsole& k) {
             k.Extended(Scan::F9).Extended(Scan::Down).Extended(Scan::Up).Extended(Scan::F1);
         },
         {2, 3},
         {1}},
        // Caps Lock is on while balancing: p, c and ; arrive as P, C and ;, the codes of
        // Down, F9 and F1.
        {"letters acting as keys", [](ScriptedConsole& k) { k.Keys("pc;"); }, {1, 3}, {2}},
        {"capitals and semicolon", [](ScriptedConsole& k) { k.Keys("PPHC;"); }, {1, 3}, {2}},
    };
    // Each case saves, so the result is read from the files and not from the screen. The script
    // "PPHC;", for example, is Down, Down, Up, F9, F1: the pointer ends on entry 2, which is
    // tagged and moved out.
    for (const TagCase& c : cases) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", FileOf({1, 2, 3}));
        c.Keys(run.Console);
        ASSERT_TRUE(run.Run(BalanceAccount)) << c.Name;
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), FileOf(c.Current)) << c.Name;
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), FileOf(c.Uncleared)) << c.Name;
        // Without tags the expected content is an empty string, so this separate check makes sure
        // that the uncleared file is written even when nothing goes into it.
        EXPECT_TRUE(run.Exists("Tavol3.DAT")) << c.Name;
        EXPECT_TRUE(RunState.AccountBalanced) << c.Name;
        // A leftover key would mean that the screen closed before the script's last key.
        EXPECT_EQ(run.Console.KeysLeft(), 0u) << c.Name;
        EXPECT_EQ(ShownCheckNo(run, 1), "     ") << c.Name;  // the window is cleared
    }
}

// F9 toggles, so the colour depends on whether the number of presses is odd: one or three leave
// the row at 15, two bring it back to 7.
TEST(Balancing, TagColoursTheRowAndUntagDimsIt) {
    struct Case {
        int Presses;
        uint8_t Colour;
    } cases[] = {{1, 15}, {2, 7}, {3, 15}};
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", FileOf({1, 2, 3}));
        run.Console.Extended(Scan::Down);
        Press(run, Scan::F9, c.Presses);
        run.Console.Key({27, 0});
        ASSERT_TRUE(run.Run(BalanceAccount)) << c.Presses;
        // The colour covers 28 columns, four more than the 24 characters of text, and untagging
        // has to reset all of them.
        for (int column = 28; column <= 55; ++column)
            EXPECT_EQ(run.Attr(column, 6), c.Colour) << c.Presses << " column " << column;
        EXPECT_EQ(run.Text(28, 6, 24), "  102  03NOV90     -2.50") << c.Presses;
        EXPECT_EQ(run.Attr(28, 5), 7) << c.Presses;
        EXPECT_EQ(PointerRow(run), 2) << c.Presses;
        // The pointer keeps colour 15 whether or not its row is tagged.
        EXPECT_EQ(run.Attr(26, 6), 15) << c.Presses;
    }
}

TEST(Balancing, EscapeWritesNothing) {
    ScreenRun run;
    const std::string account = FileOf({1, 2, 3});
    run.WriteFile("Tavol1.DAT", account);
    // Two entries are tagged before Esc, so there is something that could have been written: the
    // account must keep its bytes, no uncleared file may appear and the account must not count as
    // balanced.
    run.Console.Extended(Scan::F9).Extended(Scan::Down).Extended(Scan::F9).Key({27, 0});
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account);
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
    EXPECT_FALSE(RunState.AccountBalanced);
    EXPECT_FALSE(run.Exists("Tavol1.NEW"));
}

TEST(Balancing, FailedSaveKeepsTheAccountWhole) {
    ScreenRun run;
    const std::string account = FileOf({1, 2, 3});
    run.WriteFile("Tavol1.DAT", account);
    // A directory cannot be replaced by the uncleared file.
    std::filesystem::create_directory("Tavol3.DAT");
    // F9 makes the split a real one, with entry 1 due to leave the account. The "x" answers the
    // notice that waits for a key.
    run.Console.Extended(Scan::F9).Extended(Scan::F1).Keys("x");
    ASSERT_TRUE(run.Run(BalanceAccount));
    // Entry 1 must still be here, since it could not be stored in the uncleared file; taking it
    // out of the account first would lose it.
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account);
    EXPECT_TRUE(std::filesystem::is_directory("Tavol3.DAT"));
    EXPECT_FALSE(RunState.AccountBalanced);
    // This has to be the notice of a failed save. The directory does not count as an uncleared
    // file left from an earlier run, which would have brought the refusal before the list was
    // shown.
    EXPECT_NE(run.Row(11).find("Account NOT saved"), std::string::npos);
    // find counts from 0 and screen columns from 1, hence the added one.
    EXPECT_EQ(run.Attr(run.Row(11).find("Account") + 1, 11), 12);
    EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue");
}

// An account file of zero bytes is not the same as a missing one: the list opens, with the marker
// on row 1 and no pointer. Down, Up and F9 have no entry to work on and must change nothing.
TEST(Balancing, EmptyAccountShowsOnlyTheMarker) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", "");
    run.Console.Extended(Scan::Down).Extended(Scan::Up).Extended(Scan::F9).Key({27, 0});
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_EQ(run.Text(24, 3, 33), "F1 to Save/End  ---  Esc to Abort");
    EXPECT_EQ(MarkerRow(run), 1);
    EXPECT_EQ(PointerRow(run), 0);
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
}

// Saving an empty account still counts as balancing: both files exist afterwards, each with no
// bytes, and the flag is set.
TEST(Balancing, EmptyAccountSavesTwoEmptyFiles) {
    ScreenRun save;
    save.WriteFile("Tavol1.DAT", "");
    save.Console.Extended(Scan::F9).Extended(Scan::F1);
    ASSERT_TRUE(save.Run(BalanceAccount));
    EXPECT_EQ(save.ReadFile("Tavol1.DAT"), "");
    EXPECT_TRUE(save.Exists("Tavol3.DAT"));
    EXPECT_EQ(save.ReadFile("Tavol3.DAT"), "");
    EXPECT_TRUE(RunState.AccountBalanced);
}

TEST(Balancing, KeyboardInCursorModeWhileTheScreenRuns) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf({1}));
    run.Console.Extended(Scan::F1);
    ASSERT_TRUE(run.Run(BalanceAccount));
    // An assertion rather than an expectation, because front and back on an empty container are
    // undefined.
    ASSERT_FALSE(run.Console.LockFlagsWritten.empty());
    EXPECT_EQ(run.Console.LockFlagsWritten.front(), CursorModeFlags());
    // The last flags written must be those for typing, so the keyboard mode of the list does not
    // outlive the screen.
    EXPECT_EQ(run.Console.LockFlagsWritten.back(), TypingModeFlags());
}

TEST(Balancing, ClockRunsWhileTheListWaits) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf({1, 2}));
    run.Console.StepHundredths = 100;
    run.Console.PatienceTicks = 5;
    run.Console.Extended(Scan::Down);
    // The script runs out while the list waits: every pass redraws the status line.
    EXPECT_FALSE(run.Run(BalanceAccount));
    ReleaseEntries(EntryListHead);  // the screen was left mid-way, holding its list
    // The global head would otherwise still point to the released entries when a later test runs.
    EntryListHead = nullptr;
    // The exact second is not fixed: the clock must have moved on from 10:32:05 while still being
    // within 10:32.
    EXPECT_NE(run.Text(56, 22, 13), " 10:32:05 am ");
    EXPECT_EQ(run.Text(56, 22, 7), " 10:32:");
    EXPECT_EQ(PointerRow(run), 2);
}

// No account file is written beforehand, so the notice comes up instead of the list and the single
// "x" dismisses it. Looking at the account must not create either file, and the keyboard still
// ends in typing mode.
TEST(Balancing, MissingAccountShowsTheNoticeOnly) {
    ScreenRun run;
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_NE(run.Row(11).find("File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu"),
              std::string::npos);
    EXPECT_FALSE(run.Exists("Tavol1.DAT"));
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
    EXPECT_FALSE(RunState.AccountBalanced);
    EXPECT_EQ(run.Console.LockFlagsWritten.back(), TypingModeFlags());
}

// Either sign is enough for the refusal: the flag set in this run, or an uncleared file found on
// disk.
TEST(Balancing, RefusedOnceBalanced) {
    struct Case {
        const char* Name;
        bool Flag;
        bool Uncleared;
    } cases[] = {
        {"balanced earlier in this run", true, false},
        // An uncleared file from an earlier run: balancing again would overwrite it.
        {"uncleared file left by an earlier run", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        const std::string account = FileOf({1, 2});
        // Entry 3 is not in the account, so an uncleared file written anew from the account could
        // not pass for this one.
        const std::string uncleared = FileOf({3});
        run.WriteFile("Tavol1.DAT", account);
        if (c.Uncleared) run.WriteFile("Tavol3.DAT", uncleared);
        RunState.AccountBalanced = c.Flag;
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(BalanceAccount)) << c.Name;
        // The notice is 24 characters long and has 27 blanks on each side, which fills columns 2
        // to 78 and one more, 78 in all; its first letter is in column 29.
        EXPECT_EQ(run.Text(2, 11, 78),
                  std::string(27, ' ') + "ACCOUNT ALREADY BALANCED" + std::string(27, ' '))
            << c.Name;
        EXPECT_EQ(run.Attr(29, 11), 12) << c.Name;
        EXPECT_EQ(run.Text(29, 21, 23), "Hit any Key to Continue") << c.Name;
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account) << c.Name;
        // The refusal neither creates the uncleared file nor removes it, so its presence must
        // match what the case set up.
        EXPECT_EQ(run.Exists("Tavol3.DAT"), c.Uncleared) << c.Name;
        if (c.Uncleared) {
            EXPECT_EQ(run.ReadFile("Tavol3.DAT"), uncleared) << c.Name;
        }
        EXPECT_EQ(run.Console.LockFlagsWritten.back(), TypingModeFlags()) << c.Name;
    }
}

TEST(Balancing, SecondBalancingInTheSameRunIsRefused) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf({1, 2}));
    run.Console.Extended(Scan::F9).Extended(Scan::F1).Keys("x");
    // Both calls run within one Run and share one script: F9 and F1 go to the first, the "x" to
    // the notice of the second. The files must show the first split only, entry 1 uncleared and
    // entry 2 in the account.
    ASSERT_TRUE(run.Run([] {
        BalanceAccount();
        BalanceAccount();
    }));
    EXPECT_NE(run.Row(11).find("ACCOUNT ALREADY BALANCED"), std::string::npos);
    EXPECT_EQ(run.ReadFile("Tavol3.DAT"), FileOf({1}));
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), FileOf({2}));
}

TEST(Balancing, UnclearedFileFromAnEarlierRunAllowsArchiving) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf({1, 2}));
    run.WriteFile("Tavol3.DAT", FileOf({3}));
    // With the flag false, the uncleared file is the only sign that the account was balanced.
    // Balancing is refused, and archiving right after it must still go through.
    ASSERT_FALSE(RunState.AccountBalanced);
    // One key for each of the two notices, the refusal and the message of the archive.
    run.Console.Keys("xx");
    ASSERT_TRUE(run.Run([] {
        BalanceAccount();
        ArchiveAccount();
    }));
    EXPECT_NE(run.Row(11).find("Balanced Account Saved on disk as  \"OCT90.DAT\""),
              std::string::npos);
    EXPECT_EQ(run.ReadFile("OCT90.DAT"), FileOf({1, 2}));
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
}

// The statement balance and the paging keys.

KeyPress Ext(uint8_t scan) {
    // Extended keys carry a character of 0 and their scan code; typed ones are the reverse, a
    // character with scan code 0.
    return KeyPress{0, scan};
}
KeyPress Typed(char c) {
    return KeyPress{uint8_t(c), 0};
}
void Script(ScriptedConsole& console, const std::vector<KeyPress>& keys) {
    for (const KeyPress& key : keys) console.Key(key);
}
// Control characters in the text become keys too: "\r" is Enter, "\b" is Backspace and "\x1b" is
// Esc.
std::vector<KeyPress> TypedText(const std::string& text) {
    std::vector<KeyPress> keys;
    for (char c : text) keys.push_back(Typed(c));
    return keys;
}
// Joins key scripts, taking the left one by value so that shared pieces such as f2 stay unchanged.
// A bare braced list cannot stand as an operand of +, so single keys are wrapped in a vector
// first.
std::vector<KeyPress> operator+(std::vector<KeyPress> a, const std::vector<KeyPress>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A deposit and two checks; a statement of 80.00 shows the bank has not cleared check 102.
const Items SmallAccount = {
    {"DEP", Day(1, 11, 1990), 100},
    {"101", Day(2, 11, 1990), -20},
    {"102", Day(3, 11, 1990), -12.5},
};

// Screen columns of the line's parts when it is 65 characters wide, centred in 77.
constexpr int StatementNumberColumn = 18, ClearedNumberColumn = 39, DifferenceLabelColumn = 51,
              DifferenceNumberColumn = 63;

// Tagging, untagging and paging all redraw parts of the screen, yet none of them may bring up the
// statement line before a statement has been typed.
TEST(BalancingStatement, RowFourStaysBlankWithoutF2) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(SmallAccount));
    Script(run.Console, {Ext(Scan::F9), Ext(Scan::Down), Ext(Scan::F9), Ext(Scan::F9),
                         Ext(Scan::End), Ext(Scan::Home), Typed(27)});
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_EQ(run.Text(2, 4, 78), std::string(78, ' '));
}

// Cleared is the sum of the untagged entries, and Difference is the statement less that sum.
// Untagged, SmallAccount gives 100 - 20 - 12.50 = 67.50, so a statement of 80 differs by 12.50.
// Tagging check 102 takes its -12.50 out of the sum, which becomes 80.00 and leaves 0.00.
TEST(BalancingStatement, DifferenceFollowsTheTags) {
    const Items tenths = {{"DEP", Day(1, 11, 1990), 0.1}, {"DEP", Day(2, 11, 1990), 0.2}};
    const std::vector<KeyPress> f2 = {Ext(Scan::F2)};
    // Two Downs reach check 102 only from the first entry, so these keys also depend on the
    // statement prompt leaving the pointer where it was.
    const std::vector<KeyPress> tagThird = {Ext(Scan::Down), Ext(Scan::Down), Ext(Scan::F9)};
    struct Case {
        const char* Name;
        Items Account;
        std::vector<KeyPress> Keys;
        std::string Line;  // screen columns 2 to 78 of row 4
        // 10 when the difference reads 0.00, otherwise 12, also for a negative one or one too
        // large to show.
        uint8_t DifferenceColour;
    } cases[] = {
        {"the statement differs by one check", SmallAccount, f2 + TypedText("80\r"),
         "      Statement      80.00   Cleared      67.50   Difference      12.50      ", 12},
        {"tagging that check brings it to zero", SmallAccount, f2 + TypedText("80\r") + tagThird,
         "      Statement      80.00   Cleared      80.00   Difference       0.00      ", 10},
        {"untagging it again", SmallAccount,
         f2 + TypedText("80\r") + tagThird + std::vector<KeyPress>{Ext(Scan::F9)},
         "      Statement      80.00   Cleared      67.50   Difference      12.50      ", 12},
        {"tagged before the statement is typed", SmallAccount, tagThird + f2 + TypedText("80\r"),
         "      Statement      80.00   Cleared      80.00   Difference       0.00      ", 10},
        {"an overdrawn statement", SmallAccount, f2 + TypedText("-45.5\r"),
         "      Statement     -45.50   Cleared      67.50   Difference    -113.00      ", 12},
        {"F2 again replaces it", SmallAccount, f2 + TypedText("80\r") + f2 + TypedText("67.5\r"),
         "      Statement      67.50   Cleared      67.50   Difference       0.00      ", 10},
        {"Esc keeps the earlier one", SmallAccount,
         f2 + TypedText("80\r") + f2 + TypedText("-5\x1b"),
         "      Statement      80.00   Cleared      67.50   Difference      12.50      ", 12},
        {"Backspace corrects", SmallAccount, f2 + TypedText("-800\b\b\b\b80\r"),
         "      Statement      80.00   Cleared      67.50   Difference      12.50      ", 12},
        {"< acts as F2", SmallAccount, TypedText("<80\r"),
         "      Statement      80.00   Cleared      67.50   Difference      12.50      ", 12},
        {"Enter alone takes zero", SmallAccount, f2 + TypedText("\r"),
         "      Statement       0.00   Cleared      67.50   Difference     -67.50      ", 12},
        {"too large for the picture", SmallAccount, f2 + TypedText("12345678\r"),
         "      Statement *******.**   Cleared      67.50   Difference *******.**      ", 12},
        {"an empty account, paged", Items{},
         f2 + TypedText("5\r") +
             std::vector<KeyPress>{Ext(Scan::PgDn), Ext(Scan::End), Ext(Scan::F9)},
         "      Statement       5.00   Cleared       0.00   Difference       5.00      ", 12},
        // 0.1 + 0.2 is not 0.3 in binary: the difference is judged as shown.
        {"a sum a hair off a cent", tenths, f2 + TypedText(".3\r"),
         "      Statement       0.30   Cleared       0.30   Difference       0.00      ", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(c.Account));
        Script(run.Console, c.Keys);
        // Ends the screen. In the case where Esc has already closed the prompt, this second one is
        // still needed, and KeysLeft being 0 shows that the first did not leave the list.
        run.Console.Key(Typed(27));
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        EXPECT_EQ(run.Text(2, 4, 77), c.Line);
        EXPECT_EQ(run.Attr(8, 4), 7);
        // Numbers are ten columns wide with two decimals, so offset 7 is the decimal point, a
        // place that is filled whatever the value, even in the overflow picture.
        EXPECT_EQ(run.Attr(StatementNumberColumn + 7, 4), 15);
        EXPECT_EQ(run.Attr(ClearedNumberColumn + 7, 4), 15);
        EXPECT_EQ(run.Attr(DifferenceLabelColumn, 4), 7);
        // The colour must cover the whole ten-column field, blanks included, and stop right after
        // it.
        for (int column = DifferenceNumberColumn; column < DifferenceNumberColumn + 10; ++column)
            EXPECT_EQ(run.Attr(column, 4), c.DifferenceColour) << "column " << column;
        EXPECT_EQ(run.Attr(DifferenceNumberColumn + 10, 4), 7);
    }
}

TEST(BalancingStatement, PromptOnRowFour) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(SmallAccount));
    run.Console.Extended(Scan::F2).Keys("-12.5");
    // The script runs out while the prompt waits for more.
    EXPECT_FALSE(run.Run(BalanceAccount));
    // The screen did not return, so its list is still held and has to be released here.
    ReleaseEntries(EntryListHead);
    EntryListHead = nullptr;
    EXPECT_EQ(run.Text(2, 4, 78),
              std::string(18, ' ') + "Statement ending balance: -12.5" + std::string(29, ' '));
    EXPECT_EQ(run.Attr(20, 4), 14);
    // The prompt is 26 characters long and starts in column 20, so typed text begins in column 46
    // and the five characters of -12.5 end in column 50.
    EXPECT_EQ(run.Attr(46, 4), 14);  // the typed minus sign
    EXPECT_EQ(run.Attr(50, 4), 14);
    EXPECT_EQ(Screen.CursorShape, CursorShapeLine);
    EXPECT_EQ(PointerRow(run), 1);
}

// Compares two runs that differ only in a statement typed halfway and given up with Esc. Both then
// press Down and F9, and the whole screen has to come out the same, with row 4 either blank or
// showing the earlier statement.
TEST(BalancingStatement, EscPutsTheRowBackAndTheListCarriesOn) {
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "after an earlier statement" : "blank row");
        ScreenRun before;
        before.WriteFile("Tavol1.DAT", AccountBytes(SmallAccount));
        if (earlier) before.Console.Extended(Scan::F2).Line("80");
        before.Console.Extended(Scan::Down).Extended(Scan::F9).Key(Typed(27));
        ASSERT_TRUE(before.Run(BalanceAccount));
        std::vector<uint8_t> expected = Cells(before, 4, 4);
        std::vector<uint8_t> screen = Cells(before, 1, 25);

        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(SmallAccount));
        if (earlier) run.Console.Extended(Scan::F2).Line("80");
        // This Esc closes the prompt only; the one after Down and F9 leaves the screen. Had the
        // first one left it, the second entry would not be tagged.
        run.Console.Extended(Scan::F2).Keys("-123.4").Key(Typed(27));
        run.Console.Extended(Scan::Down).Extended(Scan::F9).Key(Typed(27));
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(Cells(run, 4, 4), expected);
        // Down and F9 after the prompt draw exactly as without it.
        EXPECT_EQ(Cells(run, 1, 25), screen);
        EXPECT_EQ(run.Attr(28, 6), 15);  // the second entry, tagged after the prompt
        EXPECT_EQ(PointerRow(run), 2);
    }
}

// The statement is only a help for comparing: the same tag must give the same two files with or
// without it.
TEST(BalancingStatement, SavingIsUnchanged) {
    for (bool statement : {false, true}) {
        SCOPED_TRACE(statement ? "with a statement" : "without");
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(SmallAccount));
        if (statement) run.Console.Extended(Scan::F2).Line("80");
        run.Console.Extended(Scan::Down).Extended(Scan::Down).Extended(Scan::F9);
        run.Console.Extended(Scan::F1);
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes({SmallAccount[0], SmallAccount[1]}));
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes({SmallAccount[2]}));
        EXPECT_TRUE(RunState.AccountBalanced);
        // Typing a statement sets Taken, and saving does not reset it.
        EXPECT_EQ(StatementState.Taken, statement);
    }
}

// The statement is kept for the rest of the run, not in any file: a later balancing
// shows its line at once.
TEST(BalancingStatement, KeptForTheRunOnly) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", AccountBytes(SmallAccount));
    // Two Escs, one for each of the two balancings.
    run.Console.Extended(Scan::F2).Line("80").Key(Typed(27));
    run.Console.Key(Typed(27));
    const std::string account = run.ReadFile("Tavol1.DAT");
    std::string firstLine;
    ASSERT_TRUE(run.Run([&] {
        BalanceAccount();
        // Read before the window is cleared, so the line compared after the run can only have been
        // drawn by the second balancing, which gets no F2.
        firstLine = run.Text(2, 4, 77);
        ClearTextWindow();
        BalanceAccount();
    }));
    EXPECT_EQ(run.Text(2, 4, 77), firstLine);
    EXPECT_EQ(run.Text(2, 4, 77),
              "      Statement      80.00   Cleared      67.50   Difference      12.50      ");
    EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account);
    EXPECT_FALSE(run.Exists("Tavol3.DAT"));
    // Searches each file in the run's directory for the typed digits. This works because the bytes
    // of SmallAccount do not contain "80" themselves.
    for (const auto& file : std::filesystem::directory_iterator(run.Dir))
        EXPECT_EQ(run.ReadFile(file.path().filename().string()).find("80"), std::string::npos)
            << file.path();
}

// PgDn and PgUp move the pointer by 16 entries, stopping at either end, and keep its row where the
// list allows. With 40 entries the last view is 26 to 40 plus the marker. The second PgDn goes
// from entry 17 to 33, which lands on row 33 - 26 + 1 = 8. End then PgUp goes from 40 to 24 on row
// 15, so row 1 shows entry 10.
TEST(BalancingPaging, KeysMoveByPages) {
    const std::vector<KeyPress> pgDn = {Ext(Scan::PgDn)}, pgUp = {Ext(Scan::PgUp)},
                                home = {Ext(Scan::Home)}, end = {Ext(Scan::End)},
                                up = {Ext(Scan::Up)}, down = {Ext(Scan::Down)};
    // Repeats a script n times, so a long walk such as 45 Ups reads as one term in the table.
    auto times = [](const std::vector<KeyPress>& keys, int n) {
        std::vector<KeyPress> all;
        for (int i = 0; i < n; ++i) all = all + keys;
        return all;
    };
    struct Case {
        const char* Name;
        int Count;
        std::vector<KeyPress> Keys;
        int FirstShown, RowsShown;  // rows 1 to RowsShown show entries from FirstShown on
        int Marker, Pointer;
    } cases[] = {
        {"PgDn: entry 17 on the pointer's row", 40, pgDn, 17, 16, 0, 1},
        {"PgDn twice: entry 33 on the last page, with the marker", 40, times(pgDn, 2), 26, 15, 16,
         8},
        {"PgDn three times: the last entry", 40, times(pgDn, 3), 26, 15, 16, 15},
        {"PgDn past the last changes nothing", 40, times(pgDn, 5), 26, 15, 16, 15},
        {"End", 40, end, 26, 15, 16, 15},
        {"Down after End does nothing", 40, end + down, 26, 15, 16, 15},
        {"Home from the last page", 40, times(pgDn, 3) + home, 1, 16, 0, 1},
        {"PgUp from the last entry keeps the pointer's row", 40, end + pgUp, 10, 16, 0, 15},
        {"PgUp on the first entry", 40, pgUp, 1, 16, 0, 1},
        {"PgUp short of a page stops at the first", 40, times(down, 5) + pgUp, 1, 16, 0, 1},
        {"PgDn keeps the pointer's row", 40, times(down, 5) + pgDn, 17, 16, 0, 6},
        // Entry 25 would leave entry 40 on row 16, with no room for the marker.
        {"never the last entry on row 16", 40, pgDn + times(up, 8) + pgDn, 24, 16, 0, 2},
        {"Down from there scrolls to the end as ever", 40,
         pgDn + times(up, 8) + pgDn + times(down, 15), 26, 15, 16, 15},
        {"Up on row 1 of a page scrolls back", 40, pgDn + up, 16, 16, 0, 1},
        {"Down on row 16 of a page scrolls on", 40, pgDn + times(down, 16), 18, 16, 0, 16},
        {"Up back to the head after End", 40, end + times(up, 45), 1, 16, 0, 1},
        {"q and q act as PgDn", 40, TypedText("qq"), 26, 15, 16, 8},
        {"O acts as End", 40, TypedText("O"), 26, 15, 16, 15},
        {"o then g: End and Home", 40, TypedText("og"), 1, 16, 0, 1},
        {"o then i: End and PgUp", 40, TypedText("oi"), 10, 16, 0, 15},
        {"a short list: End", 3, end, 1, 3, 4, 3},
        {"a short list: PgDn", 3, pgDn, 1, 3, 4, 3},
        {"a short list: End, Home", 3, end + home, 1, 3, 4, 1},
        {"a short list: End, Up, Down", 3, end + up + down, 1, 3, 4, 3},
        {"exactly a page: End", 16, end, 1, 16, 0, 16},
        {"one past a page: End as after scrolling", 17, end, 3, 15, 16, 15},
        {"one past a page: End, Home, Down to the end", 17, end + home + times(down, 16), 3, 15, 16,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", FileOf(Range(1, c.Count)));
        Script(run.Console, c.Keys);
        run.Console.Key(Typed(27));
        ASSERT_TRUE(run.Run(BalanceAccount));
        EXPECT_EQ(run.Console.KeysLeft(), 0u);
        for (int r = 1; r <= c.RowsShown; ++r)
            EXPECT_EQ(ShownCheckNo(run, r),
                      std::to_string(100 + c.FirstShown + r - 1).insert(0, 2, ' '))
                << "row " << r;
        EXPECT_EQ(MarkerRow(run), c.Marker);
        EXPECT_EQ(PointerRow(run), c.Pointer);
        for (int r = c.RowsShown + 1 + (c.Marker != 0); r <= 17; ++r)
            EXPECT_EQ(run.Text(2, ScreenRowOf(r), 78), std::string(78, ' ')) << "row " << r;
        // No F2 was pressed, so row 4 must stay blank; a page drawn one row too high would also
        // show here.
        EXPECT_EQ(run.Text(2, 4, 78), std::string(78, ' '));
    }
}

TEST(BalancingPaging, PagesRedrawRowsWithTheirTags) {
    ScreenRun run;
    run.WriteFile("Tavol1.DAT", FileOf(Range(1, 40)));
    // Tags 1 and 17, then back on the first page.
    run.Console.Extended(Scan::F9).Extended(Scan::PgDn).Extended(Scan::F9).Extended(Scan::Home);
    run.Console.Key(Typed(27));
    ASSERT_TRUE(run.Run(BalanceAccount));
    EXPECT_EQ(run.Text(28, 5, 24), "  101  02NOV90     -1.25");
    // The last row of the page, entry 16 with 16 times 1.25, shows that the redraw reaches row 16.
    EXPECT_EQ(run.Text(28, 20, 24), "  116  17NOV90    -20.00");
    EXPECT_EQ(run.Attr(28, 5), 15);
    EXPECT_EQ(run.Attr(51, 5), 15);
    // Just entry 1 is tagged on this page; the tag on entry 17 must not colour a row here.
    for (int r = 2; r <= 16; ++r) EXPECT_EQ(run.Attr(28, ScreenRowOf(r)), 7) << r;
    EXPECT_EQ(run.Attr(26, 5), 15);
    EXPECT_EQ(MarkerRow(run), 0);
}

// Tags belong to entries and not to screen rows: entries 1 and 17 are both tagged on row 1, and
// both must reach the uncleared file.
TEST(BalancingPaging, TagsAfterPagingReachTheFiles) {
    struct Case {
        const char* Name;
        std::vector<KeyPress> Keys;
        // Given in list order, whatever the order of tagging: from End, entry 40 is tagged before
        // 39, but the file is expected to hold them as in the list.
        std::vector<int> Uncleared;
    } cases[] = {
        {"tag, page away, tag",
         {Ext(Scan::F9), Ext(Scan::PgDn), Ext(Scan::F9), Ext(Scan::Home)},
         {1, 17}},
        {"the last two from End",
         {Ext(Scan::End), Ext(Scan::F9), Ext(Scan::Up), Ext(Scan::F9)},
         {39, 40}},
        {"untagged on a later page",
         {Ext(Scan::PgDn), Ext(Scan::F9), Ext(Scan::End), Ext(Scan::Home), Ext(Scan::PgDn),
          Ext(Scan::F9)},
         {}},
        {"after Up scrolled a paged list",
         {Ext(Scan::PgDn), Ext(Scan::Up), Ext(Scan::F9), Ext(Scan::Down), Ext(Scan::F9)},
         {16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", FileOf(Range(1, 40)));
        Script(run.Console, c.Keys);
        run.Console.Extended(Scan::F1);
        ASSERT_TRUE(run.Run(BalanceAccount));
        // The entries that were not tagged, in list order. Checking both files shows that each of
        // the 40 ends up in exactly one of them.
        std::vector<int> cleared;
        for (int i = 1; i <= 40; ++i)
            if (std::find(c.Uncleared.begin(), c.Uncleared.end(), i) == c.Uncleared.end())
                cleared.push_back(i);
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), FileOf(c.Uncleared));
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), FileOf(cleared));
    }
}
}  // namespace
