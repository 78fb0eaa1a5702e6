// The typed record: what adding and editing accept is on disk before the next prompt,
// and the next start folds it into the account exactly as the save would have; a kill
// anywhere, a failed save or a changed account file loses nothing and folds nothing twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/typed_record.h"
#include "operations/adding.h"
#include "operations/editing.h"
#include "operations/kept_typing.h"
#include "operations/register.h"
#include "platform/files.h"
#include "scripted_console.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/kill_points.h"

namespace {

const Items Account = {{"103", Day(4, 11, 1990), -12.25},
                       {"DEP", Day(3, 11, 1990), 120},
                       {"102", Day(2, 11, 1990), -40},
                       {"101", Day(2, 11, 1990), -25.5},
                       {"BAL", Day(1, 11, 1990), 500}};

// One operation typed step by step: each step is one accepted change.
struct Typing {
    const char* Name;
    void (*Routine)();
    std::vector<std::function<void(ScriptedConsole&)>> Steps;
    std::function<void(ScriptedConsole&)> End;  // the keys that end it with its save
};

void AddLines(ScriptedConsole& c, const char* checkNo, const char* date, const char* amount) {
    c.Line(checkNo).Line(date).Line(amount);
}

const Typing Adding = {"adding",
                       AddEntries,
                       {[](ScriptedConsole& c) { AddLines(c, "105", "", "12.50"); },
                        [](ScriptedConsole& c) { AddLines(c, "dep", "01NOV90", "100"); },
                        [](ScriptedConsole& c) { AddLines(c, "101", "", "3"); },
                        [](ScriptedConsole& c) { AddLines(c, "40000", "06NOV90", "1/2"); },
                        [](ScriptedConsole& c) { AddLines(c, "", "", "7"); }},
                       [](ScriptedConsole& c) { c.Line("QUIT"); }};

const Typing Editing = {
    "editing",
    EditEntries,
    {[](ScriptedConsole& c) { c.Line("").Line("30"); },           // 103, the file's 5th
     [](ScriptedConsole& c) { c.Line("").Extended(Scan::Del); },  // DEP deleted
     [](ScriptedConsole& c) { c.Line("101").Line("7.5"); },       // 101, back from the head
     [](ScriptedConsole& c) { c.Line("BAL").Line("450"); }},      // the last entry
    {}};                                                          // its natural end

const Typing EditingToQuit = {
    "editing to QUIT",
    EditEntries,
    {[](ScriptedConsole& c) { c.Line("102").Line("41"); },
     [](ScriptedConsole& c) { c.Line("").Keys("S"); }},  // S deletes as Del does
    [](ScriptedConsole& c) { c.Line("QUIT"); }};

// Each step one line of the record: an amount, a text, an entry added, the addition undone.
const Typing Registering = {
    "the register",
    ShowRegister,
    {[](ScriptedConsole& c) { c.Keys("\r").Line("").Line("").Line("").Line("30"); },
     [](ScriptedConsole& c) {
         c.Extended(Scan::Home).Keys("\r").Line("").Line("").Line("Rent").Line("");
     },
     [](ScriptedConsole& c) { c.Extended(Scan::Ins).Line("").Line("105").Line("").Line("7"); },
     [](ScriptedConsole& c) { c.Keys("U"); }},
    [](ScriptedConsole& c) { c.Keys("\x1b"); }};

void Prepare(ScreenRun& run, bool withAccount) {
    if (withAccount) run.WriteFile(CurrentAccountName, AccountBytes(Account));
}

void TypeSteps(ScreenRun& run, const Typing& op, size_t steps) {
    for (size_t i = 0; i < steps; ++i) op.Steps[i](run.Console);
}

// The account file the operation's own save writes after its first steps.
std::string SavedAfter(const Typing& op, size_t steps, bool withAccount) {
    ScreenRun run;
    Prepare(run, withAccount);
    TypeSteps(run, op, steps);
    if (op.End)
        op.End(run.Console);
    else if (steps < op.Steps.size())
        run.Console.Line("QUIT");
    EXPECT_TRUE(run.Run(op.Routine)) << op.Name;
    EXPECT_TRUE(run.Leftovers().empty()) << op.Name << ": its save leaves nothing behind";
    return run.ReadFile(CurrentAccountName);
}

// ---- Stopped while typing: the next start folds what was accepted ----

TEST(TypedRecord, StoppedWhileTypingTheNextStartSavesWhatTheSaveWould) {
    for (const Typing* op : {&Adding, &Editing, &EditingToQuit, &Registering}) {
        for (bool withAccount : {true, false}) {
            if (op->Routine != AddEntries && !withAccount) continue;
            for (size_t steps = 0; steps <= op->Steps.size(); ++steps) {
                // The natural end of editing saves by itself after the last entry.
                if (op == &Editing && steps == op->Steps.size()) continue;
                std::string what = std::string(op->Name) + (withAccount ? "" : ", no account") +
                                   ", " + std::to_string(steps) + " steps";
                std::string expected = SavedAfter(*op, steps, withAccount);
                ScreenRun run;
                Prepare(run, withAccount);
                TypeSteps(run, *op, steps);
                EXPECT_FALSE(run.Run(op->Routine)) << what << ": waits at the next prompt";
                EXPECT_EQ(run.Exists(CurrentAccountName), withAccount) << what;
                if (withAccount) {
                    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account)) << what;
                }
                EXPECT_TRUE(run.Exists(TypedRecordName)) << what;
                // A start in a run of its own, as after a kill.
                ForgetProtectedFiles();
                run.RunBare(StartUp);
                if (steps == 0 && !withAccount) {
                    EXPECT_FALSE(run.Exists(CurrentAccountName)) << what << ": nothing typed";
                } else if (steps == 0) {
                    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account)) << what;
                } else {
                    EXPECT_EQ(run.ReadFile(CurrentAccountName), expected) << what;
                }
                EXPECT_TRUE(run.Leftovers().empty()) << what;
                EXPECT_EQ(FileProtection(CurrentAccountName), 0) << what;
            }
        }
    }
}

