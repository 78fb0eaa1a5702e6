// The matching, in the order its rules settle things: numbered lines by check number, the
// other lines by amount and date (the period before against the archives too), probable
// pairs and splits among what is left, then the outstanding entries and the missing lines.
#include "statement/matching.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "statement/assignment.h"
#include "statement/statement_fields.h"
#include "support/numbers.h"

namespace {

// How far an entry may stand from its line: at most this many days after it...
constexpr DayNumber DaysAfterLine = 5;
// ...and at most this many before it.
constexpr DayNumber DaysBeforeLine = 60;
// Probable pairs and splits: dates at most this far apart.
constexpr DayNumber ProbableDays = 5;
// Dates further apart than this (only a hand-edited file has them) count as this far.
constexpr int64_t FarApart = 1 << 30;
// A split is looked for among at most this many candidates near one line (or entry),
// far more than a real statement has in a few days.
constexpr size_t SplitCandidates = 64;

// The digits of a check number without leading zeros (empty for a number of zeros alone);
// false when the text is no number. A CheckNo with blanks around its digits is still that
// number.
bool NumberDigits(std::string_view text, std::string& digits) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    size_t first = text.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string() : std::string(text.substr(first));
    return true;
}

int64_t NumberValue(const std::string& digits) {
    if (digits.empty() || digits.size() > 18) return 0;
    return std::strtoll(digits.c_str(), nullptr, 10);
}

struct EntryItem {
    MatchedEntry Where;
    int64_t Cents = 0;
    bool Numbered = false;  // its CheckNo is a number
    std::string Number;     // that number's digits, leading zeros dropped
    bool Taken = false;
    DayNumber Date() const { return Where.Entry->Date; }
    bool InAccount() const { return Where.File == 0; }
};

struct LineItem {
    size_t Index = 0;  // in Statement.Lines
    const StatementLine* Line = nullptr;
    int64_t Cents = 0;
    std::string Digits;        // the bank's number, leading zeros dropped; empty if none
    int64_t DigitsValue = 0;   // for the order of the lines
    std::string Number;        // Digits when the line is taken as a check, else empty
    bool MayBeCheck = false;   // a check by its type or text, numbered or not
    bool Before = false;       // of the period before
    bool ArchiveWindow = false;  // near enough the period before to take an archived entry
    bool Taken = false;
    DayNumber Date() const { return Line->Date; }
};

struct Row {
    MatchStatus Status;
    std::vector<size_t> Entries;  // into Work::Entries
    std::vector<size_t> Lines;    // into Work::Lines
    bool ClearedBefore = false;
};

struct Work {
    std::vector<EntryItem> Entries;  // the account's in file order, then each archive's
    std::vector<LineItem> Lines;     // by date, amount, number, text
    std::vector<size_t> EntriesByDate;  // into Entries, by date, then by their order
    bool FileHasNumbers = false;
    std::vector<Row> Rows;
    size_t ExactPairs = 0;
    size_t BeforeFile = 0;  // account entries before the file, listed or not (with the sieve's)
    bool ListBeforeFile = true;
    std::vector<std::string> Notes;

    void Pair(MatchStatus status, std::vector<size_t> entries, std::vector<size_t> lines) {
        for (size_t e : entries) Entries[e].Taken = true;
        for (size_t l : lines) Lines[l].Taken = true;
        Rows.push_back(Row{status, std::move(entries), std::move(lines)});
    }
};

int64_t Distance(DayNumber a, DayNumber b) { return a > b ? int64_t(a) - b : int64_t(b) - a; }

// An unnumbered line may take the entry when the file's numbers leave the entry to it.
bool OpenToUnnumbered(const Work& work, const EntryItem& entry) {
    return !(work.FileHasNumbers && entry.Numbered);
}

// Entries by one key in entry order, for looking up the few a line can take.
template <class Key>
std::unordered_map<Key, std::vector<size_t>> EntriesBy(const Work& work,
                                                       bool (*keep)(const Work&, const EntryItem&),
                                                       Key (*key)(const EntryItem&)) {
    std::unordered_map<Key, std::vector<size_t>> index;
    for (size_t e = 0; e < work.Entries.size(); ++e)
        if (keep(work, work.Entries[e])) index[key(work.Entries[e])].push_back(e);
    return index;
}

