// Esc typed on its own and a key right after it, as the terminal delivers them: each
// screen where Esc means something takes the Esc and then the key. Esc and a key in one
// read (Alt with the key) does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/entries.h"
#include "operations/editing.h"
#include "platform/keyboard.h"
#include "support/arrivals.h"
#include "support/harness.h"

namespace {

const Items Account = {
    {"101", Day(1, 11, 1990), -25.50},
    {"DEP", Day(2, 11, 1990), 500.00},
    {"102", Day(3, 11, 1990), -40.00},
};

const long long Gaps[] = {0, 5, 10, 20};

// Esc in a read of its own, then the key gapMs later.
void EscThen(ScreenRun& run, const std::string& key, long long gapMs) {
    for (const KeyPress& k : DecodeArrivals({{"\x1b", 0}, {key, gapMs}})) run.Console.Key(k);
}

// Esc and the key in one read, as a terminal sends Alt with the key.
void AltWith(ScreenRun& run, const std::string& key) {
    for (const KeyPress& k : DecodeArrivals({{"\x1b" + key, 0}})) run.Console.Key(k);
}

bool Shows(const ScreenRun& run, const std::string& text) {
    return run.ScreenDump().find(text) != std::string::npos;
}

const char* const QuitQuestion = "Do you realy want to Quit  Y/N";

// At the menu, Esc is a key that is no choice: the menu is drawn again and the key after
// it is the choice.
TEST(EscKey, AtTheMenuTheKeyAfterItIsTheChoice) {
    for (long long gap : Gaps) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Account));
        EscThen(run, "7", gap);
        EXPECT_EQ(run.RunProgram(), -1);
        EXPECT_TRUE(Shows(run, QuitQuestion)) << "gap " << gap << "\n" << run.ScreenDump();
    }
    ScreenRun alt;
    alt.WriteFile("Tavol1.DAT", AccountBytes(Account));
    AltWith(alt, "1");
    alt.Console.Keys("7");
    EXPECT_EQ(alt.RunProgram(), -1);
    EXPECT_TRUE(Shows(alt, QuitQuestion)) << alt.ScreenDump();
}

// The continue pause ends on Esc; the key after it reaches the menu.
TEST(EscKey, EndsThePauseAndTheNextKeyCounts) {
    for (long long gap : Gaps) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Account));
        run.Console.Keys("1");
        EscThen(run, "7", gap);
        EXPECT_EQ(run.RunProgram(), -1);
        EXPECT_TRUE(Shows(run, QuitQuestion)) << "gap " << gap << "\n" << run.ScreenDump();
    }
    ScreenRun alt;
    alt.WriteFile("Tavol1.DAT", AccountBytes(Account));
    alt.Console.Keys("1");
    AltWith(alt, "7");
    EXPECT_EQ(alt.RunProgram(), -1);
    EXPECT_TRUE(Shows(alt, "Hit any Key to Continue")) << alt.ScreenDump();
}

// Esc leaves balancing without writing anything; the key after it reaches the menu.
TEST(EscKey, LeavesBalancing) {
    for (long long gap : Gaps) {
        ScreenRun run;
        const std::string account = AccountBytes(Account);
        run.WriteFile("Tavol1.DAT", account);
        run.Console.Keys("5");
        EscThen(run, "7", gap);
        EXPECT_EQ(run.RunProgram(), -1);
        EXPECT_TRUE(Shows(run, QuitQuestion)) << "gap " << gap << "\n" << run.ScreenDump();
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account);
        EXPECT_FALSE(run.Exists("Tavol3.DAT"));
    }
    ScreenRun alt;
    alt.WriteFile("Tavol1.DAT", AccountBytes(Account));
    alt.Console.Keys("5");
    AltWith(alt, "7");
    EXPECT_EQ(alt.RunProgram(), -1);
    EXPECT_TRUE(Shows(alt, "Esc to Abort")) << alt.ScreenDump();
}

// At the editing amount field Esc shows the stored amount again and the digit after it
// starts the new amount.
TEST(EscKey, RestoresTheAmountWhileEditing) {
    Items changed = Account;
    changed[0].Amount = -7.00;
    for (long long gap : Gaps) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Account));
        run.Console.Line("").Keys("5");
        EscThen(run, "7", gap);
        run.Console.Keys("\r").Line("QUIT");
        EXPECT_TRUE(run.Run(EditEntries)) << "gap " << gap << "\n" << run.ScreenDump();
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes(changed)) << "gap " << gap;
    }
    ScreenRun alt;
    alt.WriteFile("Tavol1.DAT", AccountBytes(Account));
    alt.Console.Line("").Keys("5");
    AltWith(alt, "7");
    alt.Console.Keys("\r").Line("QUIT");
    EXPECT_TRUE(alt.Run(EditEntries));
    changed[0].Amount = -5.00;
    EXPECT_EQ(alt.ReadFile("Tavol1.DAT"), AccountBytes(changed));
}

// Esc abandons the statement file's field, row 4 as it was; the key after it is
// balancing's again ("=" asks anew).
TEST(EscKey, AbandonsTheStatementFileField) {
    for (long long gap : Gaps) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Account));
        run.Console.Keys("5").Extended(Scan::F3);
        EscThen(run, "=", gap);
        EXPECT_EQ(run.RunProgram(), -1);
        EXPECT_NE(run.Row(4).find("Statement file: "), std::string::npos) << "gap " << gap << "\n"
                                                                          << run.ScreenDump();
    }
    // Esc in the field, then Esc: balancing is left, nothing written.
    for (long long gap : Gaps) {
        ScreenRun run;
        const std::string account = AccountBytes(Account);
        run.WriteFile("Tavol1.DAT", account);
        run.Console.Keys("5").Extended(Scan::F3);
        EscThen(run, "\x1b", gap);
        run.Console.Keys("7");
        EXPECT_EQ(run.RunProgram(), -1);
        EXPECT_TRUE(Shows(run, QuitQuestion)) << "gap " << gap << "\n" << run.ScreenDump();
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), account);
    }
}

// Esc leaves the review with none of its choices; the key after it is balancing's: F1
// saves the matching's tags, and the service charge the review offered is not added.
TEST(EscKey, LeavesTheStatementReview) {
    for (long long gap : Gaps) {
        ScreenRun run;
        run.WriteFile("Tavol1.DAT", AccountBytes(Account));
        // 101 cleared, a service charge the account lacks: the review comes first.
        run.WriteFile("bank.csv", "Date,Amount\n1990-11-01,-25.50\n1990-11-04,-5.00\n");
        run.Console.Keys("5").Extended(Scan::F3).Keys("\r");
        EscThen(run, "\x1bOP", gap);
        EXPECT_EQ(run.RunProgram(), -1);
        EXPECT_EQ(run.ReadFile("Tavol1.DAT"), AccountBytes({Account[0]})) << "gap " << gap;
        EXPECT_EQ(run.ReadFile("Tavol3.DAT"), AccountBytes({Account[1], Account[2]}))
            << "gap " << gap;
    }
}

}  // namespace
