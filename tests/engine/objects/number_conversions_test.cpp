/*
 * Checks the number and byte-string helpers: integer parsing with range and syntax limits, decimal
 * parsing, PDF number formatting, and padding, hex and substring helpers. FormatPdfNumber is
 * tested twice, against fixed cases and against a reference built here that rounds the exact
 * decimal expansion of a double as text. The reference first rounds to 18 significant digits and
 * then to the requested decimals, half away from zero, the same two steps the fixed cases show.
 */
#include "engine/objects/number_conversions.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Accepted: an optional sign, '$' for hex and leading spaces only; a tab, a trailing space, a '.'
// or a "0x" prefix all give the default, and so does any value outside int32; "$80000000" is
// 2147483648 and too large.
TEST(NumberConversionsTest, TextToIntDefReadsOnlyWholeIntegersInRange)
{
    struct Case
    {
        std::string Text;
        std::int32_t Value;
    };
    // None of the accepted texts yields -99, so a fallback shows plainly.
    const std::int32_t def = -99;
    const Case cases[] = {
        {"123", 123},
        {"  -45", -45},
        {"+7", 7},
        {"007", 7},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", def},
        {"-2147483649", def},
        {"$80000000", def},
        {"99999999999999999999999", def},
        {"", def},
        {"-", def},
        {"$", def},
        {"12 ", def},
        {"1a", def},
        {"\t5", def},
        {"- 5", def},
        {"1.5", def},
        {"0x10", def},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToIntDef(c.Text, def), c.Value) << '"' << c.Text << '"';
    }
}

// Both int64 limits read exactly and one past them gives the default; "$FFFFFFFFFFFFFFFF" exceeds
// the int64 maximum and gives the default rather than -1.
TEST(NumberConversionsTest, TextToInt64DefCoversTheFullRange)
{
    struct Case
    {
        std::string Text;
        std::int64_t Value;
    };
    const std::int64_t def = 42;
    const Case cases[] = {
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", def},
        {"18446744073709551616", def},
        {"0000000123", 123},
        {"4294967296", 4294967296},
        {"$7FFFFFFFFFFFFFFF", std::numeric_limits<std::int64_t>::max()},
        {"$FFFFFFFFFFFFFFFF", def},
        {"1 2", def},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToInt64Def(c.Text, def), c.Value) << '"' << c.Text << '"';
    }
}

// Empty text and a lone "." count as decimal and parse to 0; surrounding tabs, CR and LF are
// allowed; a '+' sign or an exponent makes the text non-decimal, and such text parses to 0.
TEST(NumberConversionsTest, ParseDecimalAcceptsOnlyDecimalText)
{
    struct Case
    {
        std::string Text;
        bool Decimal;
        double Value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5},
        {"1.2.3", false, 0},
        {"3-4", false, 0},
        {"", true, 0},
        {"-.5", true, -0.5},
        {"-0.5", true, -0.5},
        {"5.", true, 5},
        {".", true, 0},
        {"-17", true, -17},
        {" \t-2.25\r\n", true, -2.25},
        // Every fraction digit counts: 1/2048 and values below 10^-9 keep their value.
        {"0.1234567891", true, 0.1234567891},
        {"612.0000000009", true, 612.0000000009},
        {"0.00048828125", true, 0.00048828125},
        {"-0.000000000012", true, -0.000000000012},
        {"+1", false, 0},
        {"1e5", false, 0},
        {"abc", false, 0},
        {"-9223372036854775808.5", true, -9223372036854775808.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDecimalText(c.Text), c.Decimal) << '"' << c.Text << '"';
        EXPECT_DOUBLE_EQ(ParseDecimal(c.Text), c.Value) << '"' << c.Text << '"';
    }
}

