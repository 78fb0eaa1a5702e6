// The account directory as one unit: start-up decides nothing from what the files hold,
// a change stuck part-way is finished by the next
// start, stale temporary files go, files that are there but unreadable are never saved
// over, and symbolic links are written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "frame/state.h"
#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/editing.h"
#include "operations/totals.h"
#include "platform/change_record.h"
#include "platform/console.h"
#include "platform/fault_hooks.h"
#include "platform/protected_files.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/kill_points.h"
#include "support/processes.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string Centred(const std::string& text) {
    size_t left = (78 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(78 - left - text.size(), ' ');
}

// The message on row 10 of the working window is this text, in this colour.
bool Shows(const ScreenRun& run, const std::string& text, int colour) {
    size_t at = run.Row(11).find(text);
    return run.Text(2, 11, 78) == Centred(text) && (run.Attr(int(at) + 1, 11) & 0x0F) == colour;
}

void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The balancing of the report: two withdrawals alike and a beginning balance, one day.
TEST(StartUp, ABalancedAccountWithLookalikeEntriesKeepsItsUnclearedFile) {
    ScreenRun run;
    const DayNumber day = Day(2, 11, 1990);
    const std::string telr = EntryLines("TELR", day, -20);
    run.WriteFile(CurrentAccountName, telr + telr + EntryLines("BAL", day, 500));
    // The list shows BAL first: down to a TELR, tag it, save; then quit.
    run.Console.Keys("5").Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1);
    run.Console.Keys("7Y");
    ASSERT_EQ(run.RunProgram(), 0);
    ASSERT_EQ(run.ReadFile(UnclearedName), telr);
    const std::string cleared = run.ReadFile(CurrentAccountName);
    ASSERT_EQ(cleared, telr + EntryLines("BAL", day, 500));

    run.Console.Keys("7Y");
    ASSERT_EQ(run.RunProgram(), 0);
    EXPECT_EQ(run.ReadFile(UnclearedName), telr);
    EXPECT_EQ(run.ReadFile(CurrentAccountName), cleared);
    EXPECT_TRUE(RunState.AccountBalanced);
}

const Items Account = {{"BAL", Day(1, 11, 1990), 500},
                       {"101", Day(2, 11, 1990), -25.5},
                       {"DEP", Day(3, 11, 1990), 120}};

// The record of a balancing that tags 101, and the two temporary files it names, as a
// balancing stopped right after its record was put in place leaves them.
struct Recorded {
    std::string Record;
    Names Temporaries;
};

Recorded StopAfterTheRecord(ScreenRun& run) {
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    EXPECT_TRUE(BalancingStoppedAfterItsRecord(run));
    Recorded recorded;
    recorded.Record = run.ReadFile(ChangeRecordName);
    for (const std::string& name : run.Leftovers())
        if (name != ChangeRecordName) recorded.Temporaries.push_back(name);
    return recorded;
}

// A whole record is carried out at the next start (crafted ones: test_change_record).
TEST(RecordedChange, AWholeRecordIsCarriedOut) {
    ScreenRun run;
    StopAfterTheRecord(run);
    ASSERT_TRUE(run.RunBare(StartUp));
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes({Account[0], Account[2]}));
    EXPECT_EQ(run.ReadFile(UnclearedName), AccountBytes({Account[1]}));
    EXPECT_EQ(run.Leftovers(), Names{});
    EXPECT_TRUE(RunState.AccountBalanced);
}

// A rename that fails after the first one has been made: the record stays, nothing in
// the run saves over the files it names, and the next start finishes it.
TEST(RecordedChange, AChangeStuckPartWayIsFinishedByTheNextStart) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    // Once the uncleared file is in place, a directory stands where the current account's
    // new file should go.
    DiskStepHook = [](const char* step) {
        if (std::string(step) != "file renamed" || fs::is_directory(CurrentAccountName)) return;
        fs::rename(CurrentAccountName, "aside");
        fs::create_directory(CurrentAccountName);
    };
    run.Console.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1).Keys("x");
    ASSERT_TRUE(run.Run(BalanceAccount));
    DiskStepHook = nullptr;
    EXPECT_TRUE(
        Shows(run, "Change NOT finished: access denied - it completes at the next start", 12));
    EXPECT_FALSE(RunState.AccountBalanced);
    ASSERT_TRUE(run.Exists(ChangeRecordName));

    // Adding in the same run must not put a new current account where the record's goes:
    // it says so before anything is typed.
    fs::remove(CurrentAccountName);
    fs::rename("aside", CurrentAccountName);
    run.Console.Keys("x");
    ASSERT_TRUE(run.Run(AddEntries));
    EXPECT_TRUE(Shows(run, "Tavol1.DAT cannot be saved over: access denied", 12));
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));

    ForgetProtectedFiles();
    ASSERT_TRUE(run.RunBare(StartUp));
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes({Account[0], Account[2]}));
    EXPECT_EQ(run.ReadFile(UnclearedName), AccountBytes({Account[1]}));
    EXPECT_EQ(run.Leftovers(), Names{});
    EXPECT_TRUE(RunState.AccountBalanced);
}

