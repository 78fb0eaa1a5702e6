// The change record trusted in nothing it did not write: a start carries out a record
// only where it names the account's own files and every file is as it says; anything
// else is kept, named before the menu, and nothing is saved in that run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/account_names.h"
#include "account/typed_record.h"
#include "export/export.h"
#include "frame/state.h"
#include "operations/adding.h"
#include "operations/balancing.h"
#include "platform/change_record.h"
#include "platform/fault_hooks.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/run_lock.h"
#include "shell/main_menu.h"
#include "shell/unfinished_change.h"
#include "support/harness.h"
#include "support/kill_points.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Stops a balancing save at a chosen point, alters what it left on disk, and checks what a start,
// a change or an export then does with it. The crafted cases pass through StopAfterTheRecord,
// which leaves a genuine record and its temporary files for a case to spoil before StartUp runs.
// Paths are relative, so each ScreenRun must exist before its files are written. Other tests hand
// steps straight to CarryOutChange, send a record through its formatter and parser, or hold a
// forked child in mid-change while the parent exports. The three entries here are the starting
// account, and tagging 101 splits them into BAL and DEP on one side and 101 on the other.
const Items Account = {{"BAL", Day(1, 11, 1990), 500},
                       {"101", Day(2, 11, 1990), -25.5},
                       {"DEP", Day(3, 11, 1990), 120}};

// A balancing that tags 101, stopped right after its record was put in place: the
// record's content and its two temporary files (the uncleared one first).
ChangeRecordContent StopAfterTheRecord(ScreenRun& run) {
    EXPECT_TRUE(BalancingStoppedAfterItsRecord(run));
    ChangeRecordContent content;
    EXPECT_TRUE(ParseChangeRecord(run.ReadFile(ChangeRecordName), content));
    return content;
}

// The record's file entry of that name.
RecordedFile& FileOf(ChangeRecordContent& content, const std::string& name) {
    // The entry is returned by reference into the caller's content, so an assignment to the result
    // changes the record about to be written.
    for (RecordedFile& file : content.Files)
        if (file.Name == name) return file;
    // ADD_FAILURE marks the test failed but does not leave the function, so something must still
    // be returned. The static object gives the reference a target that outlives the call.
    ADD_FAILURE() << name << " is not in the record";
    static RecordedFile none;
    return none;
}

// Describes a file as it is on disk now. An entry made this way is true, so a record holding it
// can be refused for the file's name but not for a wrong size or sum.
RecordedFile Observed(const std::string& name) {
    RecordedFile file;
    EXPECT_EQ(ObserveFile(name, file), 0) << name;
    return file;
}

// FNV-1a, as the record's older form sealed itself.
std::string OldFormEnd(const std::string& body) {
    uint64_t hash = 14695981039346656037ull;
    // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and change the upper bits of the hash too. The product wraps modulo 2^64, as
    // the algorithm expects.
    for (char c : body) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    char end[32];
    // The hash is padded to 16 digits, so the line takes 4 + 16 + 1 characters and a NUL, 22 bytes
    // of the 32.
    std::snprintf(end, sizeof end, "end %016llx\n", (unsigned long long)hash);
    return end;
}

// One way to spoil a stopped change. Craft gets its own copy of the record's content, so what it
// alters there reaches the disk only if it writes the record again.
struct Crafted {
    const char* Name;
    // Changes the stopped balancing's directory; given the record as it was written.
    std::function<void(ScreenRun&, ChangeRecordContent)> Craft;
    const char* Reason;  // part of the reason the start gives
};

// Formatting seals the altered content with a fresh end line. The record is therefore whole, and a
// refusal has to come from what it says and not from a broken seal.
void Rewrite(ScreenRun& run, const ChangeRecordContent& content) {
    run.WriteFile(ChangeRecordName, FormatChangeRecord(content));
}

// The account in a directory of its own inside the run's, so that what lies outside it
// is the test's too.
const std::string Outside = "../outside";

void EnterAccountDirectory() {
    // The order counts: Outside is relative to the account directory, so it can be created only
    // after the change into that directory. It then lies beside "account" in the run's own
    // directory, where Contents(run.Dir) sees both.
    fs::create_directory("account");
    fs::current_path("account");
    fs::create_directory(Outside);
}