// Rounding goes first to 18 significant digits, then to the decimals: 1.005 is stored as
// 1.00499999999999989..., which stays below the tie and gives "1", while 1000.005 is stored as
// 1000.00499999999999|545... and becomes 1000.005 at 18 digits, so it rounds up to "1000.01".
// Magnitudes from 1e18 up use an exponent with at most 15 significant digits; zero decimals or
// fewer round to a whole number; NaN, infinity and values that round to zero give "0".
TEST(NumberConversionsTest, FormatPdfNumberRoundsHalfAwayAfterEighteenDigits)
{
    struct Case
    {
        int Decimals;
        double Value;
        std::string Text;
    };
    const Case cases[] = {
        {4, 1, "1"},
        {4, 0.5, "0.5"},
        {4, 2.25, "2.25"},
        {4, 1.23456, "1.2346"},
        {4, -1.23456, "-1.2346"},
        {4, -0.00004, "0"},
        {4, -0.0, "0"},
        {4, 0, "0"},
        {4, 1e19, "1E19"},
        {4, 1e18, "1E18"},
        {4, -1.5e20, "-1.5E20"},
        {4, 123456789012345678901.0, "1.23456789012346E20"},
        {4, 999999999999999999999.0, "1E21"},
        {4, 1.7976931348623157e308, "1.79769313486232E308"},
        {4, 999999999999999872.0, "999999999999999872"},
        {4, -612, "-612"},
        {4, 0.1, "0.1"},
        {4, 1234.56789, "1234.5679"},
        {4, 0.03125, "0.0313"},
        {4, -0.03125, "-0.0313"},
        {4, 0.00005, "0.0001"},
        {4, 0.99999, "1"},
        {4, -9.99995, "-10"},
        {4, 0.01405, "0.0141"},
        {4, 0.02265, "0.0227"},
        {2, 1000.005, "1000.01"},
        {2, 1.005, "1"},
        {6, 3.15e-05, "0.000032"},
        {8, 2.35e-07, "0.00000024"},
        {4, 1e-300, "0"},
        {4, 5e-324, "0"},
        {0, 2.5, "3"},
        {0, -2.5, "-3"},
        {0, 0.4, "0"},
        {-3, 7.7, "8"},
        {20, 0.1, "0.100000000000000006"},
        {20, 123456789.123456789, "123456789.123456791"},
        {30, 1e-20, "0.00000000000000000001"},
        {4, std::numeric_limits<double>::quiet_NaN(), "0"},
        {4, std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) {
        char exact[64];
        const std::string shortest(exact, std::to_chars(exact, exact + sizeof exact, c.Value).ptr);
        EXPECT_EQ(FormatPdfNumber(c.Decimals, c.Value), c.Text)
            << shortest << " with " << c.Decimals;
    }
    // AppendPdfNumber adds the same text to the end of an existing string.
    std::string out = "w ";
    AppendPdfNumber(out, 4, 0.25);
    EXPECT_EQ(out, "w 0.25");
}

// Independent reference: the full decimal expansion of the value, rounded as
// text to 18 significant digits and then to the decimals.
std::string RoundText(std::string digits, std::size_t keep, int& point)
{
    // Fewer digits than keep means there is nothing to round.
    if (keep >= digits.size()) {
        return digits;
    }
    // The digits are an exact expansion, so the first dropped digit decides alone, and a 5 rounds
    // away from zero.
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    std::size_t i = keep;
    // The carry turns trailing 9s into 0s.
    while (up && i > 0 && digits[i - 1] == '9') {
        digits[--i] = '0';
    }
    // All digits were 9: a leading 1 is added and the point moves right, so "999" with point 2
    // kept to 2 digits becomes "100" with point 3, that is 100.
    if (up && i == 0) {
        digits.insert(digits.begin(), '1');
        ++point;
    } else if (up) {
        ++digits[i - 1];
    }
    return digits;
}

std::string ReferenceFormat(int decimals, double x)
{
    // 1100 fixed decimals cover the exact fraction of any finite double, whose binary fraction
    // never needs more than 1074 decimal places.
    char text[1500];
    const char* end =
        std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::fixed, 1100).ptr;
    const std::string full(static_cast<const char*>(text), end);
    const std::size_t dot = full.find('.');
    // Drops the point; point holds the number of integer digits.
    std::string digits = full.substr(0, dot) + full.substr(dot + 1);
    int point = static_cast<int>(dot);
    // After removing leading zeros, point can go negative: 0.00123 gives digits "123" with point
    // -2.
    const std::size_t lead = digits.find_first_not_of('0');
    digits.erase(0, lead);
    point -= static_cast<int>(lead);
    // The first digit lies at least two places below the last decimal kept, so the value cannot
    // round up to one unit: 0.00123 at 1 decimal has -2 + 1 < 0 and gives "0".
    if (point + decimals < 0) {
        return "0";
    }
    digits = RoundText(digits, 18, point);
    // With point + decimals equal to 0 nothing is kept and a first digit of 5 or more carries to a
    // single 1: 0.06 at 1 decimal gives "0.1".
    digits = RoundText(digits, static_cast<std::size_t>(point + decimals), point);
    // Only zeros after the point are removed; zeros in the whole part stay.
    while (!digits.empty() && digits.back() == '0' && static_cast<int>(digits.size()) > point) {
        digits.pop_back();
    }
    // A value that rounded to zero returns "0" with no minus sign.
    if (digits.find_first_not_of('0') == std::string::npos) {
        return "0";
    }
    std::string whole = point > 0 ? digits.substr(0, static_cast<std::size_t>(point)) : "0";
    // Pads the whole part when it has fewer digits than point: digits "12" with point 4 give
    // "1200".
    whole.append(static_cast<std::size_t>(std::max(point - static_cast<int>(digits.size()), 0)),
                 '0');
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for a string
    // literal + a temporary string.
    std::string number = x < 0 ? "-" : "";
    number += whole;
    if (static_cast<int>(digits.size()) > point) {
        number += '.';
        // A negative point puts zeros between the decimal point and the first digit.
        number.append(static_cast<std::size_t>(std::max(-point, 0)), '0');
        number += digits.substr(static_cast<std::size_t>(std::max(point, 0)));
    }
    return number;
}

