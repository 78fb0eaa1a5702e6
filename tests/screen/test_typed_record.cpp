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
#include "account/amount_file_text.h"
#include "account/typed_record.h"
#include "operations/adding.h"
#include "operations/editing.h"
#include "operations/kept_typing.h"
#include "operations/register.h"
#include "platform/fault_hooks.h"
#include "platform/io_codes.h"
#include "platform/protected_files.h"
#include "platform/screen.h"
#include "platform/synced_append.h"
#include "scripted_console.h"
#include "shell/main_menu.h"
#include "support/harness.h"
#include "support/kill_points.h"

namespace {

// Five entries, so places 1 to 5 exist for an edit, and place 6 in a later case lies beyond the
// last. Several tests rely on the account's order and contents, so a change here reaches the steps
// of Editing and the expected orders below.
const Items Account = {{"103", Day(4, 11, 1990), -12.25},
                       {"DEP", Day(3, 11, 1990), 120},
                       {"102", Day(2, 11, 1990), -40},
                       {"101", Day(2, 11, 1990), -25.5},
                       {"BAL", Day(1, 11, 1990), 500}};

// One operation typed step by step: each step is one accepted change.
struct Typing {
    // Goes into the failure messages, to tell one operation's cases from another's.
    const char* Name;
    // The operation itself, run with the keys that the steps have queued.
    void (*Routine)();
    // The index is also a count of accepted changes: after the first k steps the record must hold
    // k changes. A step that made two changes or none would upset the counts the kill test
    // compares.
    std::vector<std::function<void(ScriptedConsole&)>> Steps;
    // May be empty, so callers test it before they call it.
    std::function<void(ScriptedConsole&)> End;  // the keys that end it with its save
};

// Answers the three prompts of one new entry in their order. An empty string answers its prompt
// with nothing typed.
void AddLines(ScriptedConsole& c, const char* checkNo, const char* date, const char* amount) {
    c.Line(checkNo).Line(date).Line(amount);
}

// The answers are varied on purpose: a lower-case code, a check number the account already holds,
// a fraction as amount, an empty check number. No test spells out what they become; the result is
// compared with what adding's own save makes of the same keys.
const Typing Adding = {"adding",
                       AddEntries,
                       {[](ScriptedConsole& c) { AddLines(c, "105", "", "12.50"); },
                        [](ScriptedConsole& c) { AddLines(c, "dep", "01NOV90", "100"); },
                        [](ScriptedConsole& c) { AddLines(c, "101", "", "3"); },
                        [](ScriptedConsole& c) { AddLines(c, "40000", "06NOV90", "1/2"); },
                        [](ScriptedConsole& c) { AddLines(c, "", "", "7"); }},
                       [](ScriptedConsole& c) { c.Line("QUIT"); }};

// Accepting the last entry ends the routine and saves, so there is no End. With all four steps
// typed it cannot be left waiting at a prompt, which is why some tests below skip or avoid that
// case.
const Typing Editing = {
    "editing",
    EditEntries,
    {[](ScriptedConsole& c) { c.Line("").Line("30"); },           // 103, the file's 5th
     [](ScriptedConsole& c) { c.Line("").Extended(Scan::Del); },  // DEP deleted
     [](ScriptedConsole& c) { c.Line("101").Line("7.5"); },       // 101, back from the head
     [](ScriptedConsole& c) { c.Line("BAL").Line("450"); }},      // the last entry
    {}};                                                          // its natural end

// Ends only at QUIT, so unlike Editing it can be stopped, or have its save refused, after its very
// last step.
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

// Without an account nothing is written at all: the file is then absent, which is not the same as
// empty.
void Prepare(ScreenRun& run, bool withAccount) {
    if (withAccount) run.WriteFile(CurrentAccountName, AccountBytes(Account));
}

// Only queues keys; nothing is typed until the routine runs. Call it before the operation's End,
// and with no more steps than the operation has.
void TypeSteps(ScreenRun& run, const Typing& op, size_t steps) {
    for (size_t i = 0; i < steps; ++i) op.Steps[i](run.Console);
}

// The account file the operation's own save writes after its first steps.
std::string SavedAfter(const Typing& op, size_t steps, bool withAccount) {
    // A run of its own, gone again on return. The tests call this before they make their own
    // ScreenRun, so that the two do not overlap.
    ScreenRun run;
    Prepare(run, withAccount);
    TypeSteps(run, op, steps);
    // Editing has no End: stopped after 2 of its 4 steps it needs QUIT to save, but after all 4 it
    // has already saved and a QUIT would be a key too many.
    if (op.End)
        op.End(run.Console);
    else if (steps < op.Steps.size())
        run.Console.Line("QUIT");
    // True means that the routine returned; false, as the tests below use it, means that it was
    // still waiting for a key.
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
    // Values that a careless text form would spoil: a space inside the check number, a date of -1,
    // an empty check number, and amounts such as 0.01 that have no exact binary form. The amounts
    // are compared with EXPECT_EQ, so they must come back to the last bit.
    TypedChange added{false, 0, "12 4", Day(5, 11, 1990), -1234567.89};
    TypedChange deleted{true, 17, "DEP", -1, 0};
    TypedChange changed{false, 3, "", 0, 0.01};
    const std::string adding = TypedHeaderText(TypedKind::Adding, {true, 34, 0xfeedULL}) +
                               TypedChangeText(TypedKind::Adding, added);
    // The empty fingerprint stands for an account that was not there; it reads back as Base.Exists
    // false.
    const std::string editing = TypedHeaderText(TypedKind::Editing, {}) +
                                TypedChangeText(TypedKind::Editing, deleted) +
                                TypedChangeText(TypedKind::Editing, changed);
    TypedRecord record;
    // Starts as true so that a parse which forgets to set it fails the next check.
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

    // The same record is parsed into again. Two changes, not three, show that the earlier contents
    // were replaced and not added to.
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
    // Where the last change line begins; everything before it stays whole in the loop.
    size_t last = editing.size() - TypedChangeText(TypedKind::Editing, changed).size();
    for (size_t cut = last; cut < whole.size(); ++cut) {
        ASSERT_TRUE(ParseTypedRecord(whole.substr(0, cut), record, torn)) << cut;
        EXPECT_EQ(record.Changes.size(), 1u) << cut;
        // A cut exactly at the start of the line leaves a complete record with one change, so
        // nothing is torn. One byte more and there is a partial line. Even a line that lacks just
        // its final byte counts as torn.
        EXPECT_EQ(torn, cut > last) << cut;
        std::string changedByte = whole;
        // Flips the lowest bit of one byte, at each position of the line in turn, its ending
        // included. The header is untouched, so the parse still succeeds and drops that change
        // alone.
        changedByte[cut] ^= 0x01;
        ASSERT_TRUE(ParseTypedRecord(changedByte, record, torn)) << cut;
        EXPECT_EQ(record.Changes.size(), 1u) << cut;
        EXPECT_TRUE(torn);
    }
    // A header that is missing or incomplete is a different matter from a torn change: without it
    // there is no record, and the parse returns false.
    EXPECT_FALSE(ParseTypedRecord("", record, torn));
    EXPECT_FALSE(ParseTypedRecord(adding.substr(0, 20), record, torn));
}

// ---- Records the start finds ----

struct FoundRecord {
    const char* Name;
    // Gets the account's bytes because the record's header must carry their size and checksum to
    // match.
    std::function<std::string(const std::string& account)> Record;
    bool Folds;       // the account is saved with it and the record goes
    bool Removed;     // the record goes (folded, or nothing in it)
    const char* Why;  // kept: the reason said at start
    size_t Pending;   // what the export is told
};

// The record as typed for an account with exactly these bytes. Passing other bytes than the
// file's, as one case does by adding a line end, gives a record whose account has changed since.
std::string AddedRecord(const std::string& account, const std::vector<TypedChange>& changes,
                        TypedKind kind = TypedKind::Adding) {
    FileFingerprint base{true, account.size(), Checksum(account)};
    std::string bytes = TypedHeaderText(kind, base);
    for (const TypedChange& change : changes) bytes += TypedChangeText(kind, change);
    return bytes;
}

const TypedChange Check104{false, 0, "104", Day(5, 11, 1990), -9.99};

// The count of typed changes that a reader of the account from the command line is told
// of; 0 when the note tells none.
size_t PendingToldToReaders() {
    const std::string note = TypedPendingNote();
    size_t digits = note.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || note.compare(digits, 7, " typed ") != 0)
        return 0;
    return std::stoul(note.substr(0, digits));
}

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
        // The file is the one it was typed for: no edit of it lies beyond its entries.
        {"an edit beyond the last entry",
         [](const std::string& a) {
             return AddedRecord(a, {{false, 6, "BAL", Day(1, 11, 1990), 1}}, TypedKind::Editing);
         },
         false, false, "line 2 of Tavol.TYP is damaged - see the README", 1},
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
        EXPECT_EQ(PendingToldToReaders(), c.Pending) << c.Name;
        EXPECT_EQ(TypedPendingNote().empty(), c.Pending == 0 && c.Removed) << c.Name;
        TypedFold fold = FoldTypedRecord();
        EXPECT_EQ(fold.WhyKept.empty(), c.Removed) << c.Name;
        EXPECT_EQ(fold.WhyKept, c.Why) << c.Name;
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

