// The account file's form: three lines an entry, read and written one entry at a time.
#include "account/account_form.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t IntegerTokenLength = 32;
constexpr size_t RealTokenLength = 64;
// The reader takes exponents up to this size, so the writer never goes beyond it.
constexpr int LargestExponent = 63;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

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

constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The writer's own form, d.ddddddddddE+dd after an optional minus: eleven digits and
// a power of ten that a double holds exactly, so one multiplication or division is
// correctly rounded and gives what the general parse gives. False for any other token.
[[gnu::always_inline]] inline bool ReadWrittenAmount(std::string_view token, double& value) {
    bool negative = !token.empty() && token[0] == '-';
    if (negative) token.remove_prefix(1);
    if (token.size() != AmountFileWidth - 1 || token[1] != '.' || token[12] != 'E' ||
        (token[13] != '+' && token[13] != '-'))
        return false;
    // The eight digits after the first decimal at once, as one 64-bit word.
    uint64_t eight;
    std::memcpy(&eight, token.data() + 2, sizeof eight);
    if (((eight & 0xF0F0F0F0F0F0F0F0u) |
         ((eight + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4) != 0x3333333333333333u)
        return false;
    eight -= 0x3030303030303030u;
    eight = eight * 10 + (eight >> 8);
    eight = ((eight & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
             ((eight >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
            32;
    const char* p = token.data();
    uint32_t first = uint32_t(p[0] - '0'), tenth = uint32_t(p[10] - '0'),
             last = uint32_t(p[11] - '0');
    uint32_t high = uint32_t(p[14] - '0'), low = uint32_t(p[15] - '0');
    if (first > 9 || tenth > 9 || last > 9 || high > 9 || low > 9) return false;
    uint64_t mantissa = first * 10000000000ull + eight * 100 + tenth * 10 + last;
    int exponent = int(high * 10 + low);
    if (exponent > LargestExponent) return false;
    int scale = (token[13] == '-' ? -exponent : exponent) - 10;
    if (scale > 22 || scale < -22) return false;
    double m = double(mantissa);
    value = scale >= 0 ? m * ExactPowersOfTen[scale] : m / ExactPowersOfTen[-scale];
    if (negative) value = -value;
    return true;
}

double ReadReal(FormCursor& in) {
    std::string_view token = NextToken(in, RealTokenLength);
    double value = 0;
    if (ReadWrittenAmount(token, value)) return value;
    if (!RealTextValue(token, value) && !token.empty()) Note(in, FormFault::OutOfStep);
    return value;
}

// Where the first CR stands among the eight characters from p; 8 when there is none.
size_t LineLength(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    uint64_t x = word ^ 0x0D0D0D0D0D0D0D0Du;
    uint64_t zero = (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
    return zero == 0 ? 8 : size_t(__builtin_ctzll(zero) / 8);
}

// The three lines as the writer makes them, read straight: the CheckNo, the date's
// digits, a blank or minus and d.ddddddddddE+dd, each ending in CR LF, all within what
// has been read. False for anything else, which the general steps then read (to the
// same entry, when it is of this form).
[[gnu::always_inline]] inline bool ReadWrittenEntry(FormCursor& in, CheckEntry& entry) {
    const char* p = in.At;
    const char* end = in.End;
    // Room for the longest such entry, so that the short lines can be read eight
    // characters at a time.
    if (end - p < long(CheckNoLength + 2 + 11 + 2 + AmountFileWidth + 2)) return false;
    size_t length = LineLength(p);
    if (length > CheckNoLength || p[length + 1] != '\n') return false;
    const char* checkNo = p;
    p += length + 2;

    size_t dateLength = LineLength(p);
    // Eight characters with no CR among them: the line may go on past them.
    if (dateLength == 0 || dateLength > 8 || p[dateLength] != '\r' || p[dateLength + 1] != '\n')
        return false;
    bool negative = *p == '-';
    uint32_t date = 0, bad = 0;
    for (size_t i = negative ? 1 : 0; i < dateLength; ++i) {
        uint32_t digit = uint32_t(p[i] - '0');
        bad |= digit > 9;
        date = date * 10 + digit;
    }
    if (bad || dateLength == size_t(negative)) return false;
    p += dateLength + 2;

    if ((p[0] != ' ' && p[0] != '-') || p[AmountFileWidth] != '\r' ||
        p[AmountFileWidth + 1] != '\n')
        return false;
    double amount;
    std::string_view token = p[0] == '-' ? std::string_view(p, AmountFileWidth)
                                         : std::string_view(p + 1, AmountFileWidth - 1);
    if (!ReadWrittenAmount(token, amount)) return false;
    p += AmountFileWidth + 2;

    entry.CheckNo.assign(checkNo, length);
    entry.Date = negative ? -int32_t(date) : int32_t(date);
    entry.Amount = amount;
    in.At = p;
    return true;
}

bool OnlyLineEnds(const char* from, const char* to) {
    for (const char* p = from; p != to; ++p)
        if (uint8_t(*p) > 32) return false;
    return true;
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

void ReadFormEntry(FormCursor& in, CheckEntry& entry) {
    if (ReadWrittenEntry(in, entry)) return;
    const char* start = in.At;
    if (in.AtFileStart && in.End - in.At >= 3 && std::memcmp(in.At, "\xEF\xBB\xBF", 3) == 0)
        Note(in, FormFault::ByteOrderMark);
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

namespace {
void PutAmountForm(bool negative, const char* digits, int exponent, char* out) {
    out[0] = negative ? '-' : ' ';
    out[1] = digits[0];
    out[2] = '.';
    std::memcpy(out + 3, digits + 1, 10);
    out[13] = 'E';
    out[14] = exponent < 0 ? '-' : '+';
    int size = exponent < 0 ? -exponent : exponent;
    out[15] = char('0' + size / 10);
    out[16] = char('0' + size % 10);
}

// The amount when it is exactly what some decimal of eleven significant digits reads
// as: that decimal is then the only one (doubles are far closer together than such
// decimals), so it is what rounding the shortest digits gives, found with one
// multiplication and checked with one correctly rounded division or multiplication.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

bool PutElevenDigits(double amount, char* out) {
    double size = std::fabs(amount);
    if (!(size >= 1e-12 && size < 1e32)) return false;
    uint64_t bits;
    std::memcpy(&bits, &size, sizeof bits);
    int binary = int(bits >> 52) - 1023;
    // The decimal exponent, or one less; log10(2) is about 1233 / 4096.
    int exponent = binary >= 0 ? binary * 1233 >> 12 : -((-binary * 1233 + 4095) >> 12);
    for (int attempt = 0; attempt < 2; ++attempt, ++exponent) {
        int scale = 10 - exponent;
        if (scale > 22 || scale < -22) return false;
        double scaled =
            scale >= 0 ? size * ExactPowersOfTen[scale] : size / ExactPowersOfTen[-scale];
        if (scaled >= 1e11 - 0.5) continue;
        if (scaled < 1e10 - 0.5) return false;
        uint64_t mantissa = uint64_t(scaled + 0.5);
        double rounded = double(mantissa);
        double back =
            scale >= 0 ? rounded / ExactPowersOfTen[scale] : rounded * ExactPowersOfTen[-scale];
        if (back != size) return false;
        char digits[11];
        digits[10] = char('0' + mantissa % 10);
        mantissa /= 10;
        for (int i = 8; i >= 0; i -= 2, mantissa /= 100)
            std::memcpy(digits + i, DigitPairs + mantissa % 100 * 2, 2);
        PutAmountForm(amount < 0, digits, exponent, out);
        return true;
    }
    return false;
}
}  // namespace

void PutAmountFileText(double amount, char* out) {
    if (!PutElevenDigits(amount, out)) PutRoundedAmountFileText(amount, out);
}

void PutRoundedAmountFileText(double amount, char* out) {
    bool negative = amount < 0;
    char digits[11];
    std::memset(digits, '0', sizeof digits);
    int exponent = 0;
    bool zero = std::isnan(amount) || amount == 0;
    if (std::isinf(amount)) {
        std::memset(digits, '9', sizeof digits);
        exponent = LargestExponent;
    } else if (!zero) {
        // The shortest digits that read back as this value, so that an amount typed
        // with a 5 in the twelfth digit rounds up as it reads.
        char text[40];
        char* end = std::to_chars(text, text + sizeof text, std::fabs(amount),
                                  std::chars_format::scientific)
                        .ptr;
        const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(end - text)));
        int count = 0;
        bool roundUp = false;
        for (const char* p = text; p != e; ++p) {
            if (!IsDigit(*p)) continue;
            if (count < 11) digits[count] = *p;
            if (count == 11) roundUp = *p >= '5';
            ++count;
        }
        const char* x = e + 1;
        bool exponentNegative = *x == '-';
        if (*x == '+' || *x == '-') ++x;
        std::from_chars(x, end, exponent);
        if (exponentNegative) exponent = -exponent;
        if (roundUp) {
            int i = 10;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exponent;
            }
        }
        if (exponent > LargestExponent) {
            std::memset(digits, '9', sizeof digits);
            exponent = LargestExponent;
        } else if (exponent < -LargestExponent) {
            zero = true;
        }
    }
    if (zero) {
        std::memset(digits, '0', sizeof digits);
        exponent = 0;
        negative = false;
    }
    PutAmountForm(negative, digits, exponent, out);
}

std::string AmountFileText(double amount) {
    std::string text(AmountFileWidth, ' ');
    PutAmountFileText(amount, text.data());
    return text;
}

size_t PutEntryText(const CheckEntry& entry, char* out) {
    char* p = out;
    size_t checkNoLength = entry.CheckNo.size();
    std::memcpy(p, entry.CheckNo.data(), checkNoLength);
    p += checkNoLength;
    *p++ = '\r';
    *p++ = '\n';
    p = std::to_chars(p, p + 11, entry.Date).ptr;
    *p++ = '\r';
    *p++ = '\n';
    PutAmountFileText(entry.Amount, p);
    p += AmountFileWidth;
    *p++ = '\r';
    *p++ = '\n';
    return size_t(p - out);
}
