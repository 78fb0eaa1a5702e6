// Fuzz test of the statement's matching: accounts, an archive and statements made from
// the input. Every line and every entry is listed at most once, each where its status
// says it belongs, those that must be listed are, the cleared sum adds up, the entries
// before the file only counted change nothing else, and the lines in reverse order give
// the same listing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "account/entries.h"
#include "fuzz_common.h"
#include "statement/match_report.h"
#include "statement/matching.h"

namespace {

// The fuzz input as a stream of decisions. Next gives 0 once the bytes run out, so a short input
// still decodes, while the loops that build lists ask Left first and stop instead of filling up
// with zero entries.
struct Bytes {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    uint8_t Next() { return At < Size ? Data[At++] : 0; }
    bool Left() const { return At < Size; }
};

constexpr DayNumber Start = 154900;  // February 2024
const double Amounts[] = {-20.00, -50.00, -45.00, 300.00, 150.00, -9.99, 0.00, -100.00};
const char* const Codes[] = {"DEP", "TELR", "SC", "BAL", "101", "102", "0103", "XDEP"};

// Bytes below 192 pick from the short table, so equal amounts turn up often and matches compete.
// The rest give steps of 2.5 from -80 to 77.5: 200 gives -60, and 224 gives 0.
double AmountFrom(uint8_t b) {
    if (b < 192) return Amounts[b % 8];
    return (int(b) - 224) * 2.5;
}

// Each entry is put in front of the last, so the list runs opposite to the input. The caller owns
// it and must release it; no entries give nullptr.
CheckEntry* MakeList(Bytes& in, size_t count) {
    CheckEntry* head = nullptr;
    for (size_t i = 0; i < count && in.Left(); ++i) {
        // One declaration each, in this order: the bytes are read left to right, so a saved input
        // always decodes to the same entry.
        uint8_t kind = in.Next(), day = in.Next(), amount = in.Next();
        CheckEntry* entry = new CheckEntry(Codes[kind % 8], Start + day % 90, AmountFrom(amount),
                                           0, nullptr, head);
        if (head != nullptr) head->Prev = entry;
        head = entry;
    }
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    size_t entries = in.Next() % 24, archived = in.Next() % 12, lines = in.Next() % 24;
    CheckEntry* account = MakeList(in, entries);
    CheckEntry* archive = MakeList(in, archived);
    Statement statement;
    for (size_t i = 0; i < lines && in.Left(); ++i) {
        uint8_t day = in.Next(), amount = in.Next(), number = in.Next();
        StatementLine line;
        line.Date = Start + day % 90;
        line.Amount = AmountFrom(amount);
        // One byte sets both number and text: 16 gives "101" and "B", while 17 leaves the number
        // empty.
        if (number % 4 == 0) line.Number = std::to_string(100 + number % 5);
        line.Text = std::string(1, char('A' + number % 3));
        line.SourceLine = int(i) + 1;
        statement.Lines.push_back(line);
    }
    // An odd byte takes a second one for a day within the first 60 of the 90 that dates span, so
    // entries and lines can fall on either side of it.
    statement.FirstDay = in.Next() % 2 ? Start + in.Next() % 60 : 0;
    std::vector<ArchiveEntries> archives;
    if (archive != nullptr) archives.push_back(ArchiveEntries{"FEB24.DAT", archive});

    MatchResult result;
    std::string reason;
    if (MatchStatement(statement, account, archives, result, reason)) {
        std::map<const CheckEntry*, int> seenEntries;
        std::vector<int> seenLines(statement.Lines.size(), 0);
        for (const MatchRow& row : result.Rows) {
            FUZZ_CHECK(!row.Entries.empty() || !row.Lines.empty());
            // A row may join one entry to several lines or several entries to one line, but never
            // several to several.
            FUZZ_CHECK(row.Entries.size() <= 1 || row.Lines.size() <= 1);
            for (const MatchedEntry& e : row.Entries) {
                FUZZ_CHECK(++seenEntries[e.Entry] == 1);
                FUZZ_CHECK(!(e.Entry->CheckNo == BalanceCode));
                FUZZ_CHECK((e.File != 0) == (row.Status == MatchStatus::Earlier));
            }
            for (size_t l : row.Lines) FUZZ_CHECK(++seenLines[l] == 1);
            bool lineAlone = row.Status == MatchStatus::Missing ||
                             row.Status == MatchStatus::BeforePeriod;
            // Checked both ways: these statuses have no entries, and a row with no entries has one
            // of these statuses.
            FUZZ_CHECK(lineAlone == row.Entries.empty());
            bool entryAlone = row.Status == MatchStatus::Outstanding ||
                              row.Status == MatchStatus::BeforeFile;
            FUZZ_CHECK(entryAlone == row.Lines.empty());
        }
        // Lines that round to zero cents may be left out; the others must have been seen.
        for (size_t l = 0; l < statement.Lines.size(); ++l)
            if (std::llround(statement.Lines[l].Amount * 100) != 0) FUZZ_CHECK(seenLines[l] == 1);
        // The cleared sum is the account's total less what stays tagged. With -20, 300 and a
        // tagged -50, the total is 230 and cleared must be 280. Balance entries count in the total
        // though no row lists them.
        double total = 0, tagged = 0;
        for (const CheckEntry* e = account; e != nullptr; e = e->Next) {
            total += e->Amount;
            bool listed = seenEntries.count(e) != 0;
            if (!(e->CheckNo == BalanceCode) && std::llround(e->Amount * 100) != 0)
                FUZZ_CHECK(listed);
        }
        for (const MatchRow& row : result.Rows)
            for (const MatchedEntry& e : row.Entries)
                if (e.File == 0 && TaggedAfterMatch(row.Status, *e.Entry)) tagged += e.Entry->Amount;
        FUZZ_CHECK(std::fabs(total - tagged - result.Cleared) < 0.005);

        // The entries before the file only counted: the same rows but theirs, the same sum.
        MatchOptions counted;
        counted.ListBeforeFile = false;
        MatchResult brief;
        std::string briefWhy;
        FUZZ_CHECK(MatchStatement(statement, account, archives, brief, briefWhy, counted));
        // These point into result.Rows, which must not change until the comparison is done.
        std::vector<const MatchRow*> listed;
        for (const MatchRow& row : result.Rows)
            if (row.Status != MatchStatus::BeforeFile) listed.push_back(&row);
        FUZZ_CHECK(listed.size() == brief.Rows.size());
        for (size_t r = 0; r < listed.size() && r < brief.Rows.size(); ++r) {
            FUZZ_CHECK(listed[r]->Status == brief.Rows[r].Status);
            FUZZ_CHECK(listed[r]->Lines == brief.Rows[r].Lines);
            FUZZ_CHECK(listed[r]->Entries.size() == brief.Rows[r].Entries.size());
            // Both runs read the same lists, so the same entry has the same address.
            for (size_t e = 0; e < listed[r]->Entries.size() && e < brief.Rows[r].Entries.size(); ++e)
                FUZZ_CHECK(listed[r]->Entries[e].Entry == brief.Rows[r].Entries[e].Entry);
        }
        FUZZ_CHECK(brief.BeforeFileCount == result.BeforeFileCount);
        FUZZ_CHECK(std::fabs(brief.Cleared - result.Cleared) < 0.005);

        Statement reversed = statement;
        std::reverse(reversed.Lines.begin(), reversed.Lines.end());
        MatchResult again;
        std::string why;
        FUZZ_CHECK(MatchStatement(reversed, account, archives, again, why));
        // Rows hold line indexes, which reversal changes: of three lines, 0 becomes 2. The
        // listings are compared instead, each made with its own statement.
        FUZZ_CHECK(MatchCsv(reversed, again) == MatchCsv(statement, result));
    }
    // Reached after a refused match too, and only once the rows pointing at these entries are no
    // longer read.
    ReleaseEntries(account);
    ReleaseEntries(archive);
    return 0;
}
