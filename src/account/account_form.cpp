// The account file's form: three lines an entry, read and written one entry at a time.
#include "account/account_form.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "account/amount_file_text.h"
#include "account/writers_layout.h"
#include "platform/text_channel.h"
#include "support/digit_words.h"
#include "support/text.h"

static_assert(LongestEntryText >= LaidEntryMost);

namespace {

constexpr size_t IntegerTokenLength = 32;
constexpr size_t RealTokenLength = 64;

void Note(FormCursor& in, FormFault fault) {
    if (in.Fault == FormFault::None) in.Fault = fault;
}

// Skips up to and including the next CR, and an LF directly after it. What is passed
// over is lost to a save: any character of it when every character counts (the CheckNo
// line), else all but blanks.
void SkipToNextLine(FormCursor& in, bool everyCharacterCounts) {
    const void* cr = std::memchr(in.At, '\r', size_t(in.End - in.At));
    const char* lineEnd = cr != nullptr ? static_cast<const char*>(cr) : in.End;
    for (const char* p = in.At; p != lineEnd; ++p) {
        if (*p == '\n')
            Note(in, FormFault::LineFeedsOnly);
        else if (everyCharacterCounts || uint8_t(*p) > 32)
            Note(in, FormFault::OutOfStep);
    }
    if (cr == nullptr) {
        in.At = in.End;
        in.Short |= !in.Final;
        return;
    }
    in.At = lineEnd + 1;
    if (in.At != in.End) {
        if (*in.At == '\n')
            ++in.At;
        else
            Note(in, FormFault::CarriageReturnsOnly);
    } else {
        in.Short |= !in.Final;
    }
}

// The next token of characters above 32, of which the first limit count; the position
// ends up after the whole token. Empty at the end of the file. A token found past a line
// end, or longer than the limit, reads the file out of step.
std::string_view NextToken(FormCursor& in, size_t limit) {
    bool crossed = false;
    while (in.At != in.End && uint8_t(*in.At) <= 32) {
        crossed |= *in.At == '\r' || *in.At == '\n';
        ++in.At;
    }
    const char* start = in.At;
    while (in.At != in.End && uint8_t(*in.At) > 32) ++in.At;
    if (in.At == in.End) in.Short |= !in.Final;
    size_t length = size_t(in.At - start);
    if (length > 0 && (crossed || length > limit)) Note(in, FormFault::OutOfStep);
    return std::string_view(start, length < limit ? length : limit);
}

int32_t ReadInteger(FormCursor& in) {
    std::string_view token = NextToken(in, IntegerTokenLength);
    // Plain decimal digits, as the writer puts them, need none of the general parse.
    int32_t value;
    if (!PlainDecimalValue(token, value) && !IntegerTextValue(token, value) && !token.empty())
        Note(in, FormFault::OutOfStep);
    return value;
}

// Optional sign, digits, optional point and digits, optional exponent of -63 to 63;
// at least one digit or the point.
bool RealTokenIsWellFormed(std::string_view token, bool& hasDigits) {
    size_t i = 0, n = token.size();
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(token[i])) ++i, ++digits;
    bool point = i < n && token[i] == '.';
    if (point) {
        ++i;
        while (i < n && IsDigit(token[i])) ++i, ++digits;
    }
    if (digits == 0 && !point) return false;
    if (i < n && (token[i] == 'E' || token[i] == 'e')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        size_t first = i;
        int exponent = 0;
        for (; i < n && IsDigit(token[i]); ++i) {
            exponent = exponent * 10 + (token[i] - '0');
            if (exponent > LargestExponent) return false;
        }
        if (i == first) return false;
    }
    hasDigits = digits > 0;
    return i == n;
}

// The writer's own form without its sign, d.ddddddddddE+dd, at p: eleven digits and a
// power of ten that a double holds exactly, so one multiplication or division is
// correctly rounded and gives what the general parse gives. False for any other text.
[[gnu::always_inline]] inline bool WrittenMagnitude(const char* p, double& value) {
    // Two words hold the form: "d.dddddd" and "ddddE+dd". The point, the E and the
    // sign are put to '0' so that one test per word says every other one is a digit.
    constexpr uint64_t PointAt = uint64_t(0xFF) << 8, MarksAt = uint64_t(0xFFFF) << 32;
    uint64_t head = CharWord(p), tail = CharWord(p + 8);
    uint8_t sign = uint8_t(tail >> 40);
    bool headDigits = EightDigits((head & ~PointAt) | uint64_t('0') << 8);
    bool tailDigits = EightDigits((tail & ~MarksAt) | (uint64_t('0') << 32) | (uint64_t('0') << 40));
    if (!headDigits | !tailDigits | ((head & PointAt) != uint64_t('.') << 8) |
        (uint8_t(tail >> 32) != 'E') | ((sign != '+') & (sign != '-')))
        return false;
    uint64_t eight = CharWord(p + 2);
    uint32_t first = uint32_t(p[0] - '0'), tenth = uint32_t(p[10] - '0'),
             last = uint32_t(p[11] - '0');
    uint32_t high = uint32_t(p[14] - '0'), low = uint32_t(p[15] - '0');
    uint64_t mantissa = first * 10000000000ull + EightDigitsValue(eight) * 100 + tenth * 10 + last;
    int exponent = int(high * 10 + low);
    if (exponent > LargestExponent) return false;
    int scale = (sign == '-' ? -exponent : exponent) - 10;
    if (scale > 22 || scale < -22) return false;
    double m = double(mantissa);
    value = scale >= 0 ? m * ExactPowersOfTen[scale] : m / ExactPowersOfTen[-scale];
    return true;
}