// ---- The record's own lines ----

TEST(TypedRecord, LinesReadBackAsWritten) {
    TypedChange added{false, 0, "12 4", Day(5, 11, 1990), -1234567.89};
    TypedChange deleted{true, 17, "DEP", -1, 0};
    TypedChange changed{false, 3, "", 0, 0.01};
    const std::string adding = TypedHeaderText(TypedKind::Adding, {true, 34, 0xfeedULL}) +
                               TypedChangeText(TypedKind::Adding, added);
    const std::string editing = TypedHeaderText(TypedKind::Editing, {}) +
                                TypedChangeText(TypedKind::Editing, deleted) +
                                TypedChangeText(TypedKind::Editing, changed);
    TypedRecord record;
    bool torn = true;
    ASSERT_TRUE(ParseTypedRecord(adding, record, torn));
    EXPECT_FALSE(torn);
    EXPECT_EQ(record.Kind, TypedKind::Adding);
    EXPECT_TRUE(record.Base.Exists);
    EXPECT_EQ(record.Base.Size, 34u);
    EXPECT_EQ(record.Base.Sum, 0xfeedULL);
    ASSERT_EQ(record.Changes.size(), 1u);
    EXPECT_EQ(record.Changes[0].CheckNo, "12 4");
    EXPECT_EQ(record.Changes[0].Date, Day(5, 11, 1990));
    EXPECT_EQ(record.Changes[0].Amount, -1234567.89);

    ASSERT_TRUE(ParseTypedRecord(editing, record, torn));
    EXPECT_EQ(record.Kind, TypedKind::Editing);
    EXPECT_FALSE(record.Base.Exists);
    ASSERT_EQ(record.Changes.size(), 2u);
    EXPECT_TRUE(record.Changes[0].Deleted);
    EXPECT_EQ(record.Changes[0].Place, 17);
    EXPECT_EQ(record.Changes[0].Date, -1);
    EXPECT_FALSE(record.Changes[1].Deleted);
    EXPECT_EQ(record.Changes[1].Place, 3);
    EXPECT_EQ(record.Changes[1].CheckNo, "");
    EXPECT_EQ(record.Changes[1].Amount, 0.01);

    // A last line cut anywhere, or one byte of it changed, hides that line alone.
    std::string whole = editing;
    size_t last = editing.size() - TypedChangeText(TypedKind::Editing, changed).size();
    for (size_t cut = last; cut < whole.size(); ++cut) {
        ASSERT_TRUE(ParseTypedRecord(whole.substr(0, cut), record, torn)) << cut;
        EXPECT_EQ(record.Changes.size(), 1u) << cut;
        EXPECT_EQ(torn, cut > last) << cut;
        std::string changedByte = whole;
        changedByte[cut] ^= 0x01;
        ASSERT_TRUE(ParseTypedRecord(changedByte, record, torn)) << cut;
        EXPECT_EQ(record.Changes.size(), 1u) << cut;
        EXPECT_TRUE(torn);
    }
    EXPECT_FALSE(ParseTypedRecord("", record, torn));
    EXPECT_FALSE(ParseTypedRecord(adding.substr(0, 20), record, torn));
}