const std::vector<Crafted>& CraftedRecords() {
    static const std::vector<Crafted> cases = {
        {"cut before its end line",
         [](ScreenRun& run, ChangeRecordContent c) {
             std::string r = FormatChangeRecord(c);
             run.WriteFile(ChangeRecordName, r.substr(0, r.rfind("end ")));
         },
         "Tavol.JNL is not whole"},
        {"one byte changed",
         [](ScreenRun& run, ChangeRecordContent c) {
             std::string r = FormatChangeRecord(c);
             r[r.find('\n') + 3] ^= 1;
             run.WriteFile(ChangeRecordName, r);
         },
         "Tavol.JNL is not whole"},
        {"empty", [](ScreenRun& run, ChangeRecordContent) { run.WriteFile(ChangeRecordName, ""); },
         "Tavol.JNL is of a form this version cannot trust"},
        {"another program's text",
         [](ScreenRun& run, ChangeRecordContent) { run.WriteFile(ChangeRecordName, "hello\n"); },
         "Tavol.JNL is of a form this version cannot trust"},
        {"the older form, whole",
         [](ScreenRun& run, ChangeRecordContent c) {
             std::string body = "tavolin change\n";
             for (const ChangeStep& step : c.Steps)
                 body += "replace " + std::to_string(step.From.size()) + ":" + step.From + " " +
                         std::to_string(step.To.size()) + ":" + step.To + "\n";
             run.WriteFile(ChangeRecordName, body + OldFormEnd(body));
         },
         "Tavol.JNL is of a form this version cannot trust"},
        {"a removal outside the directory",
         [](ScreenRun& run, ChangeRecordContent c) {
             const std::string victim = Outside + "/victim.txt";
             c.Files.push_back(Observed(victim));
             c.Steps.push_back({ChangeStep::Kind::Remove, victim, {}});
             Rewrite(run, c);
         },
         "the record names ../outside/victim.txt, not an account file"},
        {"a replacing of an absolute path",
         [](ScreenRun& run, ChangeRecordContent c) {
             const std::string evil = fs::absolute(Outside + "/evil.txt").lexically_normal();
             c.Steps[0].To = evil;
             FileOf(c, UnclearedName) = Observed(evil);
             Rewrite(run, c);
         },
         "not an account file"},
        {"a replacing of a path with ..",
         [](ScreenRun& run, ChangeRecordContent c) {
             c.Steps[0].To = Outside + "/Tavol3.DAT";
             FileOf(c, UnclearedName).Name = c.Steps[0].To;
             Rewrite(run, c);
         },
         "the record names ../outside/Tavol3.DAT, not an account file"},
        {"a temporary file of another file",
         [](ScreenRun& run, ChangeRecordContent c) {
             std::swap(c.Steps[0].From, c.Steps[1].From);
             std::swap(c.Files[0].Name, c.Files[2].Name);
             Rewrite(run, c);
         },
         "not a file of its own"},
        // Whole records of steps that no change of the program makes.
        {"a removal of the linked account's target",
         [](ScreenRun& run, ChangeRecordContent) {
             const std::string victim = fs::absolute(Outside + "/victim.txt").lexically_normal();
             run.WriteFile(victim, AccountBytes(Account));
             fs::remove(CurrentAccountName);
             fs::create_symlink(victim, CurrentAccountName);
             Rewrite(run, {{Observed(victim)}, {{ChangeStep::Kind::Remove, victim, {}}}});
         },
         "Tavol.JNL is not a record of this program's: the record removes"},
        {"a removal of the account",
         [](ScreenRun& run, ChangeRecordContent) {
             Rewrite(run, {{Observed(CurrentAccountName)},
                           {{ChangeStep::Kind::Remove, CurrentAccountName, {}}}});
         },
         "Tavol.JNL is not a record of this program's: the record removes Tavol1.DAT"},
        {"a removal of an archive",
         [](ScreenRun& run, ChangeRecordContent) {
             run.WriteFile("NOV90.DAT", "an archive");
             Rewrite(run, {{Observed("NOV90.DAT")}, {{ChangeStep::Kind::Remove, "NOV90.DAT", {}}}});
         },
         "Tavol.JNL is not a record of this program's: the record removes NOV90.DAT"},
        {"a move of an archive",
         [](ScreenRun& run, ChangeRecordContent) {
             run.WriteFile("NOV90.DAT", "an archive");
             Rewrite(run, {{Observed("NOV90.DAT"), Observed("DEC90.DAT")},
                           {{ChangeStep::Kind::Move, "NOV90.DAT", "DEC90.DAT"}}});
         },
         "Tavol.JNL is not a record of this program's: the record moves NOV90.DAT"},
        {"a move of the account onto the uncleared file",
         [](ScreenRun& run, ChangeRecordContent) {
             Rewrite(run, {{Observed(CurrentAccountName), Observed(UnclearedName)},
                           {{ChangeStep::Kind::Move, CurrentAccountName, UnclearedName}}});
         },
         "Tavol.JNL is not a record of this program's: the record puts a file on Tavol3.DAT"},
        {"a temporary file placed on the account",
         [](ScreenRun& run, ChangeRecordContent c) {
             const std::string temp = c.Steps[1].From;
             Rewrite(run, {{Observed(temp), Observed(CurrentAccountName)},
                           {{ChangeStep::Kind::Place, temp, CurrentAccountName}}});
         },
         "Tavol.JNL is not a record of this program's: the record puts a file on Tavol1.DAT"},
        {"a replacing of the typed record",
         [](ScreenRun& run, ChangeRecordContent) {
             run.WriteFile(".Tavol.TYP.abcdef", "other typing");
             Rewrite(run, {{Observed(".Tavol.TYP.abcdef"), Observed(TypedRecordName)},
                           {{ChangeStep::Kind::Replace, ".Tavol.TYP.abcdef", TypedRecordName}}});
         },
         "Tavol.JNL is not a record of this program's: the record replaces Tavol.TYP"},
        {"a missing temporary file",
         [](ScreenRun&, ChangeRecordContent c) { fs::remove(c.Steps[0].From); }, "is missing"},
        {"a directory in place of a temporary file",
         [](ScreenRun&, ChangeRecordContent c) {
             fs::remove(c.Steps[1].From);
             fs::create_directory(c.Steps[1].From);
         },
         "is not a regular file"},
        {"the account changed since",
         [](ScreenRun& run, ChangeRecordContent) {
             run.WriteFile(CurrentAccountName,
                           AccountBytes({Account[0], Account[1], Account[2],
                                         {"102", Day(4, 11, 1990), -7}}));
         },
         "Tavol1.DAT has changed since the change began"},
        {"a record of 4 GB",
         [](ScreenRun&, ChangeRecordContent) {
             int fd = open(ChangeRecordName, O_WRONLY | O_TRUNC);
             EXPECT_EQ(ftruncate(fd, off_t(4) << 30), 0);
             close(fd);
         },
         "Tavol.JNL is larger than a change record can be"},
        {"a record just over 64 KB",
         [](ScreenRun& run, ChangeRecordContent c) {
             std::string r = FormatChangeRecord(c);
             run.WriteFile(ChangeRecordName, r + std::string(LargestChangeRecord, '\n'));
         },
         "Tavol.JNL is larger than a change record can be"},
        {"a directory in place of the record",
         [](ScreenRun&, ChangeRecordContent) {
             fs::remove(ChangeRecordName);
             fs::create_directory(ChangeRecordName);
         },
         "Tavol.JNL is not a regular file"},
        {"a FIFO in place of the record",
         [](ScreenRun&, ChangeRecordContent) {
             fs::remove(ChangeRecordName);
             mkfifo(ChangeRecordName, 0644);
         },
         "Tavol.JNL is not a regular file"},
        {"a link in place of the record",
         [](ScreenRun& run, ChangeRecordContent c) {
             run.WriteFile("elsewhere", FormatChangeRecord(c));
             fs::remove(ChangeRecordName);
             fs::create_symlink("elsewhere", ChangeRecordName);
         },
         "Tavol.JNL cannot be read: not a regular file"},
    };
    return cases;
}

