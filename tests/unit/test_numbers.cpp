// Number pictures and the fixed-point amount text: padding, fill, currency, signs,
// grouping, overflow and the rounding of the digits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/numbers.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
const double NotANumber = std::nan("");

TEST(NumberPictures, TheAmountPictures) {
    const struct {
        double Value;
        const char* Five;  // "#####.##"
        const char* Six;   // "######.##"
        const char* Four;  // "####.##"
    } cases[] = {
        {0, "    0.00", "     0.00", "   0.00"},
        {0.5, "    0.50", "     0.50", "   0.50"},
        {-0.5, "   -0.50", "    -0.50", "  -0.50"},
        {-12.5, "  -12.50", "   -12.50", " -12.50"},
        {1234.56, " 1234.56", "  1234.56", "1234.56"},
        {-1234.56, "-1234.56", " -1234.56", "****.**"},
        {99999.99, "99999.99", " 99999.99", "****.**"},
        {-99999.99, "*****.**", "-99999.99", "****.**"},
        {123456.78, "*****.**", "123456.78", "****.**"},
        {-123456.78, "*****.**", "******.**", "****.**"},
        {0.125, "    0.13", "     0.13", "   0.13"},
        // Rounding carries into a new digit, and out of the picture.
        {9999.995, "10000.00", " 10000.00", "****.**"},
        {99999.995, "*****.**", "100000.00", "****.**"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(FormatNumberPicture("#####.##", c.Value), c.Five);
        EXPECT_EQ(FormatNumberPicture("######.##", c.Value), c.Six);
        EXPECT_EQ(FormatNumberPicture("####.##", c.Value), c.Four);
    }
}

TEST(NumberPictures, OneDigit) {
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {9, "9"},
        {10, "*"},
        {-1, "*"},
        {0.5, "1"},
        {0.4, "0"},
        {9.5, "*"},
        // Rounds to zero, so there is no sign to find room for.
        {-0.4, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumberPicture("#", c.Value), c.Text) << c.Value;
}

TEST(NumberPictures, OtherPictures) {
    const struct {
        const char* Picture;
        double Value;
        const char* Text;
    } cases[] = {
        {"$#,###.##", 5, "    $5.00"},
        {"$#,###.##", 1234.5, "$1,234.50"},
        {"$#,###.##", -5, "   -$5.00"},
        {"$#,###.##", -1234.5, "**,***.**"},
        {"**,***.##", 0, "*****0.00"},
        {"**,***.##", 1234.5, "*1,234.50"},
        {"**,***.##", -5, "*****5.00"},
        {"@@@@@", 1234.5, "01235"},
        {"+####.##", -5, "-   5.00"},
        {"+####.##", 5, "+   5.00"},
        {"+####.##", 0, "+   0.00"},
        {"####.##-", -1234.5, "1234.50-"},
        {"####.##-", 5, "   5.00 "},
        {"Total: ####.## USD", -5, "Total:   -5.00 USD"},
        {"#,###", 5, "5,000"},
        {"abc", 5, "abc"},
        {"", 5, ""},
        // Several grouping separators; those in the margin take the fill.
        {"#,###,###.##", 1234567.891, "1,234,567.89"},
        {"#,###,###.##", 1234.5, "    1,234.50"},
        {"#,###,###.##", 5, "        5.00"},
        // '@' forgets the currency; the later of '*' and '@' sets the fill.
        {"$@@@.@@", 5, "0005.00"},
        {"*@##", 5, "0005"},
        {"@*##", 5, "***5"},
        {"*$##.##", 5, "**$5.00"},
        // Only the first run is formatted.
        {"## and ##", 5, " 5 and ##"},
        {"###.", 5, "  5."},
        // No digit positions: the number never fits.
        {"+", 5, "+"},
        {"a-b", -5, "a-b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumberPicture(c.Picture, c.Value), c.Text)
            << c.Picture << " with " << c.Value;
}

TEST(NumberPictures, Settings) {
    SwapCommaPeriod = true;
    EXPECT_EQ(FormatNumberPicture("#,###.##", 1234.5), "1.234,50");
    EXPECT_EQ(FormatNumberPicture("#####.##", -12.5), "  -12,50");
    SwapCommaPeriod = false;
    CurrencyChar = '\x9C';  // the pound sign of code page 437
    EXPECT_EQ(FormatNumberPicture("$###.##", 5),
              "  \x9C"
              "5.00");
    CurrencyChar = '$';
}

// Values no amount should take must still give a text of the picture's length.
TEST(NumberPictures, ValuesOutOfTheOrdinary) {
    const struct {
        const char* Picture;
        double Value;
        const char* Text;
    } cases[] = {
        {"#####.##", NotANumber, "*****.**"},
        {"#####.##", Infinity, "*****.**"},
        {"#####.##", -Infinity, "*****.**"},
        {"+####.##", -Infinity, "-****.**"},
        {"+####.##", NotANumber, "+****.**"},
        {"#####.##", 1e300, "*****.**"},
        {"#####.##", std::numeric_limits<double>::max(), "*****.**"},
        {"#####.##", 1e-300, "    0.00"},
        {"#####.##", std::numeric_limits<double>::denorm_min(), "    0.00"},
        // Below half a cent a negative value reads as zero, without a sign.
        {"#####.##", -1e-13, "    0.00"},
        {"#####.##", -0.0, "    0.00"},
        {"#####.##", -0.004, "    0.00"},
        {"#####.##", -0.005, "   -0.01"},
        {"+####.##", -0.004, "+   0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumberPicture(c.Picture, c.Value), c.Text)
            << c.Picture << " with " << c.Value;
}

TEST(NumberPictures, LongPictures) {
    std::string picture(255, '#');
    std::string text = FormatNumberPicture(picture, 1e200);
    EXPECT_EQ(text, std::string(54, ' ') + "1" + std::string(200, '0'));

    // Longer pictures are cut to the longest text.
    EXPECT_EQ(FormatNumberPicture(std::string(300, '#'), 5).size(), 255u);
    EXPECT_EQ(FormatNumberPicture(std::string(300, '#'), -5), std::string(253, ' ') + "-5");
}

// The digits: 12 significant digits of the shortest form that reads back as the stored
// value, cut, then rounded half away from zero at the last decimal; 11 digits shown.
TEST(AmountText, FixedPoint) {
    const struct {
        double Value;
        int Decimals;
        const char* Text;
    } cases[] = {
        {-1234.5, 2, "-1234.50"},
        {123456.78, 2, "123456.78"},
        {0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {-0.005, 2, "-0.01"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.4, 0, "0"},
        {5, 0, "5"},
        {5, -3, "5"},
        {9.995, 2, "10.00"},
        {0.30000000000000004, 2, "0.30"},
        // Ties as typed: the double below 1.005 still rounds as 1.005.
        {1.005, 2, "1.01"},
        {2.675, 2, "2.68"},
        {-1.005, 2, "-1.01"},
        // A value that really lies below the tie rounds down.
        {1.0049999999999997, 2, "1.00"},
        // Digits past the twelfth are cut, not rounded: 0.004999999999|99.
        {0.0049999999999999, 2, "0.00"},
        {99999.994999999, 2, "99999.99"},
        // At most 11 significant digits; further positions show '0'.
        {123456789012.0, 0, "123456789010"},
        {1.23456789012345, 12, "1.234567890100"},
        {1e20, 2, "100000000000000000000.00"},
        {0.000123, 5, "0.00012"},
        {NotANumber, 2, "*.**"},
        {Infinity, 2, "*.**"},
        {-Infinity, 0, "*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixedAmountText(c.Value, c.Decimals), c.Text) << c.Value << " at " << c.Decimals;

    std::string huge = FixedAmountText(-1e300, 2);
    EXPECT_EQ(huge, "-1" + std::string(300, '0') + ".00");
}

// Whole cents half away from zero, and amounts too large for 64-bit sums held at the
// largest either way.
TEST(AmountCents, RoundsAndHoldsWithinTheLargest) {
    struct Case {
        double Amount;
        int64_t Cents;
    } cases[] = {
        {12.34, 1234},   {-43.00, -4300},
        {0.005, 1},      {-0.005, -1},
        {1e300, int64_t(LargestCents)},  {-1e300, -int64_t(LargestCents)},
        {Infinity, int64_t(LargestCents)}, {-Infinity, -int64_t(LargestCents)},
        {NotANumber, int64_t(LargestCents)},
    };
    for (const Case& c : cases) EXPECT_EQ(AmountCents(c.Amount), c.Cents) << c.Amount;
}

}  // namespace