TEST(NumberConversionsTest, FormatPdfNumberMatchesExactExpansionAcrossMagnitudes)
{
    // A fixed seed makes the 20000 draws the same on every run.
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-9, 17);
    std::uniform_int_distribution<int> decimals(0, 9);
    std::uniform_int_distribution<int> tie(0, 99999);
    for (int i = 0; i < 20000; ++i) {
        const int places = decimals(random);
        // Random magnitudes from roughly 1e-9 to 1e18.
        double x = mantissa(random) * std::pow(10.0, exponent(random));
        if (i % 2 == 1) {
            // Values on or next to a decimal tie at the requested places.
            x = (tie(random) + 0.5) / std::pow(10.0, places);
            x = i % 3 == 0 ? x : std::nextafter(x, i % 3 == 1 ? 0.0 : 1e300);
        }
        // The reference does not produce exponent form, so values of 1e18 and above are not
        // compared.
        if (std::fabs(x) >= 1e18) {
            continue;
        }
        ASSERT_EQ(FormatPdfNumber(places, x), ReferenceFormat(places, x))
            << x << " with " << places;
    }
}

TEST(NumberConversionsTest, ZeroPaddingAndHexDigits)
{
    struct PadCase
    {
        std::int64_t Value;
        int Width;
        std::string Text;
    };
    // The width is a minimum: longer values keep all their digits.
    const PadCase pads[] = {
        {1234, 10, "0000001234"},
        {-7, 5, "00000"},
        {123456, 5, "123456"},
        {0, 0, "0"},
        {-1, 0, ""},
        {9000000000, 10, "9000000000"},
    };
    for (const PadCase& c : pads) {
        EXPECT_EQ(FormatZeroPadded(c.Value, c.Width), c.Text) << c.Value << " to " << c.Width;
    }
    struct HexCase
    {
        std::uint64_t Value;
        int Width;
        std::string Text;
    };
    // Hex digits are uppercase, with the width again a minimum: 0xDEADBEEF at width 2 keeps all
    // eight.
    const HexCase hexes[] = {
        {255, 0, "FF"}, {0, 0, "0"}, {10, 4, "000A"}, {0xDEADBEEF, 2, "DEADBEEF"}, {7, 2, "07"},
    };
    for (const HexCase& c : hexes) {
        EXPECT_EQ(HexDigits(c.Value, c.Width), c.Text) << c.Value << " to " << c.Width;
    }
}

TEST(NumberConversionsTest, ByteStringHelpers)
{
    // Only a to z are raised; the byte 0xE9 and punctuation are unchanged.
    EXPECT_EQ(UpperAscii("abcXYZ\xE9{z}"), "ABCXYZ\xE9{Z}");
    // Trimming drops bytes up to and including space at both ends, so DEL (0x7F) stays and the CR
    // LF before it are kept.
    EXPECT_EQ(TrimControls(" \t\x01"
                           "ab c\r\n\x7F"),
              "ab c\r\n\x7F");
    EXPECT_EQ(TrimControls(" \x1F "), "");

    struct FindCase
    {
        std::string Needle, Text;
        std::size_t Position;
    };
    // Positions are 1-based; 0 means not found, and an empty needle also gives 0.
    const FindCase finds[] = {
        {"b", "abc", 2}, {"c", "abcabc", 3}, {"abc", "abc", 1},  {"", "abc", 0},
        {"a", "", 0},    {"x", "abc", 0},    {"abcd", "abc", 0},
    };
    for (const FindCase& c : finds) {
        EXPECT_EQ(FindSubstring(c.Needle, c.Text), c.Position) << c.Needle << " in " << c.Text;
    }

    struct CopyCase
    {
        std::int64_t Position, Count;
        std::string Result;
    };
    // Position is 1-based and the count is clipped at the end; a position below 1 starts at the
    // first byte, and a position past the end or a count below 1 gives "".
    const CopyCase copies[] = {
        {2, 3, "bcd"}, {1, 6, "abcdef"}, {5, 10, "ef"},  {7, 1, ""},
        {1, -1, ""},   {0, 2, "ab"},     {-5, 3, "abc"}, {6, 1, "f"},
    };
    for (const CopyCase& c : copies) {
        EXPECT_EQ(CopyBytes("abcdef", c.Position, c.Count), c.Result)
            << c.Position << ", " << c.Count;
    }
}

} // namespace