// What a directory holds, names with their bytes (directories and FIFOs as such).
std::vector<std::string> Contents(const std::string& dir) {
    std::vector<std::string> all;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        std::string entry = item.path().string() + ": ";
        // symlink_status does not follow links, so a link is listed as a link and not as its
        // target's content.
        fs::file_status status = fs::symlink_status(item.path());
        // The type is tested first: file_size fails on a directory, and reading a FIFO would
        // block. Files of 1 MB or more are listed by type only, which keeps the 4 GB record from
        // being read into memory.
        if (fs::is_regular_file(status) && fs::file_size(item.path()) < (1u << 20)) {
            std::ifstream in(item.path(), std::ios::binary);
            entry += std::string((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        } else {
            entry += "type " + std::to_string(int(status.type()));
        }
        all.push_back(entry);
    }
    // Directory iteration has no set order, so two listings can be compared only once sorted.
    std::sort(all.begin(), all.end());
    return all;
}

TEST(CraftedRecord, IsKeptNamedAtStartAndNothingIsSaved) {
    for (const Crafted& c : CraftedRecords()) {
        ScreenRun run;
        EnterAccountDirectory();
        run.WriteFile(Outside + "/victim.txt", "the user's");
        run.WriteFile(Outside + "/evil.txt", "the user's too");
        run.WriteFile(CurrentAccountName, AccountBytes(Account));
        ChangeRecordContent content = StopAfterTheRecord(run);
        ASSERT_EQ(content.Steps.size(), 2u) << c.Name;
        c.Craft(run, content);
        const std::vector<std::string> before = Contents(run.Dir);

        ASSERT_TRUE(run.RunBare(StartUp)) << c.Name;
        EXPECT_NE(UnfinishedChangeReason.find(c.Reason), std::string::npos)
            << c.Name << ": " << UnfinishedChangeReason;
        EXPECT_EQ(Contents(run.Dir), before) << c.Name;
        EXPECT_FALSE(RunState.AccountBalanced) << c.Name;

        // Nothing typed is saved over a file that the record may still need.
        // Adding says so before its first prompt.
        run.Console.Keys("x");
        ASSERT_TRUE(run.Run(AddEntries)) << c.Name;
        EXPECT_NE(run.Row(11).find(
                      "Tavol1.DAT cannot be saved over: a change of the account is not finished"),
                  std::string::npos)
            << c.Name;
        EXPECT_EQ(Contents(run.Dir), before) << c.Name;
        ForgetProtectedFiles();
    }
}

// Runs the shell command as nobody, in the current directory: its exit status.
int AsNobody(const std::string& command) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!BecomeNobody()) _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return Reap(child);
}

