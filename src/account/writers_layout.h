// The layout the writer gives every entry: three lines, each ended by CR LF and holding no
// other CR or LF, of a CheckNo of at most CheckNoLength characters, a date of 1 to
// LaidDateMost and an amount of exactly AmountFileWidth. An entry so laid out is read
// straight from where its lines end, and a file so laid out is read from its end: no
// other line is as wide as the amount's, so the character after one starts an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "account/amount_file_text.h"
#include "account/entries.h"
#include "support/digit_words.h"

constexpr size_t LaidDateMost = 8;
static_assert(AmountFileWidth > CheckNoLength && AmountFileWidth > LaidDateMost);
// The CheckNo's and the date's line ends are each found in one word.
static_assert(CheckNoLength < 8 && LaidDateMost <= 8);
// The most characters an entry so laid out takes.
constexpr size_t LaidEntryMost = CheckNoLength + 2 + LaidDateMost + 2 + AmountFileWidth + 2;

constexpr int32_t TenTo(size_t power) {
    return power == 0 ? 1 : 10 * TenTo(power - 1);
}
// The dates whose text, a minus and digits as the writer puts them, fits the date's line.
constexpr int32_t LaidDateLeast = -(TenTo(LaidDateMost - 1) - 1);
constexpr int32_t LaidDateGreatest = TenTo(LaidDateMost) - 1;

// Where the first CR stands among the eight characters of the word; 8 when there is none.
inline size_t LineLength(uint64_t word) {
    uint64_t x = word ^ EachByte('\r');
    uint64_t zero = (x - EachByte(1)) & ~x & EachByte(0x80);
    return zero == 0 ? 8 : size_t(__builtin_ctzll(zero) / 8);
}

// True when one of the first length characters of the word (at most 7) is the byte.
inline bool HasByte(uint64_t word, char byte, size_t length) {
    uint64_t x = word ^ EachByte(uint8_t(byte));
    uint64_t zero = ~(((x & EachByte(0x7F)) + EachByte(0x7F)) | x | EachByte(0x7F));
    return (zero & ((uint64_t(1) << (8 * length)) - 1)) != 0;
}

// True when none of the length characters at p is a CR or an LF.
inline bool NoLineEnd(const char* p, size_t length) {
    return std::memchr(p, '\r', length) == nullptr && std::memchr(p, '\n', length) == nullptr;
}

// Where the entry that starts at p ends when it is in the writer's layout, else null; the
// lengths of its CheckNo and date lines go to checkNoLength and dateLength. LaidEntryMost
// characters must stand from p on: the line ends are found eight characters at a time.
// With DigitsChecked the date's and the amount's own characters are left to the caller,
// which reads them as digits and signs, none of which ends a line.
template <bool DigitsChecked>
[[gnu::always_inline]] inline const char* LaidEntryEnd(const char* p, size_t& checkNoLength,
                                                       size_t& dateLength) {
    uint64_t first = CharWord(p);
    checkNoLength = LineLength(first);
    // A CheckNo may hold any character, so an LF in it is looked for whatever the caller
    // checks.
    if (checkNoLength > CheckNoLength || p[checkNoLength + 1] != '\n' ||
        HasByte(first, '\n', checkNoLength))
        return nullptr;
    const char* dateAt = p + checkNoLength + 2;
    // Eight characters with no CR among them: the line may go on past them.
    dateLength = LineLength(CharWord(dateAt));
    if (dateLength == 0 || dateLength > LaidDateMost || dateAt[dateLength] != '\r' ||
        dateAt[dateLength + 1] != '\n')
        return nullptr;
    const char* amountAt = dateAt + dateLength + 2;
    const char* amountEnd = amountAt + AmountFileWidth;
    if (amountEnd[0] != '\r' || amountEnd[1] != '\n') return nullptr;
    if (!DigitsChecked && (std::memchr(dateAt, '\n', dateLength) != nullptr ||
                           !NoLineEnd(amountAt, AmountFileWidth)))
        return nullptr;
    return amountEnd + 2;
}

// Whether the characters before p end an amount's line in the writer's layout, so that in
// a file in that layout an entry starts at p. AmountFileWidth + 4 characters must stand
// before p.
inline bool AfterLaidAmountLine(const char* p) {
    const char* line = p - 2 - AmountFileWidth;
    return p[-2] == '\r' && p[-1] == '\n' && line[-2] == '\r' && line[-1] == '\n' &&
           NoLineEnd(line, AmountFileWidth);
}
constexpr size_t LaidEntryStartAfter = AmountFileWidth + 4;

// The first entry start at from or after it and before to in data, found from the lines
// before it; from is LaidEntryStartAfter at least.
inline bool FirstLaidEntryStart(const char* data, size_t from, size_t to, size_t& start) {
    for (size_t i = from; i < to; ++i) {
        if (!AfterLaidAmountLine(data + i)) continue;
        start = i;
        return true;
    }
    return false;
}