TEST(StartUp, TemporaryFilesOfKilledSavesGoAndNothingElse) {
    ScreenRun run;
    const Names stale = {".NOV90.DAT.Q9q9Q9", ".Tavol.JNL.abcdef", ".Tavol1.DAT.a1B2c3",
                         ".Tavol3.DAT.zzzzzz"};
    const Names kept = {".Tavol1.DAT.abc",   ".Tavol1.DAT.abcdefg", ".Tavol1.DAT.ab-def",
                        ".notes.txt.abcdef", "Tavol1.DAT.a1B2c3",   "Tavol1.NEW"};
    for (const std::string& name : stale) run.WriteFile(name, "half a save");
    for (const std::string& name : kept) run.WriteFile(name, "someone's");
    fs::create_directory(".Tavol3.DAT.dir123");
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    ASSERT_TRUE(run.RunBare(StartUp));
    for (const std::string& name : stale) EXPECT_FALSE(run.Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(run.ReadFile(name), "someone's") << name;
    EXPECT_TRUE(fs::is_directory(".Tavol3.DAT.dir123"));
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));
}

// ---- There but unreadable ----

// What makes Tavol1.DAT unreadable, and the reason the refusal gives.
struct Unreadable {
    const char* Name;
    std::function<void()> Make;
    const char* Reason;
    bool AsAnotherUser;  // root reads whatever the mode says
};

const std::vector<Unreadable>& UnreadableKinds() {
    static const std::vector<Unreadable> kinds = {
        {"mode 000",
         [] {
             WriteBytes(CurrentAccountName, AccountBytes(Account));
             chmod(CurrentAccountName, 0);
         },
         "access denied", true},
        {"a directory", [] { fs::create_directory(CurrentAccountName); }, "not a regular file",
         false},
        // Opened without blocking, so there is no writer to wait for.
        {"a FIFO", [] { mkfifo(CurrentAccountName, 0644); }, "not a regular file", false},
        {"a link to a device", [] { fs::create_symlink("/dev/zero", CurrentAccountName); },
         "not a regular file", false},
    };
    return kinds;
}

// Whether the object in place of Tavol1.DAT is still what the kind made.
std::string WhatIsThere(const Unreadable& kind) {
    fs::file_status status = fs::symlink_status(CurrentAccountName);
    switch (status.type()) {
        case fs::file_type::directory:
            return fs::is_empty(CurrentAccountName) ? "a directory" : "a directory with files";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::symlink:
            return fs::read_symlink(CurrentAccountName) == "/dev/zero" ? "a link to a device"
                                                                       : "another link";
        case fs::file_type::regular: {
            chmod(CurrentAccountName, 0644);
            std::ifstream in(CurrentAccountName, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            return bytes == AccountBytes(Account) ? "mode 000" : "other bytes";
        }
        default:
            return std::string("something else than ") + kind.Name;
    }
}

// Each kind, for a user who cannot read it: the refusal at the summary bar; adding,
// editing, balancing and archiving then save nothing over it.
TEST(Unreadable, RefusedAndNeverSavedOver) {
    for (const Unreadable& kind : UnreadableKinds()) {
        ScreenRun run;
        kind.Make();
        // Root in CI: the case runs as nobody, who must be able to work in the directory.
        const bool asNobody = kind.AsAnotherUser && geteuid() == 0;
        if (asNobody) chmod(run.Dir.c_str(), 0777);
        const std::string refusal = std::string("Tavol1.DAT cannot be read: ") + kind.Reason +
                                    " - nothing will be saved over it";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(60);  // should an open block after all, the child ends instead of the run
            if (asNobody && !BecomeNobody()) _exit(100);
            int failures = 0;
            run.Console.Keys("x");
            if (!run.Run(DrawSummaryBar) || !Shows(run, refusal, 12)) failures |= 1;
            // Refused before its first prompt, so that nothing is typed in vain.
            const std::string notSaved =
                std::string("Tavol1.DAT cannot be saved over: ") + kind.Reason;
            run.Console.Keys("x");
            if (!run.Run(AddEntries) || !Shows(run, notSaved, 12)) failures |= 2;
            run.Console.Keys("x");
            if (!run.Run(EditEntries) || !Shows(run, refusal, 12)) failures |= 4;
            run.Console.Keys("x");
            if (!run.Run(BalanceAccount) || !Shows(run, refusal, 12) || RunState.AccountBalanced)
                failures |= 8;
            run.WriteFile(UnclearedName, AccountBytes({Account[1]}));
            RunState.AccountBalanced = true;
            run.Console.Keys("x");
            if (!run.Run(ArchiveAccount) || !Shows(run, notSaved, 12)) failures |= 16;
            _exit(failures);
        }
        EXPECT_EQ(Reap(child), 0)
            << kind.Name
            << " (1 load, 2 adding, 4 editing, 8 balancing, 16 archiving, 100 no user nobody)";
        EXPECT_EQ(WhatIsThere(kind), kind.Name);
        EXPECT_EQ(run.ReadFile(UnclearedName), AccountBytes({Account[1]})) << kind.Name;
        EXPECT_FALSE(run.Exists("OCT90.DAT")) << kind.Name;
        EXPECT_EQ(run.Leftovers(), Names{}) << kind.Name;
    }
}

