// The account's entries: the entry record, the codes and the sign convention, and the
// in-memory list.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "account/account_state.h"
#include "support/calendar.h"

constexpr size_t CheckNoLength = 5;

// A CheckNo held inside the entry: a text of at most five characters, cut when longer,
// with the parts of a std::string that the code uses.
class CheckNoText {
  public:
    static constexpr size_t npos = std::string::npos;
    CheckNoText() = default;
    constexpr CheckNoText(const char* text) {
        while (Length < CheckNoLength && text[Length] != '\0') {
            Chars[Length] = text[Length];
            ++Length;
        }
    }
    CheckNoText(std::string_view text) { assign(text.data(), text.size()); }
    CheckNoText(const std::string& text) { assign(text.data(), text.size()); }

    void assign(const char* text, size_t size) {
        Length = uint8_t(size < CheckNoLength ? size : CheckNoLength);
        std::memcpy(Chars, text, Length);
        std::memset(Chars + Length, 0, CheckNoLength - Length);
    }
    // From a word holding the characters in its low bytes (the first lowest) and zeros
    // above them; size at most CheckNoLength.
    void AssignWord(uint64_t chars, size_t size) {
        std::memcpy(Chars, &chars, CheckNoLength);
        Length = uint8_t(size);
    }
    size_t size() const { return Length; }
    bool empty() const { return Length == 0; }
    const char* data() const { return Chars; }
    const char* begin() const { return Chars; }
    const char* end() const { return Chars + Length; }
    char operator[](size_t i) const { return Chars[i]; }
    std::string_view View() const { return std::string_view(Chars, Length); }
    std::string substr(size_t pos = 0, size_t count = npos) const {
        return std::string(View().substr(pos, count));
    }
    size_t find(char c, size_t pos = 0) const { return View().find(c, pos); }
    size_t copy(char* out, size_t count, size_t pos = 0) const {
        return View().copy(out, count, pos);
    }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }

    // The characters and the length as one number, equal for equal texts (the characters
    // past the length are always zero): read in the two parts of the sizes they are
    // stored in, which the processor passes on from the stores that made the entry.
    uint64_t Key() const {
        uint32_t low;
        uint16_t high;
        std::memcpy(&low, this, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char*>(this) + sizeof low, sizeof high);
        return low | uint64_t(high) << 32;
    }
    // The same number for a text of at most CheckNoLength characters.
    static constexpr uint64_t KeyOf(const char* text) {
        uint64_t key = 0;
        size_t length = 0;
        for (; text[length] != '\0'; ++length)
            key |= uint64_t(uint8_t(text[length])) << (8 * length);
        return key | uint64_t(length) << (8 * CheckNoLength);
    }

    friend bool operator==(const CheckNoText& a, const CheckNoText& b) {
        return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, CheckNoLength) == 0;
    }
    friend bool operator==(const CheckNoText& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const CheckNoText& a, const char* b) { return a.View() == b; }
    friend bool operator==(const CheckNoText& a, const std::string& b) { return a.View() == b; }

  private:
    char Chars[CheckNoLength] = {};
    uint8_t Length = 0;
};
static_assert(sizeof(CheckNoText) == 6 && CheckNoLength == 5, "Key reads the text as 4 + 2 bytes");

// Laid out in 40 bytes; the constructor takes the fields in their documented order.
struct CheckEntry {
    double Amount = 0;
    CheckEntry* Prev = nullptr;
    CheckEntry* Next = nullptr;
    DayNumber Date = 0;
    CheckNoText CheckNo = " ";  // digits of a check, or a code
    uint8_t Flag = 0;           // deleted while editing, tagged uncleared while balancing

    CheckEntry() = default;
    CheckEntry(CheckNoText checkNo, DayNumber date, double amount, uint8_t flag, CheckEntry* prev,
               CheckEntry* next)
        : Amount(amount), Prev(prev), Next(next), Date(date), CheckNo(checkNo), Flag(flag) {}

    // Entries come from a pool that hands its memory back when the last one is released.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* entry) noexcept;
};

// The list of the operation that runs: its head, and the entry being loaded or typed
// (fields of AccountState).
extern CheckEntry*& EntryListHead;
extern CheckEntry*& CurrentEntry;

// A fresh entry, made the CurrentEntry; nullptr, with CurrentEntry as it was, when no
// memory is left (the list has no limit of its own).
CheckEntry* NewEntry();
// Links the entry in at the head; Prev is not touched.
void PushEntry(CheckEntry* entry);
// Releases the entry and every entry after it along Next.
void ReleaseEntries(CheckEntry* first);
// Releases the list of the operation, leaving EntryListHead and CurrentEntry null.
void ReleaseList();
// Counts entries from the given one along Next.
long CountEntries(const CheckEntry* first);

// True when the text parses as a number (the parse behind CheckNumberValue).
bool CheckNoIsNumber(std::string_view text);
// That parse: leading blanks, an optional sign, then decimal digits or "$" and hex
// digits making up the rest; false (value 0) when it is no number or overflows 32 bits.
bool IntegerTextValue(std::string_view text, int32_t& value);
// The common case of that parse, read without it: at most nine decimal digits after an
// optional minus. False for any other text, which the parse then reads.
inline bool PlainDecimalValue(std::string_view text, int32_t& value) {
    if (text.empty() || text.size() > 9) return false;
    bool negative = text[0] == '-';
    if (negative && text.size() == 1) return false;
    int32_t magnitude = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        uint32_t digit = uint32_t(text[i] - '0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + int32_t(digit);
    }
    value = negative ? -magnitude : magnitude;
    return true;
}
// The numeric value of a CheckNo (signed 32 bits); 0 for codes and other texts. Plain
// digits, as most check numbers are, need none of the general parse.
inline int32_t CheckNumberValue(std::string_view checkNo) {
    int32_t value;
    if (!PlainDecimalValue(checkNo, value)) IntegerTextValue(checkNo, value);
    return value;
}

// Entry codes.
inline constexpr const char* DepositCode = "DEP";
inline constexpr const char* SecondDepositCode = "XDEP";
inline constexpr const char* BalanceCode = "BAL";
inline constexpr const char* ChargeCode = "SC";
inline constexpr const char* WithdrawalCode = "TELR";
inline constexpr const char* QuitWord = "QUIT";