// ---- Records the start finds ----

struct FoundRecord {
    const char* Name;
    std::function<std::string(const std::string& account)> Record;
    bool Folds;       // the account is saved with it and the record goes
    bool Removed;     // the record goes (folded, or nothing in it)
    const char* Why;  // kept: the reason said at start
    size_t Pending;   // what the export is told
};

std::string AddedRecord(const std::string& account, const std::vector<TypedChange>& changes,
                        TypedKind kind = TypedKind::Adding) {
    FileFingerprint base{true, account.size(), Checksum(account)};
    std::string bytes = TypedHeaderText(kind, base);
    for (const TypedChange& change : changes) bytes += TypedChangeText(kind, change);
    return bytes;
}

const TypedChange Check104{false, 0, "104", Day(5, 11, 1990), -9.99};

TEST(TypedRecord, TheStartFoldsOnlyIntoTheFileItWasTypedFor) {
    const std::vector<FoundRecord> cases = {
        {"whole", [](const std::string& a) { return AddedRecord(a, {Check104}); }, true, true, "",
         1},
        {"a torn last line",
         [](const std::string& a) {
             std::string r = AddedRecord(a, {Check104, Check104});
             return r.substr(0, r.size() - 5);
         },
         true, true, "", 1},
        {"nothing typed", [](const std::string& a) { return AddedRecord(a, {}); }, false, true, "",
         0},
        {"cut while it was made",
         [](const std::string& a) { return AddedRecord(a, {}).substr(0, 12); }, false, true, "", 0},
        {"empty", [](const std::string&) { return std::string(); }, false, true, "", 0},
        {"the account changed since",
         [](const std::string& a) { return AddedRecord(a + "\r\n", {Check104}); }, false, false,
         "Tavol1.DAT has changed since", 1},
        {"for an account that was not there",
         [](const std::string&) {
             return TypedHeaderText(TypedKind::Adding, {}) +
                    TypedChangeText(TypedKind::Adding, Check104);
         },
         false, false, "Tavol1.DAT has changed since", 1},
        {"an edit beyond the last entry",
         [](const std::string& a) {
             return AddedRecord(a, {{false, 6, "BAL", Day(1, 11, 1990), 1}}, TypedKind::Editing);
         },
         false, false, "Tavol1.DAT has changed since", 1},
        {"an edit of another entry at its place",
         [](const std::string& a) {
             return AddedRecord(a, {{true, 1, "DEP", Day(1, 11, 1990), 0}}, TypedKind::Editing);
         },
         false, false, "Tavol1.DAT has changed since", 1},
        {"not a record", [](const std::string&) { return std::string(200, 'x'); }, false, false,
         "Tavol.TYP is not a record of typed entries", 0},
    };
    const std::string account = AccountBytes(Account);
    for (const FoundRecord& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, account);
        const std::string record = c.Record(account);
        run.WriteFile(TypedRecordName, record);
        EXPECT_EQ(TypedChangesPending(), c.Pending) << c.Name;
        EXPECT_EQ(TypedPendingNote().empty(), c.Pending == 0 && c.Removed) << c.Name;
        std::string why;
        TypedKind kind;
        EXPECT_EQ(FoldTypedRecord(why, kind), c.Removed) << c.Name;
        EXPECT_EQ(why, c.Why) << c.Name;
        EXPECT_EQ(run.Exists(TypedRecordName), !c.Removed) << c.Name;
        if (!c.Removed) {
            EXPECT_EQ(run.ReadFile(TypedRecordName), record) << c.Name;
        }
        // As adding's QUIT saves it: sorted by check number, the codes first.
        const std::string expected = c.Folds ? AccountBytes({Account[1],
                                                             Account[4],
                                                             Account[3],
                                                             Account[2],
                                                             Account[0],
                                                             {"104", Day(5, 11, 1990), -9.99}})
                                             : account;
        EXPECT_EQ(run.ReadFile(CurrentAccountName), expected) << c.Name;
        EXPECT_EQ(FileProtection(CurrentAccountName) != 0, !c.Removed) << c.Name;
    }
}

