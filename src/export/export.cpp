// The export's run: every file read with the account reader and checked, then written
// out in its order. Nothing here draws, waits or writes a file.
#include "export/export.h"

#include <cerrno>

#include "account/account_files.h"
#include "account/entries.h"
#include "export/formats.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/run_lock.h"

namespace {

// 31 December 3999, the last day the calendar knows.
constexpr DayNumber LastCalendarDay = 876581;
constexpr size_t LinesPerEntry = 3;

struct LoadedFile {
    Clearing Mark = Clearing::Unknown;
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

bool Put(std::FILE* out, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool WriteFile(ExportFormat format, const LoadedFile& file, std::FILE* out) {
    const CheckEntry* first = file.Head;
    while (first != nullptr && first->Next != nullptr) first = first->Next;
    // Prev leads from the first entry of the file towards its last.
    for (const CheckEntry* entry = first; entry != nullptr; entry = entry->Prev) {
        std::string text = format == ExportFormat::Journal ? JournalTransaction(*entry, file.Mark)
                                                           : CsvRecord(*entry, file.Mark);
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
                   std::string& whyNot) {
    // Under a share of the change lock the files are all from before a change or all from
    // after it; a change that a start has yet to finish leaves them neither.
    if (!ShareWholeAccount(whyNot)) return false;

    std::vector<std::string> files = names;
    if (files.empty()) {
        files.push_back(CurrentAccountName);
        if (FileExists(UnclearedName)) files.push_back(UnclearedName);
    }
    bool balanced = names.empty() && files.size() == 2;
    // The current account is named with its directory, which may not be where the user is.
    std::string directory = names.empty() ? CurrentDirectory() : std::string();

    std::vector<LoadedFile> loaded;
    bool ok = true;
    for (size_t i = 0; ok && i < files.size(); ++i) {
        LoadedFile file;
        if (balanced) file.Mark = i == 0 ? Clearing::Cleared : Clearing::Uncleared;
        std::string shown = directory.empty() ? files[i] : directory + "/" + files[i];
        ok = ReadAccountFile(files[i], shown, file, whyNot);
        if (ok) loaded.push_back(file);
    }
    // What is read is all there is to it: the output, which may wait on a pager, keeps
    // no change waiting.
    UnshareWholeAccount();
    if (ok) {
        if (format == ExportFormat::Csv) ok = Put(out, CsvHeader);
        for (size_t i = 0; ok && i < loaded.size(); ++i) ok = WriteFile(format, loaded[i], out);
        if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
        if (!ok) whyNot = "writing the export: " + IoErrorText(IoCodeFromErrno(errno));
    }
    for (const LoadedFile& file : loaded) ReleaseEntries(file.Head);
    return ok;
}
