// Text helpers over code page 437 byte strings: centring, case, CSV fields.
#pragma once

#include <cstdint>
#include <string>

// Texts longer than their declared maximum are cut to it.
constexpr size_t MaxTextLength = 255;

// An ASCII digit, whatever the locale.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// a-z as A-Z, every other character as it is (no CP437 letter).
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string CenterText(const std::string& text, char fill, uint8_t width);
uint8_t UpperChar(uint8_t c);
std::string UpperText(const std::string& text);
// A CSV field: as it is, or quoted with its quotes doubled when it holds a comma, a
// quote or a line end.
std::string CsvField(const std::string& text);
