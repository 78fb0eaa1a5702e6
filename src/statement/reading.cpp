// Reads a statement file of any supported format into a Statement: the format is known
// from the content, never from the file's name.
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/whole_file.h"
#include "statement/statement.h"
#include "statement/statement_fields.h"

namespace {

// Far more than any bank gives for one account; a larger file is not a statement.
constexpr size_t MostStatementBytes = 64u << 20;

bool ContainsNoCase(std::string_view text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), word)) return true;
    return false;
}

enum class Kind { Ofx, Qif, Csv };

Kind KindOfContent(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return Kind::Csv;
    std::string_view head = text.substr(start, 4096);
    if (StartsWithNoCase(head, "OFXHEADER") || StartsWithNoCase(head, "<OFX>") ||
        (StartsWithNoCase(head, "<?XML") &&
         (ContainsNoCase(head, "<?OFX") || ContainsNoCase(head, "<OFX>"))))
        return Kind::Ofx;
    if (StartsWithNoCase(head, "!TYPE:") || StartsWithNoCase(head, "!ACCOUNT") ||
        StartsWithNoCase(head, "!OPTION:"))
        return Kind::Qif;
    return Kind::Csv;
}

// UTF-16 as some exports write it, turned into UTF-8.
std::string FromUtf16(std::string_view text, bool little) {
    std::string out;
    auto unit = [&](size_t i) {
        uint8_t a = uint8_t(text[i]), b = uint8_t(text[i + 1]);
        return little ? uint32_t(a | (b << 8)) : uint32_t((a << 8) | b);
    };
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < text.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        AppendUtf8(out, code);
    }
    return out;
}

}  // namespace

bool ReadStatementText(std::string_view text, const std::string& account, Statement& statement,
                       std::string& reason) {
    statement = Statement{};
    reason.clear();
    std::string converted;
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
        converted = FromUtf16(text.substr(2), text[0] == '\xFF');
        text = converted;
    }
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        reason = "it is empty";
        return false;
    }
    if (text.substr(0, 5) == "%PDF-") {
        reason = "it is a PDF, not a statement file";
        return false;
    }
    if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
        reason = "it is a spreadsheet or an archive, not a statement file";
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        reason = "it is not a text file";
        return false;
    }

    bool read = false;
    switch (KindOfContent(text)) {
        case Kind::Ofx:
            // libofx reads the character set the file declares.
            read = ReadOfxStatement(text, account, statement, reason);
            break;
        case Kind::Qif:
            read = ReadQifStatement(TextAsUtf8(text), account, statement, reason);
            break;
        case Kind::Csv:
            read = ReadCsvStatement(TextAsUtf8(text), statement, reason);
            break;
    }
    if (!read) {
        statement.Lines.clear();
        return false;
    }
    if (statement.Lines.empty()) {
        reason = "it holds no transactions";
        for (const std::string& note : statement.Notes)
            reason += (&note == &statement.Notes.front() ? " (" : ", ") + note;
        if (!statement.Notes.empty()) reason += ")";
        return false;
    }
    if (!statement.StartGiven) {
        statement.FirstDay = statement.Lines.front().Date;
        for (const StatementLine& line : statement.Lines)
            if (line.Date < statement.FirstDay) statement.FirstDay = line.Date;
    }
    return true;
}

bool ReadStatementFile(const std::string& path, const std::string& account, Statement& statement,
                       std::string& reason) {
    statement = Statement{};
    std::string text;
    int code = ReadWholeFile(path, MostStatementBytes, text);
    if (code != IoOk) {
        reason = path + ": " +
                 (code == IoFileTooLarge ? std::string("it is too large for a statement file")
                                         : IoErrorText(code));
        return false;
    }
    std::string wanted = account;
    if (wanted.empty()) {
        const char* setting = std::getenv("TAVOLIN_STATEMENT_ACCOUNT");
        if (setting != nullptr) wanted = TrimText(setting);
    }
    if (!ReadStatementText(text, wanted, statement, reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}
