// Any text as a check number: its value agrees with the parse behind it and with the C
// library's reading; and lines of input as a list sort as a stable sort by that value.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "account/check_sort.h"
#include "account/entries.h"
#include "fuzz_common.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The same reading by other means: strtoull on the digits, then the 32-bit limits.
bool ReferenceValue(const std::string& text, int64_t& value) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    std::string digits = text.substr(i);
    if (digits.empty()) return false;
    for (char c : digits)
        if (hex ? !IsHexDigit(c) : (c < '0' || c > '9')) return false;
    errno = 0;
    unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE) return false;
    if (hex) {
        if (magnitude > 0xFFFFFFFFull) return false;
        uint32_t bits = uint32_t(magnitude);
        if (negative) bits = 0u - bits;
        value = int32_t(bits);
        return true;
    }
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

void CheckOneText(const std::string& text) {
    int32_t parsed = 12345;
    bool number = IntegerTextValue(text, parsed);
    FUZZ_CHECK(number == CheckNoIsNumber(text));
    if (!number) {
        FUZZ_CHECK(parsed == 0);
        FUZZ_CHECK(CheckNumberValue(text) == 0);
    } else {
        FUZZ_CHECK(CheckNumberValue(text) == parsed);
    }
    int64_t expected = 0;
    bool referenceNumber = ReferenceValue(text, expected);
    FUZZ_CHECK(number == referenceNumber);
    if (number) FUZZ_CHECK(parsed == expected);
}

struct Contents {
    std::string CheckNo;
    DayNumber Date;
    double Amount;
};

// Lines of the input as a list from the head; each entry's date and amount say where it
// stood, and every other one is flagged.
void CheckSort(const std::string& input) {
    std::vector<Contents> before;
    size_t start = 0;
    while (start <= input.size() && before.size() < 200) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, std::min(end - start, CheckNoLength));
        before.push_back({line, DayNumber(before.size()), double(before.size())});
        start = end + 1;
    }
    CheckEntry* head = nullptr;
    for (size_t i = before.size(); i-- > 0;) {
        CheckEntry* e = new CheckEntry;
        e->CheckNo = before[i].CheckNo;
        e->Date = before[i].Date;
        e->Amount = before[i].Amount;
        e->Flag = uint8_t(i % 2);
        e->Next = head;
        head = e;
    }
    std::vector<const CheckEntry*> positions;
    for (const CheckEntry* e = head; e != nullptr; e = e->Next) positions.push_back(e);

    SortEntriesByCheckNumber(head);

    std::vector<Contents> expected = before;
    // Ordered by the reference reading, so that the sort's key is checked too.
    auto key = [](const std::string& checkNo) {
        int64_t value = 0;
        return ReferenceValue(checkNo, value) ? value : 0;
    };
    std::stable_sort(expected.begin(), expected.end(), [&](const Contents& a, const Contents& b) {
        return key(a.CheckNo) < key(b.CheckNo);
    });
    size_t i = 0;
    for (const CheckEntry* e = head; e != nullptr; e = e->Next, ++i) {
        FUZZ_CHECK(i < expected.size());
        FUZZ_CHECK(e == positions[i]);
        FUZZ_CHECK(e->Flag == i % 2);
        FUZZ_CHECK(e->CheckNo == expected[i].CheckNo);
        FUZZ_CHECK(e->Date == expected[i].Date);
        FUZZ_CHECK(e->Amount == expected[i].Amount);
    }
    FUZZ_CHECK(i == expected.size());
    ReleaseEntries(head);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckOneText(text);
    // What a CheckNo can hold: the first five characters.
    CheckOneText(text.substr(0, CheckNoLength));
    CheckSort(text);
    return 0;
}