// Rule of the check number: same number, the same amount first, else the nearest date.
// A line of the period before may take an archive's entry as well. Then a check of this
// period that an archive holds as cleared, of the same amount: the bank shows it again.
void MatchNumberedLines(Work& work) {
    auto byNumber = EntriesBy<std::string>(
        work,
        [](const Work&, const EntryItem& e) { return e.Numbered && !e.Number.empty(); },
        [](const EntryItem& e) { return e.Number; });
    auto best = [&](const LineItem& line, bool sameAmount, bool archivesOnly) {
        size_t chosen = work.Entries.size();
        auto found = byNumber.find(line.Number);
        if (found == byNumber.end()) return chosen;
        for (size_t e : found->second) {
            const EntryItem& entry = work.Entries[e];
            if (entry.Taken) continue;
            if (archivesOnly ? entry.InAccount() : !entry.InAccount() && !line.Before) continue;
            if (sameAmount && entry.Cents != line.Cents) continue;
            if (chosen == work.Entries.size() ||
                Distance(entry.Date(), line.Date()) <
                    Distance(work.Entries[chosen].Date(), line.Date()))
                chosen = e;
        }
        return chosen;
    };
    for (bool sameAmount : {true, false}) {
        for (size_t l = 0; l < work.Lines.size(); ++l) {
            const LineItem& line = work.Lines[l];
            if (line.Taken || line.Number.empty()) continue;
            size_t chosen = best(line, sameAmount, false);
            if (chosen == work.Entries.size()) continue;
            const EntryItem& entry = work.Entries[chosen];
            MatchStatus status = !entry.InAccount()            ? MatchStatus::Earlier
                                 : entry.Cents == line.Cents ? MatchStatus::Cleared
                                                             : MatchStatus::Differs;
            if (entry.Cents == line.Cents) ++work.ExactPairs;
            work.Pair(status, {chosen}, {l});
        }
    }
    for (size_t l = 0; l < work.Lines.size(); ++l) {
        const LineItem& line = work.Lines[l];
        if (line.Taken || line.Number.empty()) continue;
        size_t chosen = best(line, true, true);
        if (chosen == work.Entries.size()) continue;
        ++work.ExactPairs;
        work.Pair(MatchStatus::Earlier, {chosen}, {l});
        work.Rows.back().ClearedBefore = true;
    }
}

// A pair that may be made: a line, an entry and its cost.
struct Edge {
    size_t Line;
    size_t Entry;
    int64_t Cost;
};

