// Bank statements as SWIFT MT940: fields of ":tag:" lines, each ":61:" a booked line with
// the ":86:" text after it, ":62F:" the closing balance. No library in Debian reads the
// format, and it is small: its fields are read here by their fixed layout.
#include "statement/statement_fields.h"
#include "support/text.h"

namespace {

bool IsUpperOrDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z');
}

// One tag with the text up to the next tag. Value starts right after the second colon, and Line is
// the file line of the tag itself, counted from 1, which the error messages quote.
struct Field {
    std::string Tag;    // "61", "62F", ...
    std::string Value;  // its lines joined by "\n"
    int Line = 0;
};

// ":61:" or ":62F:" at the start of a line: the tag, else empty.
std::string TagAt(std::string_view line) {
    // Two digits are demanded after the first colon, so a text line that merely begins with a
    // colon stays text. ":61:" leaves end at 3 and gives "61"; ":62F:" steps over the capital to 4
    // and gives "62F".
    if (line.size() < 4 || line[0] != ':' || !IsDigit(line[1]) || !IsDigit(line[2])) return {};
    size_t end = 3;
    if (end < line.size() && line[end] >= 'A' && line[end] <= 'Z') ++end;
    if (end >= line.size() || line[end] != ':') return {};
    return std::string(line.substr(1, end - 1));
}

// The fields of the text, the SWIFT blocks around them ("{1:...}{2:...}{4:" and "-}")
// passed over. typeOf942: a block 2 names an MT942.
std::vector<Field> SplitFields(std::string_view text, bool& typeOf942) {
    std::vector<Field> fields;
    int number = 0;
    // True while a line without a tag may still belong to the last field. A block header or the
    // closing "-" ends that, so stray lines between two messages are not glued to the field before
    // them.
    bool open = false;
    // The bound is inclusive so that a last line without a line end is still taken. The two
    // "continue" paths below pass the final break by, but at is then text.size() + 1 and the loop
    // condition stops it.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        size_t next = end + 1;
        // "\r\n" is stepped over as one line end, while a lone "\r" or "\n" counts as one by
        // itself. Otherwise the line numbers in the messages would run at twice the pace in files
        // with "\r\n".
        if (end < text.size() && text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        at = next;
        ++number;
        if (!line.empty() && line[0] == '{') {
            if (line.find("{2:I942") != std::string_view::npos ||
                line.find("{2:O942") != std::string_view::npos)
                typeOf942 = true;
            // What follows "{4:" on the same line is kept and goes on to the tag test, since the
            // first field may start there. A header line without a block 4 holds no field and is
            // skipped.
            size_t body = line.find("{4:");
            open = false;
            if (body == std::string_view::npos) continue;
            line = line.substr(body + 3);
        }
        // Only a line made wholly of dashes, braces and blanks ends the message. A line such as
        // "-5 pieces" inside a ":86:" text is still kept as text.
        if (line.substr(0, 1) == "-" && line.find_first_not_of("-} \t") == std::string_view::npos) {
            open = false;
            continue;
        }
        std::string tag = TagAt(line);
        if (!tag.empty()) {
            fields.push_back(Field{tag, std::string(line.substr(tag.size() + 2)), number});
            open = true;
        } else if (open && !line.empty()) {
            // Line breaks are kept as "\n" because ":61:" needs them to tell its first line from
            // its details. Empty lines are dropped.
            fields.back().Value += "\n" + std::string(line);
        }
        if (end == text.size()) break;
    }
    return fields;
}

DayNumber DayOfYymmdd(std::string_view digits) {
    if (digits.size() != 6) return NoDate;
    for (char c : digits)
        if (!IsDigit(c)) return NoDate;
    WrittenDate date;
    // The two-digit year is put in 2000 to 2099 without exception, so "240131" is 31 January 2024
    // and "99" would be 2099. First holds the day and Second the month, which DayFirst states.
    date.Year = 2000 + (digits[0] - '0') * 10 + (digits[1] - '0');
    date.Second = (digits[2] - '0') * 10 + (digits[3] - '0');
    date.First = (digits[4] - '0') * 10 + (digits[5] - '0');
    date.DayFirst = true;
    return DayOfWrittenDate(date, true);
}

