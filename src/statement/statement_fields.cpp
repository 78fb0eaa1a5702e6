// The pieces every statement format is made of: its dates, amounts, check numbers and
// texts, read the one way whatever the format, and the choice of its account.
#include "statement/statement_fields.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "statement/settings.h"
#include "support/text.h"

namespace {

// Windows-1252's 0x80-0x9F; the five it leaves undefined stay the C1 controls.
const uint16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// False for empty text, so callers need no separate test for a missing number.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// Expects digits only, and few enough for an int; the dates here pass at most four.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Two digits turn at 70: "69" is 2069 and "70" is 1970. With twentyFirst there is no turn, and
// "95" is 2095. Four digits stand as they are.
int FullYear(std::string_view digits, bool twentyFirst) {
    int year = Number(digits);
    if (digits.size() == 2) year += twentyFirst || year < 70 ? 2000 : 1900;
    return year;
}

// The ranges are tested first, so DateIsValid is asked only about months 1 to 12 and years 1900 to
// 2199.
bool ValidDay(int day, int month, int year) {
    return year >= 1900 && year <= 2199 && month >= 1 && month <= 12 && day >= 1 &&
           DateIsValid(int16_t(day), int16_t(month), int16_t(year));
}

// Bytes from 0x80 up count as letters, which keeps a word with an accent, such as "März", in one
// piece.
bool IsLetterByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || uint8_t(c) >= 0x80;
}

// The month a name or its abbreviation gives, in the languages of the banks' files; 0 if
// none, whatever the name's case.
int MonthOfName(std::string_view word) {
    std::string folded = SmallLetters(word);
    static const char* const names[12] = {
        " jan january janv janvier januar januari ene enero ",
        " feb february f\u00e9v f\u00e9vr f\u00e9vrier fev fevr februar februari febrero ",
        " mar march mars m\u00e4rz m\u00e4r mrz maerz marzo maart mrt ",
        " apr april avr avril abr abril ",
        " may mai mei mayo ",
        " jun june juin juni junio ",
        " jul july juil juillet juli julio ",
        " aug august ao\u00fbt aout ago agosto augustus ",
        " sep sept september septembre septiembre ",
        " oct october okt oktober octobre octubre ",
        " nov november novembre noviembre ",
        " dec december d\u00e9c d\u00e9cembre dez dezember dic diciembre ",
    };
    // The blanks on both sides let only whole entries match: "ma" finds nothing, though "mar" and
    // "mai" begin with it. An empty word makes two blanks in a row, which none of the lists has,
    // and gives 0.
    std::string key = " " + folded + " ";
    for (int m = 0; m < 12; ++m)
        if (std::string_view(names[m]).find(key) != std::string_view::npos) return m + 1;
    return 0;
}

// What may follow a day: nothing, or a time ("13:45", "T13:45:00Z").
bool TimeOrNothing(std::string_view rest) {
    if (rest.empty()) return true;
    if (rest[0] == 'T' || rest[0] == 't') return true;
    if (rest[0] != ' ') return false;
    // A blank must lead to a digit or to nothing: " 13:45" may follow a day, " Shop" may not.
    size_t next = rest.find_first_not_of(' ');
    return next == std::string_view::npos || IsDigit(rest[next]);
}