// A line sealed as the record seals its lines, whatever it says.
std::string SealedLine(const std::string& body) {
    char sum[20];
    std::snprintf(sum, sizeof sum, " %016llx\n", (unsigned long long)Checksum(body));
    return body + sum;
}

// Where line n of a record starts (the header is line 1).
size_t LineStart(const std::string& record, int n) {
    size_t at = 0;
    for (int line = 1; line < n; ++line) at = record.find('\n', at) + 1;
    return at;
}

// One damaged line among whole ones is no torn addition: nothing of the record goes in,
// it stays as it is, the account is held back, and the start names the line in red. Taking
// the line out, as the README says, lets the next start fold the rest.
TEST(TypedRecord, ADamagedLineInTheMiddleKeepsTheWholeRecord) {
    const std::string account = AccountBytes(Account);
    std::vector<TypedChange> typed;
    for (const char* checkNo : {"104", "105", "106", "107", "108", "109"})
        typed.push_back({false, 0, checkNo, Day(5, 11, 1990), -1.5});
    std::string record = AddedRecord(account, typed);
    const size_t third = LineStart(record, 3);
    record[third + 6] ^= 0x01;  // the check number of line 3, "105", now "104"
    ScreenRun run;
    run.WriteFile(CurrentAccountName, account);
    run.WriteFile(TypedRecordName, record);
    EXPECT_EQ(TypedPendingNote(),
              "line 3 of Tavol.TYP is damaged: typed entries may be missing from the account");

    std::string atStart;
    int attr = 0;
    run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
        if (calls == 0) {
            atStart = run.Row(11) + "\n" + run.Row(12);
            attr = run.Attr(int(run.Row(11).find("Typed")) + 1, 11);
        }
        const char keys[] = {'x', '7', 'Y'};
        if (calls >= int(sizeof keys)) return false;
        key = KeyPress{uint8_t(keys[calls++]), 0};
        return true;
    };
    EXPECT_EQ(run.RunProgram(), 0);
    EXPECT_NE(atStart.find("Typed entries NOT added: line 3 of Tavol.TYP is damaged - see the "
                           "README"),
              std::string::npos)
        << atStart;
    EXPECT_NE(
        atStart.find("Tavol.TYP is kept, and nothing will be saved over Tavol1.DAT in this run"),
        std::string::npos)
        << atStart;
    EXPECT_EQ(attr, 12);
    EXPECT_EQ(run.ReadFile(CurrentAccountName), account);
    EXPECT_EQ(run.ReadFile(TypedRecordName), record);

    // The damaged line taken out: the five whole entries go in at the next start.
    std::string repaired = record;
    repaired.erase(third, LineStart(record, 4) - third);
    run.WriteFile(TypedRecordName, repaired);
    ForgetProtectedFiles();
    EXPECT_EQ(FoldTypedRecord().WhyKept, "");
    Items expected = {Account[1], Account[4], Account[3], Account[2], Account[0]};
    for (const TypedChange& change : typed)
        if (change.CheckNo != "105")
            expected.push_back({std::string(change.CheckNo.View()), change.Date, change.Amount});
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(expected));
    EXPECT_FALSE(run.Exists(TypedRecordName));
}