// ---- Symbolic links ----

// The link's target, or empty when the name is not a link.
std::string LinkText(const std::string& name) {
    std::error_code error;
    fs::path target = fs::read_symlink(name, error);
    return error ? std::string() : target.string();
}

// The temporary files left anywhere under the directory.
Names TemporariesUnder(const std::string& dir) {
    Names names;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        if (item.path().filename().string().front() == '.') names.push_back(item.path().string());
    return names;
}

TEST(Links, AddingWritesThroughToTheTargetAndTheLinkStays) {
    struct Case {
        const char* Name;
        std::function<void(const std::string& dir)> Link;
        bool TargetThere;
    } cases[] = {
        {"a relative link into a subdirectory",
         [](const std::string&) { fs::create_symlink("books/acct.DAT", CurrentAccountName); },
         true},
        {"an absolute link",
         [](const std::string& dir) {
             fs::create_symlink(dir + "/books/acct.DAT", CurrentAccountName);
         },
         true},
        {"a chain of two links",
         [](const std::string&) {
             fs::create_symlink("acct.DAT", "books/link.DAT");
             fs::create_symlink("books/link.DAT", CurrentAccountName);
         },
         true},
        {"a link to a file not made yet",
         [](const std::string&) { fs::create_symlink("books/acct.DAT", CurrentAccountName); },
         false},
    };
    auto add = [](ScreenRun& run) {
        run.Console.Line("102").Line("").Line("7").Line("QUIT");
        return run.Run(AddEntries);
    };
    for (const Case& c : cases) {
        ScreenRun plain;
        if (c.TargetThere) plain.WriteFile(CurrentAccountName, AccountBytes(Account));
        ASSERT_TRUE(add(plain)) << c.Name;

        ScreenRun run;
        fs::create_directory("books");
        if (c.TargetThere) run.WriteFile("books/acct.DAT", AccountBytes(Account));
        c.Link(run.Dir);
        const std::string link = LinkText(CurrentAccountName);
        ASSERT_TRUE(add(run)) << c.Name;
        EXPECT_EQ(LinkText(CurrentAccountName), link) << c.Name;
        EXPECT_EQ(run.ReadFile("books/acct.DAT"), plain.ReadFile(CurrentAccountName)) << c.Name;
        EXPECT_EQ(TemporariesUnder(run.Dir), Names{}) << c.Name;
    }
}

TEST(Links, BalancingAndArchivingWriteThroughAndKeepTheLinks) {
    ScreenRun run;
    fs::create_directory("books");
    run.WriteFile("books/acct.DAT", AccountBytes(Account));
    fs::create_symlink("books/acct.DAT", CurrentAccountName);
    fs::create_symlink("books/open.DAT", UnclearedName);  // made by the balancing

    run.Console.Keys("5").Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1);
    run.Console.Keys("6x7Y");
    ASSERT_EQ(run.RunProgram(), 0);
    // The archive is the old account as a file of its own; the new account is in the link's
    // target, and the uncleared file's target went where the file itself would have.
    EXPECT_EQ(run.ReadFile("OCT90.DAT"), AccountBytes({Account[0], Account[2]}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("OCT90.DAT")));
    EXPECT_EQ(LinkText(CurrentAccountName), "books/acct.DAT");
    EXPECT_EQ(run.ReadFile("books/acct.DAT"),
              AccountBytes({{"BAL", Day(5, 11, 1990), 620}, Account[1]}));
    EXPECT_EQ(LinkText(UnclearedName), "books/open.DAT");
    EXPECT_FALSE(run.Exists("books/open.DAT"));
    EXPECT_EQ(TemporariesUnder(run.Dir), Names{});
    EXPECT_FALSE(run.Exists(ChangeRecordName));
}

}  // namespace
