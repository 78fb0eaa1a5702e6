// The key-by-key amount field shared by adding and editing, and the one-code key reader.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* DeleteAnswer = "Deleate";
inline constexpr const char* RetryAnswer = "Retrie";

std::string ReadAmountText();
std::string ReadAmountEdit();
double AmountFromText(const std::string& text);
void SkipToDigit();
uint8_t ReadKeyCode();