// A sealed line that the program would not have written, or whose entry the account file
// would not take back as it is, is damage wherever it stands, the last line too: a torn
// addition carries no seal.
TEST(TypedRecord, ImpossibleSealedLinesAreDamage) {
    const std::string amount = AmountFileText(-1.5);
    const std::string today = std::to_string(Day(5, 11, 1990));
    const std::string pastTheCalendar = std::to_string(DayNumberFromDate(31, 12, 3999) + 1);
    struct Impossible {
        const char* Name;
        TypedKind Kind;
        std::string Body;
    };
    const std::vector<Impossible> lines = {
        {"a day number of -2147483648", TypedKind::Adding, "add 3:105 -2147483648 " + amount},
        {"a day after 3999", TypedKind::Adding, "add 3:105 " + pastTheCalendar + " " + amount},
        {"a day written with a leading zero", TypedKind::Adding,
         "add 3:105 0" + today + " " + amount},
        {"a check number holding CR and LF", TypedKind::Adding,
         "add 4:1\r\n2 " + today + " " + amount},
        {"a check number of six characters", TypedKind::Adding,
         "add 6:123456 " + today + " " + amount},
        {"a check number holding an escape", TypedKind::Adding,
         "add 3:1\x1b"
         "2 " +
             today + " " + amount},
        {"a check number holding a Ctrl-Z", TypedKind::Adding,
         "add 3:1\x1a"
         "2 " +
             today + " " + amount},
        {"an amount that is no number", TypedKind::Adding,
         "add 3:105 " + today + "  nan            "},
        {"an amount beyond the file's form", TypedKind::Adding,
         "add 3:105 " + today + "  1.0000000000E+99"},
        {"an amount written another way", TypedKind::Adding,
         "add 3:105 " + today + "            -1.5"},
        {"an edit in a record of adding", TypedKind::Adding,
         "amount 1 3:DEP " + today + " " + amount},
        {"an edit at place 0", TypedKind::Editing, "amount 0 3:DEP " + today + " " + amount},
        {"an addition in a record of editing", TypedKind::Editing,
         "add 3:105 " + today + " " + amount},
    };
    const std::string account = AccountBytes(Account);
    const FileFingerprint base{true, account.size(), Checksum(account)};
    for (const Impossible& line : lines) {
        const TypedChange whole = line.Kind == TypedKind::Adding
                                      ? Check104
                                      : TypedChange{false, 5, "BAL", Day(1, 11, 1990), 450};
        for (bool last : {false, true}) {
            const std::string what = std::string(line.Name) + (last ? ", last" : ", in the middle");
            std::string record = TypedHeaderText(line.Kind, base) +
                                 TypedChangeText(line.Kind, whole) + SealedLine(line.Body);
            if (!last) record += TypedChangeText(line.Kind, whole);
            TypedRecord parsed;
            bool torn = true;
            ASSERT_TRUE(ParseTypedRecord(record, parsed, torn)) << what;
            EXPECT_FALSE(torn) << what;
            EXPECT_EQ(parsed.DamagedLine, 3u) << what;
            EXPECT_EQ(parsed.Changes.size(), 1u) << what;

            ScreenRun run;
            run.WriteFile(CurrentAccountName, account);
            run.WriteFile(TypedRecordName, record);
            EXPECT_EQ(FoldTypedRecord().WhyKept, "line 3 of Tavol.TYP is damaged - see the README")
                << what;
            EXPECT_EQ(run.ReadFile(CurrentAccountName), account) << what;
            EXPECT_EQ(run.ReadFile(TypedRecordName), record) << what;
            EXPECT_NE(FileProtection(CurrentAccountName), 0) << what;
        }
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
    // One entry more than the account had when the record was begun, so its size and checksum no
    // longer match the header.
    const std::string changed = AccountBytes(Account) + EntryLines("SC", Day(5, 11, 1990), -2);
    run.WriteFile(CurrentAccountName, changed);
    ForgetProtectedFiles();

    std::string atStart, kept, refused;
    int attr = 0;
    // Called whenever the program waits for a key, so the screen it reads is what the user sees at
    // that moment. The count is kept in the lambda itself, which therefore has to be mutable.
    run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
        ++calls;
        if (calls == 1) {
            atStart = run.Row(11) + "\n" + run.Row(12);
            // find counts from 0 and screen columns from 1, hence the + 1.
            attr = run.Attr(int(run.Row(11).find("Typed")) + 1, 11);
        }
        // The first key ends the notice at start and the second is the choice '2', so the third
        // wait is the pause under the refusal.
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
    // Editing is left out because it would save by itself at its last entry, before the generator
    // could have the save refused.
    for (const Typing* op : {&Adding, &EditingToQuit}) {
        const std::string expected = SavedAfter(*op, op->Steps.size(), true);
        ScreenRun run;
        Prepare(run, true);
        TypeSteps(run, *op, op->Steps.size());
        std::string rows;
        // Takes over when the queued steps are used up. Calls 0 to 4 type QUIT and Enter; by call
        // 5 the save has failed and its message is on rows 11 and 12; the x then ends that pause.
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
        // Just the two files, so the refused save leaves no half-written account. The record comes
        // first because '.' sorts before '1'.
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
    // Allows for one pause only. A second request for a key gets none, so Run gives false and the
    // caller learns that adding did not end.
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
    // The file size limit applies to a whole process and would hamper the tests that follow, so a
    // child takes it. The parent then looks at the files the child left.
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
        // _exit leaves without running destructors or exit handlers, which are the parent's to
        // run. Each failed check sets its own bit: 6, for instance, means adding ended but showed
        // neither message.
        _exit((ended ? 0 : 1) | (refused ? 0 : 2) | (lost ? 0 : 4));
    }
    EXPECT_EQ(Reap(child), 0) << "1 did not end, 2 no refusal, 4 not said lost";
    EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account));
    // Not even an empty or partial record may stay behind.
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{CurrentAccountName});
}