// Makes the pairs of least cost among the edges, handing each to take. Lines and entries
// that reach each other through edges make one problem, solved apart from the others:
// the same pairing as one problem of them all, in problems small enough to solve exactly.
// A problem's rows are its lines in their order, its columns its entries in theirs.
template <class Take>
void PairUp(const Work& work, const std::vector<Edge>& edges, Take take) {
    const size_t lineCount = work.Lines.size();
    std::unordered_map<size_t, size_t> group;  // lines as they are, entries after them
    auto find = [&](size_t k) {
        auto it = group.try_emplace(k, k).first;
        while (it->second != k) {
            k = it->second;
            it = group.find(k);
        }
        return k;
    };
    for (const Edge& edge : edges) {
        size_t a = find(edge.Line), b = find(lineCount + edge.Entry);
        if (a != b) group[std::max(a, b)] = std::min(a, b);
    }
    std::map<size_t, std::vector<const Edge*>> byGroup;  // by the group's first line
    for (const Edge& edge : edges) byGroup[find(edge.Line)].push_back(&edge);
    for (const auto& [root, members] : byGroup) {
        std::vector<size_t> rows, columns;
        for (const Edge* edge : members) {
            rows.push_back(edge->Line);
            columns.push_back(edge->Entry);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        PairingProblem problem;
        problem.Size(int(rows.size()), int(columns.size()));
        for (const Edge* edge : members) {
            int i = int(std::lower_bound(rows.begin(), rows.end(), edge->Line) - rows.begin());
            int j = int(std::lower_bound(columns.begin(), columns.end(), edge->Entry) -
                        columns.begin());
            problem.At(i, j) = edge->Cost;
        }
        std::vector<int> paired = BestPairing(problem);
        for (size_t i = 0; i < rows.size(); ++i)
            if (paired[i] >= 0) take(rows[i], columns[size_t(paired[i])]);
    }
}

// The entries of list dated from first to last, list being in order of date.
template <class Visit>
void EntriesDated(const Work& work, const std::vector<size_t>& list, int64_t first, int64_t last,
                  Visit visit) {
    auto from = std::lower_bound(list.begin(), list.end(), first, [&](size_t e, int64_t day) {
        return work.Entries[e].Date() < day;
    });
    for (auto it = from; it != list.end() && work.Entries[*it].Date() <= last; ++it) visit(*it);
}

// Sorts entry indexes by date, then by their order.
void ByDate(const Work& work, std::vector<size_t>& list) {
    std::sort(list.begin(), list.end(), [&](size_t a, size_t b) {
        return std::make_pair(work.Entries[a].Date(), a) < std::make_pair(work.Entries[b].Date(), b);
    });
}

// Unnumbered lines by amount and date: the most pairs, then the nearest dates, one amount
// at a time. A line of the period before may also take an archive's entry; a line just
// after it, one the account left. Lines of 0.00 say nothing about an entry, and are left
// out.
void MatchUnnumberedLines(Work& work) {
    auto byAmount = EntriesBy<int64_t>(
        work, [](const Work& w, const EntryItem& e) { return OpenToUnnumbered(w, e); },
        [](const EntryItem& e) { return e.Cents; });
    for (auto& [cents, list] : byAmount) ByDate(work, list);
    for (bool afterPeriod : {false, true}) {
        std::vector<Edge> edges;
        for (size_t l = 0; l < work.Lines.size(); ++l) {
            const LineItem& line = work.Lines[l];
            if (line.Taken || !line.Number.empty() || line.Cents == 0) continue;
            if (afterPeriod && (line.Before || !line.ArchiveWindow)) continue;
            auto found = byAmount.find(line.Cents);
            if (found == byAmount.end()) continue;
            EntriesDated(work, found->second, int64_t(line.Date()) - DaysBeforeLine,
                         int64_t(line.Date()) + DaysAfterLine, [&](size_t e) {
                             const EntryItem& entry = work.Entries[e];
                             if (entry.Taken) return;
                             if (afterPeriod ? entry.InAccount()
                                             : !entry.InAccount() && !line.Before)
                                 return;
                             edges.push_back(Edge{l, e, Distance(entry.Date(), line.Date())});
                         });
        }
        PairUp(work, edges, [&](size_t l, size_t e) {
            ++work.ExactPairs;
            work.Pair(work.Entries[e].InAccount() ? MatchStatus::Cleared : MatchStatus::Earlier,
                      {e}, {l});
        });
    }
}

int Sign(int64_t cents) { return cents > 0 ? 1 : cents < 0 ? -1 : 0; }

// What the probable pairs may use: the lines of this period left over, numbered or not,
// and the account's entries left over (these in order of date), none of 0.00.
void ProbableCandidates(const Work& work, std::vector<size_t>& lines, std::vector<size_t>& entries) {
    lines.clear();
    entries.clear();
    for (size_t l = 0; l < work.Lines.size(); ++l) {
        const LineItem& line = work.Lines[l];
        if (!line.Taken && !line.Before && line.Cents != 0) lines.push_back(l);
    }
    for (size_t e : work.EntriesByDate) {
        const EntryItem& entry = work.Entries[e];
        if (!entry.Taken && entry.InAccount() && entry.Cents != 0) entries.push_back(e);
    }
}

// Whether a probable pair may join the line and the entry: where the file numbers its
// checks, a check's entry only with a line that is a check too, numbered or not.
bool MayBeProbable(const Work& work, const LineItem& line, const EntryItem& entry) {
    return OpenToUnnumbered(work, entry) || line.MayBeCheck;
}

// The best set of 2 or 3 of candidates whose amounts add up to target: the fewest, then
// the smallest sum of distances, then the first. Empty when none does.
std::vector<size_t> FindSplit(const std::vector<size_t>& candidates, int64_t target,
                              const std::vector<int64_t>& cents,
                              const std::vector<int64_t>& distance) {
    const size_t n = std::min(candidates.size(), SplitCandidates);
    std::vector<size_t> best;
    int64_t bestDistance = 0;
    auto consider = [&](std::vector<size_t> set) {
        int64_t sum = 0;
        for (size_t k : set) sum += distance[k];
        if (!best.empty() &&
            std::make_pair(set.size(), sum) >= std::make_pair(best.size(), bestDistance))
            return;
        best = std::move(set);
        bestDistance = sum;
    };
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b) {
            if (cents[a] + cents[b] == target) consider({a, b});
            if (!best.empty() && best.size() == 2) continue;
            for (size_t c = b + 1; c < n; ++c)
                if (cents[a] + cents[b] + cents[c] == target) consider({a, b, c});
        }
    std::vector<size_t> chosen;
    for (size_t k : best) chosen.push_back(candidates[k]);
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// A line that is the sum of two or three entries near it, then an entry that is the sum
// of two or three lines near it (a deposit the bank split).
void MatchSplits(Work& work) {
    std::vector<size_t> lines, entries;
    ProbableCandidates(work, lines, entries);
    for (size_t l : lines) {
        const LineItem& line = work.Lines[l];
        std::vector<size_t> near;
        std::vector<int64_t> cents, distance;
        EntriesDated(work, entries, int64_t(line.Date()) - ProbableDays,
                     int64_t(line.Date()) + ProbableDays, [&](size_t e) {
                         const EntryItem& entry = work.Entries[e];
                         if (entry.Taken || Sign(entry.Cents) != Sign(line.Cents) ||
                             !MayBeProbable(work, line, entry))
                             return;
                         near.push_back(e);
                         cents.push_back(entry.Cents);
                         distance.push_back(Distance(entry.Date(), line.Date()));
                     });
        // In the entries' own order, so that the first of equally good sets is the one
        // first in the file.
        std::vector<size_t> order(near.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return near[a] < near[b]; });
        std::vector<size_t> sortedNear;
        std::vector<int64_t> sortedCents, sortedDistance;
        for (size_t k : order) {
            sortedNear.push_back(near[k]);
            sortedCents.push_back(cents[k]);
            sortedDistance.push_back(distance[k]);
        }
        std::vector<size_t> split = FindSplit(sortedNear, line.Cents, sortedCents, sortedDistance);
        if (!split.empty()) work.Pair(MatchStatus::Probable, split, {l});
    }
    // Lines by date, for the entries to look up the lines near them.
    std::vector<size_t> linesByDate = lines;
    std::stable_sort(linesByDate.begin(), linesByDate.end(), [&](size_t a, size_t b) {
        return work.Lines[a].Date() < work.Lines[b].Date();
    });
    std::vector<size_t> entryOrder = entries;
    std::sort(entryOrder.begin(), entryOrder.end());
    for (size_t e : entryOrder) {
        const EntryItem& entry = work.Entries[e];
        if (entry.Taken) continue;
        std::vector<size_t> near;
        std::vector<int64_t> cents, distance;
        auto from = std::lower_bound(linesByDate.begin(), linesByDate.end(),
                                     int64_t(entry.Date()) - ProbableDays,
                                     [&](size_t l, int64_t day) { return work.Lines[l].Date() < day; });
        for (auto it = from; it != linesByDate.end() &&
                             work.Lines[*it].Date() <= int64_t(entry.Date()) + ProbableDays;
             ++it) {
            const LineItem& line = work.Lines[*it];
            if (line.Taken || Sign(entry.Cents) != Sign(line.Cents) ||
                !MayBeProbable(work, line, entry))
                continue;
            near.push_back(*it);
            cents.push_back(line.Cents);
            distance.push_back(Distance(entry.Date(), line.Date()));
        }
        std::vector<size_t> split = FindSplit(near, entry.Cents, cents, distance);
        if (!split.empty()) work.Pair(MatchStatus::Probable, {e}, split);
    }
}