// "01 Mar 2024", "01-Mar-24", "1. Mar. 2024", "Mar 1, 2024", "March 1 2024": a
// month by its name is never in doubt. False when the text is of neither form.
bool MonthNameDate(std::string_view text, WrittenDate& date, DateShape& shape) {
    // digitsAt and wordAt move at past what they take and return it. Either may return an empty
    // piece, which the tests on month, day and year then turn away.
    auto digitsAt = [&](size_t& at) {
        size_t start = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        return text.substr(start, at - start);
    };
    auto wordAt = [&](size_t& at) {
        size_t start = at;
        while (at < text.size() && IsLetterByte(text[at])) ++at;
        std::string_view word = text.substr(start, at - start);
        if (at < text.size() && text[at] == '.') ++at;  // "Mar.", "janv."
        return word;
    };
    size_t at = 0;
    std::string_view day, year;
    int month = 0;
    if (at < text.size() && IsDigit(text[at])) {
        day = digitsAt(at);
        if (at < text.size() && text[at] == '.') ++at;
        char separator = at < text.size() ? text[at] : 0;
        if (separator != ' ' && separator != '-' && separator != '/') return false;
        while (at < text.size() && text[at] == separator) ++at;
        month = MonthOfName(wordAt(at));
        // In "2024-03-05" no word follows the first dash, so the text is not of this form and
        // SplitWrittenDate goes on to read its numbers.
        if (month == 0) return false;
        if (at < text.size() && (text[at] == separator || text[at] == ' ')) ++at;
        year = digitsAt(at);
    } else {
        month = MonthOfName(wordAt(at));
        if (month == 0 || at >= text.size() || text[at] != ' ') return false;
        while (at < text.size() && text[at] == ' ') ++at;
        day = digitsAt(at);
        if (at < text.size() && text[at] == ',') ++at;
        if (at >= text.size() || text[at] != ' ') return false;
        while (at < text.size() && text[at] == ' ') ++at;
        year = digitsAt(at);
    }
    if (day.empty() || day.size() > 2 || (year.size() != 2 && year.size() != 4) ||
        !TimeOrNothing(text.substr(at)))
        return false;
    // First is the day and Second the month, whichever was written first, and DayFirst records
    // that: "Mar 1, 2024" gives First 1 and Second 3.
    date.First = Number(day);
    date.Second = month;
    date.Year = FullYear(year, false);
    date.DayFirst = true;
    // The form is recognised even when the day does not exist: "31 Feb 2024" returns true with
    // Bad, and the number forms are not tried.
    shape = ValidDay(date.First, date.Second, date.Year) ? DateShape::Date : DateShape::Bad;
    return true;
}

}  // namespace

// start must be in capitals: only text is folded, so a small letter in start matches nothing.
bool StartsWithNoCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (AsciiUpper(text[i]) != start[i]) return false;
    return true;
}

// --- Text -------------------------------------------------------------------------------

bool IsValidUtf8(std::string_view text) {
    char32_t c = 0;
    // Utf8CharAt's length carries i to the next character, and 0 marks bytes that form none. Empty
    // text is valid.
    for (size_t i = 0, length = 0; i < text.size(); i += length)
        if ((length = Utf8CharAt(text, i, c)) == 0) return false;
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        uint8_t b = uint8_t(c);
        // From 0xA0 up Windows-1252 agrees with Unicode, so only 0x80 to 0x9F go through the
        // table. No byte is refused.
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? char32_t(Windows1252High[b - 0x80]) : char32_t(b));
    }
    return out;
}

// A single malformed byte has the whole text read as Windows-1252. Plain ASCII comes out the same
// either way.
std::string TextAsUtf8(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
}

std::string TrimText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Control characters would move the cursor where the text is shown.
    for (char c : text) out += uint8_t(c) < 32 || c == 127 ? ' ' : c;
    // Control characters are blanks by now, so tabs and line ends at the edges are trimmed too;
    // blanks inside the text stay.
    size_t start = out.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    size_t end = out.find_last_not_of(' ');
    return out.substr(start, end - start + 1);
}

std::string SmallLetters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        out += c;
        // The small letters of Latin-1's capitals in UTF-8: the byte after 0xC3.
        if (uint8_t(c) == 0xC3 && i + 1 < text.size()) {
            uint8_t next = uint8_t(text[++i]);
            // The small letter lies 0x20 higher: C3 89 (É) becomes C3 A9 (é). 0x97 is the
            // multiplication sign, and 0x9F (ß) is small already.
            if (next >= 0x80 && next <= 0x9E && next != 0x97) next = uint8_t(next + 0x20);
            out += char(next);
        }
    }
    return out;
}

