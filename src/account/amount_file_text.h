// The amount's seventeen characters as the writer puts them in the file, and what the
// reading and the writing of that form share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 17-character amount form: sign position, d.dddddddddd, E, sign, two digits.
constexpr size_t AmountFileWidth = 17;
// The reader takes exponents up to this size, so the writer never goes beyond it.
constexpr int LargestExponent = 63;
// The powers of ten that a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The amount's file text written into out, which holds at least AmountFileWidth characters.
// True when that text reads back as exactly this amount: false when the form rounded it,
// and for a negative zero, which reads back as zero.
bool PutAmountFileText(double amount, char* out);
// The same form made the long way, from the shortest digits that read back as the amount,
// rounded at the twelfth: what PutAmountFileText must always agree with.
void PutRoundedAmountFileText(double amount, char* out);
std::string AmountFileText(double amount);

// The eight digits of a number below 100,000,000 as one word, the first in the lowest
// byte.
uint64_t EightDigitsText(uint32_t value);
