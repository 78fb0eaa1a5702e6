// The matching of a bank statement's lines to the account's entries: which entries the
// bank has cleared, which it shows with another amount, which are still outstanding, and
// which lines the account lacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/entries.h"
#include "statement/statement.h"

// In the order the rows are listed.
enum class MatchStatus {
    Cleared,       // line and entry agree
    Differs,       // a check of that number with another amount: the entry is tagged
    Probable,      // likely the same (amounts near, dates near, or a split): not cleared
    Outstanding,   // an entry the bank has not shown: it will be tagged
    BeforeFile,    // an entry dated before the file starts: its tag is left as it is
    Missing,       // a line the account lacks
    Earlier,       // a line of the period before, found in an archive
    BeforePeriod,  // a line of the period before that matches nothing: never to be added
};

// The name the listing gives a status: "cleared", "differs", ...
const char* MatchStatusName(MatchStatus status);

// An archive of the data directory (MMMYY.DAT, MMMYY-N.DAT) as a list from its head, the
// last entry read, as the account's list is.
struct ArchiveEntries {
    std::string Name;
    CheckEntry* Head = nullptr;
};

// One entry as the matching found it: in the account (File 0) or in archive File - 1,
// at place Order of its file (0 the first in the file). Entry is the caller's own, in the
// list the caller gave: the matching only reads it, and the caller changes its account's
// entries through the result.
struct MatchedEntry {
    CheckEntry* Entry = nullptr;
    int File = 0;
    size_t Order = 0;
};

struct MatchRow {
    MatchStatus Status = MatchStatus::Outstanding;
    // An earlier row whose line is dated after the period before: a check the bank shows
    // again that an archive holds as cleared. Not for adding unless the user says so.
    bool ClearedBefore = false;
    std::vector<MatchedEntry> Entries;  // none for a line alone; several for a split
    std::vector<size_t> Lines;          // indexes into Statement.Lines; several for a deposit
                                        // the bank split
};

struct MatchResult {
    std::vector<MatchRow> Rows;  // by status, then date, check number and amount
    // The sum of the account's entries that stay untagged: the cleared ones, and the
    // BAL, before-file and 0.00 entries whose Flag is 0.
    double Cleared = 0;
    bool BalanceKnown = false;
    double StatementBalance = 0;
    double Difference = 0;  // StatementBalance - Cleared, when the balance is known
    // Pairs of the same amount to the cent: what the refusal of reversed signs counts.
    size_t ExactPairs = 0;
    // The account's entries dated before the file, whether or not Rows lists them.
    size_t BeforeFileCount = 0;
    // For each of the statement's lines: the check number it is taken to carry, empty when
    // it is no check (a trace number on a card payment is none).
    std::vector<std::string> LineChecks;
    // What the matching decided that the rows alone do not say, one line each: a
    // transaction the file gives twice, a check cleared in an archive before.
    std::vector<std::string> Notes;
    // The names of the archives, by MatchedEntry.File - 1.
    std::vector<std::string> ArchiveNames;
};

struct MatchOptions {
    // The last day of the statement the period before was balanced with, when known
    // (0: not known; the archives' own entries then tell where that period ended).
    DayNumber PeriodBeforeEnd = 0;
    // False: the entries before the file are only counted, not listed.
    bool ListBeforeFile = true;
};

// Matches the statement's lines to the entries of the account (the list from accountHead,
// as loaded) and to those of the archives: a line that an archived entry takes is of the
// period before. Which lines are of that period is told by the archives' contents and by
// options.PeriodBeforeEnd, never by the date of the account's BAL. Nothing is changed.
// False with the reason when the statement is refused: "already balanced" (every line is
// in an archive) or "amounts appear reversed (credit card?)". The result does not depend
// on the order of the statement's lines.
bool MatchStatement(const Statement& statement, CheckEntry* accountHead,
                    const std::vector<ArchiveEntries>& archives, MatchResult& result,
                    std::string& reason, const MatchOptions& options = {});

// One pass over the account's entries, whatever holds them, keeping those the statement's
// lines can reach. In a long account most entries lie long before the file: the matching
// only counts them and adds up the untagged ones, which keep their tags.
class AccountSieve {
  public:
    // keepAll: every entry but the BAL ones is kept (the entries before the file are to
    // be listed).
    AccountSieve(const Statement& statement, bool keepAll);
    // Whether the matching must see the entry; when not, it is counted here.
    bool Keep(const CheckEntry& entry);

    // What the pass found, for the matching.
    bool KeepAll = false;
    int64_t ReachDay = 0;             // an entry from this day on may be any line's
    std::vector<int64_t> Cents;       // the lines' amounts, either sign, sorted
    std::vector<int64_t> Numbers;     // the lines' numbers, sorted
    // A bit for each of the values above by their hash: nearly every entry is let go on
    // one look.
    std::vector<uint64_t> Seen;
    bool AnyCheck = false;            // the account's check numbers, lowest and highest
    int64_t LowestCheck = 0, HighestCheck = 0;
    size_t DroppedBeforeFile = 0;     // entries not kept, of an amount, not BAL
    double DroppedUntagged = 0;       // the sum of those not kept whose Flag is 0
};

// MatchStatement for an account given as the entries sieve kept, in file order; the
// sieve has seen every entry of the account.
bool MatchSievedStatement(const Statement& statement, const AccountSieve& sieve,
                          const std::vector<CheckEntry*>& kept,
                          const std::vector<ArchiveEntries>& archives, MatchResult& result,
                          std::string& reason, const MatchOptions& options);

// Whether the bank's text names a fee or a service charge ("SERVICE CHARGE", "MONTHLY
// FEE", "Kontoführung", ...), whatever its case.
bool TextNamesFee(std::string_view text);

// The file's first day: its own start date, else its earliest line's.
DayNumber StatementFirstDay(const Statement& statement);

// Whether the matching leaves an account entry of that status tagged as uncleared; the
// before-file status keeps the entry's own Flag.
bool TaggedAfterMatch(MatchStatus status, const CheckEntry& entry);

// The Flag of every account entry in the result set to what the matching makes it
// (entries the result does not list keep theirs), for the balancing screen.
void ApplyMatchTags(const MatchResult& result, CheckEntry* accountHead);