std::string CutUtf8(std::string_view text, size_t most) {
    if (text.size() <= most) return std::string(text);
    // text[end] is the first byte left out. While it continues a character, the cut moves back to
    // where that character starts: "aé" has three bytes, and cut to two it gives "a", not half of
    // é.
    size_t end = most;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string JoinText(const std::string& name, const std::string& memo) {
    // Where one text contains the other, the longer stands alone: "ACME" and "ACME LTD" give "ACME
    // LTD". The comparison minds case.
    std::string first = TrimText(name), second = TrimText(memo);
    if (second.empty() || first.find(second) != std::string::npos) return first;
    if (first.empty() || second.find(first) != std::string::npos) return second;
    return first + " " + second;
}

// --- Dates ------------------------------------------------------------------------------

DateShape SplitWrittenDate(std::string_view text, bool qif, WrittenDate& date) {
    // NotADate is for text without the look of a date, Bad for a date's look with a wrong
    // arrangement or no such day. The forms that fix their own order are a month by name, eight
    // digits, the year in front, and dots; the rest set OrderOpen and leave the order to
    // SettleDateOrder.
    date = WrittenDate{};
    std::string token;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (DateShape named; MonthNameDate(text.substr(i), date, named)) return named;
    // Gathers digits and separators up to the first other character, so that i marks where the
    // rest begins. For QIF " 1/ 5'24" becomes "1/5'24".
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (IsDigit(c) || c == '/' || c == '.' || c == '-' || (qif && c == '\'')) {
            token += c;
        } else if (c == ' ' && qif) {
            // Quicken pads the day and month with blanks: " 1/ 5'24".
        } else {
            break;
        }
    }
    std::string_view rest = text.substr(i);
    if (token.empty()) return DateShape::NotADate;
    // A time or a zone may follow the day: "2024-03-05 13:45", "2024-03-05T13:45:00Z".
    if (!rest.empty() && rest[0] != ' ' && rest[0] != 'T' && rest[0] != 't')
        return DateShape::NotADate;
    if (!rest.empty() && rest[0] == ' ') {
        size_t next = rest.find_first_not_of(' ');
        // "2024-03-05 Shop" is a text that happens to open with a day.
        if (next != std::string_view::npos && !IsDigit(rest[next])) return DateShape::NotADate;
    }

    if (AllDigits(token)) {
        // Eight digits are year, month and day: "20240305" is 5 March 2024. A run of another
        // length may be an amount or a reference.
        if (token.size() != 8) return DateShape::NotADate;
        date.Year = Number(token.substr(0, 4));
        date.Second = Number(token.substr(4, 2));
        date.First = Number(token.substr(6, 2));
        date.DayFirst = true;
        return ValidDay(date.First, date.Second, date.Year) ? DateShape::Date : DateShape::Bad;
    }
    std::string_view fields[3];
    char separators[2] = {0, 0};
    size_t count = 0, start = 0;
    // k runs one past the last character so that the last field is closed too. "5/3/24" gives "5",
    // "3" and "24" with two slashes; "5//24" and "5/3/" leave a field empty and are Bad.
    for (size_t k = 0; k <= token.size(); ++k) {
        if (k < token.size() && IsDigit(token[k])) continue;
        if (count == 3) return DateShape::Bad;
        // The fields are views into token, which must not change from here on.
        fields[count] = std::string_view(token).substr(start, k - start);
        if (fields[count].empty()) return DateShape::Bad;
        if (k < token.size()) {
            if (count == 2) return DateShape::Bad;
            separators[count] = token[k];
        }
        ++count;
        start = k + 1;
    }
    if (count != 3) return DateShape::Bad;
    // A year in front fixes the order as year, month, day, provided that the same separator stands
    // twice and is no apostrophe.
    if (fields[0].size() == 4) {
        if (separators[0] != separators[1] || separators[0] == '\'' || fields[1].size() > 2 ||
            fields[2].size() > 2)
            return DateShape::Bad;
        date.Year = Number(fields[0]);
        date.Second = Number(fields[1]);
        date.First = Number(fields[2]);
        date.DayFirst = true;
        return ValidDay(date.First, date.Second, date.Year) ? DateShape::Date : DateShape::Bad;
    }
    if (fields[0].size() > 2 || fields[1].size() > 2 ||
        (fields[2].size() != 2 && fields[2].size() != 4))
        return DateShape::Bad;
    date.First = Number(fields[0]);
    date.Second = Number(fields[1]);
    // Dots put the day first: "05.03.24" is 5 March, whatever the setting says.
    if (separators[0] == '.' && separators[1] == '.') {
        date.DayFirst = true;
        date.Year = FullYear(fields[2], false);
        return ValidDay(date.First, date.Second, date.Year) ? DateShape::Date : DateShape::Bad;
    }
    // The apostrophe puts a two-digit year after 1999: "1/5'75" is in 2075, while "1/5/75" is in
    // 1975.
    bool apostrophe = qif && separators[0] == '/' && separators[1] == '\'';
    if (!apostrophe &&
        !(separators[0] == separators[1] && (separators[0] == '/' || separators[0] == '-')))
        return DateShape::Bad;
    date.Year = FullYear(fields[2], apostrophe);
    // First and Second keep the written order here. One valid reading is enough: "25/3/24" has no
    // month 25, but day first it is a date, and DateOrderEvidence::Add takes it as proof of the
    // order.
    date.OrderOpen = true;
    bool monthFirst = ValidDay(date.Second, date.First, date.Year);
    bool dayFirst = ValidDay(date.First, date.Second, date.Year);
    return monthFirst || dayFirst ? DateShape::Date : DateShape::Bad;
}