// Single probable pairs: the same amount outside the window (equalAmounts), or amounts
// within a tenth of the line's and dates within a few days.
void MatchProbablePairs(Work& work, bool equalAmounts) {
    std::vector<size_t> lines, entries;
    ProbableCandidates(work, lines, entries);
    std::vector<Edge> edges;
    if (equalAmounts) {
        std::unordered_map<int64_t, std::vector<size_t>> byAmount;
        for (size_t e : entries) byAmount[work.Entries[e].Cents].push_back(e);
        for (size_t l : lines) {
            const LineItem& line = work.Lines[l];
            auto found = byAmount.find(line.Cents);
            if (found == byAmount.end()) continue;
            for (size_t e : found->second)
                if (MayBeProbable(work, line, work.Entries[e]))
                    edges.push_back(Edge{
                        l, e, std::min(Distance(work.Entries[e].Date(), line.Date()), FarApart)});
        }
    } else {
        for (size_t l : lines) {
            const LineItem& line = work.Lines[l];
            EntriesDated(work, entries, int64_t(line.Date()) - ProbableDays,
                         int64_t(line.Date()) + ProbableDays, [&](size_t e) {
                             const EntryItem& entry = work.Entries[e];
                             if (Sign(entry.Cents) != Sign(line.Cents) ||
                                 !MayBeProbable(work, line, entry))
                                 return;
                             int64_t off = std::llabs(entry.Cents - line.Cents);
                             if (off * 10 > std::llabs(line.Cents)) return;
                             // The nearer amount first, by thousandths of the line's; the
                             // dates only part amounts equally near.
                             int64_t permille =
                                 int64_t(__int128(off) * 1000 / std::llabs(line.Cents));
                             edges.push_back(Edge{
                                 l, e, permille * (ProbableDays + 1) +
                                           Distance(entry.Date(), line.Date())});
                         });
        }
    }
    PairUp(work, edges, [&](size_t l, size_t e) { work.Pair(MatchStatus::Probable, {e}, {l}); });
}

void ListLeftovers(Work& work, DayNumber firstDay) {
    for (size_t e = 0; e < work.Entries.size(); ++e) {
        const EntryItem& entry = work.Entries[e];
        if (entry.Taken || !entry.InAccount() || entry.Cents == 0) continue;
        bool before = entry.Date() < firstDay;
        work.BeforeFile += before;
        if (before && !work.ListBeforeFile) continue;
        work.Rows.push_back(
            Row{before ? MatchStatus::BeforeFile : MatchStatus::Outstanding, {e}, {}});
    }
    for (size_t l = 0; l < work.Lines.size(); ++l) {
        const LineItem& line = work.Lines[l];
        if (line.Taken || line.Cents == 0) continue;
        work.Rows.push_back(
            Row{line.Before ? MatchStatus::BeforePeriod : MatchStatus::Missing, {}, {l}});
    }
}

