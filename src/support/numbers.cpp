// Number pictures: an amount written into a template such as "#####.##", and the same
// digits without a template for the listing.
#include "support/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/text.h"

char CurrencyChar = '$';
bool SwapCommaPeriod = false;

namespace {

constexpr int CutDigits = 12;    // significant digits taken from the value
constexpr int ShownDigits = 11;  // significant digits written; later positions show '0'

// The digits of a finite magnitude rounded at `decimals` decimals. Returns false when
// the text would be longer than `limit` (nothing is built then, so 1e300 costs
// nothing).
//
// The 12 significant digits are those of the shortest decimal that reads back as the
// stored double, cut (not rounded) to 12. So 1.005, which the double holds as
// 1.00499999999999989..., rounds as the 1.005 that was typed or read from the file
// (the file keeps 11 significant digits) and shows 1.01; a sum that really lies below
// the tie (1.0049999999999999) shows 1.00.
bool RoundedDigits(double magnitude, int decimals, size_t limit, std::string& text, bool& zero) {
    std::string digits;
    int exponent = 0;  // the place of digits[0] is 10^exponent
    if (magnitude != 0) {
        char buffer[64];
        auto result =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
        const char* p = buffer;
        for (; p < result.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits.push_back(*p);
        if (p < result.ptr) std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
        if (digits.size() > CutDigits) digits.resize(CutDigits);
    }

    // Digits kept: those whose place is at least 10^-decimals.
    long keep = long(exponent) + decimals + 1;
    if (keep < 0) {
        digits.clear();
    } else if (size_t(keep) < digits.size()) {
        bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    for (size_t i = ShownDigits; i < digits.size(); ++i) digits[i] = '0';

    zero = digits.find_first_not_of('0') == std::string::npos;
    if (zero) exponent = 0;
    long integerLength = exponent >= 0 ? long(exponent) + 1 : 1;
    size_t length = size_t(integerLength) + (decimals > 0 ? size_t(decimals) + 1 : 0);
    if (length > limit) return false;

    auto digitAt = [&](long place) {
        long index = long(exponent) - place;
        return index >= 0 && size_t(index) < digits.size() ? digits[size_t(index)] : '0';
    };
    text.clear();
    text.reserve(length);
    for (long place = integerLength - 1; place >= 0; --place) text.push_back(digitAt(place));
    if (decimals > 0) {
        text.push_back('.');
        for (long place = -1; place >= -long(decimals); --place) text.push_back(digitAt(place));
    }
    return true;
}

bool IsPictureChar(char c) {
    switch (c) {
        case '#':
        case '@':
        case '*':
        case '$':
        case '-':
        case '+':
        case ',':
        case '.':
            return true;
        default:
            return false;
    }
}

bool IsDigitPosition(char c) {
    return c == '#' || c == '@' || c == '*' || c == '$';
}

char SignChar(char position, bool negative) {
    if (position == '+') return negative ? '-' : '+';
    return negative ? '-' : ' ';
}

}  // namespace

std::string FormatNumberPicture(const std::string& picture, double value) {
    if (picture.empty()) return std::string();
    std::string result = picture.substr(0, MaxTextLength);

    size_t runStart = 0;
    while (runStart < result.size() && !IsPictureChar(result[runStart])) ++runStart;
    if (runStart == result.size()) return result;
    size_t runEnd = runStart;
    while (runEnd < result.size() && IsPictureChar(result[runEnd])) ++runEnd;

    char fill = ' ';
    bool currency = false, signPositions = false;
    size_t point = std::string::npos;
    for (size_t i = runStart; i < runEnd; ++i) {
        char& c = result[i];
        if (SwapCommaPeriod && (c == ',' || c == '.')) c = c == ',' ? '.' : ',';
        if (c == '*') fill = '*';
        if (c == '@') fill = '0';
        if (c == '$') currency = true;
        if (c == '+' || c == '-') signPositions = true;
        if (c == ',' || c == '.') point = i;
    }
    if (fill == '0') currency = false;

    int digitPositions = 0, decimals = 0;
    for (size_t i = runStart; i < runEnd; ++i) {
        if (!IsDigitPosition(result[i])) continue;
        ++digitPositions;
        if (point != std::string::npos && i > point) ++decimals;
    }
    size_t width = size_t(digitPositions) + (decimals > 0 ? 1 : 0);

    std::string text;
    bool zero = false;
    bool fits =
        std::isfinite(value) && RoundedDigits(std::fabs(value), decimals, width, text, zero);
    // A value that rounds to zero is shown as zero, not as a negative amount: a
    // balance left at -1e-13 by the sums must read 0.00.
    bool negative = value < 0 && !zero;
    bool floatingMinus = negative && !signPositions && fill == ' ';
    size_t room = (currency ? 1 : 0) + (floatingMinus ? 1 : 0);
    size_t blanks = fits ? width - text.size() : 0;

    if (!fits || blanks < room) {
        for (size_t i = runStart; i < runEnd; ++i) {
            char& c = result[i];
            if (IsDigitPosition(c))
                c = '*';
            else if (c == '+' || c == '-')
                c = SignChar(c, negative);
        }
        return result;
    }

    size_t firstDigit = blanks;
    text.insert(0, blanks, fill);
    if (blanks > 0) {
        if (currency) text[--blanks] = CurrencyChar;
        if (floatingMinus) text[--blanks] = '-';
    }

    // From the right: `next` is one past the next text character to take; the text's
    // own decimal point is passed over, the picture has its own.
    size_t next = text.size();
    size_t textPoint = decimals > 0 ? text.size() - size_t(decimals) - 1 : std::string::npos;
    auto take = [&]() {
        if (next == 0) return fill;
        char c = text[--next];
        if (next > 0 && next - 1 == textPoint) --next;
        return c;
    };
    for (size_t i = runEnd; i-- > runStart;) {
        char& c = result[i];
        if (IsDigitPosition(c)) {
            c = take();
        } else if (c == '+' || c == '-') {
            c = SignChar(c, negative);
        } else if (point == std::string::npos || i < point) {
            // A grouping separator inside the number stays; in the margin it is filled.
            if (next == 0 || next - 1 < firstDigit) c = take();
        }
    }
    return result;
}

std::string FixedAmountText(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > int(MaxTextLength)) decimals = int(MaxTextLength);
    std::string text;
    bool zero = false;
    if (!std::isfinite(value) || !RoundedDigits(std::fabs(value), decimals,
                                                std::numeric_limits<size_t>::max(), text, zero)) {
        // No number to show: the overflow form of the pictures.
        return decimals > 0 ? "*." + std::string(size_t(decimals), '*') : "*";
    }
    if (value < 0 && !zero) text.insert(0, 1, '-');
    return text;
}

int64_t AmountCents(double amount) {
    double cents = amount * 100.0;
    if (!(cents > -LargestCents)) return cents < 0 ? -int64_t(LargestCents) : int64_t(LargestCents);
    if (!(cents < LargestCents)) return int64_t(LargestCents);
    return std::llround(cents);
}
