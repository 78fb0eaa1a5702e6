// Number pictures: "#####.##" and the like, turning an amount into text of exactly the
// picture's length.
#pragma once

#include <cstdint>
#include <string>

// Settings, left at their defaults by the program.
extern char CurrencyChar;      // '$'
extern bool SwapCommaPeriod;   // false

std::string FormatNumberPicture(const std::string& picture, double value);

// The value in fixed-point notation with the given decimals, rounded as the pictures
// round (12 significant digits cut, then half away from zero at the last decimal), a
// minus sign in front when negative; no padding. Used where amounts are listed.
// Both here and in the pictures, a value that rounds to zero shows no minus sign;
// a value that is not a number shows stars ("*.**").
std::string FixedAmountText(double value, int decimals);

// Amounts past this many cents (a hand-edited file) are all held as this much, so that
// sums and differences of a few of them stay inside 64 bits.
constexpr double LargestCents = 1e17;
// An amount in whole cents, rounded half away from zero; held within LargestCents either
// way, and a value that is no number as the largest.
int64_t AmountCents(double amount);
