// The printer never writes into the account: a destination that is an account file, an
// archive or the change record of the data directory, by any name, is PRINTER ERROR.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "account/account_names.h"
#include "operations/report.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

// Prints the activity report to one destination after another and checks that the guard refuses
// the names that lead to account files and lets the others through. Each case gets a fresh
// ScreenRun holding a current account and an archive with known bytes. The destination is worked
// out after those files exist, then PrintActivity runs on scripted keys. This helper reads the
// outcome from row 11 of the screen, and the files are compared with their first contents.
bool ShowsPrinterError(const ScreenRun& run) {
    return run.Text(33, 11, 15) == " PRINTER ERROR " && run.Attr(33, 11) == 0x40;
}

TEST(PrinterGuard, TheAccountsFilesAreNoPrinter) {
    struct Case {
        const char* Name;
        // A function rather than a plain string, because one case needs the run's own directory
        // and the link cases must create their links first.
        std::function<std::string(ScreenRun&)> Destination;  // after the files are made
        bool Refused;
    } cases[] = {
        {"the current account", [](ScreenRun&) { return "Tavol1.DAT"; }, true},
        {"the uncleared file, not there yet", [](ScreenRun&) { return "Tavol3.DAT"; }, true},
        {"an archive", [](ScreenRun&) { return "NOV90-1.DAT"; }, true},
        {"an archive not made yet", [](ScreenRun&) { return "DEC90.DAT"; }, true},
        {"the change record", [](ScreenRun&) { return "Tavol.JNL"; }, true},
        {"a temporary file of a save", [](ScreenRun&) { return ".Tavol1.DAT.abcdef"; }, true},
        {"the account by its full name",
         [](ScreenRun& run) { return run.Dir + "/Tavol1.DAT"; }, true},
        {"the account through a subdirectory and back",
         [](ScreenRun&) { return "sub/../Tavol1.DAT"; }, true},
        {"a link to the account",
         [](ScreenRun&) {
             // A symbolic link's target is resolved from the directory of the link, so from sub it
             // has to climb one level to reach the account.
             fs::create_symlink("../Tavol1.DAT", "sub/print.prn");
             return "sub/print.prn";
         },
         true},
        {"a hard link to an archive",
         [](ScreenRun&) {
             // Neither the name nor a resolved path shows that this is the archive; the two names
             // share only the file itself.
             fs::create_hard_link("NOV90-1.DAT", "sub/copy.prn");
             return "sub/copy.prn";
         },
         true},
        {"a file of the same name elsewhere", [](ScreenRun&) { return "sub/Tavol1.DAT"; },
         false},
        {"a file of its own", [](ScreenRun&) { return "report.prn"; }, false},
    };
    GuardPrinterAgainst(&AccountChangeNames());
    for (const Case& c : cases) {
        ScreenRun run;
        const std::string account = AccountBytes({{"BAL", Day(1, 11, 1990), 250}});
        run.WriteFile(CurrentAccountName, account);
        run.WriteFile("NOV90-1.DAT", account);
        fs::create_directory("sub");
        SetPrinterDestination(c.Destination(run));
        // A refused print takes a second key, for the pause after the error.
        run.Console.Keys(c.Refused ? "xy" : "x");
        ASSERT_TRUE(run.Run(PrintActivity)) << c.Name;
        EXPECT_EQ(ShowsPrinterError(run), c.Refused) << c.Name;
        EXPECT_EQ(run.ReadFile(CurrentAccountName), account) << c.Name;
        EXPECT_EQ(run.ReadFile("NOV90-1.DAT"), account) << c.Name;
        // Some of these names were refused as destinations before they existed; opening one for
        // writing would have left a file behind even with no byte written.
        for (const char* name : {"Tavol3.DAT", "DEC90.DAT", "Tavol.JNL", ".Tavol1.DAT.abcdef"})
            EXPECT_FALSE(run.Exists(name)) << c.Name << ": " << name;
    }
    GuardPrinterAgainst(nullptr);
}

}  // namespace
