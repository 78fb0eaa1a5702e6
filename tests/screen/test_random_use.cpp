// Random use of the whole menu on random accounts: random keys into every operation, and
// after each one a check that every account file loads and holds only what it may.
// TAVOLIN_RANDOM_KEYS and TAVOLIN_RANDOM_SEED set the length and replay a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/short_date.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "operations/adding.h"
#include "operations/archiving.h"
#include "operations/balancing.h"
#include "operations/editing.h"
#include "operations/listing.h"
#include "operations/report.h"
#include "operations/totals.h"
#include "platform/console_io.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/text_channel.h"
#include "shell/main_menu.h"
#include "support/harness.h"

namespace {

// Plays sessions of the menu loop with generated keys and judges each choice by its effect on the
// files. A session sets up a fresh directory with a random account and clock, and installs
// RandomKeys as the console's key source. TakeSnapshot reads the account files before and after a
// choice, and CheckChoice holds the difference against the rule for that choice. The test repeats
// sessions until the key count is spent and stops at the first broken rule. One Dice feeds
// accounts, clocks and keys alike, so a run replays only if its draws come in the same order.
const std::string Current = CurrentAccountName;
const std::string Uncleared = UnclearedName;

// ---- The files as the writer writes them ----

struct Entry {
    std::string CheckNo;
    DayNumber Date = 0;
    std::string Amount;  // its 17-character file text
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts a line only if it is exactly what std::to_string gives for a 32-bit day number. The
// limit of ten digits keeps strtoll far from overflow, and the range test then refuses values such
// as 2147483648, which has ten digits but does not fit. An empty line or a lone minus has no
// digits and fails at once.
bool WrittenDate(const std::string& line, DayNumber& date) {
    size_t digits = line.size() - (line.size() > 0 && line[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 10) return false;
    if (!std::all_of(line.end() - long(digits), line.end(), IsDigit)) return false;
    long long value = std::strtoll(line.c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX) return false;
    date = DayNumber(value);
    return std::to_string(date) == line;  // no leading zeros, no "-0"
}

// Checks the shape first and then the value. In the shape, d is a digit and s a sign: at the front
// a space or minus, in the exponent a plus or minus. So 500 is a space followed by
// 5.0000000000E+02, 17 characters in all. The width test comes first because the loop indexes the
// shape by the line's length.
bool WrittenAmount(const std::string& line) {
    if (line.size() != AmountFileWidth) return false;
    const char* shape = "sd.ddddddddddEsdd";
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i], want = shape[i];
        bool ok = want == 'd'   ? IsDigit(c)
                  : want == 's' ? (i == 0 ? c == ' ' || c == '-' : c == '+' || c == '-')
                                : c == want;
        if (!ok) return false;
    }
    // Text can fit the shape and still not be the writer's form of its value, so the number is
    // written again and must give the same characters.
    return AmountFileText(std::strtod(line.c_str(), nullptr)) == line;
}

// Splits the bytes into whole three-line entries; the reason when they are not.
bool SplitWritten(const std::string& bytes, std::vector<Entry>& entries, std::string& why) {
    size_t at = 0;
    // Moves the position only past a line that ends in CR LF. A last line without that ending
    // counts as missing, so its entry is reported as partial.
    auto nextLine = [&](std::string& line) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return false;
        line = bytes.substr(at, end - at);
        at = end + 2;
        return true;
    };
    // An empty file never enters the loop and is a valid account of no entries.
    while (at < bytes.size()) {
        Entry entry;
        std::string date;
        if (!nextLine(entry.CheckNo) || !nextLine(date) || !nextLine(entry.Amount)) {
            why = "a partial entry at byte " + std::to_string(at);
            return false;
        }
        // The cast matters where char is signed: without it, bytes above 127 would compare as
        // negative numbers and be refused as control characters.
        bool checkNoOk = entry.CheckNo.size() <= CheckNoLength &&
                         std::none_of(entry.CheckNo.begin(), entry.CheckNo.end(),
                                      [](char c) { return uint8_t(c) < 32; });
        if (!checkNoOk || !WrittenDate(date, entry.Date) || !WrittenAmount(entry.Amount)) {
            why = "a malformed entry before byte " + std::to_string(at) + ": [" + entry.CheckNo +
                  "] [" + date + "] [" + entry.Amount + "]";
            return false;
        }
        entries.push_back(entry);
    }
    return true;
}