void AddItem(Work& work, CheckEntry* entry, int file, size_t order) {
    EntryItem item;
    item.Where = MatchedEntry{entry, file, order};
    item.Cents = AmountCents(entry->Amount);
    item.Numbered = NumberDigits(entry->CheckNo.View(), item.Number);
    work.Entries.push_back(std::move(item));
}

// An archive's entries, from its list, in file order.
void AddArchive(Work& work, CheckEntry* head, int file) {
    size_t from = work.Entries.size(), k = 0;
    for (CheckEntry* entry = head; entry != nullptr; entry = entry->Next, ++k)
        if (!(entry->CheckNo == BalanceCode)) AddItem(work, entry, file, k);
    std::reverse(work.Entries.begin() + long(from), work.Entries.end());
    size_t count = k;
    for (size_t i = from; i < work.Entries.size(); ++i)
        work.Entries[i].Where.Order = count - 1 - work.Entries[i].Where.Order;
}

// The listing's order: status, then date, check number and amount; what is left equal
// goes by the lines' order and the entries' places. Each row's key is made once.
void SortRows(Work& work) {
    using Key = std::tuple<int, DayNumber, int64_t, int64_t, size_t, size_t>;
    std::vector<std::pair<Key, size_t>> keys;
    keys.reserve(work.Rows.size());
    for (size_t r = 0; r < work.Rows.size(); ++r) {
        const Row& row = work.Rows[r];
        DayNumber date = 0;
        int64_t number = 0, cents = 0;
        if (!row.Entries.empty()) {
            const EntryItem& entry = work.Entries[row.Entries.front()];
            date = entry.Date();
            number = NumberValue(entry.Number);
            cents = entry.Cents;
        } else {
            const LineItem& line = work.Lines[row.Lines.front()];
            date = line.Date();
            number = line.DigitsValue;
            cents = line.Cents;
        }
        size_t line = row.Lines.empty() ? work.Lines.size() : row.Lines.front();
        size_t entry = row.Entries.empty() ? work.Entries.size() : row.Entries.front();
        keys.emplace_back(Key{int(row.Status), date, number, cents, line, entry}, r);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Row> sorted;
    sorted.reserve(work.Rows.size());
    for (const auto& [key, r] : keys) sorted.push_back(std::move(work.Rows[r]));
    work.Rows = std::move(sorted);
}

bool LineOrder(const LineItem& a, const LineItem& b) {
    return std::tie(a.Line->Date, a.Cents, a.DigitsValue, a.Digits, a.Line->Text, a.Line->Kind,
                    a.Line->Id, a.Line->SourceLine, a.Index) <
           std::tie(b.Line->Date, b.Cents, b.DigitsValue, b.Digits, b.Line->Text, b.Line->Kind,
                    b.Line->Id, b.Line->SourceLine, b.Index);
}

// How far from the account's check numbers a number may stand and still be taken for a
// check's: a new book of checks, a few not yet entered.
constexpr int64_t CheckNumberReach = 100;

// The numbers of the checks the account and its archives hold, lowest and highest.
struct CheckNumbers {
    bool Any = false;
    int64_t Lowest = 0, Highest = 0;
    void AddRange(bool any, int64_t lowest, int64_t highest) {
        if (!any) return;
        Lowest = Any ? std::min(Lowest, lowest) : lowest;
        Highest = Any ? std::max(Highest, highest) : highest;
        Any = true;
    }
    void Add(const CheckEntry* head) {
        std::string digits;
        for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next) {
            if (!NumberDigits(entry->CheckNo.View(), digits) || digits.empty()) continue;
            int64_t value = NumberValue(digits);
            Lowest = Any ? std::min(Lowest, value) : value;
            Highest = Any ? std::max(Highest, value) : value;
            Any = true;
        }
    }
    bool Near(const std::string& digits) const {
        int64_t value = NumberValue(digits);
        return Any && digits.size() <= 18 && value >= Lowest - CheckNumberReach &&
               value <= Highest + CheckNumberReach;
    }
};

// The last day of the period before: the last statement's, when it is known, else the
// latest day of an archived entry.
DayNumber PeriodBeforeEnd(const std::vector<ArchiveEntries>& archives, DayNumber known,
                          bool& estimated) {
    estimated = known <= 0;
    if (!estimated) return known;
    DayNumber latest = NoDate;
    for (const ArchiveEntries& archive : archives)
        for (const CheckEntry* entry = archive.Head; entry != nullptr; entry = entry->Next)
            if (!(entry->CheckNo == BalanceCode) && AmountCents(entry->Amount) != 0)
                latest = std::max(latest, entry->Date);
    return latest;
}