void DateOrderEvidence::Add(const WrittenDate& date, int line) {
    if (!date.OrderOpen) return;
    // A number above 12 can only be the day, so its place shows the order. The first line for each
    // order is kept for the message; 0 means none, so line must count from 1.
    if (date.First > 12 && DayFirstLine == 0) DayFirstLine = line;
    if (date.Second > 12 && MonthFirstLine == 0) MonthFirstLine = line;
}

void DateOrderEvidence::Add(const WrittenDate& date, int line, std::string_view written) {
    Add(date, line);
    // A day that is its own month reads the same both ways.
    if (date.OrderOpen && date.First != date.Second && Example.empty())
        Example = TrimText(written).substr(0, 20);
}

bool SettleDateOrder(const DateOrderEvidence& evidence, DateOrder& order, std::string& reason) {
    // With both orders proved, either choice would leave some date without a day, so the file is
    // refused and both lines are named.
    if (evidence.DayFirstLine != 0 && evidence.MonthFirstLine != 0) {
        reason = "its dates disagree: line " + std::to_string(evidence.DayFirstLine) +
                 " has the day first, line " + std::to_string(evidence.MonthFirstLine) +
                 " the month";
        return false;
    }
    // The file's own proof goes before the setting. An empty Example means that no open date
    // differs between the two readings, so month first changes nothing and the setting is not
    // asked. Otherwise order stays Open when the setting names none.
    order = evidence.DayFirstLine != 0     ? DateOrder::DayFirst
            : evidence.MonthFirstLine != 0 ? DateOrder::MonthFirst
            : evidence.Example.empty()     ? DateOrder::MonthFirst
                                           : DateOrderSetting();
    return true;
}

void KeepOpenDates(const std::vector<WrittenDate>& dates, const DateOrderEvidence& evidence,
                   Statement& statement) {
    statement.DayFirstDates.clear();
    // Dates of a fixed order get an entry as well, which DayOfWrittenDate gives unchanged by
    // dayFirst: the list has to run in step with the statement's lines.
    for (const WrittenDate& date : dates)
        statement.DayFirstDates.push_back(DayOfWrittenDate(date, true));
    statement.OpenDateExample = evidence.Example;
}

