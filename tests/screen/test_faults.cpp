// Faults while the account is saved: a save killed at random moments, saves refused by a
// size limit, by no file descriptor left or by a read-only directory, and archiving killed
// or stopped between its steps. Nothing may be lost and no failure may pass for a save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "account/account_files.h"
#include "account/amount_file_text.h"
#include "account/entries.h"
#include "frame/state.h"
#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/editing.h"
#include "platform/change_record.h"
#include "platform/fault_hooks.h"
#include "platform/protected_files.h"
#include "scripted_console.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/kill_points.h"
#include "support/processes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Entry i of a family: distinct check numbers, dates and amounts.
std::string EntryOf(int family, int i) {
    return EntryLines(std::to_string(family * 10000 + i), Day(1, 1, 1990) + i % 700,
                      -(family + 0.01 * i));
}

std::string AccountOf(int family, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += EntryOf(family, i);
    return bytes;
}

// A chain of entries that SaveEntries writes as AccountOf(family, count).
CheckEntry* ChainOf(int family, int count) {
    CheckEntry* head = nullptr;
    for (int i = 0; i < count; ++i) {
        // Written tail first, so the first entry of the file is the last one linked.
        auto* e = new CheckEntry;
        e->CheckNo = std::to_string(family * 10000 + i);
        e->Date = Day(1, 1, 1990) + i % 700;
        e->Amount = -(family + 0.01 * i);
        e->Next = head;
        head = e;
    }
    return head;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The time a forked child takes to run the work, the fork included, at its quickest of
// five, so that the kills fall inside the work rather than after it.
Clock::duration TimeOfChild(const std::function<void()>& work, const std::function<void()>& reset) {
    Clock::duration quickest = Clock::duration::max();
    for (int i = 0; i < 5; ++i) {
        reset();
        auto start = Clock::now();
        pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        Reap(child);
        quickest = std::min(quickest, Clock::now() - start);
    }
    return quickest;
}

// ---- A save killed at random moments ----

TEST(KilledSave, TheAccountIsAlwaysTheOldOrTheNewFileWhole) {
    ScreenRun run;
    constexpr int Kills = 300;
    const std::string bytes[2] = {AccountOf(1, 3000), AccountOf(2, 5000)};
    CheckEntry* chains[2] = {ChainOf(1, 3000), ChainOf(2, 5000)};
    auto save = [&](int which) {
        AccountFile.Bind(CurrentAccountName);
        AccountFile.Create();
        SaveEntries(chains[which]);
        _exit(AccountFile.Close() == 0 ? 0 : 1);
    };
    const auto duration = TimeOfChild([&] { save(1); },
                                      [&] { run.WriteFile(CurrentAccountName, bytes[0]); });

    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<long> delay(0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    int killed = 0, finished = 0, kept = 0, replaced = 0, damaged = 0, leftovers = 0, mistaken = 0;
    int current = 0;
    for (int i = 0; i < Kills; ++i) {
        const int target = 1 - current;  // each save replaces the file the last one left
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) save(target);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(child, SIGKILL);
        int result = Reap(child);
        if (result == 1000 + SIGKILL)
            ++killed;
        else if (result == 0)
            ++finished;
        else
            ADD_FAILURE() << "a save that was not killed failed: " << result;

        std::string now = run.ReadFile(CurrentAccountName);
        if (now == bytes[current]) {
            ++kept;
        } else if (now == bytes[target]) {
            ++replaced;
            current = target;
        } else {
            ++damaged;
            run.WriteFile(CurrentAccountName, bytes[current]);
        }
        if (result == 0 && now != bytes[target]) ADD_FAILURE() << "a finished save is not on disk";
        // A half-written temporary file must never pass for an account file.
        for (const std::string& name : DirectoryNames()) {
            if (name == CurrentAccountName) continue;
            ++leftovers;
            if (EndsWith(name, ".DAT")) ++mistaken;
            if (name.rfind("." + std::string(CurrentAccountName) + ".", 0) != 0)
                ADD_FAILURE() << "a file that is no temporary of the account: " << name;
            std::filesystem::remove(name);
        }
    }
    ReleaseEntries(chains[0]);
    ReleaseEntries(chains[1]);
    std::printf("killed saves: %d killed, %d finished first; the old file kept %d times, the new "
                "one in place %d times, %d damaged; %d temporary files left behind (%d could pass "
                "for an account); a save takes %lld us\n",
                killed, finished, kept, replaced, damaged, leftovers, mistaken,
                (long long)std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(mistaken, 0);
    EXPECT_GT(killed, 0);
}

// ---- Saves that cannot reach the disk ----

const std::string OldAccount = EntryLines("DEP", Day(1, 11, 1990), 500) +
                               EntryLines("101", Day(2, 11, 1990), -25.5);

// One saving operation: the keys up to the one that saves, and that key.
struct SavingRun {
    const char* Name;
    std::function<void(ScriptedConsole&)> Keys;
    KeyPress SavingKey;
    void (*Routine)();
    bool Balancing;
    bool KeepsTyped;  // what was typed stays in the typed record for the next start
};

const std::vector<SavingRun>& SavingRuns() {
    static const std::vector<SavingRun> runs = {
        {"adding", [](ScriptedConsole& c) { c.Line("102").Line("").Line("12.50").Keys("QUIT"); },
         {13, 0}, AddEntries, false, true},
        {"editing", [](ScriptedConsole& c) { c.Line("").Line("45").Keys("QUIT"); }, {13, 0},
         EditEntries, false, true},
        // Every entry tagged: the uncleared file is the one that cannot be written.
        {"balancing, all tagged",
         [](ScriptedConsole& c) { c.Extended(Scan::F9).Extended(Scan::Down).Extended(Scan::F9); },
         {0, Scan::F1}, BalanceAccount, true, false},
        // None tagged: the uncleared file is empty and the current account fails.
        {"balancing, none tagged", [](ScriptedConsole&) {}, {0, Scan::F1}, BalanceAccount, true,
         false},
    };
    return runs;
}

// Runs each saving operation in a child, the fault made just before the saving key, and
// checks that the refusal was shown, that nothing counts as saved, and that the old file is
// whole with nothing left beside it.
void ExpectEverySaveRefused(const char* fault, const std::function<void()>& makeFault,
                            const std::function<void()>& undoFault = [] {}) {
    for (const SavingRun& op : SavingRuns()) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, OldAccount);
        pid_t child = fork();
        ASSERT_GE(child, 0) << op.Name;
        if (child == 0) {
            op.Keys(run.Console);
            int given = 0;
            run.Console.Generator = [&](KeyPress& key) {
                if (given == 0) makeFault();
                key = given == 0 ? op.SavingKey : KeyPress{'x', 0};  // then the pause
                return ++given <= 2;
            };
            bool ended = run.Run(op.Routine);
            std::string row = run.Row(11);
            size_t first = row.find("Account NOT saved");
            bool keptSaid = run.Row(12).find("is kept in Tavol.TYP") != std::string::npos;
            int failures = (ended ? 0 : 1) | (given == 2 ? 0 : 2) |
                           (first != std::string::npos && run.Attr(int(first) + 1, 11) == 12 ? 0 : 4) |
                           (run.Row(21).find("Hit any Key to Continue") != std::string::npos ? 0 : 8) |
                           (RunState.AccountBalanced ? 16 : 0) | (keptSaid == op.KeepsTyped ? 0 : 32);
            _exit(failures);
        }
        int result = Reap(child);
        undoFault();
        // 1 did not end, 2 not at the pause, 4 no refusal, 8 no pause, 16 taken as balanced,
        // 32 wrong about what was typed
        EXPECT_EQ(result, 0) << fault << ", " << op.Name;
        EXPECT_EQ(run.ReadFile(CurrentAccountName), OldAccount) << fault << ", " << op.Name;
        std::vector<std::string> left{CurrentAccountName};
        if (op.KeepsTyped) left.insert(left.begin(), TypedRecordName);
        EXPECT_EQ(DirectoryNames(), left) << fault << ", " << op.Name;
    }
}