// One transaction given twice under one id (two downloads pasted together) is one line;
// two that differ under one id are both kept, and said.
void DropRepeatedIds(Work& work) {
    std::map<std::string, size_t> first;  // id -> index into the lines kept
    std::vector<LineItem> kept;
    std::set<std::string> repeated, differing;
    for (LineItem& line : work.Lines) {
        const std::string& id = line.Line->Id;
        if (!id.empty()) {
            auto found = first.find(id);
            if (found != first.end()) {
                const LineItem& other = kept[found->second];
                if (other.Line->Date == line.Line->Date && other.Cents == line.Cents &&
                    other.Digits == line.Digits) {
                    repeated.insert(id);
                    continue;
                }
                differing.insert(id);
            } else {
                first.emplace(id, kept.size());
            }
        }
        kept.push_back(std::move(line));
    }
    work.Lines = std::move(kept);
    for (const std::string& id : repeated)
        work.Notes.push_back("transaction " + CutUtf8(id, 40) + " given twice: read once");
    for (const std::string& id : differing)
        work.Notes.push_back("transactions that differ share the id " + CutUtf8(id, 40) +
                             ": each is read");
}

bool HoldsWord(const std::string& folded, std::string_view word, bool wholeWord) {
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c & 0x80) != 0;
    };
    for (size_t at = folded.find(word); at != std::string::npos; at = folded.find(word, at + 1)) {
        if (!wholeWord) return true;
        bool startsWord = at == 0 || !letter(folded[at - 1]);
        size_t end = at + word.size();
        if (startsWord && (end >= folded.size() || !letter(folded[end]))) return true;
    }
    return false;
}

// Whether the bank's text says the line is a check ("CHECK", "CHEQUE", "CHQ").
bool TextNamesCheck(std::string_view text) {
    std::string folded = SmallLetters(text);
    // A debit card's purchase, in American banks' words.
    for (size_t at; (at = folded.find("check card")) != std::string::npos;)
        folded.replace(at, 10, "card");
    for (std::string_view word : {"check", "cheque", "chq", "chk", "scheck"})
        if (HoldsWord(folded, word, true)) return true;
    return false;
}

// Everything but the refusals. sign turns every line's amount round when it is -1.
// periodEnd and estimated are PeriodBeforeEnd's.
Work Match(const Statement& statement, const AccountSieve& sieve, const CheckNumbers& checks,
           const std::vector<CheckEntry*>& kept, const std::vector<ArchiveEntries>& archives,
           const MatchOptions& options, DayNumber periodEnd, bool estimated, int sign) {
    Work work;
    work.ListBeforeFile = options.ListBeforeFile;
    const DayNumber firstDay = StatementFirstDay(statement);

    work.Lines.reserve(statement.Lines.size());
    for (size_t i = 0; i < statement.Lines.size(); ++i) {
        const StatementLine& source = statement.Lines[i];
        LineItem line;
        line.Index = i;
        line.Line = &source;
        line.Cents = sign * AmountCents(source.Amount);
        std::string digits;
        if (NumberDigits(source.Number, digits) && !digits.empty()) line.Digits = digits;
        line.DigitsValue = NumberValue(line.Digits);
        bool saysCheck = source.Kind == "CHECK" || TextNamesCheck(source.Text);
        line.MayBeCheck = saysCheck || (!line.Digits.empty() && checks.Near(line.Digits));
        if (!line.Digits.empty() && line.MayBeCheck) line.Number = line.Digits;
        line.Before = periodEnd != NoDate && source.Date <= periodEnd;
        line.ArchiveWindow =
            periodEnd != NoDate && source.Date <= periodEnd + (estimated ? DaysAfterLine : 0);
        if (!line.Number.empty()) work.FileHasNumbers = true;
        work.Lines.push_back(std::move(line));
    }
    std::sort(work.Lines.begin(), work.Lines.end(), LineOrder);
    DropRepeatedIds(work);

    work.Entries.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) AddItem(work, kept[k], 0, k);
    for (size_t a = 0; a < archives.size(); ++a) AddArchive(work, archives[a].Head, int(a) + 1);
    work.BeforeFile = sieve.DroppedBeforeFile;
    work.EntriesByDate.resize(work.Entries.size());
    for (size_t e = 0; e < work.Entries.size(); ++e) work.EntriesByDate[e] = e;
    ByDate(work, work.EntriesByDate);

    MatchNumberedLines(work);
    MatchUnnumberedLines(work);
    MatchProbablePairs(work, true);
    MatchSplits(work);
    MatchProbablePairs(work, false);

    ListLeftovers(work, firstDay);
    SortRows(work);
    return work;
}

// Whether every line is in an archive: the file is of the period before alone.
bool AllInArchives(const Work& work) {
    bool earlier = false;
    for (const Row& row : work.Rows) {
        if (row.Lines.empty()) continue;
        if (row.Status == MatchStatus::Earlier && !row.ClearedBefore)
            earlier = true;
        else if (row.Status != MatchStatus::BeforePeriod)
            return false;
    }
    return earlier;
}

}  // namespace