DayNumber DayOfWrittenDate(const WrittenDate& date, bool dayFirst) {
    // dayFirst matters only where the written form left the order open. Read month first,
    // "25/3/24" would have a month 25, and NoDate comes back.
    bool first = date.OrderOpen ? dayFirst : date.DayFirst;
    int day = first ? date.First : date.Second;
    int month = first ? date.Second : date.First;
    if (!ValidDay(day, month, date.Year)) return NoDate;
    return DayNumberFromDate(int16_t(day), int16_t(month), int16_t(date.Year));
}

std::string LateBalanceNote(DayNumber day) {
    return "balance of " + IsoDateText(day) + " used: it is dated after the file's last day";
}

// --- Amounts ----------------------------------------------------------------------------

AmountShape ReadWrittenAmount(std::string_view text, DecimalMark mark, WrittenAmount& amount) {
    // The amount is peeled from the outside: blanks, a CR or DR suffix, brackets, then signs and
    // currency marks, until digits, points and commas remain. Cents has no sign of its own; Sign
    // and Suffix stand apart for the caller to combine.
    amount = WrittenAmount{};
    // Blanks of every width go first: they may group the thousands.
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c == ' ' || c == '\t') continue;
        // The no-break space is C2 A0 in UTF-8 and the narrow one E2 80 AF: with either between
        // the thousands, "1 234,50" becomes "1234,50".
        if (c == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) == 0xA0) {
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size() && uint8_t(text[i + 1]) == 0x80 &&
            uint8_t(text[i + 2]) == 0xAF) {
            i += 2;
            continue;
        }
        s += char(c);
    }
    // A lone dash counts as no amount, not as a bad one.
    if (s.empty() || s == "-") return AmountShape::Empty;
    // The suffix is noted and cut off but leaves Sign alone: "12.50CR" becomes "12.50" with Suffix
    // 1, and the caller decides what that means.
    if (s.size() >= 2) {
        std::string_view tail = std::string_view(s).substr(s.size() - 2);
        if (StartsWithNoCase(tail, "CR")) amount.Suffix = 1;
        if (StartsWithNoCase(tail, "DR")) amount.Suffix = -1;
        if (amount.Suffix != 0) s.resize(s.size() - 2);
    }
    int signs = 0;
    // Brackets make the amount negative and count as a sign: "(5.00)" is -5.00, while "(-5.00)"
    // has two signs and ends as Bad.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        s = s.substr(1, s.size() - 2);
        amount.Sign = -1;
        ++signs;
    }
    // Signs and currency marks around the number, in any order: "-$5", "$-5", "5-", "€5".
    auto stripEnds = [&](bool front) {
        // Each round takes one piece off, until a round finds none: "-$5" loses the dash, then the
        // dollar sign. A plus is taken in front only.
        for (;;) {
            if (s.empty()) return;
            if (front ? (s.front() == '-' || s.front() == '+') : s.back() == '-') {
                if ((front ? s.front() : s.back()) == '-') amount.Sign = -1;
                ++signs;
                s = front ? s.substr(1) : s.substr(0, s.size() - 1);
                continue;
            }
            bool removed = false;
            // A currency's code: "EUR 12,50", "12.50 USD".
            auto code = [&](size_t at) {
                for (size_t k = at; k < at + 3; ++k)
                    if (s[k] < 'A' || s[k] > 'Z') return false;
                return true;
            };
            // At the end a code has to follow a digit directly, as in "12.50USD".
            if (s.size() > 3 &&
                (front ? code(0) : code(s.size() - 3) && IsDigit(s[s.size() - 4]))) {
                s = front ? s.substr(3) : s.substr(0, s.size() - 3);
                continue;
            }
            for (std::string_view mark : {"$", "\xC2\xA3", "\xE2\x82\xAC"}) {
                if (front ? s.compare(0, mark.size(), mark) == 0
                          : (s.size() >= mark.size() &&
                             s.compare(s.size() - mark.size(), mark.size(), mark) == 0)) {
                    s = front ? s.substr(mark.size()) : s.substr(0, s.size() - mark.size());
                    removed = true;
                    break;
                }
            }
            if (!removed) return;
        }
    };
    stripEnds(true);
    stripEnds(false);
    // One sign at most: "--5" and "-5-" are Bad, and so is a currency mark with no number.
    if (signs > 1 || s.empty()) return AmountShape::Bad;

    size_t points = 0, commas = 0;
    for (char c : s) {
        if (c == '.')
            ++points;
        else if (c == ',')
            ++commas;
        else if (!IsDigit(c))
            return AmountShape::Bad;
    }
    char decimal = mark == DecimalMark::Comma ? ',' : '.';
    // With both marks present, the last one is the decimal: the comma in "1.234,56". A single
    // comma followed by three digits groups thousands, so "1,234" is 1234, while "12,5" is 12.50.
    // In the other cases the point is the decimal.
    if (mark == DecimalMark::Either) {
        if (points > 0 && commas > 0) {
            decimal = s.find_last_of(".,") == s.rfind(',') ? ',' : '.';
        } else if (commas == 1 && points == 0) {
            size_t after = s.size() - s.find(',') - 1;
            if (after != 3) decimal = ',';
        }
    }
    char grouping = decimal == '.' ? ',' : '.';
    size_t at = s.find(decimal);
    // The decimal mark may come only once: "1.234.567" is Bad while the point is the decimal.
    if (at != std::string::npos && s.find(decimal, at + 1) != std::string::npos)
        return AmountShape::Bad;
    std::string_view whole = std::string_view(s).substr(0, at);
    std::string_view fraction =
        at == std::string::npos ? std::string_view() : std::string_view(s).substr(at + 1);
    if (fraction.find(grouping) != std::string_view::npos) return AmountShape::Bad;
    // One side may be missing: ".50" is 50 cents and "5." is 500. A mark alone is Bad.
    if (whole.empty() && fraction.empty()) return AmountShape::Bad;
    // Groups of three after the first, or no grouping at all.
    std::string digits;
    if (whole.find(grouping) != std::string_view::npos) {
        size_t group = 0, first = whole.find(grouping);
        if (first == 0 || first > 3) return AmountShape::Bad;
        // group counts the digits since the last grouping mark; at the first mark there is no
        // group to check yet. "1,234,567" passes, while "1,23,456" stops at its second comma with
        // a group of two.
        for (size_t k = first; k < whole.size(); ++k) {
            if (whole[k] == grouping) {
                if (k != first && group != 3) return AmountShape::Bad;
                group = 0;
            } else {
                ++group;
            }
        }
        if (group != 3) return AmountShape::Bad;
    }
    for (char c : whole)
        if (IsDigit(c)) digits += c;
    // Thirteen digits make at most 999,999,999,999,999 cents, well inside int64_t and below 2^53,
    // so the double in CentsToAmount holds the count exactly.
    if (digits.size() > 13) return AmountShape::Bad;
    // Further decimals must be zeros: "12.500" is 1250 cents, and "12.505" is Bad, not rounded.
    for (size_t k = 2; k < fraction.size(); ++k)
        if (fraction[k] != '0') return AmountShape::Bad;
    int64_t cents = 0;
    for (char c : digits) cents = cents * 10 + (c - '0');
    cents *= 100;
    // A single decimal counts tenths: "1234.5" gives 123400 + 50 = 123450.
    if (fraction.size() >= 1) cents += 10 * (fraction[0] - '0');
    if (fraction.size() >= 2) cents += fraction[1] - '0';
    amount.Cents = cents;
    return AmountShape::Amount;
}