// ":60F:", ":62F:": C or D, YYMMDD, the currency, the amount with a decimal comma.
bool ReadBalance(std::string_view value, DayNumber& day, int64_t& cents) {
    // Eleven characters are the mark, six for the date, three for the currency and at least one of
    // the amount. In "C240131EUR1234,56" the amount starts at index 10; the currency is stepped
    // over without being looked at.
    if (value.size() < 11 || (value[0] != 'C' && value[0] != 'D')) return false;
    day = DayOfYymmdd(value.substr(1, 6));
    WrittenAmount amount;
    std::string_view written = value.substr(10);
    if (size_t end = written.find_first_of("\r\n"); end != std::string_view::npos)
        written = written.substr(0, end);
    // The C or D in front is the only sign accepted here. An amount with a minus, a suffix or a
    // point is refused rather than interpreted, and cents is then left as it was, though day may
    // already be set.
    if (day == NoDate ||
        ReadWrittenAmount(written, DecimalMark::Comma, amount) != AmountShape::Amount ||
        amount.Sign < 0 || amount.Suffix != 0 || written.find('.') != std::string_view::npos)
        return false;
    cents = value[0] == 'D' ? -amount.Cents : amount.Cents;
    return true;
}

struct Mt940Line {
    StatementLine Line;
    std::string Reference;  // the reference for the account's owner, "NONREF" dropped
    std::string Details;    // the supplementary details of the ":61:" line
};

// ":61:" YYMMDD [MMDD] [R]C|D [funds code] amount type-code reference [//bank's reference]
// [details on the next line]. False with what is wrong.
bool ReadStatementLine(std::string_view value, Mt940Line& out, std::string& wrong) {
    // Only the first line has the fixed layout; what follows the first line break is free text.
    // From here on at is the reading position in first and never passes its size, which the substr
    // calls below rely on, as they would throw beyond it.
    std::string_view first = value.substr(0, value.find('\n'));
    std::string_view details = first.size() < value.size() ? value.substr(first.size() + 1) : "";
    size_t at = 0;
    DayNumber valueDay = DayOfYymmdd(first.substr(0, 6));
    if (valueDay == NoDate) {
        wrong = "its value date is no day";
        return false;
    }
    at = 6;
    DayNumber day = valueDay;
    // The booking day is optional. Four digits can be nothing else at this place, because a letter
    // mark must come before the amount. Without them the value day stands in as the line's date.
    if (at + 4 <= first.size() && IsDigit(first[at]) && IsDigit(first[at + 1]) &&
        IsDigit(first[at + 2]) && IsDigit(first[at + 3])) {
        // The booking day, whose year is the value day's or the next or last one's.
        int16_t d, m, y;
        DateFromDayNumber(valueDay, d, m, y);
        int month = (first[at] - '0') * 10 + (first[at + 1] - '0');
        int dayOfMonth = (first[at + 2] - '0') * 10 + (first[at + 3] - '0');
        // The written booking day has no year, so it is taken near the value day. Value day
        // 2023-12-30 with "0102" gives January 2024, and value day 2024-01-02 with "1229" gives
        // December 2023. Other pairs of months keep the value day's year.
        int year = y + (month == 1 && m == 12 ? 1 : month == 12 && m == 1 ? -1 : 0);
        WrittenDate booked{dayOfMonth, month, year, false, true};
        day = DayOfWrittenDate(booked, true);
        if (day == NoDate) {
            wrong = "its booking date is no day";
            return false;
        }
        at += 4;
    }
    int sign = 0;
    if (first.substr(at, 2) == "RC") {
        sign = -1;  // a credit taken back
        at += 2;
    } else if (first.substr(at, 2) == "RD") {
        sign = 1;
        at += 2;
    } else if (first.substr(at, 1) == "C" || first.substr(at, 1) == "D") {
        sign = first[at] == 'C' ? 1 : -1;
        at += 1;
    } else {
        wrong = "it has no C or D mark";
        return false;
    }
    // At most one capital is skipped: in "CR125,00" the C is the mark and the R the funds code.
    if (at < first.size() && first[at] >= 'A' && first[at] <= 'Z') ++at;  // the funds code
    size_t start = at;
    while (at < first.size() && (IsDigit(first[at]) || first[at] == ',')) ++at;
    WrittenAmount amount;
    std::string_view written = first.substr(start, at - start);
    // The run holds digits and commas only, so no sign can come from the amount itself. A point
    // ends the run early: "12.50" leaves "12" here, and the line is then refused below because "."
    // begins no transaction type.
    if (written.empty() || written.size() > 15 ||
        ReadWrittenAmount(written, DecimalMark::Comma, amount) != AmountShape::Amount) {
        wrong = "its amount is not a number";
        return false;
    }
    // The length is tested first, so the four reads that follow stay inside the line. The leading
    // letter is checked but not kept: "NCHK" is stored as "CHK".
    if (at + 4 > first.size() || (first[at] != 'N' && first[at] != 'F' && first[at] != 'S') ||
        !IsUpperOrDigit(first[at + 1]) || !IsUpperOrDigit(first[at + 2]) ||
        !IsUpperOrDigit(first[at + 3])) {
        wrong = "it has no transaction type";
        return false;
    }
    std::string type(first.substr(at + 1, 3));
    at += 4;
    std::string_view rest = first.substr(at);
    size_t bank = rest.find("//");
    std::string reference = TrimText(rest.substr(0, bank));
    if (reference == "NONREF") reference.clear();
    // out is written only once nothing can fail any more, so a refused line leaves it untouched.
    out = Mt940Line{};
    out.Line.Date = day;
    out.Line.Amount = CentsToAmount(sign * amount.Cents);
    // The bank's own reference becomes the line's Id, and without "//" the Id stays at its
    // default. The text is converted before it is cut, because CutUtf8 is meant for UTF-8 and the
    // bank's bytes may be in another encoding.
    if (bank != std::string_view::npos)
        out.Line.Id = CutUtf8(TextAsUtf8(TrimText(rest.substr(bank + 2))), 64);
    out.Reference = TextAsUtf8(reference);
    out.Details = TextAsUtf8(TrimText(details));
    if (type == "CHK") out.Line.Kind = "CHECK";
    if (type == "CHG" || type == "FEE") out.Line.Kind = "FEE";
    return true;
}