// A record the start cannot fold is said before the menu, and nothing is saved over the
// account in that run: adding and editing do not start.
TEST(TypedRecord, AKeptRecordIsSaidAtStartAndHoldsTheAccountBack) {
    ScreenRun run;
    Prepare(run, true);
    TypeSteps(run, Adding, 2);
    EXPECT_FALSE(run.Run(AddEntries));
    const std::string record = run.ReadFile(TypedRecordName);
    const std::string changed = AccountBytes(Account) + EntryLines("SC", Day(5, 11, 1990), -2);
    run.WriteFile(CurrentAccountName, changed);
    ForgetProtectedFiles();

    std::string atStart, kept, refused;
    int attr = 0;
    run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
        ++calls;
        if (calls == 1) {
            atStart = run.Row(11) + "\n" + run.Row(12);
            attr = run.Attr(int(run.Row(11).find("Typed")) + 1, 11);
        }
        if (calls == 3) refused = run.Row(11);
        const char keys[] = {'x', '2', 'x', '4', 'x', '7', 'Y'};
        if (calls > int(sizeof keys)) return false;
        key = KeyPress{uint8_t(keys[calls - 1]), 0};
        return true;
    };
    EXPECT_EQ(run.RunProgram(), 0);
    EXPECT_NE(atStart.find("Typed entries NOT added: Tavol1.DAT has changed since"),
              std::string::npos)
        << atStart;
    EXPECT_NE(
        atStart.find("Tavol.TYP is kept, and nothing will be saved over Tavol1.DAT in this run"),
        std::string::npos)
        << atStart;
    EXPECT_EQ(attr, 12);
    EXPECT_NE(refused.find("Typed entries wait in Tavol.TYP"), std::string::npos) << refused;
    EXPECT_EQ(run.ReadFile(CurrentAccountName), changed);
    EXPECT_EQ(run.ReadFile(TypedRecordName), record);
}

// ---- A save that fails ----

TEST(TypedRecord, AFailedSaveKeepsWhatWasTypedForTheNextStart) {
    for (const Typing* op : {&Adding, &EditingToQuit}) {
        const std::string expected = SavedAfter(*op, op->Steps.size(), true);
        ScreenRun run;
        Prepare(run, true);
        TypeSteps(run, *op, op->Steps.size());
        std::string rows;
        run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
            const std::string keys = "QUIT\rx";
            // Once all is typed, the save is refused as a protected file's is.
            if (calls == 0) ProtectFile(CurrentAccountName, IoAccessDenied);
            if (calls == 5) rows = run.Row(11) + "\n" + run.Row(12);
            if (calls >= int(keys.size())) return false;
            key = KeyPress{uint8_t(keys[size_t(calls++)]), 0};
            return true;
        };
        EXPECT_TRUE(run.Run(op->Routine)) << op->Name;
        EXPECT_NE(rows.find("Account NOT saved: access denied - Tavol1.DAT is unchanged"),
                  std::string::npos)
            << op->Name << "\n"
            << rows;
        EXPECT_NE(rows.find("What was typed is kept in Tavol.TYP and goes into Tavol1.DAT at the "
                            "next start"),
                  std::string::npos)
            << op->Name << "\n"
            << rows;
        EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account)) << op->Name;
        EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{TypedRecordName, CurrentAccountName}))
            << op->Name;
        // The rest of the run holds the account back for the record.
        EXPECT_NE(FileProtection(CurrentAccountName), 0) << op->Name;
        ForgetProtectedFiles();
        run.RunBare(StartUp);
        EXPECT_EQ(run.ReadFile(CurrentAccountName), expected) << op->Name;
        EXPECT_TRUE(run.Leftovers().empty()) << op->Name;
    }
}

// Adding run on to its end once its keys are out: rows 11 and 12 as its first pause then
// shows them, where a failed save is said; false when adding did not end.
bool AddingEndsShowing(ScreenRun& run, std::string& rows) {
    run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
        if (++calls > 1) return false;
        rows = run.Row(11) + "\n" + run.Row(12);
        key = KeyPress{'x', 0};
        return true;
    };
    return run.Run(AddEntries);
}

// A record that cannot be made keeps nothing, and a failed save then says it is lost.
TEST(TypedRecord, WhatCouldNotBeKeptIsSaidLost) {
    ScreenRun run;
    Prepare(run, true);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LimitFileSize(1);  // neither the record nor the new account can be written
        TypeSteps(run, Adding, 2);
        Adding.End(run.Console);
        std::string rows;
        bool ended = AddingEndsShowing(run, rows);
        bool refused = rows.find("Account NOT saved") != std::string::npos;
        bool lost = rows.find("What was typed could not be kept and is lost") != std::string::npos;
        _exit((ended ? 0 : 1) | (refused ? 0 : 2) | (lost ? 0 : 4));
    }
    EXPECT_EQ(Reap(child), 0) << "1 did not end, 2 no refusal, 4 not said lost";
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{CurrentAccountName});
}