// An accepted entry or change the record cannot take (a disk that fills, a file size
// limit, an I/O error) is said in red before the next prompt, with how many of the typed
// are kept; the prompt stays, and QUIT at once saves as it always does: all of them when
// it can, and else the record keeps what fitted, whole, for the next start.
TEST(TypedRecord, AnEntryTheRecordCannotTakeIsSaidAtOnce) {
    struct Fault {
        const char* Name;
        void (*Make)();  // in the child, once the first entry is in the record
        const char* Reason;
        bool SaveFails;
    };
    const Fault faults[] = {
        {"a file size limit",
         [] { LimitFileSize(std::filesystem::file_size(TypedRecordName) + 10); },
         "the disk is full or a file size limit was reached", true},
        {"a full disk", [] { AppendFaultHook = [] { return ENOSPC; }; },
         "the disk is full or a file size limit was reached", false},
        {"an I/O error", [] { AppendFaultHook = [] { return EIO; }; }, "device write fault", false},
    };
    struct Operation {
        const Typing* Op;
        const char* What;    // the refusal's first word
        const char* Prompt;  // what the next prompt shows
    };
    for (const Operation op : {Operation{&Adding, "Entry", "Check No."},
                               Operation{&EditingToQuit, "Change", "Enter Check Number"}})
        for (const Fault& fault : faults) {
            const std::string name = std::string(op.Op->Name) + ", " + fault.Name;
            ScreenRun run;
            Prepare(run, true);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                static void (*make)();
                make = fault.Make;
                DiskStepHook = [](const char* step) {
                    if (std::strcmp(step, "typed entry synced") == 0 && make != nullptr) {
                        make();
                        make = nullptr;
                    }
                };
                TypeSteps(run, *op.Op, 2);
                std::string said, prompt, atQuit;
                int attr = 0;
                const std::string keys = "xQUIT\rx";
                run.Console.Generator = [&, calls = size_t(0)](KeyPress& key) mutable {
                    if (calls == 0) {
                        said = run.Row(11) + "\n" + run.Row(12);
                        attr = run.Attr(int(run.Row(11).find(op.What)) + 1, 11);
                    }
                    if (calls == 1) prompt = run.ScreenDump();
                    if (calls == 6) atQuit = run.Row(11) + "\n" + run.Row(12);
                    if (calls >= keys.size() - (fault.SaveFails ? 0 : 1)) return false;
                    key = KeyPress{uint8_t(keys[calls++]), 0};
                    return true;
                };
                bool ended = run.Run(op.Op->Routine);
                const std::string first = std::string(op.What) + " NOT kept: " + fault.Reason;
                bool saidAtOnce = said.find(first) != std::string::npos && attr == 12 &&
                                  said.find(
                                      "Tavol.TYP keeps 1 of the 2 typed; QUIT now to save "
                                      "them all") != std::string::npos;
                bool promptKept = prompt.find(op.Prompt) != std::string::npos;
                bool lostSaid = atQuit.find(
                                    "Tavol.TYP keeps 1 of the 2 typed for the next start; "
                                    "the rest is lost") != std::string::npos;
                if (!saidAtOnce || !promptKept)
                    std::fprintf(stderr, "%s\n%s\n", said.c_str(), prompt.c_str());
                _exit((ended ? 0 : 1) | (saidAtOnce ? 0 : 2) | (promptKept ? 0 : 4) |
                      (lostSaid == fault.SaveFails ? 0 : 8));
            }
            EXPECT_EQ(Reap(child), 0)
                << name
                << ": 1 did not end, 2 not said at once, 4 no prompt after it, 8 wrong at QUIT";
            if (fault.SaveFails) {
                EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account)) << name;
                run.RunBare(StartUp);
                EXPECT_EQ(run.ReadFile(CurrentAccountName), SavedAfter(*op.Op, 1, true)) << name;
            } else {
                EXPECT_EQ(run.ReadFile(CurrentAccountName), SavedAfter(*op.Op, 2, true)) << name;
            }
            EXPECT_TRUE(run.Leftovers().empty()) << name;
        }
}

