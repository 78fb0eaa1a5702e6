// F3 on the balancing screen: the prompts on row 4, the reading and the matching, the
// review and what it changes in the list.
#include "operations/statement_balancing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "account/entries.h"
#include "account/short_date.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "operations/account_loading.h"
#include "operations/balancing.h"
#include "operations/bank_texts.h"
#include "operations/path_field.h"
#include "operations/statement_review.h"
#include "platform/console_io.h"
#include "platform/keyboard.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/durable_steps.h"
#include "platform/machine.h"
#include "platform/path_names.h"
#include "platform/screen.h"
#include "statement/date_order.h"
#include "statement/match_report.h"
#include "statement/matching.h"
#include "statement/statement.h"
#include "support/numbers.h"
#include "support/text.h"

namespace {
// Row 4 of the screen, row 3 of the working window.
constexpr int PromptRow = 3, PromptColumn = 19, RowWidth = 77;
constexpr int RowLeft = 2, RowRight = 79, ScreenRow = 4;
constexpr int FieldEnd = 77;  // the window's last column is left free for the cursor's sake

// A statement line as it can be found again in the same file read once more.
struct LineKey {
    DayNumber Date = 0;
    int64_t Amount = 0;
    std::string Number, Text;
    bool operator==(const LineKey&) const = default;
};

LineKey KeyOf(const StatementLine& line) {
    return LineKey{line.Date, AmountCents(line.Amount), line.Number, line.Text};
}

// Lines settled with entries by hand (paired, or the bank's amount taken), and missing
// lines the user chose not to add.
struct SettledByHand {
    std::vector<LineKey> Lines;
    std::vector<CheckEntry*> Entries;
};
std::vector<SettledByHand> Settled;
std::vector<LineKey> NotAdded;

std::vector<LineKey> KeysOf(const Statement& statement, const MatchRow& row) {
    std::vector<LineKey> keys;
    for (size_t index : row.Lines) keys.push_back(KeyOf(statement.Lines[index]));
    return keys;
}

bool HoldsOnly(const MatchRow& row, const std::vector<CheckEntry*>& entries) {
    if (row.Entries.size() != entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (row.Entries[i].Entry != entries[i] || row.Entries[i].File != 0) return false;
    return true;
}

// What was settled by hand before counts as cleared again: the line's row becomes a
// cleared one, and the entries leave the outstanding rows.
void ApplySettled(const Statement& statement, MatchResult& result) {
    for (const SettledByHand& settled : Settled) {
        auto row = std::find_if(result.Rows.begin(), result.Rows.end(), [&](const MatchRow& r) {
            return (r.Status == MatchStatus::Missing || r.Status == MatchStatus::Probable ||
                    r.Status == MatchStatus::Differs) &&
                   KeysOf(statement, r) == settled.Lines;
        });
        if (row == result.Rows.end()) continue;
        bool own = HoldsOnly(*row, settled.Entries);
        std::vector<size_t> outstanding;
        for (CheckEntry* entry : settled.Entries)
            for (size_t i = 0; i < result.Rows.size(); ++i)
                if (result.Rows[i].Status == MatchStatus::Outstanding && HoldsOnly(result.Rows[i], {entry}))
                    outstanding.push_back(i);
        if (!own && outstanding.size() != settled.Entries.size()) continue;
        row->Status = MatchStatus::Cleared;
        row->Entries.clear();
        for (CheckEntry* entry : settled.Entries) row->Entries.push_back(MatchedEntry{entry, 0, 0});
        if (!own) {
            std::sort(outstanding.rbegin(), outstanding.rend());
            for (size_t i : outstanding) result.Rows.erase(result.Rows.begin() + long(i));
        }
    }
}

// The cells of row 4, to put back when a prompt is left with Esc.
struct SavedRow {
    uint8_t Cells[(RowRight - RowLeft + 1) * 2] = {};
    void Save() {
        uint8_t* buffer = Cells;
        SaveScreenBlock(RowLeft, ScreenRow, RowRight, ScreenRow, false, buffer);
    }
    void Restore() {
        uint8_t* buffer = Cells;
        RestoreScreenBlock(RowLeft, ScreenRow, RowRight, ScreenRow, false, buffer);
    }
};

// The prompt in colour 14 from screen column 20, and its field after it. Caps Lock is
// off while a name is typed: file names are not upper case.
bool Ask(const std::string& prompt, PathFieldKind kind, std::string& answer) {
    SetBackground(0);
    SetForeground(14);
    MoveCursor(1, PromptRow);
    ConsoleWrite(std::string(RowWidth, ' '));
    MoveCursor(PromptColumn, PromptRow);
    ConsoleWrite(prompt);
    int column = PromptColumn + int(prompt.size());
    SetKeyboardFlagsByte(uint8_t(CursorModeFlags() & ~CapsLockBit));
    bool given = ReadPathField(column, PromptRow, FieldEnd - column + 1, kind, answer);
    EnterCursorMode();
    HideTextCursor();
    return given;
}

// A refusal that names the file by its whole path, so that it says where the file was
// looked for; where that does not fit on the row, the path's start gives way to "...".
std::string RefusalLine(const std::string& path, const std::string& reason) {
    std::string line = Cp437FromUtf8(reason);
    if (line.size() > size_t(RowWidth) && reason.compare(0, path.size(), path) == 0) {
        std::string rest = Cp437FromUtf8(reason.substr(path.size()));
        std::string name = Cp437FromUtf8(path);
        size_t room = size_t(RowWidth) > rest.size() + 3 ? size_t(RowWidth) - rest.size() - 3 : 0;
        if (name.size() > room) {
            size_t cut = name.size() - room;
            // At a slash where one is near, so that whole names are kept.
            size_t slash = name.find('/', cut);
            if (slash != std::string::npos && slash < name.size() - 1) cut = slash;
            name = "..." + name.substr(std::min(cut, name.size()));
        }
        line = name + rest;
    }
    return line.substr(0, RowWidth);
}

StatementFileResult Refusal(const std::string& path, const std::string& reason) {
    StatementFileResult result;
    result.Outcome = StatementFileOutcome::Refused;
    result.Line = RefusalLine(path, reason);
    return result;
}

std::string NotesOf(const Statement& statement, const MatchResult& result) {
    std::vector<std::string> notes = statement.Notes;
    notes.insert(notes.end(), result.Notes.begin(), result.Notes.end());
    if (result.BeforeFileCount > 0)
        notes.push_back("file starts " + ShortDateText(StatementFirstDay(statement)));
    if (!result.BalanceKnown) notes.push_back("statement balance unknown");
    std::string line;
    for (const std::string& note : notes) line += (line.empty() ? "" : "; ") + note;
    return Cp437FromUtf8(line).substr(0, RowWidth);
}

// A missing line as an entry of the list, at its head: the bank has it, so it is cleared.
void AddEntry(const StatementLine& line, const std::string& code) {
    CheckEntry* kept = CurrentEntry;
    CheckEntry* entry = NewListEntry();
    CurrentEntry = kept;
    entry->CheckNo = CheckNoText(code);
    entry->Date = line.Date;
    entry->Amount = line.Amount;
    entry->Flag = 0;
    entry->Prev = nullptr;
    entry->Next = EntryListHead;
    if (EntryListHead != nullptr) EntryListHead->Prev = entry;
    EntryListHead = entry;
    if (CurrentEntry == nullptr) CurrentEntry = entry;
    TakeBankText(*entry, line);
}

void ApplyReview(const Statement& statement, const std::vector<ReviewRow>& rows) {
    for (const ReviewRow& row : rows) {
        const MatchRow& match = *row.Match;
        std::vector<LineKey> keys = KeysOf(statement, match);
        if (match.ClearedBefore) {
            if (row.Marked) AddEntry(statement.Lines[match.Lines.front()], row.Code);
            continue;
        }
        if (match.Status == MatchStatus::Missing) {
            if (row.PairedWith != nullptr) {
                row.PairedWith->Flag = 0;
                Settled.push_back(SettledByHand{keys, {row.PairedWith}});
            } else if (row.Marked) {
                AddEntry(statement.Lines[match.Lines.front()], row.Code);
            } else {
                NotAdded.insert(NotAdded.end(), keys.begin(), keys.end());
            }
            continue;
        }
        if (!row.Taken) continue;
        SettledByHand settled{keys, {}};
        double bank = 0;
        for (size_t index : match.Lines) bank += statement.Lines[index].Amount;
        for (const MatchedEntry& matched : match.Entries) {
            if (matched.File != 0) continue;
            CheckEntry* entry = matched.Entry;
            // A split's entries already add up to the bank's line: they are only cleared.
            if (match.Entries.size() == 1) entry->Amount = bank;
            entry->Flag = 0;
            if (match.Lines.size() == 1) TakeBankText(*entry, statement.Lines[match.Lines.front()]);
            settled.Entries.push_back(entry);
        }
        Settled.push_back(settled);
    }
}

bool IsStatementName(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = UpperText(name.substr(dot + 1));
    // camt.053 comes as XML, MT940 as STA or MT940.
    for (const char* known : {"OFX", "QFX", "QIF", "CSV", "XML", "STA", "MT940"})
        if (extension == known) return true;
    return false;
}
}  // namespace

std::string NewestStatementFile() {
    std::string here = CurrentDirectory();
    std::string started = RunState.TypedNamesFrom.empty() ? here : RunState.TypedNamesFrom;
    std::string newest;
    int64_t newestTime = 0;
    bool found = false;
    for (bool dataDirectory : {false, true}) {
        if (dataDirectory && started == here) break;
        std::vector<DirectoryItem> items;
        if (!ListDirectory(dataDirectory ? std::string() : TypedPath("."), items)) continue;
        for (const DirectoryItem& item : items)
            if (item.IsRegular && IsStatementName(item.Name) &&
                (!found || item.Modified > newestTime)) {
                found = true;
                newestTime = item.Modified;
                newest = dataDirectory && !here.empty() ? here + "/" + item.Name : item.Name;
            }
    }
    return newest;
}

void ForgetStatementChoices() {
    Settled.clear();
    NotAdded.clear();
}

StatementFileResult TakeStatementFile(const std::string& given) {
    SavedRow row;
    row.Save();
    std::string path = given;
    if (path.empty()) {
        path = NewestStatementFile();
        if (!Ask("Statement file: ", PathFieldKind::Path, path) || path.find_first_not_of(" \t") == std::string::npos) {
            row.Restore();
            return {};
        }
    }
    // Looked for where the program was started, as the command line looks, and said so.
    if (path.front() != '/') {
        path = TypedPath(path);
        std::string here = CurrentDirectory();
        if (path.front() != '/' && !here.empty()) path = here + "/" + path;
    }

    Statement statement;
    std::string reason;
    if (!ReadStatementFile(path, "", statement, reason)) {
        if (statement.AccountChoices.empty()) return Refusal(path, reason);
        std::string choices;
        for (const std::string& choice : statement.AccountChoices)
            choices += (choices.empty() ? "" : ", ") + choice;
        std::string digits;
        if (!Ask("Last digits of the account (" + Cp437FromUtf8(choices) + "): ",
                 PathFieldKind::Digits, digits)) {
            row.Restore();
            return {};
        }
        if (!ReadStatementFile(path, digits, statement, reason)) return Refusal(path, reason);
    }

    // The archives are read through the shared list's links, which balancing is using.
    CheckEntry* head = EntryListHead;
    CheckEntry* current = CurrentEntry;
    LoadedArchives archives;
    bool loaded = LoadArchives(archives, reason);
    EntryListHead = head;
    CurrentEntry = current;
    if (!loaded) return Refusal(path, reason);

    MatchResult result;
    MatchOptions options;
    options.PeriodBeforeEnd = StatementState.PeriodBeforeEnd;
    // The entries before the file keep their tags: listing them would only cost memory.
    options.ListBeforeFile = false;
    if (!SettleStatementDates(statement, TodayText.Day, EntryListHead, archives.Archives, reason) ||
        !MatchStatement(statement, EntryListHead, archives.Archives, result, reason, options))
        return Refusal(path, path + ": " + reason);
    ApplySettled(statement, result);
    ApplyMatchTags(result, EntryListHead);
    TakeBankTexts(statement, result);
    // The file's balance replaces any before it, known or not.
    StatementState.Taken = result.BalanceKnown;
    StatementState.Balance = result.BalanceKnown ? result.StatementBalance : 0;
    StatementState.FileEnd = 0;
    for (const StatementLine& line : statement.Lines)
        StatementState.FileEnd = std::max(StatementState.FileEnd, line.Date);

    StatementFileResult outcome;
    outcome.Outcome = StatementFileOutcome::Matched;
    outcome.Line = NotesOf(statement, result);
    if (!ReviewNeeded(result)) return outcome;
    std::vector<ReviewRow> rows = ReviewRows(result);
    for (ReviewRow& reviewed : rows)
        if (reviewed.Match->Status == MatchStatus::Missing &&
            std::find(NotAdded.begin(), NotAdded.end(), KeyOf(statement.Lines[reviewed.Match->Lines.front()])) !=
                NotAdded.end())
            reviewed.Marked = false;
    outcome.Reviewed = true;
    if (ReviewStatement("Statement file " + Cp437FromUtf8(BaseOf(path)), statement, result, rows))
        ApplyReview(statement, rows);
    return outcome;
}