// The value after "/KEY/" in the Dutch structured form, up to the next key.
std::string SlashedPart(const std::string& flat, const char* key) {
    size_t at = flat.find(key);
    if (at == std::string::npos) return {};
    // The key's closing slash is passed too, so in "/NAME//REMI/x" the search starts at "/REMI/"
    // and the name comes out empty. A slash inside a value does no harm unless capitals and
    // another slash follow: "12/3/" is kept whole.
    at += std::string_view(key).size();
    // The next key: a slash, capitals, a slash.
    for (size_t end = at; end < flat.size(); ++end) {
        if (flat[end] != '/') continue;
        size_t k = end + 1;
        while (k < flat.size() && flat[k] >= 'A' && flat[k] <= 'Z') ++k;
        if (k > end + 1 && k < flat.size() && flat[k] == '/') return flat.substr(at, end - at);
    }
    return flat.substr(at);
}

// The ":86:" text: the name and purpose of the German structured form ("?20".."?33") or
// of the Dutch one ("/NAME/.../REMI/..."), else its lines as one.
std::string InformationText(const std::string& value) {
    // Two copies without line breaks: joined puts a space where a line ended, for plain text,
    // while flat closes the gap, since in the structured forms a break may fall in the middle of a
    // key or a word.
    std::string joined, flat;
    for (char c : value) {
        joined += c == '\n' ? ' ' : c;
        if (c != '\n') flat += c;
    }
    // If neither key is found the text is not lost: control falls through to the forms below, and
    // in the end to the plain joined lines.
    if (!value.empty() && value[0] == '/') {
        std::string text = JoinText(SlashedPart(flat, "/NAME/"), SlashedPart(flat, "/REMI/"));
        if (!text.empty()) return text;
    }
    if (value.size() < 4 || !IsDigit(value[0]) || !IsDigit(value[1]) || !IsDigit(value[2]) ||
        value[3] != '?')
        return TrimText(joined);
    // The parts are appended without a space, as one text may be cut at any letter.
    // "166?00TRANSFER?20Invoice 1?21234" gives the parts "Invoice 1" and "234", so the purpose is
    // "Invoice 1234". Codes that no test below names are dropped, and posting serves only when
    // both name and purpose are empty.
    std::string purpose, name, posting;
    for (size_t at = flat.find('?'); at != std::string::npos;) {
        size_t next = flat.find('?', at + 1);
        std::string part =
            flat.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (part.size() < 2 || !IsDigit(part[0]) || !IsDigit(part[1])) continue;
        int code = (part[0] - '0') * 10 + (part[1] - '0');
        std::string text = part.substr(2);
        if (code == 0) posting = text;
        if (code >= 20 && code <= 29) purpose += text;
        if (code >= 60 && code <= 63) purpose += text;
        if (code == 32 || code == 33) name += text;
    }
    std::string text = JoinText(name, purpose);
    return TrimText(text.empty() ? posting : text);
}

}  // namespace