TEST(RefusedSave, FileSizeLimit) {
    ExpectEverySaveRefused("a file size limit", [] { LimitFileSize(40); });  // one entry and a bit
}

// Root may write into any directory, but no one can create a file with no descriptor left:
// the temporary file is as impossible as in a read-only directory.
TEST(RefusedSave, NoFileDescriptorLeft) {
    ExpectEverySaveRefused("no file descriptor left", [] {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &limit);
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
    });
}

// Root writes into a read-only directory all the same, so as root the save is made as
// nobody, who may still read the directory (100: there is no user nobody).
TEST(RefusedSave, ReadOnlyDirectory) {
    ExpectEverySaveRefused(
        "a read-only directory",
        [] {
            chmod(".", 0555);
            if (geteuid() == 0 && !BecomeNobody()) _exit(100);
        },
        [] { chmod(".", 0755); });
}

// ---- Archiving stopped between its steps ----

using Bag = std::vector<std::string>;

// The entries of an account file, each as its three lines.
Bag EntriesIn(const std::string& bytes) {
    Bag entries;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = at;
        for (int line = 0; line < 3 && end != std::string::npos; ++line) {
            end = bytes.find("\r\n", end);
            if (end != std::string::npos) end += 2;
        }
        if (end == std::string::npos) {
            entries.push_back("partial:" + bytes.substr(at));
            break;
        }
        entries.push_back(bytes.substr(at, end - at));
        at = end;
    }
    return entries;
}