// Before the first prompt, the record is made. Where the directory cannot be written
// (as nobody, when the test runs as root), nothing typed could be kept, by the record or
// by the save: adding and editing say so and do not start. Where it cannot be made for
// want of room, the prompts come with that said in red above them.
TEST(TypedRecord, WhereNothingCanBeKeptItIsSaidBeforeTheFirstPrompt) {
    struct Where {
        const char* Name;
        bool ReadOnly;  // else a file size limit that takes not even the record
    };
    for (const Where where : {Where{"a directory the user cannot write", true},
                              Where{"no room for the record", false}}) {
        for (const Typing* op : {&Adding, &Editing}) {
            const std::string what = std::string(where.Name) + ", " + op->Name;
            ScreenRun run;
            Prepare(run, true);
            const bool asNobody = where.ReadOnly && geteuid() == 0;
            // nobody may enter and read root's directory, but not write it.
            if (where.ReadOnly) chmod(run.Dir.c_str(), asNobody ? 0755 : 0555);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (asNobody && !BecomeNobody()) _exit(100);
                if (!where.ReadOnly) LimitFileSize(1);
                std::string first;
                run.Console.Generator = [&, calls = 0](KeyPress& key) mutable {
                    if (calls++ > 0) return false;
                    first = run.ScreenDump();
                    key = KeyPress{'x', 0};
                    return true;
                };
                bool ended = run.Run(op->Routine);
                int failures = 0;
                if (where.ReadOnly) {
                    size_t at = run.Row(11).find(
                        "Tavol1.DAT cannot be saved over: its directory cannot be written");
                    failures |= ended ? 0 : 1;
                    failures |= at != std::string::npos && run.Attr(int(at) + 1, 11) == 12 ? 0 : 2;
                    failures |= first.find(
                                    "Nothing typed could be kept, so nothing is asked "
                                    "for") != std::string::npos
                                    ? 0
                                    : 4;
                    failures |= first.find("Check No.") == std::string::npos &&
                                        first.find("Enter Check Number") == std::string::npos
                                    ? 0
                                    : 8;
                } else {
                    size_t at = ScreenRowText(Screen, 3).find(
                        "Tavol.TYP cannot be made: the disk is full or a file size limit was "
                        "reached");
                    failures |= !ended ? 0 : 1;
                    failures |= at != std::string::npos && run.Attr(int(at) + 1, 3) == 12 ? 0 : 2;
                    failures |= first.find(
                                    "Nothing typed here is on disk until the account "
                                    "is saved") != std::string::npos
                                    ? 0
                                    : 4;
                    failures |= first.find("Check No.") != std::string::npos ||
                                        first.find("Enter Check Number") != std::string::npos
                                    ? 0
                                    : 8;
                }
                if (failures != 0) std::fprintf(stderr, "%s\n", first.c_str());
                _exit(failures);
            }
            EXPECT_EQ(Reap(child), 0) << what
                                      << ": 1 wrong end, 2 no red line, 4 no second line, 8 "
                                         "wrong about the prompt, 100 no user nobody";
            chmod(run.Dir.c_str(), 0755);
            EXPECT_EQ(DirectoryNames(), std::vector<std::string>{CurrentAccountName}) << what;
            EXPECT_EQ(run.ReadFile(CurrentAccountName), AccountBytes(Account)) << what;
        }
    }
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
        int restarts = 0, killedTyping = 0;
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