// A user who may write a shared data directory links an account file to a file of the
// owner's elsewhere and leaves a record, sealed right, that removes the link's target:
// the owner's start, root's included, carries out nothing another user wrote and says
// whose it is. The same record of the running user's own is a change it would make.
TEST(ForgedRecord, AnotherUsersRecordIsNotCarriedOut) {
    if (geteuid() != 0) GTEST_SKIP() << "writing as another user (nobody) needs root";
    struct Case {
        const char* Linked;
        bool ByNobody;
        const char* Reason;  // empty: carried out
    } cases[] = {
        {CurrentAccountName, true, "Tavol.JNL is owned by another user (nobody)"},
        {UnclearedName, true, "Tavol.JNL is owned by another user (nobody)"},
        {UnclearedName, false, ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.Linked) + (c.ByNobody ? " by nobody" : " by root");
        ScreenRun run;
        ASSERT_EQ(chmod(run.Dir.c_str(), 0711), 0);
        fs::create_directory("account");
        ASSERT_EQ(chmod("account", 01777), 0);  // shared, as /tmp is
        fs::create_directory("outside");
        run.WriteFile("outside/victim.txt", "the owner's");
        const std::string victim = run.Dir + "/outside/victim.txt";
        fs::current_path("account");
        run.WriteFile(
            c.Linked == std::string(CurrentAccountName) ? UnclearedName : CurrentAccountName,
            AccountBytes(Account));
        ChangeRecordContent forged{{Observed(victim)}, {{ChangeStep::Kind::Remove, victim, {}}}};
        run.WriteFile(run.Dir + "/forged", FormatChangeRecord(forged));
        ASSERT_EQ(chmod((run.Dir + "/forged").c_str(), 0644), 0);
        // From the directory: above it, CI's temporary directory is root's alone.
        const std::string make = "cp ../forged Tavol.JNL && ln -s " + victim + " " + c.Linked;
        if (c.ByNobody) {
            ASSERT_EQ(AsNobody(make), 0) << what;
            struct stat info {};
            ASSERT_EQ(lstat(ChangeRecordName, &info), 0);
            ASSERT_NE(info.st_uid, 0u) << what;
        } else {
            ASSERT_EQ(std::system(make.c_str()), 0) << what;
        }
        ASSERT_TRUE(run.RunBare(StartUp)) << what;
        EXPECT_EQ(UnfinishedChangeReason, c.Reason) << what;
        EXPECT_EQ(run.Exists(victim), c.ByNobody) << what;
        EXPECT_EQ(run.Exists(ChangeRecordName), c.ByNobody) << what;
        ForgetProtectedFiles();
    }
}