// Splits the text into fields, refuses an interim report, then walks the fields in order,
// gathering lines and balances for each account before one account is taken at the end. False
// leaves the cause in reason; a single unreadable ":61:" or ":62F:" refuses the whole file.
bool ReadMt940Statement(std::string_view text, const std::string& account, Statement& statement,
                        std::string& reason) {
    statement.Format = StatementFormat::Mt940;
    bool typeOf942 = false;
    std::vector<Field> fields = SplitFields(text, typeOf942);
    bool opening = false, floor = false;
    for (const Field& field : fields) {
        opening = opening || field.Tag == "60F" || field.Tag == "60M";
        floor = floor || field.Tag == "34F" || field.Tag == "13D";
    }
    // Without a block 2 to name the type, the tags decide: 34F or 13D with no opening balance
    // marks an interim report. With an opening balance those tags are harmless.
    if (typeOf942 || (!opening && floor)) {
        reason = "it is an MT942 interim report, not a statement: ask the bank for MT940";
        return false;
    }
    std::vector<GatheredAccount> accounts;
    int current = -1;
    // Points into a vector that later push_back calls may move. It stays valid because finishLine
    // clears it before any field other than ":86:" is handled, so nothing grows while it is set.
    StatementLine* last = nullptr;  // the ":61:" line a ":86:" belongs to
    std::string lastReference, lastDetails;
    // Completes the pending line once: text from the ":86:" and the details, or the reference when
    // both are empty. Check numbers are sought only for money going out. Clearing last makes a
    // second call do nothing.
    auto finishLine = [&](const std::string& information) {
        if (last == nullptr) return;
        last->Text = JoinText(information, lastDetails);
        if (last->Text.empty()) last->Text = lastReference;
        last->Text = CutUtf8(TrimText(TextAsUtf8(last->Text)), 200);
        if (last->Amount < 0) {
            if (last->Kind == "CHECK") last->Number = CheckNumberFromField(lastReference);
            if (last->Number.empty()) last->Number = CheckNumberInText(last->Text);
        }
        last = nullptr;
    };
    for (const Field& field : fields) {
        // Must run before the branches below. It closes a ":61:" that had no ":86:", and it also
        // means that a ":86:" after the closing balance finds no pending line and is ignored
        // instead of overwriting one.
        if (field.Tag != "86") finishLine({});
        if (field.Tag == "25") {
            std::string number = TrimText(field.Value.substr(0, field.Value.find('\n')));
            // A file may hold several messages for one account. A number seen before brings back
            // its entry, so the lines of all its messages gather in one list.
            current = -1;
            for (size_t i = 0; i < accounts.size(); ++i)
                if (accounts[i].Account.Number == number) current = int(i);
            if (current < 0) {
                accounts.emplace_back();
                accounts.back().Account = FileAccount{number, AccountKind::Checking};
                current = int(accounts.size()) - 1;
            }
        } else if (field.Tag == "61") {
            if (current < 0) {
                reason =
                    "line " + std::to_string(field.Line) + ": a line before the account (:25:)";
                return false;
            }
            Mt940Line read;
            std::string wrong;
            if (!ReadStatementLine(field.Value, read, wrong)) {
                reason = "line " + std::to_string(field.Line) + ": " + wrong;
                return false;
            }
            read.Line.SourceLine = field.Line;
            std::vector<StatementLine>& lines = accounts[size_t(current)].Lines;
            lines.push_back(std::move(read.Line));
            last = &lines.back();
            lastReference = read.Reference;
            lastDetails = read.Details;
        } else if (field.Tag == "86") {
            finishLine(InformationText(field.Value));
        } else if (field.Tag == "62F" && current >= 0) {
            DayNumber day = NoDate;
            int64_t cents = 0;
            if (!ReadBalance(field.Value, day, cents)) {
                reason = "line " + std::to_string(field.Line) + ": the closing balance is not read";
                return false;
            }
            accounts[size_t(current)].TakeBalance(day, cents);
        }
    }
    // The last ":61:" may be the last field of the file, with no later field to finish it.
    finishLine({});
    if (accounts.empty()) {
        reason = "it names no account (:25:)";
        return false;
    }
    return TakeGatheredAccount(accounts, account, statement, reason) >= 0;
}