DayNumber StatementFirstDay(const Statement& statement) {
    if (statement.FirstDay > 0 || statement.Lines.empty()) return statement.FirstDay;
    DayNumber first = statement.Lines.front().Date;
    for (const StatementLine& line : statement.Lines) first = std::min(first, line.Date);
    return first;
}

const char* MatchStatusName(MatchStatus status) {
    switch (status) {
        case MatchStatus::Cleared:
            return "cleared";
        case MatchStatus::Differs:
            return "differs";
        case MatchStatus::Probable:
            return "probable";
        case MatchStatus::Outstanding:
            return "outstanding";
        case MatchStatus::BeforeFile:
            return "before-file";
        case MatchStatus::Missing:
            return "missing";
        case MatchStatus::Earlier:
            return "earlier";
        case MatchStatus::BeforePeriod:
            return "before-period";
    }
    return "";
}

bool TaggedAfterMatch(MatchStatus status, const CheckEntry& entry) {
    switch (status) {
        case MatchStatus::Differs:
        case MatchStatus::Probable:
        case MatchStatus::Outstanding:
            return true;
        case MatchStatus::BeforeFile:
            return entry.Flag != 0;
        default:
            return false;
    }
}

bool TextNamesFee(std::string_view text) {
    std::string folded = SmallLetters(text);
    // Whole words in English; the German and Dutch words stand inside longer ones
    // ("Kontoführungsgebühr", "Betaalpakketkosten").
    for (std::string_view word : {"service charge", "service fee", "monthly fee",
                                  "maintenance fee", "overdraft fee", "account fee"})
        if (HoldsWord(folded, word, true)) return true;
    for (std::string_view word : {"kontof\xC3\xBChrung", "kontofuehrung", "kosten", "entgelt"})
        if (HoldsWord(folded, word, false)) return true;
    return false;
}

namespace {
// A CheckNo's number, when it is one: its digits (blanks around them allowed) as a value.
// 0 when it is no number or only zeros.
int64_t CheckNoValue(const CheckNoText& checkNo) {
    int64_t value = 0;
    bool digits = false, ended = false;
    for (char c : checkNo.View()) {
        if (c == ' ') {
            ended = digits;
            continue;
        }
        if (c < '0' || c > '9' || ended) return 0;
        value = value * 10 + (c - '0');
        digits = true;
    }
    return value;
}
constexpr unsigned SeenBits = 16;

size_t SeenBit(int64_t value, bool number) {
    uint64_t mixed = (uint64_t(value) ^ (number ? 0x9E3779B97F4A7C15ULL : 0)) * 0xFF51AFD7ED558CCDULL;
    return size_t(mixed >> (64 - SeenBits));
}

bool MaySee(const std::vector<uint64_t>& seen, int64_t value, bool number) {
    size_t bit = SeenBit(value, number);
    return (seen[bit / 64] >> (bit % 64)) & 1;
}
}  // namespace

AccountSieve::AccountSieve(const Statement& statement, bool keepAll) : KeepAll(keepAll) {
    int64_t first = StatementFirstDay(statement);
    for (const StatementLine& line : statement.Lines) {
        first = std::min<int64_t>(first, line.Date);
        int64_t cents = ::AmountCents(line.Amount);
        Cents.push_back(cents);
        Cents.push_back(-cents);
        std::string digits;
        if (NumberDigits(line.Number, digits) && NumberValue(digits) != 0)
            Numbers.push_back(NumberValue(digits));
    }
    ReachDay = first - DaysBeforeLine;
    std::sort(Cents.begin(), Cents.end());
    std::sort(Numbers.begin(), Numbers.end());
    Seen.assign((size_t(1) << SeenBits) / 64, 0);
    auto see = [&](int64_t value, bool number) {
        size_t bit = SeenBit(value, number);
        Seen[bit / 64] |= uint64_t(1) << (bit % 64);
    };
    for (int64_t cents : Cents) see(cents, false);
    for (int64_t number : Numbers) see(number, true);
}

bool AccountSieve::Keep(const CheckEntry& entry) {
    if (entry.CheckNo == BalanceCode) {
        if (entry.Flag == 0) DroppedUntagged += entry.Amount;
        return false;
    }
    int64_t number = CheckNoValue(entry.CheckNo);
    if (number != 0) {
        LowestCheck = AnyCheck ? std::min(LowestCheck, number) : number;
        HighestCheck = AnyCheck ? std::max(HighestCheck, number) : number;
        AnyCheck = true;
    }
    if (KeepAll || entry.Date >= ReachDay) return true;
    int64_t cents = ::AmountCents(entry.Amount);
    if (MaySee(Seen, cents, false) && std::binary_search(Cents.begin(), Cents.end(), cents))
        return true;
    if (number != 0 && MaySee(Seen, number, true) &&
        std::binary_search(Numbers.begin(), Numbers.end(), number))
        return true;
    // Dated before the reach of every line: an entry before the file.
    if (cents != 0) ++DroppedBeforeFile;
    if (entry.Flag == 0) DroppedUntagged += entry.Amount;
    return false;
}