// The amount negated when minus is set, without a branch that mixed signs would mispredict.
double WithSign(double magnitude, bool minus) {
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    bits ^= uint64_t(minus) << 63;
    std::memcpy(&magnitude, &bits, sizeof bits);
    return magnitude;
}

// The writer's own amount token, d.ddddddddddE+dd after an optional minus. False for any
// other token.
bool ReadWritersAmount(std::string_view token, double& value) {
    bool negative = !token.empty() && token[0] == '-';
    if (negative) token.remove_prefix(1);
    if (token.size() != AmountFileWidth - 1 || !WrittenMagnitude(token.data(), value)) return false;
    value = WithSign(value, negative);
    return true;
}

double ReadReal(FormCursor& in) {
    std::string_view token = NextToken(in, RealTokenLength);
    double value = 0;
    if (ReadWritersAmount(token, value)) return value;
    if (!RealTextValue(token, value) && !token.empty()) Note(in, FormFault::OutOfStep);
    return value;
}

// The characters of an entry whose lines end where the writer's layout has them, read
// straight from p: a CheckNo of length characters, a date of dateLength (an optional
// minus and digits), a blank or minus and d.ddddddddddE+dd. Every word read lies within
// the entry. False for anything else.
[[gnu::always_inline]] inline bool ReadWrittenLines(const char* p, size_t length, size_t dateLength,
                                                    CheckEntry& entry) {
    const char* dateAt = p + length + 2;
    const char* amountAt = dateAt + dateLength + 2;
    uint64_t dateWord = CharWord(dateAt);
    bool negative = (dateWord & 0xFF) == '-';
    // A '0' in the minus's place reads as the same number.
    uint64_t digits = DigitsAtTop(dateWord ^ (uint64_t(negative) * ('-' ^ '0')), dateLength);
    double magnitude;
    if ((negative & (dateLength == 1)) | !EightDigits(digits) |
            ((amountAt[0] != ' ') & (amountAt[0] != '-')) ||
        !WrittenMagnitude(amountAt + 1, magnitude))
        return false;
    int32_t date = int32_t(EightDigitsValue(digits));
    entry.CheckNo.AssignWord(CharWord(p) & ((uint64_t(1) << (8 * length & 63)) - 1), length);
    entry.Date = negative ? -date : date;
    entry.Amount = WithSign(magnitude, amountAt[0] == '-');
    return true;
}

// ReadWrittenLines at p once its lines end as the writer's layout has them: where the
// entry ends, or null when it is not in that form. The longest entry's room must stand
// from p on, so that every word read lies within what was read.
[[gnu::always_inline]] inline const char* ReadWrittenEntry(const char* p, CheckEntry& entry) {
    size_t length, dateLength;
    const char* end = LaidEntryEnd<true>(p, length, dateLength);
    if (end == nullptr || !ReadWrittenLines(p, length, dateLength, entry)) return nullptr;
    return end;
}

bool OnlyLineEnds(const char* from, const char* to) {
    for (const char* p = from; p != to; ++p)
        if (uint8_t(*p) > 32) return false;
    return true;
}

// Whether the characters of one entry are laid out as the writer lays entries out.
bool InWritersLayout(const char* from, const char* to) {
    size_t size = size_t(to - from);
    if (size > LaidEntryMost) return false;
    // The rule reads whole words: the entry is copied into room for the longest, where
    // the characters after it end no line.
    char room[LaidEntryMost] = {};
    std::memcpy(room, from, size);
    size_t length, dateLength;
    return LaidEntryEnd<false>(room, length, dateLength) == room + size;
}

}  // namespace

const char* FormFaultText(FormFault fault) {
    switch (fault) {
        case FormFault::None:
            return "";
        case FormFault::ByteOrderMark:
            return "a byte-order mark";
        case FormFault::AfterEndMark:
            return "text after a Ctrl-Z";
        case FormFault::LineFeedsOnly:
            return "lines ended by LF alone";
        case FormFault::CarriageReturnsOnly:
            return "lines ended by CR alone";
        case FormFault::OutOfStep:
            return "lines out of step";
        case FormFault::CutShort:
            return "its last entry cut short";
    }
    return "";
}

