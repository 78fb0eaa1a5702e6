// Text helpers: centring, the code page 437 case tables.
#include <gtest/gtest.h>

#include <string>

#include "support/text.h"

namespace {

// An odd fill character goes to the right: "ab" in width 5 leaves 3, so 1 before and 2 after. Text
// as wide as the field or wider comes back whole.
TEST(Text, CenterText) {
    const struct {
        std::string Text;
        char Fill;
        uint8_t Width;
        std::string Centred;
    } cases[] = {
        {"SELECT OPTION", ' ', 77, std::string(32, ' ') + "SELECT OPTION" + std::string(32, ' ')},
        {"ab", '*', 5, "*ab**"},
        {"abc", '*', 5, "*abc*"},
        {"abcde", '*', 5, "abcde"},
        {"abcdef", '*', 5, "abcdef"},  // not cut
        {"", '-', 4, "----"},
        {"", '-', 0, ""},
        {"x", '.', 255, std::string(127, '.') + "x" + std::string(127, '.')},
    };
    // The width is a uint8_t, which would stream as a character, hence the int.
    for (const auto& c : cases)
        EXPECT_EQ(CenterText(c.Text, c.Fill, c.Width), c.Centred) << c.Text << "/" << int(c.Width);
}

TEST(Text, UpperText) {
    // Hex escapes take every hex digit that follows, so "\xA4" must be split from "and". The
    // explicit length 3 keeps the zero byte and what follows it inside the string.
    const struct {
        std::string Text, Upper;
    } cases[] = {
        {"quit", "QUIT"},
        {"dep 12\x82", "DEP 12\x90"},  // é
        {"\xA4"
         "and\xA3",
         "\xA5"
         "ANDU"},  // ñandú: ú has no capital here
        {std::string("a\0b", 3), std::string("A\0B", 3)},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UpperText(c.Text), c.Upper) << c.Text;
}

// The whole byte range against the tables, so that no code is mapped by accident.
TEST(Text, UpperCharTable) {
    // Where the code page has no accented capital, the plain letter is expected: 0x83 gives 0x41,
    // 'A'.
    const struct {
        uint8_t From, To;
    } accented[] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
        {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
        {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
        {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
        {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
    };
    // An int counter, since a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int c = 0; c < 256; ++c) {
        // Codes that neither rule below changes must map to themselves.
        uint8_t expected = uint8_t(c);
        if (c >= 'a' && c <= 'z') expected = uint8_t(c - 32);
        for (const auto& a : accented)
            if (a.From == c) expected = a.To;
        EXPECT_EQ(UpperChar(uint8_t(c)), expected) << "code " << c;
    }
}

}  // namespace