double CentsToAmount(int64_t cents) {
    // Amounts are whole cents up to this division, so no rounding errors add up before it.
    return double(cents) / 100.0;
}

// --- Check numbers ----------------------------------------------------------------------

std::string CheckNumberFromField(std::string_view field) {
    std::string text = TrimText(field);
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '#') digits.remove_prefix(1);
    while (!digits.empty() && digits[0] == ' ') digits.remove_prefix(1);
    // A field with anything but digits after the "#" holds no check number: "DEP" gives an empty
    // string, "#00123" gives "123".
    if (!AllDigits(digits)) return {};
    while (!digits.empty() && digits[0] == '0') digits.remove_prefix(1);
    // The zeros are gone before the length is tested, so "0000012345" passes as "12345". Zeros
    // alone and numbers of six digits or more count as none.
    if (digits.empty() || digits.size() > 5) return {};
    return std::string(digits);
}

std::string CheckNumberInText(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // The word must not be the tail of a longer one: "PAYCHECK 5" names no check.
        if (i > 0 && IsAlnum(text[i - 1])) continue;
        size_t word = 0;
        for (std::string_view name : {"CHEQUE", "CHECK", "SCHECK", "CHQ", "CHK", "CK"})
            if (StartsWithNoCase(text.substr(i), name)) {
                word = name.size();
                break;
            }
        if (word == 0) continue;
        size_t k = i + word;
        while (k < text.size() && (text[k] == ' ' || text[k] == '.')) ++k;
        // "CHEQUE NO. 101", "Scheck Nr. 101"
        if (StartsWithNoCase(text.substr(k), "NO") || StartsWithNoCase(text.substr(k), "NR")) {
            size_t after = k + 2;
            // Without a blank or a period after them, the two letters may begin a word of their
            // own, as in "CHECK NORTH".
            if (after < text.size() && (text[after] == ' ' || text[after] == '.')) {
                k = after;
                while (k < text.size() && (text[k] == ' ' || text[k] == '.')) ++k;
            }
        }
        if (k < text.size() && text[k] == '#') ++k;
        while (k < text.size() && text[k] == ' ') ++k;
        size_t start = k;
        while (k < text.size() && IsDigit(text[k])) ++k;
        // With no digits, as in "CHECK CARD", or digits that run into letters, as in "CHECK 12AB",
        // the search goes on further along the text.
        if (k == start || (k < text.size() && IsAlnum(text[k]))) continue;
        // The first number ends the search, even when CheckNumberFromField finds it too long and
        // gives an empty string.
        return CheckNumberFromField(text.substr(start, k - start));
    }
    return {};
}

