// Reads a statement file of any supported format into a Statement: the format is known
// from the content, never from the file's name.
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/io_codes.h"
#include "platform/whole_file.h"
#include "statement/statement.h"
#include "statement/settings.h"
#include "statement/statement_fields.h"

namespace {

// Far more than any bank gives for one account; a larger file is not a statement.
constexpr size_t MostStatementBytes = 64u << 20;

// word must be in capitals, because StartsWithNoCase folds only the text. Each position is tried
// anew, so the callers pass no more than the head of the file.
bool ContainsNoCase(std::string_view text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), word)) return true;
    return false;
}

// What a refusal of a file of another kind asks for.
const std::string AskInstead = ": ask the bank for OFX, camt.053, MT940, QIF or CSV";

enum class Kind { Ofx, Qif, Csv, Camt, Mt940, Known };

// A line of the text starts with start.
bool HasLineStarting(std::string_view text, std::string_view start) {
    // Compares at the start and after each '\n', case included. substr stops at the end of the
    // text, so a last line shorter than start does not match.
    for (size_t at = 0; at < text.size();) {
        if (text.substr(at, start.size()) == start) return true;
        at = text.find('\n', at);
        if (at == std::string_view::npos) break;
        ++at;
    }
    return false;
}

// The format of the content. Known: a format of bank files that is not read here, with
// the reason that names it and says what to ask for instead.
Kind KindOfContent(std::string_view text, std::string& known) {
    // Marks at the very start of the content are tried first, then tags at the start of lines; CSV
    // has no mark of its own and takes what is left. Leading blanks are skipped, so an export that
    // opens with empty lines is still known.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return Kind::Csv;
    // The tests on head stay within 4096 bytes, so that a payee far down the file cannot decide
    // its format.
    std::string_view head = text.substr(start, 4096);
    // OFX may also come as XML, so its marks are looked for behind the XML declaration before the
    // general test for '<' takes the file.
    if (StartsWithNoCase(head, "OFXHEADER") || StartsWithNoCase(head, "<OFX>") ||
        (StartsWithNoCase(head, "<?XML") &&
         (ContainsNoCase(head, "<?OFX") || ContainsNoCase(head, "<OFX>"))))
        return Kind::Ofx;
    if (StartsWithNoCase(head, "!TYPE:") || StartsWithNoCase(head, "!ACCOUNT") ||
        StartsWithNoCase(head, "!OPTION:"))
        return Kind::Qif;
    if (head[0] == '<') {
        // Either the message's element or the name in its namespace is enough.
        if (ContainsNoCase(head, "<BKTOCSTMRSTMT") || ContainsNoCase(head, "CAMT.053"))
            return Kind::Camt;
        if (ContainsNoCase(head, "<BKTOCSTMRACCTRPT") || ContainsNoCase(head, "CAMT.052"))
            known = "it is a camt.052 account report, not a statement" + AskInstead;
        else if (ContainsNoCase(head, "<BKTOCSTMRDBTCDTNTFCTN") || ContainsNoCase(head, "CAMT.054"))
            known = "it is a camt.054 notice of single payments, not a statement" + AskInstead;
        else if (ContainsNoCase(head, "PAIN.00"))
            known = "it is a payment order (ISO 20022 pain), not a statement" + AskInstead;
        else if (StartsWithNoCase(head, "<!DOCTYPE HTML") || StartsWithNoCase(head, "<HTML") ||
                 ContainsNoCase(head.substr(0, 512), "<HTML"))
            known = "it is a web page (HTML), not a statement file" + AskInstead;
        else
            known = "it is XML of no statement format read here" + AskInstead;
        return Kind::Known;
    }
    if (head[0] == '{' || head[0] == '[') {
        // An MT940 message in its SWIFT envelope opens with a brace too, so "{1:" is looked for
        // before the file is called JSON.
        if (HasLineStarting(head, "{1:")) return Kind::Mt940;
        known = "it is JSON, not a statement file" + AskInstead;
        return Kind::Known;
    }
    std::string_view body = text.substr(start);
    // A ":20:" line alone proves nothing; a balance, entry or limit tag must stand in the file as
    // well. The first 64 KB are searched for ":20:", which leaves room for lines before the
    // message; the other tags may stand anywhere.
    if (HasLineStarting(body.substr(0, 65536), ":20:") &&
        (HasLineStarting(body, ":61:") || HasLineStarting(body, ":60F:") ||
         HasLineStarting(body, ":60M:") || HasLineStarting(body, ":62F:") ||
         HasLineStarting(body, ":34F:"))) {
        // An interim report has no opening balance. That alone is not enough: a file with :20:,
        // :61: and :62F: but no :34F:, :13D: or :13: is still taken as MT940.
        if (!HasLineStarting(body, ":60F:") && !HasLineStarting(body, ":60M:") &&
            (HasLineStarting(body, ":34F:") || HasLineStarting(body, ":13D:") ||
             HasLineStarting(body, ":13:"))) {
            known = "it is an MT942 interim report, not a statement" + AskInstead;
            return Kind::Known;
        }
        return Kind::Mt940;
    }
    // All three record types are asked for, since a row of a CSV file may also begin with "01,".
    if (head.substr(0, 3) == "01," && HasLineStarting(head, "02,") &&
        HasLineStarting(head, "03,")) {
        known = "it is a BAI2 file, not one read here" + AskInstead;
        return Kind::Known;
    }
    return Kind::Csv;
}

