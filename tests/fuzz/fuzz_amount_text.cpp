// Any text as a typed amount: the conversion gives a finite number, 0 for anything that
// is not a plain decimal, and the C library's value for one that is.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "operations/amount_field.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, a sign, digits with an optional point and digits (one of them at least), and
// an optional exponent, with nothing left over.
bool PlainDecimal(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    bool point = i < n && text[i] == '.';
    if (point) {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0 && !point) return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t first = i;
        while (i < n && IsDigit(text[i])) ++i;
        if (i == first) return false;
    }
    return i == n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    double value = AmountFromText(text);
    FUZZ_CHECK(std::isfinite(value));
    if (!PlainDecimal(text)) {
        FUZZ_CHECK(value == 0);
        return 0;
    }
    // A lone point (with blanks and a sign) is the number 0, which strtod does not read.
    if (text.find_first_of("0123456789") == std::string::npos) {
        FUZZ_CHECK(value == 0);
        return 0;
    }
    errno = 0;
    double expected = std::strtod(text.c_str(), nullptr);
    // Out of the type's range the conversion promises only a finite value.
    if (errno == ERANGE) return 0;
    FUZZ_CHECK(value == expected);
    return 0;
}