// A disk that fills up while typing: the record keeps the entries that fitted, whole,
// and the failed save says how many.
TEST(TypedRecord, ADiskThatFillsWhileTypingKeepsWhatFitted) {
    const std::string expected = SavedAfter(Adding, 1, true);
    ScreenRun run;
    Prepare(run, true);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int kept = 0;
        DiskStepHook = [](const char* step) {
            if (std::strcmp(step, "typed entry synced") == 0 && ++kept == 1)
                LimitFileSize(std::filesystem::file_size(TypedRecordName) + 10);
        };
        TypeSteps(run, Adding, 2);
        Adding.End(run.Console);
        std::string rows;
        bool ended = AddingEndsShowing(run, rows);
        bool said = rows.find(
                        "Tavol.TYP keeps 1 of the 2 typed for the next start; the rest is "
                        "lost") != std::string::npos;
        if (!said) std::fprintf(stderr, "%s\n", rows.c_str());
        _exit((ended ? 0 : 1) | (said ? 0 : 2));
    }
    EXPECT_EQ(Reap(child), 0) << "1 did not end, 2 not said what was kept";
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));
    run.RunBare(StartUp);
    EXPECT_EQ(run.ReadFile(CurrentAccountName), expected);
    EXPECT_TRUE(run.Leftovers().empty());
}

// ---- Killed after each accepted change, and at every disk step of the save ----

TEST(TypedRecord, KilledAnywhereTheNextStartHasEveryAcceptedChangeOnce) {
    for (const Typing* op : {&Adding, &Editing, &EditingToQuit, &Registering}) {
        std::vector<std::string> expected;  // by the number of changes accepted
        for (size_t k = 0; k <= op->Steps.size(); ++k)
            expected.push_back(k == 0 ? AccountBytes(Account) : SavedAfter(*op, k, true));
        auto work = [&](ScreenRun& run) {
            TypeSteps(run, *op, op->Steps.size());
            if (op->End) op->End(run.Console);
            run.Run(op->Routine);
        };
        std::vector<std::string> names;
        {
            ScreenRun run;
            Prepare(run, true);
            names = DiskStepsOf([&] { work(run); });
            EXPECT_EQ(run.ReadFile(CurrentAccountName), expected.back()) << op->Name;
        }
        const int points = int(names.size());
        int accepted = 0, restarts = 0, killedTyping = 0;
        for (int signal : {SIGKILL, SIGHUP}) {
            for (int point = 1; point <= points; ++point) {
                std::string what = std::string(op->Name) + ", " + strsignal(signal) +
                                   " after step " + std::to_string(point) + " (" +
                                   names[size_t(point - 1)] + ")";
                int kept = 0;
                for (int i = 0; i < point; ++i) kept += names[size_t(i)] == "typed entry synced";
                // Past the last change the save has begun: all of them, whatever it reached.
                ScreenRun run;
                Prepare(run, true);
                ASSERT_TRUE(StoppedAtStep([&] { work(run); }, point, signal)) << what;
                killedTyping += names[size_t(point - 1)] == "typed entry synced";
                const Snapshot stopped = TakeSnapshot(run);
                ForgetProtectedFiles();
                run.RunBare(StartUp);
                EXPECT_EQ(run.ReadFile(CurrentAccountName), expected[size_t(kept)]) << what;
                EXPECT_TRUE(run.Leftovers().empty()) << what;
                accepted += kept;
                // The start itself killed at each of its steps, then started again.
                for (int step = 1;; ++step) {
                    PutBack(run, stopped);
                    ForgetProtectedFiles();
                    if (!StoppedAtStep([&] { run.RunBare(StartUp); }, step, signal)) break;
                    ++restarts;
                    ForgetProtectedFiles();
                    run.RunBare(StartUp);
                    EXPECT_EQ(run.ReadFile(CurrentAccountName), expected[size_t(kept)])
                        << what << ", the start killed at its step " << step;
                    EXPECT_TRUE(run.Leftovers().empty()) << what << ", start step " << step;
                }
            }
        }
        std::string steps;
        for (const std::string& name : names) steps += (steps.empty() ? "" : ", ") + name;
        std::printf(
            "%s: %d kill points (%s), each with SIGKILL and SIGHUP; %d right after an "
            "accepted change; %d more in the next start\n",
            op->Name, points, steps.c_str(), killedTyping, restarts);
        EXPECT_EQ(killedTyping, 2 * int(op->Steps.size())) << op->Name;
        EXPECT_GT(restarts, 0) << op->Name;
    }
}

}  // namespace
