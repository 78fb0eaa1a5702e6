// The export's run: every file read with the account reader and checked, then written
// out in its order. Nothing here draws, waits or writes a file.
#include "export/export.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "account/account_files.h"
#include "account/account_reader.h"
#include "account/entries.h"
#include "account/entry_texts.h"
#include "export/formats.h"
#include "export/periods.h"
#include "platform/directory.h"
#include "platform/durable_steps.h"
#include "platform/files.h"
#include "platform/io_codes.h"
#include "platform/machine.h"
#include "platform/run_lock.h"
#include "platform/text_channel.h"

namespace {

constexpr size_t LinesPerEntry = 3;

std::string LineFault(size_t line, const std::string& why) {
    return "line " + std::to_string(line) + ": " + why;
}

// The line from at up to its CR, and at moved past the CR and an LF after it: the
// reader's idea of a line. False when the text may go on past its end: no CR in it yet,
// or a CR last, whose LF may follow.
bool TakeLine(std::string_view text, bool final, size_t& at, std::string_view& line) {
    size_t cr = text.find('\r', at);
    if (!final && (cr == std::string_view::npos || cr + 1 == text.size())) return false;
    size_t end = cr == std::string_view::npos ? text.size() : cr;
    line = text.substr(at, end - at);
    at = end == text.size() ? end : end + 1;
    if (at < text.size() && text[at] == '\n') ++at;
    return true;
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

// The form of an account file checked a piece at a time: whole entries of three lines.
struct FormCheck {
    size_t Line = 0;     // the lines taken so far
    size_t Entries = 0;  // the entries taken so far
    std::string Fault;   // the first line that is not of the form, once found

    // Takes the whole entries at the start of text (the end of the file when final),
    // and gives how many characters they hold.
    size_t Take(std::string_view text, bool final) {
        // The two number lines after the check number: a day number, then an amount.
        struct NumberLine {
            const char* What;
            bool (*Reads)(std::string_view token);
            const char* Fault;
        };
        static constexpr NumberLine Numbers[] = {
            {"the date",
             [](std::string_view token) {
                 int32_t day = 0;
                 return IntegerTextValue(token, day);
             },
             "the date is not a day number"},
            {"the amount",
             [](std::string_view token) {
                 double amount = 0;
                 return RealTextValue(token, amount);
             },
             "the amount is not a number"},
        };
        size_t at = 0, taken = 0;
        std::string_view line;
        while (at < text.size()) {
            // A check number longer than the form allows is too long however it ends.
            size_t cr = text.find('\r', at);
            if ((cr == std::string_view::npos ? text.size() : cr) - at > CheckNoLength) {
                Fault = LineFault(Line + 1, "more than " + std::to_string(CheckNoLength) +
                                                " characters for a check number");
                return taken;
            }
            if (!TakeLine(text, final, at, line)) return taken;
            for (size_t n = 0; n < 2; ++n) {
                if (at == text.size() && final) {
                    Fault = LineFault(Line + 2 + n,
                                      std::string("the file ends before ") + Numbers[n].What);
                    return taken;
                }
                if (!TakeLine(text, final, at, line)) return taken;
                std::string_view token = LoneToken(line);
                if (token.empty() || !Numbers[n].Reads(token)) {
                    Fault = LineFault(Line + 2 + n, Numbers[n].Fault);
                    return taken;
                }
            }
            Line += LinesPerEntry;
            ++Entries;
            taken = at;
        }
        return taken;
    }
};

// An open channel's text up to its Ctrl-Z, or its end, checked for the form a piece at a
// time; the entries counted. False with the reason when the form fails or the reading.
bool CheckForm(TextChannel& channel, const std::string& shown, size_t& entries,
               std::string& whyNot) {
    FormCheck check;
    for (;;) {
        std::string_view text = channel.Buffered();
        bool final = channel.AllRead();
        size_t mark = text.find(char(EndOfFileMark));
        if (mark != std::string_view::npos) {
            text = text.substr(0, mark);
            final = true;
        }
        size_t taken = check.Take(text, final);
        if (!check.Fault.empty()) {
            whyNot = shown + ": not an account file (" + check.Fault + ")";
            return false;
        }
        if (final) break;
        channel.SkipRead(taken);
        if (!channel.ReadMore() && !channel.AllRead()) break;
    }
    if (IoCode failed = channel.ReadFailure(); failed != IoOk) {
        IoResult();
        whyNot = shown + ": " + IoErrorText(failed);
        return false;
    }
    entries = check.Entries;
    return true;
}

// The file's form checked, then its entries counted as the account reader takes them,
// each with a calendar date; a piece of the file in memory at a time. shown is the name
// the messages give the file.
bool CountAccountFile(const std::string& name, const std::string& shown, size_t& entries,
                      std::string& whyNot) {
    TextChannel channel;
    if (!OpenAccountFile(channel, name, shown, whyNot)) return false;
    bool ok = CheckForm(channel, shown, entries, whyNot);
    channel.Close();
    IoResult();
    if (!ok || !OpenAccountFile(channel, name, shown, whyNot)) return false;
    size_t read = 0, undated = 0;
    DayNumber undatedDay = 0;
    auto count = [&](const CheckEntry& entry) {
        ++read;
        // The last entry without a calendar date is the one named, as a reading from the
        // end finds it.
        if (entry.Date < 0 || entry.Date > LastCalendarDay) {
            undated = read;
            undatedDay = entry.Date;
        }
    };
    ScanEntriesWith(channel, count);
    IoCode failed = channel.ReadFailure();
    channel.Close();
    IoResult();
    entries = read;
    if (failed != 0) {
        whyNot = shown + ": " + IoErrorText(failed);
        return false;
    }
    if (undated == 0) return true;
    whyNot = shown + ": not an account file (" +
             LineFault((undated - 1) * LinesPerEntry + 2,
                       "day " + std::to_string(undatedDay) + " is no calendar date") +
             ")";
    return false;
}

// Reads the file's entries once more, now that they are known to fit in room, as rows after
// those of the files before, and their texts beside them by the rows' Order.
bool ReadAccountRows(const std::string& name, const std::string& shown, Clearing mark, size_t room,
                     std::vector<ExportRow>& rows, std::vector<RowComment>& texts,
                     std::vector<std::string>& notes, std::string& whyNot) {
    // The texts beside the file go with its entries; a texts file that cannot be read
    // leaves them out, with a note.
    TextsInFileOrder beside;
    IoCode textsCode = beside.Open(name);
    bool withTexts = textsCode == IoOk;
    if (textsCode != IoOk && textsCode != IoFileNotFound) {
        notes.push_back(TextsNameFor(shown) + ": " + IoErrorText(textsCode) + "; texts left out");
        withTexts = false;
    }
    TextChannel channel;
    if (!OpenAccountFile(channel, name, shown, whyNot)) return false;
    size_t first = rows.size(), firstText = texts.size(), read = 0;
    auto keep = [&](const CheckEntry& entry) {
        if (read++ >= room) return;
        rows.push_back(EntryRow(entry, mark, rows.size()));
        if (!withTexts) return;
        if (const std::string* text = beside.See(entry)) texts.push_back({rows.back().Order, *text});
    };
    ScanEntriesWith(channel, keep);
    IoCode failed = channel.ReadFailure();
    channel.Close();
    IoResult();
    if (failed == 0 && read == room) return true;
    whyNot = shown + ": " + (failed != 0 ? IoErrorText(failed) : "it changed while it was read");
    rows.resize(first);
    texts.resize(firstText);
    return false;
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
        add(row.Kind == RowKind::Difference ? AdjustmentAccount : OtherAccount(row.CheckNo));
    }
    return accounts;
}

bool WriteRows(ExportFormat format, const std::vector<ExportRow>& rows,
               const std::vector<RowComment>& comments, const std::vector<RowComment>& texts,
               std::FILE* out) {
    if (format == ExportFormat::Csv) {
        if (!Put(out, CsvHeader)) return false;
    } else {
        std::vector<std::string> accounts = AccountsOf(rows);
        if (!accounts.empty() && !Put(out, JournalDeclarations(accounts))) return false;
    }
    std::string text;
    for (const ExportRow& row : rows) {
        if (row.Kind == RowKind::Posted) {
            std::string_view said = CommentOf(texts, row);
            text = format == ExportFormat::Journal ? JournalTransaction(row.Entry(), row.Mark, said)
                                                   : CsvRecord(row.Entry(), row.Mark, said);
        } else if (row.Kind == RowKind::Carried) {
            text = format == ExportFormat::Journal ? JournalComment(CommentOf(comments, row)) + "\n"
                                                   : std::string();
        } else if (format == ExportFormat::Journal) {
            text = JournalDifference(row.Date(), row.Mark, row.Amount, AdjustmentAccount,
                                     CommentOf(comments, row));
        } else {
            CheckEntry difference = row.Entry();
            difference.CheckNo = BalanceCode;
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
    FormCheck check;
    check.Take(text, true);
    return check.Fault;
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

    // Each file twice: its form checked and its entries counted, then its entries kept
    // as rows in room made for all of them, so that a long account never takes twice its
    // room while it grows.
    struct Counted {
        std::string Name, Shown;
        Clearing Mark;
        size_t Entries = 0;
    };
    std::vector<std::vector<Counted>> counted;
    size_t total = 0;
    bool ok = true;
    for (size_t p = 0; ok && p < named.size(); ++p) {
        counted.emplace_back();
        for (size_t i = 0; ok && i < named[p].size(); ++i) {
            const NamedFile& name = named[p][i];
            Counted file{name.Name, directory.empty() ? name.Name : directory + "/" + name.Name,
                         name.Mark};
            ok = CountAccountFile(file.Name, file.Shown, file.Entries, whyNot);
            total += file.Entries;
            counted.back().push_back(file);
        }
    }
    std::vector<ExportRow> rows;
    std::vector<Period> periods;
    std::vector<RowComment> texts;
    std::vector<std::string> textNotes;
    if (ok) {
        try {
            rows.reserve(total + named.size());
        } catch (const std::bad_alloc&) {
            ok = false;
            whyNot = IoErrorText(IoNoMemory);
        }
    }
    if (ok) {
        for (const std::vector<Counted>& files : counted) {
            periods.emplace_back();
            for (const Counted& file : files) {
                size_t first = rows.size();
                ok = ok && ReadAccountRows(file.Name, file.Shown, file.Mark, file.Entries, rows,
                                           texts, textNotes, whyNot);
                periods.back().push_back({BaseOf(file.Name), file.Mark, first, rows.size()});
            }
        }
    }
    // What is read is all there is to it: the output, which may wait on a pager, keeps
    // no change waiting.
    UnshareWholeAccount();
    if (ok) {
        std::vector<std::string> found;
        std::vector<RowComment> comments;
        OrderExportRows(rows, periods, comments, found);
        std::sort(texts.begin(), texts.end(),
                  [](const RowComment& a, const RowComment& b) { return a.Order < b.Order; });
        ok = WriteRows(format, rows, comments, texts, out);
        if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
        if (!ok) whyNot = "writing the export: " + IoErrorText(IoCodeFromErrno(errno));
        if (ok) notes.insert(notes.end(), found.begin(), found.end());
        if (ok) notes.insert(notes.end(), textNotes.begin(), textNotes.end());
    }
    return ok;
}
