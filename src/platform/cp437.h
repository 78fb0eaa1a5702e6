// Code page 437, the character set of the screen model, as Unicode: for the terminal and
// for anything else that shows the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The glyph of a screen byte: 1-31 are the PC's pictures (16 the pointer, 24 and 25 the
// arrows), 127 the house, 128-255 letters, box drawing and symbols; 0 is a blank.
char32_t Cp437ToUnicode(uint8_t code);
// A typed character as its CP437 byte, 0 when it has none. Only 32-126 and 128-255
// count: the glyphs of 1-31 would arrive as control keys.
uint8_t Cp437FromUnicode(char32_t c);
// UTF-8 text (a bank's, a file name) as CP437 for the screen: each character that has no
// CP437 form, each control character and each byte that is no UTF-8 becomes "?".
std::string Cp437FromUtf8(std::string_view text);
// CP437 text (a CheckNo) as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t c);
// The character whose UTF-8 form starts at the byte at: its length in bytes, or 0 when no
// character starts there (a stray byte, a form cut short or overlong, a surrogate).
size_t Utf8CharAt(std::string_view text, size_t at, char32_t& c);
