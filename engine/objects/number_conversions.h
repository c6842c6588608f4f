#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Integer value of s: optional leading spaces, an optional sign, then decimal
// digits or "$" and hexadecimal digits. Anything else (trailing bytes, a value
// out of range, no digits) gives def.
std::int32_t TextToIntDef(std::string_view s, std::int32_t def);
std::int64_t TextToInt64Def(std::string_view s, std::int64_t def);

// After trimming: only "0123456789.-", at most one point, a minus sign only
// first. An empty text is decimal.
bool IsDecimalText(std::string_view s);
// Value of a decimal text (0 for anything else), the double nearest to it
// however many fraction digits it has.
double ParseDecimal(std::string_view s);

// Integer parts up to this many digits are read by ExactDecimalValue.
constexpr std::size_t MaxExactWholeDigits = 18;
// The double nearest to text, an optional leading minus sign, digits and one
// point ("5.", ".5", "-.5" and "." included); nothing for any other text or an
// integer part longer than MaxExactWholeDigits.
std::optional<double> ExactDecimalValue(std::string_view text);

// Magnitude from which numbers are written in general format (15
// significant digits, with an exponent when needed).
constexpr double PdfNumberGeneralFormFrom = 1e18;

// x with at most decimals digits after the point, trailing zeros and a bare
// point removed, rounded half away from zero after rounding to 18 significant
// digits; "0" for anything that rounds to zero. From 10^18 on, 15 significant
// digits with an exponent ("1E19").
std::string FormatPdfNumber(int decimals, double x);
// The same, appended to out.
void AppendPdfNumber(std::string& out, int decimals, double x);
// The shortest plain decimal text that reads back as x (a number read from a
// file keeps its value this way); integers, values from 10^18 on and values
// that are not finite as FormatPdfNumber writes them.
void AppendShortestPdfNumber(std::string& out, double x);

// Decimal form of v left-padded with zeros to width; width zeros for v < 0;
// a longer form unchanged.
std::string FormatZeroPadded(std::int64_t v, int width);
// Upper-case hexadecimal form of v with at least width digits (at least one).
std::string HexDigits(std::uint64_t v, int width);
// a-z turned into A-Z, other bytes unchanged.
std::string UpperAscii(std::string_view s);
// s without leading and trailing bytes below 33.
std::string TrimControls(std::string_view s);
// 1-based position of the first occurrence of needle in s; 0 when absent or
// when either is empty.
std::size_t FindSubstring(std::string_view needle, std::string_view s);
// count bytes from the 1-based position, clipped to s; a position below 1
// counts as 1, a count below 1 gives nothing.
std::string CopyBytes(std::string_view s, std::int64_t position, std::int64_t count);
// The same bytes as CopyBytes, as a view into s.
std::string_view ViewBytes(std::string_view s, std::int64_t position, std::int64_t count);