// The program's own reader on the file gives the same entries. The run's shared list and
// pending code are left as they were.
bool LoadsTheSame(const std::string& name, const std::vector<Entry>& written, std::string& why) {
    // Snapshots are taken between menu choices, so reading a file here must not use up a code the
    // last choice left pending. It is taken out first and recorded again once the channel is
    // closed; otherwise the next choice would start from a different state than in real use.
    IoCode pending = IoResult();
    CheckEntry* head = EntryListHead;
    CheckEntry* current = CurrentEntry;
    EntryListHead = CurrentEntry = nullptr;
    TextChannel channel;
    channel.Bind(name);
    channel.OpenRead();
    IoCode code = IoResult();
    if (code == 0) ReadEntries(channel, false);
    channel.Close();
    // Drops any code the reading or closing left. Only the opening code is reported by number; a
    // read that stops early shows up below as a difference in the entries.
    IoResult();
    std::vector<Entry> loaded;
    // The list runs from the file's last entry to its first, so each entry is put in front of
    // those before it: a list of 3, 2, 1 gives back the file order 1, 2, 3.
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next)
        loaded.insert(loaded.begin(), Entry{e->CheckNo, e->Date, AmountFileText(e->Amount)});
    ReleaseEntries(EntryListHead);
    EntryListHead = head;
    CurrentEntry = current;
    if (pending != 0) RecordIoError(pending);

    if (code != 0) {
        why = "opening it gave " + std::to_string(code);
        return false;
    }
    // Unequal counts skip the loop, which keeps the index inside both vectors. Amounts are
    // compared as file text, so no floating-point tolerance is needed.
    bool same = loaded.size() == written.size();
    for (size_t i = 0; same && i < loaded.size(); ++i)
        same = loaded[i].CheckNo == written[i].CheckNo && loaded[i].Date == written[i].Date &&
               loaded[i].Amount == written[i].Amount;
    if (!same) why = "it loads as " + std::to_string(loaded.size()) + " other entries";
    return same;
}

// The size test must come first, since the subtraction would wrap around for a text shorter than
// its ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every file of the directory: the account files with their entries, and anything else.
struct Snapshot {
    std::map<std::string, std::string> Files;  // *.DAT
    std::map<std::string, std::vector<Entry>> Entries;
    std::vector<std::string> Others;
    // Once this is set, later files keep their bytes in Files but get no entries, so Entries may
    // be relied on only while it is empty.
    std::string Damage;  // the first file that does not load as written
};