namespace {
// ReadFormEntry for what is not in the writer's own form, apart so that the quick path
// keeps its registers.
[[gnu::noinline]] void ReadGeneralEntry(FormCursor& in, CheckEntry& entry) {
    const char* start = in.At;
    const char* stop = in.End - in.At > long(CheckNoLength) ? in.At + CheckNoLength : in.End;
    while (in.At != stop && *in.At != '\r') {
        if (*in.At == '\n') Note(in, FormFault::LineFeedsOnly);
        ++in.At;
    }
    if (in.At == in.End) in.Short |= !in.Final;
    entry.CheckNo.assign(start, size_t(in.At - start));
    SkipToNextLine(in, true);
    const char* dateAt = in.At;
    entry.Date = ReadInteger(in);
    bool dateMissing = in.At == in.End && OnlyLineEnds(dateAt, in.At);
    SkipToNextLine(in, false);
    const char* amountAt = in.At;
    entry.Amount = ReadReal(in);
    bool amountMissing = in.At == in.End && OnlyLineEnds(amountAt, in.At);
    SkipToNextLine(in, false);
    // Empty lines at the end come back as an empty entry, which a save writes back whole;
    // an entry with something in it that ends early does not.
    if (in.Final && (dateMissing || amountMissing) && !OnlyLineEnds(start, in.At))
        Note(in, FormFault::CutShort);
    in.WritersLayout = in.Fault == FormFault::None && InWritersLayout(start, in.At);
}
}  // namespace

void ReadFormEntry(FormCursor& in, CheckEntry& entry) {
    // A byte-order mark is noted however the first entry is read.
    if (in.AtFileStart && in.End - in.At >= 3 && std::memcmp(in.At, "\xEF\xBB\xBF", 3) == 0)
        Note(in, FormFault::ByteOrderMark);
    in.WritersLayout = in.Fault == FormFault::None;
    const char* end = in.End - in.At >= long(LongestEntryText) ? ReadWrittenEntry(in.At, entry)
                                                                : nullptr;
    if (end == nullptr)
        ReadGeneralEntry(in, entry);
    else
        in.At = end;
}

size_t ReadWrittenEntries(FormCursor& in, const char* until, CheckEntry* out, size_t room) {
    // A byte-order mark may stand before the file's first entry.
    if (in.AtFileStart) return 0;
    const char* p = in.At;
    size_t count = 0;
    if (in.End - p >= long(LongestEntryText)) {
        const char* last = in.End - LongestEntryText;
        while (count != room && p < until && p <= last) {
            const char* end = ReadWrittenEntry(p, out[count]);
            if (end == nullptr) break;
            p = end;
            ++count;
        }
    }
    in.At = p;
    return count;
}

bool RealTextValue(std::string_view token, double& value) {
    value = 0;
    bool hasDigits = false;
    if (!RealTokenIsWellFormed(token, hasDigits)) return false;
    if (!hasDigits) return true;
    // from_chars does not depend on the locale, but takes no plus sign.
    if (token.front() == '+') token.remove_prefix(1);
    std::from_chars(token.data(), token.data() + token.size(), value);
    return true;
}

size_t PutEntryText(const CheckEntry& entry, char* out, bool& readsBack) {
    // Words stored whole, their ends written over: every store lies within the room for
    // the longest entry.
    static_assert(offsetof(CheckEntry, CheckNo) + sizeof(uint64_t) <= sizeof(CheckEntry));
    static_assert(CheckNoLength + 2 + sizeof(uint64_t) <= LongestEntryText);
    char* p = out;
    std::memcpy(p, reinterpret_cast<const unsigned char*>(&entry) + offsetof(CheckEntry, CheckNo),
                sizeof(uint64_t));
    p += entry.CheckNo.size();
    *p++ = '\r';
    *p++ = '\n';
    // What a reading would stop at within the CheckNo, or take for a byte-order mark.
    uint64_t chars = CharWord(out) & ((uint64_t(1) << (8 * entry.CheckNo.size())) - 1);
    size_t size = entry.CheckNo.size();
    bool plainCheckNo = !(HasByte(chars, '\r', size) || HasByte(chars, '\n', size) ||
                          HasByte(chars, char(EndOfFileMark), size) || uint8_t(chars) == 0xEF);
    uint32_t date = uint32_t(entry.Date);
    bool laidDate = entry.Date >= LaidDateLeast && entry.Date <= LaidDateGreatest;
    if (date < 100000000u) {
        size_t digits = 1 + (date >= 10) + (date >= 100) + (date >= 1000) + (date >= 10000) +
                        (date >= 100000) + (date >= 1000000) + (date >= 10000000);
        uint64_t text = EightDigitsText(date) >> (8 * (8 - digits));
        std::memcpy(p, &text, sizeof text);
        p += digits;
    } else {
        p = std::to_chars(p, p + 11, entry.Date).ptr;
    }
    *p++ = '\r';
    *p++ = '\n';
    bool exact = PutAmountFileText(entry.Amount, p);
    readsBack &= plainCheckNo & laidDate & exact;
    p += AmountFileWidth;
    *p++ = '\r';
    *p++ = '\n';
    return size_t(p - out);
}

size_t PutEntryText(const CheckEntry& entry, char* out) {
    bool readsBack = true;
    return PutEntryText(entry, out, readsBack);
}
