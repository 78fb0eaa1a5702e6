// The command line's matching: the account files read as the program reads them, the
// statement read, the rows written as CSV. Nothing here draws, waits or writes a file.
#include "statement/match_report.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <list>
#include <new>

#include "account/account_files.h"
#include "account/account_names.h"
#include "account/account_reader.h"
#include "account/entries.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/directory_names.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"
#include "statement/date_order.h"
#include "support/calendar.h"
#include "support/text.h"

namespace {

// Rounds to whole cents, halves away from zero, and writes the sign apart from the digits. For
// -0.05, cents is -5 and magnitude 5, giving "-0.05"; dividing -5 by 100 would give 0 and lose the
// sign. An amount of -0.001 rounds to 0 cents and comes out as "0.00", without a minus.
std::string AmountText(double amount) {
    // The largest double has 309 digits before the point, so with sign, point, two decimals and
    // the closing zero it still fits.
    char text[400];
    // Below this bound the cents stay under 1e17, well inside a long long. Larger amounts,
    // infinities and NaN fail the test and go to the plain format, as llround could not hold them.
    if (std::fabs(amount) < 1e15) {
        long long cents = std::llround(amount * 100.0);
        unsigned long long magnitude = cents < 0 ? 0ULL - (unsigned long long)cents : cents;
        std::snprintf(text, sizeof text, "%s%llu.%02llu", cents < 0 ? "-" : "", magnitude / 100,
                      magnitude % 100);
    } else {
        std::snprintf(text, sizeof text, "%.2f", amount);
    }
    return text;
}

// The fields stand in the order of MatchCsvHeader. A null entry leaves the number, date and amount
// empty and a null line the four statement fields, so the record has eight fields either way.
std::string Record(MatchStatus status, const CheckEntry* entry, const StatementLine* line) {
    std::string fields[8];
    fields[0] = MatchStatusName(status);
    if (entry != nullptr) {
        fields[1] = Cp437ToUtf8(entry->CheckNo.View());
        fields[2] = IsoDateText(entry->Date);
        fields[3] = AmountText(entry->Amount);
    }
    if (line != nullptr) {
        fields[4] = IsoDateText(line->Date);
        fields[5] = line->Number;
        fields[6] = AmountText(line->Amount);
        fields[7] = line->Text;
    }
    std::string record;
    for (size_t i = 0; i < 8; ++i) {
        if (i > 0) record += ',';
        record += CsvField(fields[i]);
    }
    return record + "\n";
}

// The list of one account file, or false with why; a missing file is no account.
bool LoadFile(const std::string& name, const std::string& shown, CheckEntry*& head,
              std::string& whyNot) {
    head = nullptr;
    TextChannel channel;
    if (!OpenAccountFile(channel, name, shown, whyNot)) return false;
    // ReadEntries builds its list in these globals, so they start empty here and are emptied again
    // once head has taken the list over. Otherwise the next file's entries could join this list.
    EntryListHead = CurrentEntry = nullptr;
    ReadResult read = ReadEntries(channel, true);
    IoCode failed = read.OutOfMemory ? IoNoMemory : channel.ReadFailure();
    channel.Close();
    IoResult();
    head = EntryListHead;
    EntryListHead = CurrentEntry = nullptr;
    // A read that stopped partway may have left a partial list; it is released here, so the caller
    // gets either the whole list or null.
    if (failed != 0) {
        ReleaseEntries(head);
        head = nullptr;
        whyNot = shown + ": " + IoErrorText(failed);
        return false;
    }
    return true;
}

// Looks at the whole list, as nothing here relies on its order; an empty list gives NoDate.
DayNumber LatestDate(const CheckEntry* head) {
    DayNumber latest = NoDate;
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        latest = std::max(latest, entry->Date);
    return latest;
}

std::string Shown(const std::string& name) {
    std::string directory = CurrentDirectory();
    return directory.empty() ? name : directory + "/" + name;
}

// The account file read a piece at a time: only the entries the statement can reach are
// kept, so that a long account costs little more memory than a short one.
bool SieveAccount(const std::string& name, AccountSieve& sieve, std::vector<CheckEntry>& kept,
                  std::string& whyNot) {
    TextChannel channel;
    if (!OpenAccountFile(channel, name, Shown(name), whyNot)) return false;
    // Running out of memory while keeping an entry is caught inside the visitor and remembered, so
    // the exception does not pass through the scan. Later entries are then skipped, and the
    // account is reported as unread.
    bool noMemory = false;
    auto visit = [&](const CheckEntry& entry) {
        if (noMemory || !sieve.Keep(entry)) return;
        try {
            kept.push_back(entry);
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
    };
    ReadResult read = ScanEntriesWith(channel, visit);
    IoCode failed = read.OutOfMemory || noMemory ? IoNoMemory : channel.ReadFailure();
    channel.Close();
    IoResult();
    if (failed != 0) {
        whyNot = Shown(name) + ": " + IoErrorText(failed);
        return false;
    }
    return true;
}

}  // namespace

// Archives holds the same pointers as Heads, so only Heads is released; a copy of the struct would
// release each list twice.
LoadedArchives::~LoadedArchives() {
    for (CheckEntry* head : Heads) ReleaseEntries(head);
}

bool LoadArchives(LoadedArchives& loaded, std::string& whyNot) {
    std::vector<std::string> names;
    std::string why;
    if (!CurrentDirectoryNames(names, why)) {
        whyNot = Shown(".") + ": " + why;
        return false;
    }
    std::vector<ArchiveEntries> found;
    for (const std::string& name : names) {
        if (!IsArchiveName(name)) continue;
        CheckEntry* head = nullptr;
        if (!LoadFile(name, Shown(name), head, whyNot)) return false;
        // Handed over before the next file is opened, so that a failure at a later archive still
        // leaves this list to be released by the destructor.
        loaded.Heads.push_back(head);
        found.push_back(ArchiveEntries{name, head});
    }
    // The most recent period first: it is the likeliest to hold a line the files share.
    std::vector<std::pair<DayNumber, size_t>> order;
    // Pairs each latest date with its place in found. Latest days 100, 300 and 200 sort to places
    // 1, 2, 0; archives with equal dates keep the order of the names.
    for (size_t i = 0; i < found.size(); ++i) order.emplace_back(LatestDate(found[i].Head), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    loaded.Archives.clear();
    for (const auto& [latest, i] : order) loaded.Archives.push_back(found[i]);
    return true;
}

std::string MatchCsv(const Statement& statement, const MatchResult& result) {
    std::string csv = MatchCsvHeader;
    for (const MatchRow& row : result.Rows) {
        // A row with one line and three entries gives three records: k runs past the single line,
        // and the min below repeats it. An empty side stays null, which also keeps size() - 1 from
        // wrapping round.
        size_t records = std::max<size_t>({row.Entries.size(), row.Lines.size(), 1});
        for (size_t k = 0; k < records; ++k) {
            const CheckEntry* entry = nullptr;
            const StatementLine* line = nullptr;
            if (!row.Entries.empty())
                entry = row.Entries[std::min(k, row.Entries.size() - 1)].Entry;
            if (!row.Lines.empty())
                line = &statement.Lines[row.Lines[std::min(k, row.Lines.size() - 1)]];
            csv += Record(row.Status, entry, line);
        }
    }
    return csv;
}

std::string MatchSummary(const Statement& statement, const MatchResult& result) {
    std::string text;
    if (result.BalanceKnown)
        text = "statement " + AmountText(result.StatementBalance) + "  cleared " +
               AmountText(result.Cleared) + "  difference " + AmountText(result.Difference) + "\n";
    else
        text = "statement balance unknown\n";
    for (const std::string& note : statement.Notes) text += note + "\n";
    for (const std::string& note : result.Notes) text += note + "\n";
    if (result.BeforeFileCount == 0) return text;
    text += "file starts " + IsoDateText(StatementFirstDay(statement)) + "\n";
    // Judged by the rows themselves, not by the option: the count is written only when no row
    // already shows these entries.
    bool listed = std::any_of(result.Rows.begin(), result.Rows.end(), [](const MatchRow& row) {
        return row.Status == MatchStatus::BeforeFile;
    });
    if (!listed) {
        size_t count = result.BeforeFileCount;
        text += std::to_string(count) + (count == 1 ? " entry" : " entries") +
                " before the file, tags as they are (--before-file lists them)\n";
    }
    return text;
}

namespace {
// The matching of the statement against the account as the sieve for its lines keeps it
// in entries, which the result's rows point into; the file read once for it.
bool SieveAndMatch(const Statement& statement, bool beforeFile, const LoadedArchives& archives,
                   std::vector<CheckEntry>& entries, MatchResult& result, std::string& reason,
                   std::string& whyNot) {
    // The sieve adds up what it drops while the account is scanned, and the matching needs those
    // totals for the cleared balance. Each matching therefore takes a new sieve, and the scan
    // comes first.
    AccountSieve sieve(statement, beforeFile);
    if (!SieveAccount(CurrentAccountName, sieve, entries, whyNot)) return false;
    std::vector<CheckEntry*> kept;
    kept.reserve(entries.size());
    // Pointers are taken only now that entries has stopped growing, as growth could move its
    // elements. The result's rows keep these pointers, so entries must outlive the result and stay
    // unchanged in size.
    for (CheckEntry& entry : entries) kept.push_back(&entry);
    MatchOptions options;
    options.ListBeforeFile = beforeFile;
    if (MatchSievedStatement(statement, sieve, kept, archives.Archives, result, reason, options))
        return true;
    // An empty whyNot tells the caller that the statement was refused, with the cause in reason,
    // and not that the account could not be read.
    whyNot.clear();
    return false;
}
}  // namespace

bool RunMatch(const std::string& path, const std::string& account, bool beforeFile,
              std::FILE* out, std::FILE* err, std::string& whyNot) {
    Statement statement;
    if (!ReadStatementFile(path, account, statement, whyNot)) return false;
    LoadedArchives archives;
    if (!LoadArchives(archives, whyNot)) return false;
    MatchResult result;
    std::string reason;
    // Where the file leaves the order of day and month open, each reading is matched on
    // its own, as the lines each reaches differ.
    std::string unread;
    // Each reading's entries live while its result is looked at.
    std::list<std::vector<CheckEntry>> tries;
    bool settled = SettleStatementDates(
        statement, TodayDayNumber(),
        [&](const Statement& reading, MatchResult& tried) {
            std::string refused;
            return SieveAndMatch(reading, false, archives, tries.emplace_back(), tried, refused,
                                 unread);
        },
        reason);
    // The date order is settled, so the trial entries can go before the account is read again for
    // the final matching.
    tries.clear();
    if (!unread.empty()) {
        whyNot = unread;
        return false;
    }
    // From here an empty whyNot means a refusal, by the dates or by the matching, and is answered
    // with reason; anything else is a read failure and is passed on as it stands.
    whyNot.clear();
    std::vector<CheckEntry> entries;
    if (!settled ||
        !SieveAndMatch(statement, beforeFile, archives, entries, result, reason, whyNot)) {
        if (!whyNot.empty()) return false;
        whyNot = path + ": " + reason;
        return false;
    }
    std::string csv = MatchCsv(statement, result);
    std::string summary = MatchSummary(statement, result);
    std::fputs(summary.c_str(), err);
    // The flush brings out write errors that buffering would otherwise hide until the stream is
    // closed.
    if (std::fwrite(csv.data(), 1, csv.size(), out) != csv.size() || std::fflush(out) != 0) {
        whyNot = "writing the matching: " + IoErrorText(IoCodeFromErrno(errno));
        return false;
    }
    return true;
}