// Typed entries another user left are not folded into the account, nor removed.
TEST(ForgedRecord, AnotherUsersTypedEntriesAreNotFolded) {
    if (geteuid() != 0) GTEST_SKIP() << "writing as another user (nobody) needs root";
    ScreenRun run;
    ASSERT_EQ(chmod(run.Dir.c_str(), 01777), 0);
    const std::string account = AccountBytes(Account);
    run.WriteFile(CurrentAccountName, account);
    TypedChange added{false, 0, "104", Day(5, 11, 1990), -9.99};
    const std::string record =
        TypedHeaderText(TypedKind::Adding, {true, account.size(), Checksum(account)}) +
        TypedChangeText(TypedKind::Adding, added);
    run.WriteFile("typed", record);
    ASSERT_EQ(chmod("typed", 0644), 0);
    ASSERT_EQ(AsNobody(std::string("cp typed ") + TypedRecordName), 0);
    ASSERT_EQ(run.ReadFile(TypedRecordName), record);
    EXPECT_EQ(FoldTypedRecord().WhyKept, "Tavol.TYP is owned by another user (nobody)");
    EXPECT_EQ(run.ReadFile(CurrentAccountName), account);
    EXPECT_EQ(run.ReadFile(TypedRecordName), record);
    EXPECT_EQ(TypedPendingNote(),
              "Tavol.TYP is owned by another user (nobody): typed entries may be missing from "
              "the account");
}

// The start sweeps the temporary files its own killed saves left, and no other user's
// file that merely has such a name.
TEST(ForgedRecord, AnotherUsersFilesOfTemporaryNamesStay) {
    if (geteuid() != 0) GTEST_SKIP() << "writing as another user (nobody) needs root";
    ScreenRun run;
    ASSERT_EQ(chmod(run.Dir.c_str(), 01777), 0);
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    run.WriteFile(".Tavol1.DAT.abc123", "a killed save's");
    ASSERT_EQ(AsNobody("echo theirs > .Tavol3.DAT.xyz789"), 0);
    ASSERT_TRUE(run.RunBare(StartUp));
    EXPECT_FALSE(run.Exists(".Tavol1.DAT.abc123"));
    EXPECT_EQ(run.ReadFile(".Tavol3.DAT.xyz789"), "theirs\n");
}

// The notice stands before the menu, the account is still shown, and the run goes on.
TEST(CraftedRecord, TheNoticeComesBeforeTheMenu) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    ChangeRecordContent content = StopAfterTheRecord(run);
    // Only the uncleared file's temporary is removed. The record stays whole, so the notice can
    // give that file's name as the reason.
    fs::remove(content.Steps[0].From);
    EXPECT_EQ(run.RunProgram(), -1);
    const std::string first =
        "Change NOT finished: " + content.Steps[0].From + " is missing -";
    const std::string second = "Tavol.JNL is kept; nothing will be saved until it is resolved";
    EXPECT_NE(run.Row(11).find(first), std::string::npos) << run.ScreenDump();
    EXPECT_NE(run.Row(12).find(second), std::string::npos) << run.ScreenDump();
    // find counts from 0 and screen columns from 1, hence the + 1. The mask keeps the foreground
    // colour of the attribute and drops the background.
    EXPECT_EQ(run.Attr(int(run.Row(11).find(first)) + 1, 11) & 0x0F, 12);
    EXPECT_EQ(run.Attr(int(run.Row(12).find(second)) + 1, 12) & 0x0F, 12);
    EXPECT_NE(run.Row(21).find("Hit any Key to Continue"), std::string::npos);
}

// Files put back as the record says, the record is trusted again and carried out.
TEST(CraftedRecord, PutRightItIsCarriedOut) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    StopAfterTheRecord(run);
    // The stop comes before the account file is replaced, so this is still the full account of
    // three entries, in the very bytes the record describes.
    const std::string kept = run.ReadFile(CurrentAccountName);
    run.WriteFile(CurrentAccountName, kept + EntryLines("102", Day(4, 11, 1990), -7));
    ASSERT_TRUE(run.RunBare(StartUp));
    EXPECT_FALSE(UnfinishedChangeReason.empty());
    // A user would start the program anew, without the protection set by the refused start. Here
    // both starts share one process, so it has to be cleared between them.
    ForgetProtectedFiles();
    run.WriteFile(CurrentAccountName, kept);
    ASSERT_TRUE(run.RunBare(StartUp));
    EXPECT_EQ(UnfinishedChangeReason, "");
    // 101 has left the account for the uncleared file, which shows that both steps of the record
    // were carried out.
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes({Account[0], Account[2]}));
    EXPECT_EQ(run.ReadFile(UnclearedName), AccountBytes({Account[1]}));
    EXPECT_EQ(run.Leftovers(), Names{});
}