// --- Accounts ---------------------------------------------------------------------------

std::string AccountShortName(const std::string& number) {
    // Only digits count: "12-3456-78" gives "5678". A name without any, as a QIF account may have,
    // comes back whole.
    std::string digits;
    for (char c : number)
        if (IsDigit(c)) digits += c;
    if (digits.empty()) return TrimText(number);
    return digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
}

namespace {
std::string NameList(const std::vector<FileAccount>& accounts, const std::vector<int>& which) {
    std::string list;
    for (int index : which) {
        if (!list.empty()) list += ", ";
        list += AccountShortName(accounts[size_t(index)].Number);
    }
    return list;
}
}  // namespace

int ChooseAccount(const std::vector<FileAccount>& accounts, const std::string& wanted,
                  std::string& reason, std::vector<std::string>* choices) {
    // The result is an index into accounts, or -1 with reason set. Cards and investment accounts
    // only shape the reason; they cannot be chosen, even when wanted names one.
    std::vector<int> bank, checking;
    bool card = false, investment = false;
    for (size_t i = 0; i < accounts.size(); ++i) {
        AccountKind kind = accounts[i].Kind;
        card = card || kind == AccountKind::Card;
        investment = investment || kind == AccountKind::Investment;
        if (kind == AccountKind::Checking || kind == AccountKind::OtherBank) bank.push_back(int(i));
        if (kind == AccountKind::Checking) checking.push_back(int(i));
    }
    const std::string pick = " (TAVOLIN_STATEMENT_ACCOUNT=<digits> picks one)";
    if (!wanted.empty()) {
        std::vector<int> matches;
        // Wanted digits are compared with the digits of the number, so "6789" finds "12-345-6789".
        // Any other text must match the end of the number as written, case included.
        for (int index : bank) {
            std::string digits;
            for (char c : accounts[size_t(index)].Number)
                if (IsDigit(c)) digits += c;
            const std::string& number = AllDigits(wanted) ? digits : accounts[size_t(index)].Number;
            if (number.size() >= wanted.size() &&
                number.compare(number.size() - wanted.size(), wanted.size(), wanted) == 0)
                matches.push_back(index);
        }
        if (matches.size() == 1) return matches[0];
        // A wanted account that is missing refuses the file even if it holds just one other; that
        // one is not taken in its place.
        if (matches.empty()) {
            reason = "it has no bank account ending in " + wanted;
            if (!bank.empty()) reason += " (it has " + NameList(accounts, bank) + ")";
        } else {
            reason =
                "several of its accounts end in " + wanted + ": " + NameList(accounts, matches);
        }
        return -1;
    }
    // A lone bank account is taken whatever its kind. Among several, a lone checking account is
    // taken before the rest.
    if (bank.size() == 1) return bank[0];
    if (bank.empty()) {
        reason = card         ? "it is a credit card statement, not a bank account's"
                 : investment ? "it is an investment statement, not a bank account's"
                              : "it holds no bank account";
        return -1;
    }
    if (checking.size() == 1) return checking[0];
    if (checking.empty()) {
        reason =
            "it holds several accounts and no checking account: " + NameList(accounts, bank) + pick;
    } else {
        reason = "it holds several checking accounts: " + NameList(accounts, checking) + pick;
        // Only this refusal fills choices, since picking one of these accounts would settle it. A
        // caller that does not ask may pass null.
        if (choices != nullptr)
            for (int index : checking)
                choices->push_back(AccountShortName(accounts[size_t(index)].Number));
    }
    return -1;
}