// An OFX 1 file that declares a single-byte character set but is written in UTF-8 (as
// banks' exports often are) is given to libofx as UTF-8, so that its texts come through.
std::string OfxAsUtf8(std::string_view text) {
    std::string out(text);
    bool wide = false;
    // Plain ASCII reads the same in either character set, and text that is not valid UTF-8 must
    // keep the set it declares; both go through unchanged.
    for (char c : text) wide = wide || uint8_t(c) >= 0x80;
    if (!wide || !IsValidUtf8(text)) return out;
    // ENCODING: counts only before the first '<', in the header; the same word in a payee's text
    // must not be replaced. "ENCODING:USASCII" becomes "ENCODING:UTF-8".
    size_t body = out.find('<');
    size_t at = out.find("ENCODING:");
    if (at == std::string::npos || (body != std::string::npos && at > body)) return out;
    size_t end = out.find_first_of("\r\n", at);
    if (end == std::string::npos) return out;
    out.replace(at, end - at, "ENCODING:UTF-8");
    return out;
}

// UTF-16 as some exports write it, turned into UTF-8.
std::string FromUtf16(std::string_view text, bool little) {
    std::string out;
    auto unit = [&](size_t i) {
        uint8_t a = uint8_t(text[i]), b = uint8_t(text[i + 1]);
        return little ? uint32_t(a | (b << 8)) : uint32_t((a << 8) | b);
    };
    // Goes by whole units of two bytes; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < text.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Half a pair is no character. U+FFFD takes its place, so that TextAsUtf8 does not find
        // the result malformed and read all of it as Windows-1252.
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
    // text becomes a view into converted, which therefore has to live to the end of the function.
    std::string converted;
    // This must come before the test for zero bytes: plain letters in UTF-16 have one each.
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
        converted = FromUtf16(text.substr(2), text[0] == '\xFF');
        text = converted;
    }
    // Left in place, the mark would stand before "OFXHEADER" or "!Type:" and hide the format from
    // KindOfContent.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        reason = "it is empty";
        return false;
    }
    if (text.substr(0, 5) == "%PDF-") {
        reason = "it is a PDF, not a statement file" + AskInstead;
        return false;
    }
    if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
        // ZIP keeps the names of its entries uncompressed, so the first of them tell a workbook
        // from another archive.
        std::string_view names = text.substr(0, 4096);
        if (names.find("xl/") != std::string_view::npos ||
            names.find("[Content_Types].xml") != std::string_view::npos)
            reason = "it is an Excel workbook (XLSX): save it as CSV, or" + AskInstead.substr(1);
        else if (names.find("opendocument.spreadsheet") != std::string_view::npos)
            reason = "it is a spreadsheet (ODS): save it as CSV, or" + AskInstead.substr(1);
        else
            reason = "it is a ZIP archive: take the statement file out of it";
        return false;
    }
    if (text.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // substr(1) drops the colon of AskInstead, which makes "save it as CSV, or ask the bank
        // for OFX".
        reason = "it is an Excel workbook (XLS): save it as CSV, or" + AskInstead.substr(1);
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        reason = "it is not a text file";
        return false;
    }

    bool read = false;
    std::string known;
    switch (KindOfContent(text, known)) {
        case Kind::Ofx:
            // libofx reads the character set the file declares.
            read = ReadOfxStatement(OfxAsUtf8(text), account, statement, reason);
            break;
        case Kind::Camt:
            // libxml2 reads the encoding the file declares.
            read = ReadCamtStatement(text, account, statement, reason);
            break;
        case Kind::Mt940:
            read = ReadMt940Statement(TextAsUtf8(text), account, statement, reason);
            break;
        case Kind::Known:
            // read stays false, so this goes out as a refusal.
            reason = known;
            break;
        case Kind::Qif:
            // The converted text lives only for the call; ReadQifStatement copies what it keeps.
            read = ReadQifStatement(TextAsUtf8(text), account, statement, reason);
            break;
        case Kind::Csv:
            read = ReadCsvStatement(TextAsUtf8(text), statement, reason);
            break;
    }
    // A reader may stop halfway with lines already stored, as ReadQifStatement does at a bad
    // amount. AccountChoices is left as it is, for asking which account is meant.
    if (!read) {
        statement.Lines.clear();
        return false;
    }
    if (statement.Lines.empty()) {
        reason = "it holds no transactions";
        // The notes may explain why nothing is left, as in "it holds no transactions (3 pending
        // rows skipped)". The address test finds the first note, which opens the bracket.
        for (const std::string& note : statement.Notes)
            reason += (&note == &statement.Notes.front() ? " (" : ", ") + note;
        if (!statement.Notes.empty()) reason += ")";
        return false;
    }
    // Files may run newest first, so all lines are compared. Dates still open count as month first
    // here.
    if (!statement.StartGiven) {
        statement.FirstDay = statement.Lines.front().Date;
        for (const StatementLine& line : statement.Lines)
            if (line.Date < statement.FirstDay) statement.FirstDay = line.Date;
    }
    return true;
}

bool ReadStatementFile(const std::string& path, const std::string& account, Statement& statement,
                       std::string& reason) {
    // A file that cannot be read does not reach the reset in ReadStatementText.
    statement = Statement{};
    std::string text;
    IoCode code = ReadWholeFile(path, MostStatementBytes, text);
    if (code != IoOk) {
        reason = path + ": " +
                 (code == IoFileTooLarge ? std::string("it is too large for a statement file")
                                         : IoErrorText(code));
        return false;
    }
    // An account given by the caller goes before the one in the environment.
    std::string wanted = account.empty() ? StatementAccountSetting() : account;
    if (!ReadStatementText(text, wanted, statement, reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return true;
}