// The only paths outside the directory a record may name: the links' targets as they
// resolve at that start.
TEST(CraftedRecord, TheLinksTargetsAreTheAccountsFiles) {
    ScreenRun run;
    fs::create_directory("books");
    run.WriteFile("books/acct.DAT", AccountBytes(Account));
    fs::create_symlink("books/acct.DAT", CurrentAccountName);
    // One link is relative and leads to an existing file; this one is absolute and its target does
    // not exist yet. The record must handle both, and below it is seen to keep each target as the
    // link spells it.
    fs::create_symlink(run.Dir + "/books/open.DAT", UnclearedName);
    ChangeRecordContent content = StopAfterTheRecord(run);
    EXPECT_EQ(content.Steps[0].To, run.Dir + "/books/open.DAT");
    EXPECT_EQ(content.Steps[1].To, "books/acct.DAT");
    ASSERT_TRUE(run.RunBare(StartUp));
    EXPECT_EQ(UnfinishedChangeReason, "");
    // The results are read at the targets, since the steps name those and not the links.
    EXPECT_EQ(run.ReadFile("books/acct.DAT"), AccountBytes({Account[0], Account[2]}));
    EXPECT_EQ(run.ReadFile("books/open.DAT"), AccountBytes({Account[1]}));
    EXPECT_FALSE(run.Exists(ChangeRecordName));

    // Linked elsewhere by the next start, the same record names files outside the account.
    ScreenRun again;
    // The second ScreenRun has a directory of its own, so "books" can be created again.
    fs::create_directory("books");
    again.WriteFile("books/acct.DAT", AccountBytes(Account));
    fs::create_symlink("books/acct.DAT", CurrentAccountName);
    StopAfterTheRecord(again);
    fs::remove(CurrentAccountName);
    // The link becomes a plain file with the same bytes, so the account reads as before. What has
    // changed is that books/acct.DAT is no longer what the account's name leads to, and the
    // recorded path loses its standing.
    again.WriteFile(CurrentAccountName, AccountBytes(Account));
    ASSERT_TRUE(again.RunBare(StartUp));
    EXPECT_NE(UnfinishedChangeReason.find("books/acct.DAT, not an account file"),
              std::string::npos)
        << UnfinishedChangeReason;
    EXPECT_EQ(again.ReadFile("books/acct.DAT"), AccountBytes(Account));
}

// A step that a later start could take for done before it is done, or that names what is
// not the account's, is refused before anything moves.
TEST(RecordedChange, StepsThatCouldPassForDoneAreRefused) {
    using Kind = ChangeStep::Kind;
    struct Case {
        const char* Name;
        std::vector<ChangeStep> Steps;
        IoCode Code;
    } cases[] = {
        {"a move onto a taken name", {{Kind::Move, "Tavol1.DAT", "NOV90.DAT"}}, IoAccessDenied},
        {"a move onto a link to nowhere",
         {{Kind::Move, "Tavol1.DAT", "NOV90-1.DAT"}},
         IoNotAFile},
        {"a placing onto a taken name",
         {{Kind::Place, ".NOV90.DAT.123456", "NOV90.DAT"}},
         IoAccessDenied},
        {"a missing temporary file",
         {{Kind::Replace, ".Tavol3.DAT.123456", "Tavol3.DAT"}},
         IoFileNotFound},
        {"a removal of nothing", {{Kind::Remove, "Tavol3.DAT", {}}}, IoFileNotFound},
        {"a good step, then a bad one",
         {{Kind::Replace, ".Tavol1.DAT.123456", "Tavol1.DAT"},
          {Kind::Move, "Tavol1.DAT", "NOV90.DAT"}},
         IoAccessDenied},
        {"a file outside the account", {{Kind::Remove, "notes.txt", {}}}, IoUntrusted},
        {"a temporary file of another name",
         {{Kind::Replace, ".Tavol1.DAT.123456", "NOV90.DAT"}},
         IoUntrusted},
    };
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, "a");
        run.WriteFile("NOV90.DAT", "b");
        run.WriteFile("notes.txt", "c");
        run.WriteFile(".Tavol1.DAT.123456", "new a");
        run.WriteFile(".NOV90.DAT.123456", "new b");
        fs::create_symlink("gone.DAT", "NOV90-1.DAT");
        ChangeOutcome outcome = CarryOutChange(AccountChangeNames(), c.Steps);
        EXPECT_EQ(outcome.Code, c.Code) << c.Name;
        EXPECT_FALSE(outcome.Stuck) << c.Name;
        EXPECT_EQ(run.ReadFile(CurrentAccountName), "a") << c.Name;
        EXPECT_EQ(run.ReadFile("NOV90.DAT"), "b") << c.Name;
        EXPECT_EQ(run.ReadFile("notes.txt"), "c") << c.Name;
        EXPECT_FALSE(run.Exists("gone.DAT")) << c.Name;
        EXPECT_FALSE(run.Exists(ChangeRecordName)) << c.Name;
    }
}