void GatheredAccount::TakeBalance(DayNumber day, int64_t cents) {
    // An earlier day's balance is passed over; of two for the same day, the one taken last stands.
    if (BalanceKnown && day < BalanceDay) return;
    BalanceKnown = true;
    BalanceDay = day;
    Balance = cents;
}

int TakeGatheredAccount(std::vector<GatheredAccount>& accounts, const std::string& wanted,
                        Statement& statement, std::string& reason) {
    std::vector<FileAccount> choices;
    for (const GatheredAccount& one : accounts) choices.push_back(one.Account);
    int chosen = ChooseAccount(choices, wanted, reason, &statement.AccountChoices);
    if (chosen < 0) return -1;
    GatheredAccount& used = accounts[size_t(chosen)];
    if (!used.Account.Number.empty()) statement.Account = AccountShortName(used.Account.Number);
    // The lines are moved out of the account's entry, so from here on they are read from the
    // statement.
    statement.Lines = std::move(used.Lines);
    // The last day is To or the latest line's day, whichever is later. Without To, the first line
    // starts the search.
    DayNumber last = used.To;
    for (const StatementLine& line : statement.Lines)
        if (last == NoDate || line.Date > last) last = line.Date;
    if (used.BalanceKnown) {
        statement.BalanceKnown = true;
        statement.Balance = CentsToAmount(used.Balance);
        // Banks date it at the download; it is used, and said, since what was booked
        // after the file's last day would be missing from the file.
        if (last != NoDate && used.BalanceDay > last)
            statement.Notes.push_back(LateBalanceNote(used.BalanceDay));
    }
    // StartGiven keeps ReadStatementText from putting the earliest line's day in place of this
    // one.
    if (used.From != NoDate) {
        statement.FirstDay = used.From;
        statement.StartGiven = true;
    }
    return chosen;
}
