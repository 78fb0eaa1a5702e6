// Any picture and any double, NaN and infinities included: the result keeps the
// picture's length and everything outside the formatted run, and a plain picture agrees
// with the fixed-point text of the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "support/numbers.h"
#include "support/text.h"

namespace {

constexpr size_t LongestPicture = 300;

bool IsPictureChar(char c) { return std::strchr("#@*$-+,.", c) != nullptr && c != 0; }

void CheckPicture(const std::string& picture, double value) {
    std::string result = FormatNumberPicture(picture, value);
    std::string cut = picture.substr(0, MaxTextLength);
    FUZZ_CHECK(result.size() == cut.size());
    size_t runStart = 0;
    while (runStart < cut.size() && !IsPictureChar(cut[runStart])) ++runStart;
    size_t runEnd = runStart;
    while (runEnd < cut.size() && IsPictureChar(cut[runEnd])) ++runEnd;
    for (size_t i = 0; i < cut.size(); ++i) {
        if (i < runStart || i >= runEnd) {
            FUZZ_CHECK(result[i] == cut[i]);
        } else {
            char c = result[i];
            FUZZ_CHECK(std::strchr("0123456789 *+-,.", c) != nullptr || c == CurrencyChar);
        }
    }
}

// "#...#.##": without stars it is the fixed-point text right-aligned; it overflows
// exactly when that text is wider than the picture.
void CheckAgainstFixed(int whole, int decimals, double value) {
    std::string picture(size_t(whole), '#');
    if (decimals > 0) picture += "." + std::string(size_t(decimals), '#');
    std::string shown = FormatNumberPicture(picture, value);
    std::string fixed = FixedAmountText(value, decimals);
    bool overflow = shown.find('*') != std::string::npos;
    bool fits = std::isfinite(value) && fixed.size() <= picture.size();
    FUZZ_CHECK(overflow != fits);
    if (fits) FUZZ_CHECK(shown == std::string(picture.size() - fixed.size(), ' ') + fixed);
}

void CheckFixed(double value, int decimals) {
    std::string text = FixedAmountText(value, decimals);
    FUZZ_CHECK(!text.empty());
    int places = decimals < 0 ? 0 : decimals > int(MaxTextLength) ? int(MaxTextLength) : decimals;
    if (!std::isfinite(value)) {
        FUZZ_CHECK(text.find_first_not_of("*.") == std::string::npos);
        return;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    FUZZ_CHECK(digits > 0);
    if (places > 0) {
        FUZZ_CHECK(i < text.size() && text[i] == '.');
        FUZZ_CHECK(text.size() - i - 1 == size_t(places));
        for (++i; i < text.size(); ++i) FUZZ_CHECK(text[i] >= '0' && text[i] <= '9');
    }
    FUZZ_CHECK(i == text.size());
    double read = std::strtod(text.c_str(), nullptr);
    if (text[0] == '-') FUZZ_CHECK(read != 0);
    // Rounded at the last decimal, and no more than 11 significant digits kept.
    double slack = 0.5 * std::pow(10.0, -places) * (1 + 1e-9) + std::fabs(value) * 1e-10;
    FUZZ_CHECK(std::fabs(read - value) <= slack);
}

}  // namespace

// Input: one byte of settings, eight bytes of the value, then the picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    uint8_t settings = data[0];
    double value;
    std::memcpy(&value, data + 1, sizeof value);
    std::string picture(reinterpret_cast<const char*>(data + 9),
                        size - 9 < LongestPicture ? size - 9 : LongestPicture);

    SwapCommaPeriod = (settings & 0x80) != 0;
    CurrencyChar = (settings & 0x40) != 0 ? char(0x9C) : '$';
    CheckPicture(picture, value);
    SwapCommaPeriod = false;
    CurrencyChar = '$';

    CheckAgainstFixed(1 + (settings & 0x0F), (settings >> 4) & 0x03, value);
    CheckFixed(value, picture.empty() ? 2 : int(int8_t(picture[0])));
    return 0;
}