bool MatchStatement(const Statement& statement, CheckEntry* accountHead,
                    const std::vector<ArchiveEntries>& archives, MatchResult& result,
                    std::string& reason, const MatchOptions& options) {
    AccountSieve sieve(statement, options.ListBeforeFile);
    std::vector<CheckEntry*> kept;
    for (CheckEntry* entry = accountHead; entry != nullptr; entry = entry->Next)
        if (sieve.Keep(*entry)) kept.push_back(entry);
    std::reverse(kept.begin(), kept.end());
    return MatchSievedStatement(statement, sieve, kept, archives, result, reason, options);
}

bool MatchSievedStatement(const Statement& statement, const AccountSieve& sieve,
                          const std::vector<CheckEntry*>& kept,
                          const std::vector<ArchiveEntries>& archives, MatchResult& result,
                          std::string& reason, const MatchOptions& options) {
    result = MatchResult{};
    reason.clear();
    CheckNumbers checks;
    checks.AddRange(sieve.AnyCheck, sieve.LowestCheck, sieve.HighestCheck);
    for (const ArchiveEntries& archive : archives) checks.Add(archive.Head);
    bool estimated = true;
    const DayNumber periodEnd = PeriodBeforeEnd(archives, options.PeriodBeforeEnd, estimated);
    Work work = Match(statement, sieve, checks, kept, archives, options, periodEnd, estimated, 1);
    if (AllInArchives(work)) {
        reason = "already balanced";
        return false;
    }
    // The signs turned round can only pair lines whose turned amount some entry has: where
    // the matching paired as many already, it need not be tried.
    std::unordered_set<int64_t> entryCents;
    for (const EntryItem& entry : work.Entries) entryCents.insert(entry.Cents);
    size_t reversible = 0;
    for (const LineItem& line : work.Lines) reversible += entryCents.count(-line.Cents);
    if (reversible > work.ExactPairs &&
        Match(statement, sieve, checks, kept, archives, options, periodEnd, estimated, -1)
                .ExactPairs > work.ExactPairs) {
        reason = "amounts appear reversed (credit card?)";
        return false;
    }

    result.ExactPairs = work.ExactPairs;
    result.BeforeFileCount = work.BeforeFile;
    result.LineChecks.assign(statement.Lines.size(), std::string());
    for (const LineItem& line : work.Lines) result.LineChecks[line.Index] = line.Number;
    result.Notes = work.Notes;
    for (const ArchiveEntries& archive : archives) result.ArchiveNames.push_back(archive.Name);
    std::vector<std::string> again;
    std::vector<int> statusOf(work.Entries.size(), -1);
    for (const Row& row : work.Rows) {
        MatchRow out;
        out.Status = row.Status;
        out.ClearedBefore = row.ClearedBefore;
        for (size_t e : row.Entries) {
            out.Entries.push_back(work.Entries[e].Where);
            statusOf[e] = int(row.Status);
        }
        for (size_t l : row.Lines) out.Lines.push_back(work.Lines[l].Index);
        if (row.ClearedBefore) {
            const LineItem& line = work.Lines[row.Lines.front()];
            const EntryItem& entry = work.Entries[row.Entries.front()];
            again.push_back("check " + line.Number + " of " + IsoDateText(line.Date()) +
                            " was cleared before: " + archives[size_t(entry.Where.File - 1)].Name +
                            ", " + IsoDateText(entry.Date()));
        }
        result.Rows.push_back(std::move(out));
    }
    std::sort(again.begin(), again.end());
    result.Notes.insert(result.Notes.end(), again.begin(), again.end());

    // The entries the sieve dropped, then those the matching saw, as the tags will be.
    result.Cleared = sieve.DroppedUntagged;
    for (size_t e = 0; e < work.Entries.size(); ++e) {
        const EntryItem& item = work.Entries[e];
        if (!item.InAccount()) continue;
        const CheckEntry& entry = *item.Where.Entry;
        bool tagged = statusOf[e] < 0 ? entry.Flag != 0
                                      : TaggedAfterMatch(MatchStatus(statusOf[e]), entry);
        if (!tagged) result.Cleared += entry.Amount;
    }
    result.BalanceKnown = statement.BalanceKnown;
    result.StatementBalance = statement.Balance;
    if (result.BalanceKnown) result.Difference = result.StatementBalance - result.Cleared;
    return true;
}

void ApplyMatchTags(const MatchResult& result, CheckEntry* accountHead) {
    if (accountHead == nullptr) return;
    // The result's account entries are the list's own: only theirs change.
    for (const MatchRow& row : result.Rows)
        for (const MatchedEntry& matched : row.Entries)
            if (matched.File == 0)
                matched.Entry->Flag = TaggedAfterMatch(row.Status, *matched.Entry) ? 1 : 0;
}
