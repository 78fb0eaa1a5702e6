// Eight characters at a time: a 64-bit word holds eight characters, the first in its
// lowest byte, and is tested and read as decimal digits without a branch per character.
#pragma once

#include <cstdint>
#include <cstring>

// The eight characters from p as one word.
inline uint64_t CharWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The word with b in every byte.
constexpr uint64_t EachByte(uint8_t b) {
    return 0x0101010101010101u * b;
}

// True when all eight characters of the word are decimal digits.
inline bool EightDigits(uint64_t word) {
    return ((word & EachByte(0xF0)) | ((word + EachByte(0x06)) & EachByte(0xF0)) >> 4) == EachByte(0x33);
}

// The value of eight decimal digits.
inline uint64_t EightDigitsValue(uint64_t word) {
    word -= EachByte('0');
    word = word * 10 + (word >> 8);
    return ((word & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
            ((word >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
           32;
}

// The first count characters of the word (1 to 8) moved to its top, with '0's below
// them: as digits, the same number.
inline uint64_t DigitsAtTop(uint64_t word, size_t count) {
    return word << (8 * (8 - count) & 63) | EachByte('0') >> ((8 * count - 1) & 63) >> 1;
}
