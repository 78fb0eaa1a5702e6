// The export's run: every file read with the account reader and checked, then written
// out in its order. Nothing here draws, waits or writes a file.
#include "export/export.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "account/account_files.h"
#include "account/entries.h"
#include "account/entry_texts.h"
#include "export/formats.h"
#include "export/periods.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/run_lock.h"
#include "platform/text_channel.h"

namespace {

// 31 December 3999, the last day the calendar knows.
constexpr DayNumber LastCalendarDay = 876581;
constexpr size_t LinesPerEntry = 3;

struct LoadedFile {
    CheckEntry* Head = nullptr;  // the list as the reader builds it: the last entry first
};

std::string LineFault(size_t line, const std::string& why) {
    return "line " + std::to_string(line) + ": " + why;
}

// The line from at up to its CR, and at moved past the CR and an LF after it: the
// reader's idea of a line.
std::string_view TakeLine(std::string_view text, size_t& at) {
    size_t cr = text.find('\r', at);
    size_t end = cr == std::string_view::npos ? text.size() : cr;
    std::string_view line = text.substr(at, end - at);
    at = end == text.size() ? end : end + 1;
    if (at < text.size() && text[at] == '\n') ++at;
    return line;
}

// The one token of a number line, without the blanks around it; empty when the line
// holds none or more than one.
std::string_view LoneToken(std::string_view line) {
    auto isSpace = [](char c) { return uint8_t(c) <= 32; };
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    for (char c : line)
        if (isSpace(c)) return {};
    return line;
}

// shown is the name the messages give the file.
bool ReadAccountFile(const std::string& name, const std::string& shown, LoadedFile& file,
                     std::string& whyNot) {
    TextChannel channel;
    channel.Bind(name);
    channel.OpenRead();
    int code = IoResult();
    if (code != 0) {
        channel.Close();
        IoResult();
        whyNot = shown + ": " + IoErrorText(code);
        return false;
    }
    std::string fault = AccountFormFault(channel.UnreadText());
    if (int failed = channel.ReadFailure()) {
        channel.Close();
        IoResult();
        whyNot = shown + ": " + IoErrorText(failed);
        return false;
    }
    if (!fault.empty()) {
        channel.Close();
        whyNot = shown + ": not an account file (" + fault + ")";
        return false;
    }
    EntryListHead = CurrentEntry = nullptr;
    ReadResult result = ReadEntries(channel, true);
    channel.Close();
    IoResult();
    file.Head = EntryListHead;
    if (result.OutOfMemory) {
        ReleaseEntries(file.Head);
        file.Head = EntryListHead = CurrentEntry = nullptr;
        whyNot = shown + ": " + IoErrorText(IoNoMemory);
        return false;
    }
    EntryListHead = CurrentEntry = nullptr;

    // The form is whole three-line entries, so an entry's place from the end of the file
    // tells the line of its date.
    size_t count = size_t(CountEntries(file.Head)), fromEnd = 0;
    for (const CheckEntry* entry = file.Head; entry != nullptr; entry = entry->Next, ++fromEnd) {
        if (entry->Date >= 0 && entry->Date <= LastCalendarDay) continue;
        size_t line = (count - 1 - fromEnd) * LinesPerEntry + 2;
        whyNot = shown + ": not an account file (" +
                 LineFault(line, "day " + std::to_string(entry->Date) + " is no calendar date") +
                 ")";
        ReleaseEntries(file.Head);
        file.Head = nullptr;
        return false;
    }
    return true;
}

using TextsOfEntries = std::unordered_map<const CheckEntry*, std::string>;

// The texts beside the file name, on the entries of its list from head. A texts file
// that cannot be read leaves them out, with a note.
void AddTextsOf(const std::string& name, const std::string& shown, const CheckEntry* head,
                TextsOfEntries& texts, std::vector<std::string>& notes) {
    TextsInFileOrder reader;
    int code = 0;
    if (!reader.Open(name, code)) return;
    if (code != 0) {
        notes.push_back(TextsNameFor(shown) + ": " + IoErrorText(code) + "; texts left out");
        return;
    }
    std::vector<const CheckEntry*> fileOrder;
    for (const CheckEntry* entry = head; entry != nullptr; entry = entry->Next)
        fileOrder.push_back(entry);
    for (auto it = fileOrder.rbegin(); it != fileOrder.rend(); ++it)
        if (const std::string* text = reader.See(**it)) texts[*it] = *text;
}

bool Put(std::FILE* out, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// One file to read: its name, where it stands among the periods and what its entries'
// clearing is.
struct NamedFile {
    std::string Name;
    PeriodPlace Place;
    Clearing Mark = Clearing::Unknown;
};

std::string BaseName(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string DirectoryPart(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The year the two-digit years of archive names are read around.
int ClockYear() {
    int year = 0, month = 0, day = 0, weekday = 0;
    ReadClockDate(year, month, day, weekday);
    return year;
}

// The current account given as Tavol1.DAT in directory: the period of it and of its
// uncleared file when there is one, which tells its entries cleared or not.
std::vector<NamedFile> CurrentPeriod(const std::string& directory, const PeriodPlace& place) {
    std::vector<NamedFile> period{{directory + CurrentAccountName, place, Clearing::Unknown}};
    std::string uncleared = directory + UnclearedName;
    if (FileExists(uncleared)) {
        period.front().Mark = Clearing::Cleared;
        period.push_back({uncleared, PeriodOfName(uncleared, 0), Clearing::Uncleared});
    }
    return period;
}

// The periods of the names, in their order; false with the reason when several names
// cannot be put in a row.
bool PeriodsOfNames(const std::vector<std::string>& names,
                    std::vector<std::vector<NamedFile>>& periods, std::string& whyNot) {
    int year = ClockYear();
    std::vector<PeriodPlace> places;
    for (const std::string& name : names) places.push_back(PeriodOfName(name, year));
    if (names.size() == 1) {
        if (places[0].Kind == PeriodFileKind::Current) {
            periods.push_back(CurrentPeriod(DirectoryPart(names[0]), places[0]));
        } else {
            Clearing mark =
                places[0].Kind == PeriodFileKind::Archive ? Clearing::Cleared : Clearing::Unknown;
            periods.push_back({{names[0], places[0], mark}});
        }
        return true;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (places[i].Kind != PeriodFileKind::Other) continue;
        whyNot = names[i] +
                 ": not an archive (such as NOV90.DAT or NOV90-1.DAT) nor Tavol1.DAT, "
                 "so not a period to put in order";
        return false;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (places[i].Kind != PeriodFileKind::Uncleared) continue;
        bool withCurrent = false;
        for (size_t j = 0; j < names.size(); ++j)
            withCurrent = withCurrent || (places[j].Kind == PeriodFileKind::Current &&
                                          DirectoryPart(names[j]) == DirectoryPart(names[i]));
        if (!withCurrent) {
            whyNot = names[i] + ": the uncleared part of Tavol1.DAT, which is not named";
            return false;
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!SamePeriod(places[i], places[j])) continue;
            // The uncleared file goes with the current account of its own directory.
            if (places[i].Kind != places[j].Kind &&
                DirectoryPart(names[i]) == DirectoryPart(names[j]))
                continue;
            whyNot = names[i] == names[j] ? names[i] + ": named twice"
                                          : names[j] + " and " + names[i] + ": the same period";
            return false;
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (places[i].Kind == PeriodFileKind::Uncleared) continue;
        if (places[i].Kind == PeriodFileKind::Current)
            periods.push_back(CurrentPeriod(DirectoryPart(names[i]), places[i]));
        else
            periods.push_back({{names[i], places[i], Clearing::Cleared}});
    }
    std::stable_sort(periods.begin(), periods.end(), [](const auto& a, const auto& b) {
        return EarlierPeriod(a.front().Place, b.front().Place);
    });
    return true;
}

// The accounts the rows post to, in their order, for the declarations.
std::vector<std::string> AccountsOf(const std::vector<ExportRow>& rows) {
    std::vector<std::string> accounts;
    auto add = [&accounts](const char* account) {
        if (std::find(accounts.begin(), accounts.end(), account) == accounts.end())
            accounts.push_back(account);
    };
    for (const ExportRow& row : rows) {
        if (row.Kind == RowKind::Carried) continue;
        add(CheckingAccount);
        add(row.Kind == RowKind::Difference ? AdjustmentAccount : OtherAccount(row.Entry->CheckNo));
    }
    return accounts;
}

bool WriteRows(ExportFormat format, const std::vector<ExportRow>& rows,
               const TextsOfEntries& texts, std::FILE* out) {
    if (format == ExportFormat::Csv) {
        if (!Put(out, CsvHeader)) return false;
    } else {
        std::vector<std::string> accounts = AccountsOf(rows);
        if (!accounts.empty() && !Put(out, JournalDeclarations(accounts))) return false;
    }
    for (const ExportRow& row : rows) {
        std::string text;
        if (row.Kind == RowKind::Posted) {
            auto found = texts.find(row.Entry);
            std::string_view said = found == texts.end() ? std::string_view() : found->second;
            text = format == ExportFormat::Journal ? JournalTransaction(*row.Entry, row.Mark, said)
                                                   : CsvRecord(*row.Entry, row.Mark, said);
        } else if (row.Kind == RowKind::Carried) {
            if (format == ExportFormat::Journal) text = JournalComment(row.Comment) + "\n";
        } else if (format == ExportFormat::Journal) {
            text =
                JournalDifference(row.Date, row.Mark, row.Amount, AdjustmentAccount, row.Comment);
        } else {
            CheckEntry difference;
            difference.CheckNo = BalanceCode;
            difference.Date = row.Date;
            difference.Amount = row.Amount;
            text = CsvRecord(difference, row.Mark);
        }
        if (!Put(out, text)) return false;
    }
    return true;
}

}  // namespace

bool ExportFormatFromName(std::string_view name, ExportFormat& format) {
    if (name == "ledger") {
        format = ExportFormat::Journal;
        return true;
    }
    if (name == "csv") {
        format = ExportFormat::Csv;
        return true;
    }
    return false;
}

std::string AccountFormFault(std::string_view text) {
    size_t mark = text.find(char(EndOfFileMark));
    if (mark != std::string_view::npos) text = text.substr(0, mark);
    size_t at = 0, line = 0;
    while (at < text.size()) {
        std::string_view checkNo = TakeLine(text, at);
        ++line;
        if (checkNo.size() > CheckNoLength)
            return LineFault(line, "more than " + std::to_string(CheckNoLength) +
                                       " characters for a check number");
        if (at == text.size()) return LineFault(line + 1, "the file ends before the date");
        int32_t day = 0;
        std::string_view token = LoneToken(TakeLine(text, at));
        ++line;
        if (token.empty() || !IntegerTextValue(token, day))
            return LineFault(line, "the date is not a day number");
        if (at == text.size()) return LineFault(line + 1, "the file ends before the amount");
        double amount = 0;
        token = LoneToken(TakeLine(text, at));
        ++line;
        if (token.empty() || !RealTextValue(token, amount))
            return LineFault(line, "the amount is not a number");
    }
    return {};
}

bool ExportAccount(ExportFormat format, const std::vector<std::string>& names, std::FILE* out,
                   std::vector<std::string>& notes, std::string& whyNot) {
    // Under a share of the change lock the files are all from before a change or all from
    // after it, whether Tavol3.DAT is there included; a change that a start has yet to
    // finish leaves them neither.
    if (!ShareWholeAccount(whyNot)) return false;
    std::vector<std::vector<NamedFile>> named;
    if (names.empty()) {
        named.push_back(CurrentPeriod("", PeriodOfName(CurrentAccountName, 0)));
    } else if (!PeriodsOfNames(names, named, whyNot)) {
        UnshareWholeAccount();
        return false;
    }
    // The current account is named with its directory, which may not be where the user is.
    std::string directory = names.empty() ? CurrentDirectory() : std::string();

    std::vector<Period> periods;
    TextsOfEntries texts;
    std::vector<std::string> textNotes;
    bool ok = true;
    for (size_t p = 0; ok && p < named.size(); ++p) {
        periods.emplace_back();
        for (size_t i = 0; ok && i < named[p].size(); ++i) {
            const NamedFile& name = named[p][i];
            LoadedFile file;
            std::string shown = directory.empty() ? name.Name : directory + "/" + name.Name;
            ok = ReadAccountFile(name.Name, shown, file, whyNot);
            if (ok) periods.back().push_back({BaseName(name.Name), name.Mark, file.Head});
            if (ok) AddTextsOf(name.Name, shown, file.Head, texts, textNotes);
        }
    }
    // What is read is all there is to it: the output, which may wait on a pager, keeps
    // no change waiting.
    UnshareWholeAccount();
    if (ok) {
        std::vector<std::string> found;
        ok = WriteRows(format, ExportRows(periods, found), texts, out);
        if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
        if (!ok) whyNot = "writing the export: " + IoErrorText(IoCodeFromErrno(errno));
        if (ok) notes.insert(notes.end(), found.begin(), found.end());
        if (ok) notes.insert(notes.end(), textNotes.begin(), textNotes.end());
    }
    for (const Period& period : periods)
        for (const PeriodFile& file : period) ReleaseEntries(const_cast<CheckEntry*>(file.Head));
    return ok;
}