Snapshot TakeSnapshot() {
    Snapshot s;
    for (const auto& item : std::filesystem::directory_iterator(".")) {
        std::string name = item.path().filename().string();
        // Printed output is expected to appear here; without this line it would land in Others and
        // count as a file left behind.
        if (name == "printer.out") continue;
        if (!item.is_regular_file() || !EndsWith(name, ".DAT")) {
            s.Others.push_back(name);
            continue;
        }
        std::ifstream in(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s.Files[name] = bytes.str();
        std::string why;
        // Taking the reference creates the map slot even for a file with no entries, so Files and
        // Entries have the same names and a lookup by a name found in Files succeeds.
        std::vector<Entry>& entries = s.Entries[name];
        if (s.Damage.empty() && (!SplitWritten(s.Files[name], entries, why) ||
                                 !LoadsTheSame(name, entries, why)))
            s.Damage = name + ": " + why;
    }
    return s;
}

// Multisets of entries, as sorted keys.
using Keys = std::vector<std::string>;

// The separator keeps check number and date apart: 1 with 23 and 12 with 3 would otherwise give
// the same key. SplitWritten refuses characters below 32 in a check number, so the separator
// cannot occur inside one. The amount is left out for the choices where it may change or is
// checked separately.
std::string PairKey(const Entry& e) { return e.CheckNo + '\x01' + std::to_string(e.Date); }
std::string FullKey(const Entry& e) { return PairKey(e) + '\x01' + e.Amount; }

// Pools the entries of the files that take accepts, so an entry moved between two of them leaves
// the result unchanged, while a lost or doubled one alters it. The sorting is required by Contains
// and makes plain equality independent of file order.
Keys Collect(const Snapshot& s, bool full, bool (*take)(const std::string&)) {
    Keys keys;
    for (const auto& [name, entries] : s.Entries)
        if (take(name))
            for (const Entry& e : entries) keys.push_back(full ? FullKey(e) : PairKey(e));
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool AnyFile(const std::string&) { return true; }
bool CurrentOnly(const std::string& name) { return name == Current; }
bool AccountPair(const std::string& name) { return name == Current || name == Uncleared; }

// Counts duplicates: two equal keys in small need two in big. Both must be sorted.
bool Contains(const Keys& big, const Keys& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// The files other than the named ones are byte for byte the same.
bool OthersUnchanged(const Snapshot& a, const Snapshot& b, bool (*changing)(const std::string&)) {
    // Comparing whole maps also catches a file that was added or removed, not just changed bytes.
    auto strip = [&](const Snapshot& s) {
        std::map<std::string, std::string> kept;
        for (const auto& [name, bytes] : s.Files)
            if (!changing(name)) kept[name] = bytes;
        return kept;
    };
    return strip(a) == strip(b);
}

// What each menu choice may do to the files; empty when it kept to that.
std::string CheckChoice(char choice, const Snapshot& before, const Snapshot& after,
                        DayNumber todayBefore, DayNumber todayAfter, bool balancedBefore) {
    // Damage has to be ruled out first, because the rules below compare entries that are
    // incomplete when a file could not be parsed.
    if (!after.Damage.empty()) return "damaged file " + after.Damage;
    if (!after.Others.empty()) return "a file left behind: " + after.Others.front();
    if (EntryListHead != nullptr) return "the list was not released";
    switch (choice) {
        case '2': {
            if (!OthersUnchanged(before, after, CurrentOnly)) return "adding changed another file";
            if (!after.Files.count(Current)) return "adding left no current account";
            if (!Contains(Collect(after, true, CurrentOnly), Collect(before, true, CurrentOnly)))
                return "adding lost or changed an entry";
            const std::vector<Entry>& saved = after.Entries.at(Current);  // tail first
            // Check number values must not rise from one saved entry to the next: 103, 102, 102
            // passes and 102, 103 fails. Starting at 1 lets an empty or single-entry account pass.
            for (size_t i = 1; i < saved.size(); ++i)
                if (CheckNumberValue(saved[i - 1].CheckNo) < CheckNumberValue(saved[i].CheckNo))
                    return "adding saved the account out of order";
            return "";
        }
        case '4':
            if (!OthersUnchanged(before, after, CurrentOnly)) return "editing changed another file";
            if (before.Files.count(Current) != after.Files.count(Current))
                return "editing made or removed the current account";
            // The containment runs the other way from adding: what remains must have been there
            // before. A deleted entry or a changed amount therefore passes, but a new or altered
            // check number and date does not.
            if (!Contains(Collect(before, false, CurrentOnly), Collect(after, false, CurrentOnly)))
                return "editing added an entry or changed a check number or date";
            return "";
        case '5':
            if ((balancedBefore || before.Files.count(Uncleared)) && before.Files != after.Files)
                return "balancing again changed the files";
            if (!OthersUnchanged(before, after, AccountPair)) return "balancing changed an archive";
            // With 1, 2 and 3 in the current account, moving 2 to the uncleared file still pools
            // to 1, 2, 3. Full keys are used, so a changed amount fails too.
            if (Collect(before, true, AccountPair) != Collect(after, true, AccountPair))
                return "balancing did not keep every entry in exactly one of the two files";
            return "";
        case '6': {
            if (before.Files == after.Files) return "";  // refused
            Keys expected = Collect(before, false, AnyFile);
            // The clock runs during the choice and may pass midnight, so the BAL entry may bear
            // the day before or the day after it. Both outcomes are built and either is accepted.
            Keys withToday = expected, withTomorrow = expected;
            withToday.push_back(PairKey(Entry{BalanceCode, todayBefore, {}}));
            withTomorrow.push_back(PairKey(Entry{BalanceCode, todayAfter, {}}));
            std::sort(withToday.begin(), withToday.end());
            std::sort(withTomorrow.begin(), withTomorrow.end());
            // With A and B in the current account and C uncleared, the archive holds A and B and
            // the new account C and BAL. The pool is the old one plus a single BAL, with older
            // archives counted on both sides.
            Keys got = Collect(after, false, AnyFile);
            if (got != withToday && got != withTomorrow)
                return "archiving did not keep every entry and add one BAL dated today";
            // The lookups with at() below depend on this test; they would throw for a file that
            // was not there.
            if (!before.Files.count(Current) || !before.Files.count(Uncleared))
                return "archiving went on without both account files";
            std::string archive;
            for (const auto& [name, bytes] : after.Files)
                if (!before.Files.count(name)) archive = name;
            if (archive.empty() || after.Files.at(archive) != before.Files.at(Current))
                return "the archive is not the old current account";
            if (after.Files.count(Uncleared)) return "the uncleared file is still there";
            // Added from the file's last entry to its first, which is list order. Floating-point
            // sums can depend on the order, and this one is compared as exact file text. For 500,
            // -12.5 and -100.25 the carried balance is 387.25.
            double sum = 0;
            const std::vector<Entry>& old = before.Entries.at(Current);
            for (auto e = old.rbegin(); e != old.rend(); ++e) sum += std::strtod(e->Amount.c_str(), nullptr);
            const std::string& now = after.Files.at(Current);
            if (now != before.Files.at(Uncleared) + EntryLines(BalanceCode, todayBefore, sum) &&
                now != before.Files.at(Uncleared) + EntryLines(BalanceCode, todayAfter, sum))
                return "the new account is not the uncleared entries and the carried balance";
            return "";
        }
        default:  // listing, printing, the quit question, the summary bar at start
            return before.Files == after.Files ? "" : "a choice that only reads changed a file";
    }
}

// ---- Random accounts ----

struct Dice {
    // Each draw moves the engine on, so adding, removing or reordering a draw changes what an old
    // seed produces. The engine's sequence is fixed by the C++ standard but the distributions are
    // not, so a seed may play differently with another standard library.
    std::mt19937_64 Rng;
    explicit Dice(uint64_t seed) : Rng(seed) {}
    long Int(long low, long high) { return std::uniform_int_distribution<long>(low, high)(Rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(Rng); }
    // The list must not be empty, since the upper bound would then be -1, below the lower one.
    template <typename T>
    const T& Pick(const std::vector<T>& items) { return items[size_t(Int(0, long(items.size()) - 1))]; }
};

// Half of the faces give the program's own codes, and two of the ten fall to the default, a plain
// number. The others try an empty check number, one with a leading space, and arbitrary
// characters.
std::string RandomCheckNo(Dice& dice) {
    switch (dice.Int(0, 9)) {
        case 0: return DepositCode;
        case 1: return SecondDepositCode;
        case 2: return BalanceCode;
        case 3: return ChargeCode;
        case 4: return WithdrawalCode;
        case 5: return "";
        case 6: return " " + std::to_string(dice.Int(0, 999));
        case 7: {
            std::string text;
            for (long n = dice.Int(1, 5); n > 0; --n) {
                // Starting at 32 keeps control characters out, which SplitWritten would report as
                // damage; 127 is replaced by 255.
                long c = dice.Int(32, 254);
                text.push_back(char(c == 127 ? 255 : c));
            }
            return text;
        }
        default: return std::to_string(dice.Int(1, 99999));
    }
}

std::string RandomEntries(Dice& dice, DayNumber today, long count) {
    std::string bytes;
    for (long i = 0; i < count; ++i) {
        std::string checkNo = RandomCheckNo(dice);
        DayNumber date = today - DayNumber(dice.Int(0, 400));
        if (dice.Chance(0.15)) date = today + DayNumber(dice.Int(1, 60));
        double amount = double(dice.Int(1, 300000)) / 100;
        if (dice.Chance(0.05)) amount = 0;
        if (dice.Chance(0.03)) amount = 12345678.99;
        // Deposits and balances are positive and the rest negative, so a zero amount on a check is
        // negated as well and reaches the writer as negative zero.
        bool raises = checkNo == DepositCode || checkNo == SecondDepositCode || checkNo == BalanceCode;
        bytes += EntryLines(checkNo, date, raises ? amount : -amount);
    }
    return bytes;
}

// The listing pauses once 17 rows are shown, so a quarter of the accounts get a count that can
// reach past one page.
long RandomCount(Dice& dice) {
    return dice.Chance(0.25) ? dice.Int(17, 250) : dice.Int(0, 16);
}

// The second remainder keeps the result between 0 and 99 even for a negative year; 2005 gives 05.
std::string TwoDigits(int year) {
    int yy = ((year % 100) + 100) % 100;
    return std::string(1, char('0' + yy / 10)) + char('0' + yy % 10);
}

void MakeRandomAccount(Dice& dice, ScreenRun& run, int year, int month, int day) {
    DayNumber today = Day(day, month, year);
    if (!dice.Chance(0.1))
        run.WriteFile(Current, dice.Chance(0.05) ? "" : RandomEntries(dice, today, RandomCount(dice)));
    if (dice.Chance(0.25)) run.WriteFile(Uncleared, RandomEntries(dice, today, dice.Int(0, 20)));
    if (dice.Chance(0.25)) {
        // Names the files after the previous month: the table starts at 0, so March takes index 1,
        // and January falls back to DEC of the year before, DEC99 for January 2000. Adding,
        // editing and balancing must leave these files byte for byte.
        std::string stem = month > 1 ? MonthAbbreviations[month - 2] + TwoDigits(year)
                                     : std::string("DEC") + TwoDigits(year - 1);
        for (long n = dice.Int(1, 3), i = 0; i < n; ++i)
            run.WriteFile(stem + (i == 0 ? "" : "-" + std::to_string(i)) + ".DAT",
                          RandomEntries(dice, today, dice.Int(0, 5)));
    }
}

// ---- Random keys ----

const std::vector<KeyPress>& EveryKey() {
    static const std::vector<KeyPress> keys = [] {
        std::vector<KeyPress> all;
        // Starts at 1 because a character of 0 marks an extended key, whose code is in the scan
        // field.
        for (int c = 1; c <= 255; ++c)
            if (c != 3) all.push_back(KeyPress{uint8_t(c), 0});  // 3 is the break key
        for (int s = 59; s <= 68; ++s) all.push_back(KeyPress{0, uint8_t(s)});
        for (int s = 71; s <= 83; ++s) all.push_back(KeyPress{0, uint8_t(s)});
        all.push_back(KeyPress{0, Scan::F11});
        all.push_back(KeyPress{0, Scan::F12});
        return all;
    }();
    return keys;
}

std::vector<KeyPress> Plain(const std::string& characters) {
    std::vector<KeyPress> keys;
    for (char c : characters) keys.push_back(KeyPress{uint8_t(c), 0});
    return keys;
}

std::vector<KeyPress> operator+(std::vector<KeyPress> a, const std::vector<KeyPress>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const KeyPress Enter{13, 0}, Esc{27, 0}, Backspace{8, 0};
const KeyPress Down{0, Scan::Down}, Up{0, Scan::Up}, F9{0, Scan::F9}, F1{0, Scan::F1},
    Del{0, Scan::Del}, F2{0, Scan::F2}, PgDn{0, Scan::PgDn}, PgUp{0, Scan::PgUp},
    Home{0, Scan::Home}, End{0, Scan::End};

// Keys that mean something where the choice waits, so that half of the random keys do.
std::vector<KeyPress> UsefulKeys(char choice) {
    // Repeats are weights, as Pick chooses evenly among positions: four Enters make Enter four
    // times as likely as a key listed once. An empty result makes Next draw from EveryKey alone.
    switch (choice) {
        case '2':
            return Plain("0123456789012345.../ DEPXBALSCTRQUIdepxbalsctrqui") +
                   std::vector<KeyPress>{Enter, Enter, Enter, Enter, Esc, Backspace};
        case '4':
            return Plain("0123456789012345..DEPSCTRQUIdepsq") +
                   std::vector<KeyPress>{Enter, Enter, Enter, Enter, Enter, Enter, Esc, Backspace,
                                         Del};
        case '5':
            return Plain("PHCphcQIGOqigo<-.0123456789") +
                   std::vector<KeyPress>{Down, Down, Down, Down, Down, Down, Up,  Up,  Up,
                                         F9,   F9,   F9,   F2,   PgDn, PgUp, Home, End, Enter,
                                         Backspace};
        case '7': return Plain("YyNn0") + std::vector<KeyPress>{Enter};
        default: return {};
    }
}

// Works in three phases. At the menu it offers mostly choices; within a choice it gives random
// keys up to a budget; after that it repeats the keys that lead out. AtMenu must be called before
// the menu polls and Begin before a choice runs, or the keys follow the wrong phase.
class RandomKeys {
public:
    explicit RandomKeys(Dice& dice) : D(dice) {}

    // Runs on across sessions and is not reset by Begin; the loops of the session and the test
    // measure their progress by it.
    long Total = 0;
    std::deque<std::string> Recent;  // the last keys, for a failure message

    void AtMenu() { Choice = 0; }
    void Begin(char choice) {
        Choice = choice;
        Used = 0;
        // The quit question gets one random key and then n, so a yes can come only from that first
        // key. Elsewhere one choice in five may run long, up to 3000 keys.
        Budget = choice == '7' ? 1 : D.Chance(0.2) ? D.Int(0, 3000) : D.Int(0, 250);
        // Adding and editing are left by Esc or by typing QUIT and Enter. The hex escape takes in
        // any hex digits that follow it, which is harmless before Q but would not be before a
        // letter from A to F. Choices with no way out go on getting random keys past their budget.
        WayOut = choice == '2' || choice == '4' ? Plain("\x1bQUIT\r")
                 // Enter first ends a statement balance being typed, which takes no F1.
                 : choice == '5' ? (D.Chance(0.7) ? std::vector<KeyPress>{Enter, F1}
                                                  : std::vector<KeyPress>{Esc})
                 : choice == '7'                ? Plain("n")
                                                : std::vector<KeyPress>{};
        WayOutAt = 0;
        Useful = UsefulKeys(choice);
    }

    bool Next(KeyPress& key) {
        if (Choice == 0) {
            key = D.Chance(0.5) ? KeyPress{uint8_t('1' + D.Int(0, 6)), 0} : D.Pick(EveryKey());
        } else if (Used < Budget || WayOut.empty()) {
            key = !Useful.empty() && D.Chance(0.5) ? D.Pick(Useful) : D.Pick(EveryKey());
        } else {
            // The sequence starts over when it is used up, because the first keys may be swallowed
            // by whatever prompt the random keys had opened.
            key = WayOut[WayOutAt++ % WayOut.size()];
        }
        ++Used;
        ++Total;
        // The session looks at its key limit only between choices, so this is what stops a choice
        // that keeps asking for keys. RunSession recognises the code -2. The menu is exempt, as
        // its Choice is 0.
        if (Choice != 0 && Used > Budget + 20000)
            throw ScriptEnded{-2, ScreenText(Screen)};  // the choice never ends
        Recent.push_back(key.Char != 0 ? std::to_string(key.Char) : "x" + std::to_string(key.Scan));
        if (Recent.size() > 60) Recent.pop_front();
        return true;
    }

private:
    Dice& D;
    char Choice = 0;
    long Used = 0, Budget = 0;
    std::vector<KeyPress> WayOut, Useful;
    size_t WayOutAt = 0;
};

// ---- The run ----


void StartProgram() {
    StartUp();
    DrawFrame();
    RefreshDateTexts();
    DrawSummaryBar();
}

struct Tally {
    std::map<char, long> Choices;
    std::map<char, long> Changed;  // choices that changed a file
    long Sessions = 0, Restarts = 0;
};

// One session: a fresh directory, a random account and clock, and the menu loop until the
// session's keys are spent. Returns the first broken invariant, or "".
std::string RunSession(Dice& dice, RandomKeys& keys, long until, Tally& tally) {
    ScreenRun run;
    // The day stops at 28 so that it exists in whichever month is drawn.
    int year = int(dice.Int(1990, 2030)), month = int(dice.Int(1, 12)), day = int(dice.Int(1, 28));
    run.SetClock(year, month, day, int(dice.Int(0, 23)), int(dice.Int(0, 59)));
    run.Console.StepHundredths = 100;  // a second a poll: the day changes now and then
    MakeRandomAccount(dice, run, year, month, day);
    // Now and then a printer whose every write fails, so that the shared pending code is
    // left by the report.
    if (dice.Chance(0.2)) SetPrinterDestination("/dev/full");
    run.Console.Generator = [&keys](KeyPress& key) { return keys.Next(key); };
    ++tally.Sessions;

    std::string broken;
    std::string where = "start";
    try {
        // The account is checked before the program starts, so that a mistake in generating it is
        // not blamed on a choice.
        Snapshot before = TakeSnapshot();
        if (!before.Damage.empty()) return "the random account itself is damaged: " + before.Damage;
        // S is no menu choice: it has no useful keys and no way out, and CheckChoice lets it
        // change no file.
        keys.Begin('S');
        StartProgram();
        Snapshot after = TakeSnapshot();
        broken = CheckChoice('S', before, after, TodayText.Day, TodayText.Day, false);
        while (broken.empty() && keys.Total < until) {
            ClearTextWindow();
            DrawMainMenu();
            do {
                DrawStatusLine();
                keys.AtMenu();
                PollMenuKey();
                // In a do loop, continue jumps to the condition at the foot. If the last key is
                // '0' the menu is polled again without being redrawn; any other value ends the
                // inner loop, and the outer one clears the window and draws the menu anew.
                if (RunState.LastKey < '1' || RunState.LastKey > '7') continue;
                char choice = char(RunState.LastKey);
                where = std::string("choice ") + choice;
                before = TakeSnapshot();
                // The day and the balanced flag are read before the choice runs, since it may
                // change both and CheckChoice needs their earlier values.
                DayNumber today = TodayText.Day;
                bool balanced = RunState.AccountBalanced;
                keys.Begin(choice);
                RunMenuChoice(uint8_t(choice));
                after = TakeSnapshot();
                ++tally.Choices[choice];
                if (after.Files != before.Files) ++tally.Changed[choice];
                broken = CheckChoice(choice, before, after, today, TodayText.Day, balanced);
            } while (broken.empty() && RunState.LastKey == '0' && keys.Total < until);
            if (broken.empty() && RunState.QuitConfirmed) {
                // The user quits and starts the program again on the same files.
                where = "restart";
                keys.Begin('S');
                ShutDown();
                InitScreenServices();
                before = TakeSnapshot();
                StartProgram();
                after = TakeSnapshot();
                ++tally.Restarts;
                broken = CheckChoice('S', before, after, TodayText.Day, TodayText.Day, false);
            }
        }
    } catch (const ScriptEnded& ended) {
        broken = ended.ExitCode == -2 ? "the choice never ended" : "the program ended with exit code " + std::to_string(ended.ExitCode);
        // The exception can leave CurrentEntry either inside the list or loose. A linked entry is
        // freed with the list, and deleting it here would free it twice; a loose one is reached by
        // nothing else and has to be deleted on its own.
        bool linked = CurrentEntry == nullptr;
        for (CheckEntry* e = EntryListHead; e != nullptr && !linked; e = e->Next) linked = e == CurrentEntry;
        if (!linked) delete CurrentEntry;
        ReleaseEntries(EntryListHead);
        EntryListHead = CurrentEntry = nullptr;
    }
    run.Console.Generator = nullptr;
    if (broken.empty()) return "";
    std::string recent;
    for (const std::string& k : keys.Recent) recent += k + " ";
    return where + ": " + broken + "\nlast keys (code, or x and scan code): " + recent +
           "\nscreen:\n" + run.ScreenDump();
}

// An unset or empty variable gives the fallback. Text that does not start with a number becomes 0,
// and a key count of 0 runs no session.
long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

TEST(RandomUse, NothingIsLostWhateverTheKeys) {
    const long total = EnvNumber("TAVOLIN_RANDOM_KEYS", 20000);
    // The mask keeps a drawn seed within 31 bits, so it is never negative and reads back unchanged
    // through EnvNumber.
    const uint64_t seed = uint64_t(EnvNumber("TAVOLIN_RANDOM_SEED", long(std::random_device{}() & 0x7fffffff)));
    const std::string replay = "TAVOLIN_RANDOM_SEED=" + std::to_string(seed) +
                               " TAVOLIN_RANDOM_KEYS=" + std::to_string(total);
    // Printed and flushed before the first session, so that a crash or a hang still leaves the
    // line needed to replay it. Both values belong to it, because the total also cuts the last
    // session short.
    std::printf("random use: %s\n", replay.c_str());
    std::fflush(stdout);

    Dice dice(seed);
    RandomKeys keys(dice);
    Tally tally;
    auto start = std::chrono::steady_clock::now();
    while (keys.Total < total) {
        // The limit is tested between choices, so a session may run past it by the keys of its
        // last choice.
        long until = std::min(total, keys.Total + dice.Int(500, 4000));
        std::string broken = RunSession(dice, keys, until, tally);
        ASSERT_TRUE(broken.empty()) << "replay with " << replay << "\nsession " << tally.Sessions
                                    << ", key " << keys.Total << ", " << broken;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("random use: %ld keys, %ld sessions, %ld restarts; choices run (changing files):",
                keys.Total, tally.Sessions, tally.Restarts);
    // Indexing Changed adds a 0 for a choice that ran without changing a file.
    for (const auto& [choice, count] : tally.Choices)
        std::printf(" %c:%ld (%ld)", choice, count, tally.Changed[choice]);
    std::printf("; %.1f s\n", seconds);
}

}  // namespace