bool WholeEntries(const std::string& bytes) {
    Bag entries = EntriesIn(bytes);
    return entries.empty() || entries.back().rfind("partial:", 0) != 0;
}

// Every entry in any of the files where archiving may leave one: the two account files
// and every archive.
Bag EveryEntryOnDisk(bool& whole) {
    Bag all;
    whole = true;
    for (const std::string& name : DirectoryNames()) {
        if (!EndsWith(name, ".DAT") || name.front() == '.') continue;
        std::ifstream in(name, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        std::string bytes = read.str();
        whole = whole && WholeEntries(bytes);
        Bag entries = EntriesIn(bytes);
        all.insert(all.end(), entries.begin(), entries.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

struct ArchiveFixture : ScreenRun {
    std::string Cleared = AccountOf(3, 300), Uncleared = AccountOf(4, 200);
    double ClearedSum = 0;
    Bag Before;
    ArchiveFixture() {
        SetClock(1990, 12, 5);
        for (int i = 299; i >= 0; --i) ClearedSum += -(3 + 0.01 * i);  // in list order
        Reset();
    }
    // The uncleared entries and the carried balance, as a finished archive leaves them.
    std::string NewAccount() const {
        return Uncleared + EntryLines("BAL", Day(5, 12, 1990), ClearedSum);
    }
    void Reset() {
        for (const std::string& name : DirectoryNames()) std::filesystem::remove_all(name);
        WriteFile(CurrentAccountName, Cleared);
        WriteFile(UnclearedName, Uncleared);
        WriteFile("NOV90.DAT", AccountOf(5, 3));  // an earlier archive
        RunState.AccountBalanced = true;
        bool whole = true;
        Before = EveryEntryOnDisk(whole);
    }
    bool NothingLost(bool& whole) {
        Bag after = EveryEntryOnDisk(whole);
        return std::includes(after.begin(), after.end(), Before.begin(), Before.end());
    }
};

TEST(InterruptedArchive, KilledAtRandomMomentsNoEntryIsInNoFile) {
    ArchiveFixture run;
    auto archive = [&] {
        run.Console.Keys("x");
        run.Run(ArchiveAccount);
    };
    const auto duration = TimeOfChild(archive, [&] { run.Reset(); });
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<long> delay(0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    const std::string newAccount = run.NewAccount();
    int killed = 0, lost = 0, damaged = 0, done = 0, untouched = 0, between = 0, doubled = 0,
        unfinished = 0;
    for (int i = 0; i < 300; ++i) {
        run.Reset();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            archive();
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(child, SIGKILL);
        if (Reap(child) == 1000 + SIGKILL) ++killed;
        bool whole = true;
        if (!run.NothingLost(whole)) ++lost;
        if (!whole) ++damaged;
        bool archived = run.Exists("NOV90-1.DAT");
        bool current = run.Exists(CurrentAccountName), uncleared = run.Exists(UnclearedName);
        if (!archived)
            ++untouched;
        else if (current && !uncleared)
            ++done;
        else if (current && uncleared)
            ++doubled;  // the new account is in place and the uncleared file still there
        else
            ++between;

        // The next start finishes what was stopped: the account is as before the archive
        // or as after it, never in between.
        run.RunBare(StartUp);
        bool before = run.ReadFile(CurrentAccountName) == run.Cleared &&
                      run.ReadFile(UnclearedName) == run.Uncleared && !run.Exists("NOV90-1.DAT");
        bool after = run.ReadFile("NOV90-1.DAT") == run.Cleared &&
                     run.ReadFile(CurrentAccountName) == newAccount && !run.Exists(UnclearedName);
        if ((!before && !after) || !run.Leftovers().empty()) ++unfinished;
    }
    std::printf("killed archives: %d killed; %d untouched, %d finished, %d stopped between the "
                "renames, %d with the uncleared file still beside the new account; %d lost an "
                "entry, %d left a damaged file, %d left in between after the next start; an "
                "archive takes %lld us\n",
                killed, untouched, done, between, doubled, lost, damaged, unfinished,
                (long long)std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(unfinished, 0);
    EXPECT_GT(killed, 0);
}

// ---- Killed at every step of a change of several files ----

// The sum of the amounts of an account file, added up in list order as the program does.
double TotalOf(const std::string& bytes) {
    Bag entries = EntriesIn(bytes);
    double total = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        size_t amount = it->find("\r\n", it->find("\r\n") + 2) + 2;
        total += std::strtod(it->c_str() + amount, nullptr);
    }
    return total;
}

// One change of several files. The check names the state of the directory: "before",
// "after", or what is wrong.
struct KillRun {
    const char* Name;
    std::function<void(ScreenRun&)> Prepare;  // the files and the state before the change
    std::function<void(ScreenRun&)> Work;     // the change, in a child
    std::function<std::string(ScreenRun&)> Check;
};

struct KillCounts {
    int Points = 0, RestartPoints = 0, Before = 0, After = 0;
};

std::string StateOf(const KillRun& op, ScreenRun& run) {
    std::string state = op.Check(run);
    for (const std::string& name : run.Leftovers()) state += ", " + name + " left";
    return state;
}

// The state after the next start. That start is also stopped after each of its own
// steps and started once more; every way must give the same state.
std::string StateAfterNextStart(const KillRun& op, ScreenRun& run, int signal, KillCounts& counts) {
    const Snapshot stopped = TakeSnapshot(run);
    run.RunBare(StartUp);
    const std::string state = StateOf(op, run);
    for (int step = 1;; ++step) {
        PutBack(run, stopped);
        if (!StoppedAtStep([&] { run.RunBare(StartUp); }, step, signal)) break;
        ++counts.RestartPoints;
        run.RunBare(StartUp);
        std::string again = StateOf(op, run);
        if (again != state)
            return "a start stopped at its step " + std::to_string(step) + " gives \"" + again +
                   "\", a whole start \"" + state + "\"";
    }
    return state;
}

KillCounts KillAtEveryStep(const KillRun& op, int signal) {
    KillCounts counts;
    std::vector<std::string> stepNames;
    {
        ScreenRun run;
        op.Prepare(run);
        stepNames = DiskStepsOf([&] { op.Work(run); });
        EXPECT_EQ(StateOf(op, run), "after") << op.Name << " run to its end";
        counts.Points = int(stepNames.size());
    }
    for (int point = 1; point <= counts.Points; ++point) {
        ScreenRun run;
        op.Prepare(run);
        EXPECT_TRUE(StoppedAtStep([&] { op.Work(run); }, point, signal))
            << op.Name << ", step " << point;
        std::string state = StateAfterNextStart(op, run, signal, counts);
        counts.Before += state == "before";
        counts.After += state == "after";
        EXPECT_TRUE(state == "before" || state == "after")
            << op.Name << ", " << strsignal(signal) << " after step " << point << " ("
            << stepNames[size_t(point - 1)] << "): " << state;
    }
    std::string steps;
    for (const std::string& name : stepNames) steps += (steps.empty() ? "" : ", ") + name;
    std::printf(
        "%s, %s: %d kill points (%s), %d more in the next start; %d left as before, "
        "%d as after\n",
        op.Name, strsignal(signal), counts.Points, steps.c_str(), counts.RestartPoints,
        counts.Before, counts.After);
    return counts;
}

const Items BalancingAccount = {{"BAL", Day(1, 11, 1990), 500},
                                {"101", Day(2, 11, 1990), -25.5},
                                {"102", Day(2, 11, 1990), -40},
                                {"DEP", Day(3, 11, 1990), 120},
                                {"103", Day(4, 11, 1990), -12.25}};

// Every entry in exactly one of the two files, and the two files as before or as after.
std::string BalancingState(ScreenRun& run) {
    const Items& a = BalancingAccount;
    Bag both = EntriesIn(run.ReadFile(CurrentAccountName)), all = EntriesIn(AccountBytes(a));
    Bag second = EntriesIn(run.ReadFile(UnclearedName));
    both.insert(both.end(), second.begin(), second.end());
    std::sort(both.begin(), both.end());
    std::sort(all.begin(), all.end());
    if (both != all) return "an entry is not in exactly one of the two files";
    if (RunState.AccountBalanced != run.Exists(UnclearedName)) return "balanced, but no uncleared file";
    const std::string current = run.ReadFile(CurrentAccountName);
    if (current == AccountBytes(a) && !run.Exists(UnclearedName)) return "before";
    if (current == AccountBytes({a[0], a[2], a[4]}) &&
        run.ReadFile(UnclearedName) == AccountBytes({a[1], a[3]}))
        return "after";
    return "neither before nor after";
}

const KillRun Balancing = {
    "balancing",
    [](ScreenRun& run) { run.WriteFile(CurrentAccountName, AccountBytes(BalancingAccount)); },
    [](ScreenRun& run) {
        // Tags 101 and DEP.
        run.Console.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::Down);
        run.Console.Extended(Scan::Down).Extended(Scan::F9).Extended(Scan::F1);
        run.Run(BalanceAccount);
    },
    BalancingState};

const std::string ArchiveCleared = AccountOf(3, 300), ArchiveUncleared = AccountOf(4, 200),
                  EarlierArchive = AccountOf(5, 3);

// The whole directory before or after, and the carried balance the archived total.
std::string ArchivingState(ScreenRun& run) {
    if (run.ReadFile("NOV90.DAT") != EarlierArchive) return "the earlier archive changed";
    if (run.ReadFile(CurrentAccountName) == ArchiveCleared &&
        run.ReadFile(UnclearedName) == ArchiveUncleared && !run.Exists("NOV90-1.DAT") &&
        RunState.AccountBalanced)
        return "before";
    if (run.ReadFile("NOV90-1.DAT") != ArchiveCleared || run.Exists(UnclearedName) ||
        RunState.AccountBalanced)
        return "neither before nor after";
    const std::string current = run.ReadFile(CurrentAccountName);
    if (current.compare(0, ArchiveUncleared.size(), ArchiveUncleared) != 0)
        return "the uncleared entries are not the new account";
    if (current.substr(ArchiveUncleared.size()) !=
        EntryLines("BAL", Day(5, 12, 1990), TotalOf(run.ReadFile("NOV90-1.DAT"))))
        return "the carried balance is not the archived account's total";
    return "after";
}

const KillRun Archiving = {"archiving",
                           [](ScreenRun& run) {
                               run.SetClock(1990, 12, 5);
                               run.WriteFile(CurrentAccountName, ArchiveCleared);
                               run.WriteFile(UnclearedName, ArchiveUncleared);
                               run.WriteFile("NOV90.DAT", EarlierArchive);
                               RunState.AccountBalanced = true;
                           },
                           [](ScreenRun& run) {
                               run.Console.Keys("x");
                               run.Run(ArchiveAccount);
                           },
                           ArchivingState};

TEST(KillPoints, EveryStepOfBalancingAndArchivingLandsWholeOrNotAtAll) {
    for (const KillRun* op : {&Balancing, &Archiving}) {
        for (int signal : {SIGKILL, SIGHUP}) {
            KillCounts counts = KillAtEveryStep(*op, signal);
            // Both new files or the new account synced, their directory synced, the record
            // synced, renamed and its directory synced, each rename or removal with its
            // directory synced: a change with fewer steps has lost one of its syncs.
            EXPECT_GE(counts.Points, 12) << op->Name;
            EXPECT_GT(counts.Before, 0) << op->Name;
            EXPECT_GT(counts.After, 0) << op->Name;
            EXPECT_GT(counts.RestartPoints, 0) << op->Name;
        }
    }
}

// The same changes with texts beside the account files: each text lands with its entry.
std::string TextsOf(const Items& headFirst) {
    std::string bytes;
    for (auto it = headFirst.rbegin(); it != headFirst.rend(); ++it)
        bytes += "3:" + it->CheckNo.substr(0, 3) + " " + std::to_string(it->Date) + " " +
                 AmountFileText(it->Amount) + " 1 paid to " + it->CheckNo + "\n";
    return bytes;
}

std::string BalancingTextsState(ScreenRun& run) {
    const Items& a = BalancingAccount;
    std::string state = BalancingState(run);
    if (state == "before" && run.ReadFile("Tavol1.TXT") == TextsOf(a) && !run.Exists("Tavol3.TXT"))
        return state;
    if (state == "after" && run.ReadFile("Tavol1.TXT") == TextsOf({a[0], a[2], a[4]}) &&
        run.ReadFile("Tavol3.TXT") == TextsOf({a[1], a[3]}))
        return state;
    return state + ", the texts not beside their entries";
}

const KillRun BalancingWithTexts = {
    "balancing with texts",
    [](ScreenRun& run) {
        Balancing.Prepare(run);
        run.WriteFile("Tavol1.TXT", TextsOf(BalancingAccount));
    },
    Balancing.Work, BalancingTextsState};

const Items ArchiveTexted = {{"101", Day(3, 11, 1990), -30}, {"BAL", Day(1, 11, 1990), 100}};
const Items UnclearedTexted = {{"102", Day(4, 11, 1990), -12.5}};

std::string ArchivingTextsState(ScreenRun& run) {
    bool before = run.ReadFile(CurrentAccountName) == AccountBytes(ArchiveTexted);
    if (before && run.ReadFile("Tavol1.TXT") == TextsOf(ArchiveTexted) &&
        run.ReadFile("Tavol3.TXT") == TextsOf(UnclearedTexted) && !run.Exists("NOV90.TXT"))
        return "before";
    if (run.ReadFile("NOV90.DAT") == AccountBytes(ArchiveTexted) &&
        run.ReadFile("NOV90.TXT") == TextsOf(ArchiveTexted) &&
        run.ReadFile("Tavol1.TXT") == TextsOf(UnclearedTexted) && !run.Exists("Tavol3.TXT") &&
        !run.Exists(UnclearedName))
        return "after";
    return "the texts not beside their entries";
}

const KillRun ArchivingWithTexts = {"archiving with texts",
                                    [](ScreenRun& run) {
                                        run.SetClock(1990, 12, 5);
                                        run.WriteFile(CurrentAccountName, AccountBytes(ArchiveTexted));
                                        run.WriteFile(UnclearedName, AccountBytes(UnclearedTexted));
                                        run.WriteFile("Tavol1.TXT", TextsOf(ArchiveTexted));
                                        run.WriteFile("Tavol3.TXT", TextsOf(UnclearedTexted));
                                        RunState.AccountBalanced = true;
                                    },
                                    Archiving.Work, ArchivingTextsState};

TEST(KillPoints, TextsLandWithTheirEntriesAtEveryStep) {
    for (const KillRun* op : {&BalancingWithTexts, &ArchivingWithTexts}) {
        KillCounts counts = KillAtEveryStep(*op, SIGKILL);
        EXPECT_GT(counts.Before, 0) << op->Name;
        EXPECT_GT(counts.After, 0) << op->Name;
    }
}

int SyncsSeen = 0, FailingSync = 0;

// A directory sync that fails (EIO) at each point of the change: the change is reported
// as saved only when it landed, as not saved only when nothing changed, and as not
// finished when the next start finishes it.
TEST(KillPoints, AFailedDirectorySyncIsNeverTakenForASave) {
    for (const KillRun* op : {&Balancing, &Archiving}) {
        int syncs = 0;
        {
            ScreenRun run;
            op->Prepare(run);
            SyncsSeen = 0;
            FailingSync = 0;
            SyncFaultHook = [] { return ++SyncsSeen == FailingSync ? EIO : 0; };
            op->Work(run);
            syncs = SyncsSeen;
            SyncFaultHook = nullptr;
        }
        EXPECT_GE(syncs, 4) << op->Name;
        for (int failing = 1; failing <= syncs; ++failing) {
            ScreenRun run;
            op->Prepare(run);
            SyncsSeen = 0;
            FailingSync = failing;
            SyncFaultHook = [] { return ++SyncsSeen == FailingSync ? EIO : 0; };
            op->Work(run);
            SyncFaultHook = nullptr;
            const std::string row = run.Row(11);
            const bool notSaved = row.find("NOT saved") != std::string::npos ||
                                  row.find("NOTHING ARCHIVED") != std::string::npos;
            const bool notFinished = row.find("Change NOT finished") != std::string::npos;
            const std::string now = StateOf(*op, run);
            if (notSaved) {
                EXPECT_EQ(now, "before") << op->Name << ", sync " << failing;
            } else if (!notFinished) {
                EXPECT_EQ(now, "after") << op->Name << ", sync " << failing << ": " << row;
            }
            ForgetProtectedFiles();
            run.RunBare(StartUp);
            EXPECT_EQ(StateOf(*op, run), notSaved ? "before" : "after")
                << op->Name << ", sync " << failing << ": " << row;
        }
        SyncFaultHook = nullptr;
    }
}

// An obstacle at a step of the archive stops it before anything moves, and says so.
TEST(InterruptedArchive, AnObstacleStopsItWithNothingMoved) {
    struct Case {
        const char* Name;
        std::function<void()> Obstacle;  // in a child, just before the archive
        const char* Refusal;
    } cases[] = {
        {"the record's name is taken",
         [] { std::filesystem::create_directory(ChangeRecordName); },
         "Tavol1.DAT COULD NOT BE RENAMED - NOTHING ARCHIVED"},
        {"the work file hits a size limit",
         [] { LimitFileSize(100); },
         "Account NOT saved"},
        {"no file descriptor left",
         [] {
             rlimit limit{};
             getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 64;
             setrlimit(RLIMIT_NOFILE, &limit);
             while (open("/dev/null", O_RDONLY) >= 0) {
             }
         },
         "Tavol1.DAT cannot be read"},
    };
    for (const Case& c : cases) {
        ArchiveFixture run;
        pid_t child = fork();
        ASSERT_GE(child, 0) << c.Name;
        if (child == 0) {
            c.Obstacle();
            run.Console.Keys("x");
            bool ended = run.Run(ArchiveAccount);
            size_t at = run.Row(11).find(c.Refusal);
            bool refused = at != std::string::npos && run.Attr(int(at) + 1, 11) == 12;
            _exit((ended ? 0 : 1) | (refused ? 0 : 2) | (RunState.AccountBalanced ? 0 : 4));
        }
        // 1 did not end, 2 no refusal, 4 no longer balanced
        EXPECT_EQ(Reap(child), 0) << c.Name;
        std::filesystem::remove_all(ChangeRecordName);
        EXPECT_EQ(run.ReadFile(CurrentAccountName), run.Cleared) << c.Name;
        EXPECT_EQ(run.ReadFile(UnclearedName), run.Uncleared) << c.Name;
        EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"NOV90.DAT", CurrentAccountName, UnclearedName}))
            << c.Name;
    }
}

// Without a record of a change, start-up changes nothing, whatever the files hold.
TEST(InterruptedArchive, AnUnclearedFileIsKeptWhateverTheAccountHolds) {
    struct Case {
        const char* Name;
        std::string Current;
    } cases[] = {
        {"a cleared account", AccountOf(3, 2)},
        {"uncleared entries and two more", AccountOf(4, 2) + AccountOf(6, 1) + EntryLines("BAL", Day(5, 12, 1990), 1)},
        {"uncleared entries and a check", AccountOf(4, 2) + AccountOf(6, 1)},
        {"part of the uncleared entries and a BAL", AccountOf(4, 1) + EntryLines("BAL", Day(5, 12, 1990), 1)},
        // What a finished archive leaves: the uncleared file must still not be guessed away.
        {"the uncleared entries and a BAL", AccountOf(4, 2) + EntryLines("BAL", Day(5, 12, 1990), 1)},
    };
    // An empty uncleared file beside a lone BAL is what balancing leaves when it tagged
    // nothing; the account stays balanced.
    {
        ScreenRun run;
        const std::string lone = EntryLines("BAL", Day(5, 12, 1990), 1);
        run.WriteFile(CurrentAccountName, lone);
        run.WriteFile(UnclearedName, "");
        ASSERT_TRUE(run.RunBare(StartUp));
        EXPECT_TRUE(run.Exists(UnclearedName));
        EXPECT_EQ(run.ReadFile(CurrentAccountName), lone);
    }
    for (const Case& c : cases) {
        ScreenRun run;
        run.WriteFile(CurrentAccountName, c.Current);
        run.WriteFile(UnclearedName, AccountOf(4, 2));
        ASSERT_TRUE(run.RunBare(StartUp)) << c.Name;
        EXPECT_EQ(run.ReadFile(UnclearedName), AccountOf(4, 2)) << c.Name;
        EXPECT_EQ(run.ReadFile(CurrentAccountName), c.Current) << c.Name;
    }
}

}  // namespace
