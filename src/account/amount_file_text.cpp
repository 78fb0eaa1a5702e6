// The amount's file text: eleven significant digits put straight into place where they
// are exact, else made from the shortest digits that read back as the amount.
#include "account/amount_file_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "support/digit_words.h"

namespace {
// The form around its eleven digits, which are in place already: the first at 1, the
// others from 3.
void PutAmountFrame(bool negative, int exponent, char* out) {
    out[0] = negative ? '-' : ' ';
    out[2] = '.';
    out[13] = 'E';
    out[14] = exponent < 0 ? '-' : '+';
    int size = exponent < 0 ? -exponent : exponent;
    out[15] = char('0' + size / 10);
    out[16] = char('0' + size % 10);
}

void PutAmountForm(bool negative, const char* digits, int exponent, char* out) {
    out[1] = digits[0];
    std::memcpy(out + 3, digits + 1, 10);
    PutAmountFrame(negative, exponent, out);
}

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
}  // namespace

// Both halves of four digits, then their pairs, then their digits, side by side.
uint64_t EightDigitsText(uint32_t value) {
    uint64_t halves = value / 10000 | uint64_t(value % 10000) << 32;
    uint64_t hundreds = (halves * 10486) >> 20 & 0x0000007F0000007Fu;  // a 100th, to 9999
    uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
    uint64_t tens = (pairs * 103) >> 10 & 0x000F000F000F000Fu;  // a 10th, to 99
    return (tens | (pairs - tens * 10) << 8) + EachByte('0');
}

namespace {
// The amount when it is exactly what some decimal of eleven significant digits reads
// as: that decimal is then the only one (doubles are far closer together than such
// decimals), so it is what rounding the shortest digits gives, found with one
// multiplication and checked with one correctly rounded division or multiplication.
bool PutElevenDigits(double amount, char* out) {
    double size = std::fabs(amount);
    if (!(size >= 1e-12 && size < 1e32)) return false;
    uint64_t bits;
    std::memcpy(&bits, &size, sizeof bits);
    int binary = int(bits >> 52) - 1023;
    // The decimal exponent, or one less; log10(2) is about 1233 / 4096.
    int exponent = binary >= 0 ? binary * 1233 >> 12 : -((-binary * 1233 + 4095) >> 12);
    // Put right at once where the next power of ten is exact, as it is for every amount
    // of 1 or more: a second attempt would be a branch mispredicted half the time.
    if (exponent >= -1 && exponent < 22) exponent += size >= ExactPowersOfTen[exponent + 1];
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
        // Straight into place, the last eight digits as one word.
        uint32_t leading = uint32_t(mantissa / 100000000u);
        uint64_t eight = EightDigitsText(uint32_t(mantissa % 100000000u));
        out[1] = char('0' + leading / 100);
        std::memcpy(out + 3, DigitPairs + leading % 100 * 2, 2);
        std::memcpy(out + 5, &eight, sizeof eight);
        PutAmountFrame(amount < 0, exponent, out);
        return true;
    }
    return false;
}
}  // namespace

bool PutAmountFileText(double amount, char* out) {
    if (PutElevenDigits(amount, out)) return true;
    PutRoundedAmountFileText(amount, out);
    uint64_t bits;
    std::memcpy(&bits, &amount, sizeof bits);
    return bits == 0;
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
            if (*p < '0' || *p > '9') continue;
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