// The record's form read back as written; a name with a NUL or an empty one is no name.
TEST(RecordForm, ReadsBackWhatItWritesAndNothingElse) {
    ChangeRecordContent content;
    // The values test the form's limits: a sum with a leading zero digit that needs more than 32
    // bits, a file that is absent, and a name with a line break in it, which a reader that split
    // the record at line ends would cut in two.
    content.Files = {{".Tavol1.DAT.abcdef", true, 30, 0x0123456789abcdefull},
                     {"Tavol1.DAT", false, 0, 0},
                     {"name with\nline end", true, 0, 0}};
    content.Steps = {{ChangeStep::Kind::Replace, ".Tavol1.DAT.abcdef", "Tavol1.DAT"},
                     {ChangeStep::Kind::Remove, "name with\nline end", {}}};
    ChangeRecordContent back;
    ASSERT_TRUE(ParseChangeRecord(FormatChangeRecord(content), back));
    ASSERT_EQ(back.Files.size(), 3u);
    EXPECT_EQ(back.Files[0].Sum, 0x0123456789abcdefull);
    EXPECT_EQ(back.Files[0].Size, 30u);
    EXPECT_FALSE(back.Files[1].Present);
    EXPECT_EQ(back.Steps[1].From, "name with\nline end");

    // The length 3 is given because a string built from the bare literal would stop at the NUL and
    // be just "a", a valid name.
    for (const std::string& bad : {std::string(), std::string("a\0b", 3)}) {
        ChangeRecordContent odd = content;
        odd.Steps[1].From = bad;
        // The odd record is sealed correctly by the formatter, so it is the parser that must
        // reject the name and not the end line.
        EXPECT_FALSE(ParseChangeRecord(FormatChangeRecord(odd), back)) << bad.size();
    }
}

}  // namespace

namespace {

// "r" from the child says it has reached its holding point, "g" from the parent lets it go on. The
// hooks below capture nothing, so the pipes have to be reachable without a capture.
int ToChild[2], FromChild[2];

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// The export started while a balancing save is between its two renames waits for the
// change, and reads every entry once; a copy that merely runs keeps it waiting not at all;
// a record left for a start is refused.
TEST(ExportUnderChange, NeverSeesHalfAChange) {
    for (bool changing : {true, false}) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, AccountBytes(Account));
        ASSERT_EQ(pipe(ToChild), 0);
        ASSERT_EQ(pipe(FromChild), 0);
        pid_t child = fork();
        if (child == 0) {
            std::string why;
            if (!TakeAccountDirectory(why)) _exit(2);
            if (!changing) {
                char c = 0;
                if (write(FromChild[1], "r", 1) != 1 || read(ToChild[0], &c, 1) != 1) _exit(3);
                _exit(0);
            }
            DiskStepHook = [](const char* step) {
                if (std::string(step) != "file renamed") return;
                DiskStepHook = nullptr;
                char c = 0;
                if (write(FromChild[1], "r", 1) != 1 || read(ToChild[0], &c, 1) != 1) _exit(3);
            };
            run.Console.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1);
            run.Run(BalanceAccount);
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(FromChild[0], &c, 1), 1);
        static bool waited;
        waited = false;
        ChangeWaitHook = [] {
            waited = true;
            EXPECT_EQ(write(ToChild[1], "g", 1), 1);
        };
        const auto [ok, csv, notes, whyNot] = RunExport(ExportFormat::Csv);
        ChangeWaitHook = nullptr;
        if (!changing) {
            EXPECT_EQ(write(ToChild[1], "g", 1), 1);
        }
        EXPECT_EQ(Reap(child), 0);
        EXPECT_TRUE(ok) << whyNot;
        EXPECT_EQ(waited, changing);
        // The header and each entry once, from before the change or after it.
        EXPECT_EQ(Lines(csv), 1 + Account.size()) << csv;
        if (changing) {
            EXPECT_NE(csv.find("101,,-25.50,no"), std::string::npos) << csv;
        }
        for (int* ends : {ToChild, FromChild}) {
            close(ends[0]);
            close(ends[1]);
        }
    }

    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    StopAfterTheRecord(run);
    const auto [ok, csv, notes, whyNot] = RunExport(ExportFormat::Csv);
    EXPECT_EQ(csv, "");
    EXPECT_FALSE(ok);
    EXPECT_NE(whyNot.find("has a change that is not finished (Tavol.JNL)"), std::string::npos)
        << whyNot;
}

}  // namespace

