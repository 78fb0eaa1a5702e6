// The key-by-key amount field shared by adding, editing and the statement balance, and the
// one-code key reader; and the sign an amount typed takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* DeleteAnswer = "Deleate";
inline constexpr const char* RetryAnswer = "Retrie";

std::string ReadAmountText();
std::string ReadAmountEdit();
// The field with a leading minus sign allowed, for a balance that may be overdrawn.
// True when Enter ends it; false on Esc.
bool ReadSignedAmount(std::string& text);
double AmountFromText(const std::string& text);
// Amounts are typed without a sign; only deposits and the balance raise the account.
double SignedAmount(std::string_view checkNo, double typed);
void SkipToDigit();
uint8_t ReadKeyCode();
