// Any bytes as an account file for the export: it never fails but by refusing, a text
// it takes as an account file is read as exactly its three-line entries, and each entry
// comes out as one record of six fields and one transaction of three lines, in UTF-8.
// The same text as two periods, an archive and the current account, gives a CSV whose
// amounts add up to the current account's own total, whatever its BAL entries say.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_files.h"
#include "account/entries.h"
#include "export/export.h"
#include "fuzz_common.h"
#include "platform/io_codes.h"
#include "platform/text_channel.h"

namespace {

std::string FileName, Directory;

// The lines as the reader sees them: each CR ends one, a last one may have none.
size_t ReaderLines(std::string_view text) {
    size_t mark = text.find(char(EndOfFileMark));
    if (mark != std::string_view::npos) text = text.substr(0, mark);
    size_t lines = 0, at = 0;
    while (at < text.size()) {
        size_t cr = text.find('\r', at);
        ++lines;
        if (cr == std::string_view::npos) break;
        at = cr + 1;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

bool ExportTo(ExportFormat format, std::string& output, std::string& whyNot,
              const std::vector<std::string>& names = {FileName}) {
    std::FILE* out = std::tmpfile();
    FUZZ_CHECK(out != nullptr);
    std::vector<std::string> notes;
    bool ok = ExportAccount(format, names, out, notes, whyNot);
    FUZZ_CHECK(names.size() > 1 || notes.empty());
    for (const std::string& note : notes) FUZZ_CHECK(note.find('\n') == std::string::npos);
    std::rewind(out);
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
        output.append(chunk, got);
    std::fclose(out);
    return ok;
}

bool ValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        if (c >= 0x80 && (c < 0xC2 || c > 0xEF)) return false;
        if (i + more >= text.size() && more > 0) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((uint8_t(text[i + k]) >> 6) != 2) return false;
        i += more + 1;
    }
    return true;
}

// The records of a CSV text, each with its number of fields; quotes hide commas and
// line ends.
std::vector<size_t> CsvFieldCounts(std::string_view text) {
    std::vector<size_t> counts;
    size_t fields = 1;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') ++fields;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            counts.push_back(fields);
            fields = 1;
            ++i;
        }
    }
    FUZZ_CHECK(!quoted);
    return counts;
}

// The amounts column of a CSV export, added up in cents; false when one is too long to
// add up exactly.
bool CsvAmountCents(std::string_view text, long long& cents) {
    cents = 0;
    size_t field = 0, line = 0;
    bool quoted = false;
    std::string value;
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : '\r';
        if (c == '"') quoted = !quoted;
        bool ends = !quoted && (c == ',' || c == '\r');
        if (!ends) {
            if (field == 3) value += c;
            continue;
        }
        if (field == 3 && line > 0) {
            size_t point = value.find('.');
            std::string digits = value.substr(0, point) + value.substr(point + 1);
            if (point == std::string::npos || digits.size() > 15) return false;
            cents += std::stoll(digits);
        }
        value.clear();
        ++field;
        if (c == '\r') {
            field = 0;
            ++line;
            ++i;  // the LF
        }
    }
    return true;
}

// The amount as the export posts it, in cents.
long long PostedCents(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    std::string digits(text);
    digits.erase(digits.find('.'), 1);
    return std::stoll(digits);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Directory = MakeFuzzDirectory();
    FileName = Directory + "/ANY.DAT";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IoResult();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ofstream(FileName, std::ios::binary | std::ios::trunc).write(text.data(), long(size));

    std::string fault = AccountFormFault(text);
    std::string csv, journal, whyNot;
    bool csvOk = ExportTo(ExportFormat::Csv, csv, whyNot);
    FUZZ_CHECK(csvOk == ExportTo(ExportFormat::Journal, journal, whyNot));
    if (!csvOk) {
        FUZZ_CHECK(csv.empty() && journal.empty());
        FUZZ_CHECK(!whyNot.empty() && whyNot.find('\n') == std::string::npos);
        return 0;
    }
    FUZZ_CHECK(fault.empty());

    // Taken as an account file: the reader's entries are the text's groups of three.
    AccountFile.Bind(FileName);
    AccountFile.OpenRead();
    FUZZ_CHECK(IoResult() == 0);
    EntryListHead = CurrentEntry = nullptr;
    ReadEntries(AccountFile, false);
    AccountFile.Close();
    size_t entries = size_t(CountEntries(EntryListHead));
    long long ownCents = 0;
    bool small = true;
    for (const CheckEntry* e = EntryListHead; e != nullptr; e = e->Next) {
        small = small && e->Amount > -1e9 && e->Amount < 1e9;
        if (small) ownCents += PostedCents(e->Amount);
    }
    ReleaseEntries(EntryListHead);
    EntryListHead = CurrentEntry = nullptr;
    FUZZ_CHECK(entries * 3 == ReaderLines(text));

    FUZZ_CHECK(ValidUtf8(csv) && ValidUtf8(journal));
    std::vector<size_t> records = CsvFieldCounts(csv);
    FUZZ_CHECK(records.size() == entries + 1);
    for (size_t fields : records) FUZZ_CHECK(fields == 6);
    // After the declarations, which end with the first blank line.
    std::string_view transactions = journal;
    if (entries > 0) {
        FUZZ_CHECK(transactions.substr(0, 11) == "commodity $");
        transactions.remove_prefix(transactions.find("\n\n") + 2);
    }
    size_t lines = 0;
    for (char c : transactions) lines += c == '\n';
    FUZZ_CHECK(lines == entries * 4);

    // Two periods of the same entries: the second's carried balance, whatever it is, is
    // either the first's total or posted as the difference alone.
    for (const char* name : {"OCT90.DAT", "Tavol1.DAT"})
        std::ofstream(Directory + "/" + name, std::ios::binary | std::ios::trunc)
            .write(text.data(), long(size));
    std::string periods;
    FUZZ_CHECK(ExportTo(ExportFormat::Csv, periods, whyNot,
                        {Directory + "/Tavol1.DAT", Directory + "/OCT90.DAT"}));
    FUZZ_CHECK(ValidUtf8(periods));
    for (size_t fields : CsvFieldCounts(periods)) FUZZ_CHECK(fields == 6);
    long long cents = 0;
    if (small && CsvAmountCents(periods, cents)) FUZZ_CHECK(cents == ownCents);
    return 0;
}