namespace {

// Who may lock the account is who may write its directory: the lock file is made for
// them alone, whatever the umask, and one an older version made for everyone is put right.
TEST(LockFile, OnlyThoseWhoMayWriteTheDirectoryCanOpenIt) {
    struct Case {
        mode_t Directory;
        mode_t Found;  // an older lock file there already, 0 for none
        mode_t Lock;
    } cases[] = {
        {0700, 0, 0600},  {0755, 0, 0600}, {0775, 0, 0660},    {0777, 0, 0666},
        {01777, 0, 0666}, {0733, 0, 0666}, {0755, 0666, 0600}, {0770, 0666, 0660},
    };
    for (const Case& c : cases) {
        char what[64];
        std::snprintf(what, sizeof what, "directory %04o, found %03o", c.Directory, c.Found);
        ScreenRun run;
        if (c.Found != 0) {
            run.WriteFile(".tavolin.lock", "");
            ASSERT_EQ(chmod(".tavolin.lock", c.Found), 0);
        }
        ASSERT_EQ(chmod(run.Dir.c_str(), c.Directory), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            umask(0);
            std::string why;
            _exit(TakeAccountDirectory(why) ? 0 : 1);
        }
        EXPECT_EQ(Reap(child), 0) << what;
        struct stat info {};
        ASSERT_EQ(stat(".tavolin.lock", &info), 0) << what;
        EXPECT_EQ(info.st_mode & 07777, c.Lock) << what;
        chmod(run.Dir.c_str(), 0700);
    }
}

// A save kept waiting past the wait by a reader says the account is busy and which
// process reads it, and keeps what was typed.
TEST(ChangeLock, ASaveKeptWaitingSaysWhoReads) {
    ScreenRun run;
    run.WriteFile(CurrentAccountName, AccountBytes(Account));
    ASSERT_EQ(pipe(ToChild), 0);
    ASSERT_EQ(pipe(FromChild), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string why;
        if (!TakeAccountDirectory(why)) _exit(64);
        ChangeLockWaitMs = 200;
        char c = 0;
        if (write(FromChild[1], "t", 1) != 1 || read(ToChild[0], &c, 1) != 1) _exit(65);
        run.Console.Line("104").Line("").Line("9.99").Line("QUIT");
        std::string rows;
        run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
            if (calls++ > 0) return false;
            rows = run.Row(11) + "\n" + run.Row(12);
            key = KeyPress{'x', 0};
            return true;
        };
        bool ended = run.Run(AddEntries);
        const std::string busy = "Account NOT saved: the account is busy (process " +
                                 std::to_string(getppid()) + " reads it)";
        bool said = rows.find(busy) != std::string::npos;
        bool kept = rows.find("What was typed is kept in Tavol.TYP") != std::string::npos;
        if (!said || !kept) std::fprintf(stderr, "%s\n", rows.c_str());
        _exit((ended ? 0 : 1) | (said ? 0 : 2) | (kept ? 0 : 4));
    }
    char c = 0;
    ASSERT_EQ(read(FromChild[0], &c, 1), 1);
    std::string whyNot;
    ASSERT_TRUE(ShareChanges(whyNot)) << whyNot;
    ASSERT_EQ(write(ToChild[1], "g", 1), 1);
    EXPECT_EQ(Reap(child), 0) << "1 did not end, 2 not said busy by whom, 4 typed not kept";
    UnshareChanges();
    for (int* ends : {ToChild, FromChild}) {
        close(ends[0]);
        close(ends[1]);
    }
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));
    EXPECT_TRUE(run.Exists(TypedRecordName));
}

}  // namespace
