#include "engine/objects/number_conversions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

bool IsControlOrSpace(char c)
{
    return static_cast<unsigned char>(c) < 33;
}

std::string_view TrimmedView(std::string_view s)
{
    while (!s.empty() && IsControlOrSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsControlOrSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads "[spaces][sign](digits | $hexdigits)" with nothing after it. The
// magnitude saturates above 2^64 - 1 (reported as not read) so that the range
// checks of the callers stay simple.
bool ReadInteger(std::string_view s, bool& negative, std::uint64_t& magnitude)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        ++i;
    }
    const bool hex = i < s.size() && s[i] == '$';
    const std::uint64_t base = hex ? 16 : 10;
    i += hex ? 1 : 0;
    if (i == s.size()) {
        return false;
    }
    // magnitude * base + digit overflows exactly when magnitude exceeds
    // limit, or equals it and digit exceeds lastDigit.
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit = max / base;
    const std::uint64_t lastDigit = max % base;
    magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = hex ? HexValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0 || (magnitude >= limit &&
                          (magnitude > limit || static_cast<std::uint64_t>(digit) > lastDigit))) {
            return false;
        }
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }
    return true;
}

template <typename TInt>
TInt ReadSigned(std::string_view s, TInt def)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ReadInteger(s, negative, magnitude)) {
        return def;
    }
    const std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<TInt>::max());
    if (!negative) {
        return magnitude <= max ? static_cast<TInt>(magnitude) : def;
    }
    if (magnitude > max + 1) {
        return def;
    }
    // Negating in the unsigned domain keeps the most negative value defined.
    return static_cast<TInt>(static_cast<std::int64_t>(0 - magnitude));
}

// One pass over the bytes. A minus sign after the first byte is accepted
// only when the first byte is one too: what counts is where the first minus
// sign stands.
bool IsTrimmedDecimal(std::string_view t)
{
    bool seenPoint = false;
    for (const char c : t) {
        if (c == '.') {
            if (seenPoint) {
                return false;
            }
            seenPoint = true;
        } else if (c == '-') {
            if (t.front() != '-') {
                return false;
            }
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Up to 19 leading significant digits of a non-negative value, truncated
// (never rounded), and where the decimal point sits relative to them:
// value = 0.d1d2d3... * 10^Point.
struct TDigits
{
    char Digit[24] = {};
    int Count = 0;
    int Point = 0;
};

constexpr int kKeptDigits = 18;

// Exact digits for values whose binary fraction has at most 60 bits: the
// fraction times 10 still fits 64 bits. Digits stop early once the first one
// beyond the decimals is known and is not a 4: only a 4 followed by nines can
// still turn into a 5 by rounding to 18 digits.
bool ExactDigitsFast(double value, int decimals, TDigits& out)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>(bits >> 52);
    const int shift = 1075 - biased;
    if (biased == 0 || shift <= 0 || shift > 60) {
        return false;
    }
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    const std::uint64_t whole = mantissa >> shift;
    std::uint64_t fraction = mantissa & mask;
    if (whole != 0) {
        out.Count =
            static_cast<int>(std::to_chars(out.Digit, out.Digit + 20, whole).ptr - out.Digit);
    }
    out.Point = out.Count;
    const auto decided = [&] {
        const int first = out.Point + decimals;
        return out.Count > first && (first < 0 || out.Digit[first] != '4');
    };
    while (fraction != 0 && out.Count <= kKeptDigits && !decided()) {
        fraction *= 10;
        const char digit = static_cast<char>('0' + (fraction >> shift));
        fraction &= mask;
        if (out.Count == 0 && digit == '0') {
            --out.Point;
        } else {
            out.Digit[out.Count++] = digit;
        }
    }
    return true;
}

// Exact digits of any finite value, from its full fixed-point expansion: a
// binary fraction of n bits has exactly n decimal places.
void ExactDigitsSlow(double value, TDigits& out)
{
    const int biased = static_cast<int>(std::bit_cast<std::uint64_t>(value) >> 52);
    const int places = std::clamp(1075 - std::max(biased, 1), 0, 1074);
    char text[1500];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
    bool seenPoint = false;
    for (const char* p = text; p != r.ptr; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (out.Count == 0 && *p == '0') {
            out.Point -= seenPoint ? 1 : 0;
        } else {
            if (out.Count <= kKeptDigits) {
                out.Digit[out.Count++] = *p;
            }
            out.Point += seenPoint ? 0 : 1;
        }
    }
}

// Keeps the first keep digits, rounding half away from zero on the first
// dropped digit; a carry out of the top digit shifts the point.
void RoundDigits(TDigits& d, int keep)
{
    if (keep >= d.Count) {
        return;
    }
    if (keep < 0) {
        d.Count = 0;
        return;
    }
    const bool up = d.Digit[keep] >= '5';
    d.Count = keep;
    if (!up) {
        return;
    }
    int i = keep - 1;
    while (i >= 0 && d.Digit[i] == '9') {
        --i;
    }
    if (i < 0) {
        d.Digit[0] = '1';
        d.Count = 1;
        ++d.Point;
        return;
    }
    ++d.Digit[i];
    d.Count = i + 1;
}

void StripTrailingZeros(TDigits& d)
{
    while (d.Count > 0 && d.Digit[d.Count - 1] == '0') {
        --d.Count;
    }
}

// Plain decimal text of the digits (their trailing zeros already stripped),
// written into out in one step.
void AppendFixed(std::string& out, bool negative, const TDigits& d)
{
    if (d.Count == 0) {
        out += '0';
        return;
    }
    const std::size_t wholeDigits =
        static_cast<std::size_t>(std::min(std::max(d.Point, 0), d.Count));
    const std::size_t wholeZeros = static_cast<std::size_t>(std::max(d.Point - d.Count, 0));
    const std::size_t leadingZeros = static_cast<std::size_t>(std::max(-d.Point, 0));
    const int from = std::max(d.Point, 0);
    const std::size_t fractionDigits = static_cast<std::size_t>(std::max(d.Count - from, 0));
    const std::size_t length = (negative ? 1 : 0) + (d.Point <= 0 ? 1 : wholeDigits + wholeZeros) +
                               (fractionDigits != 0 ? 1 + leadingZeros + fractionDigits : 0);
    const std::size_t start = out.size();
    out.resize(start + length);
    char* p = out.data() + start;
    if (negative) {
        *p++ = '-';
    }
    if (d.Point <= 0) {
        *p++ = '0';
    } else {
        p = std::copy_n(d.Digit, wholeDigits, p);
        p = std::fill_n(p, wholeZeros, '0');
    }
    if (fractionDigits != 0) {
        *p++ = '.';
        p = std::fill_n(p, leadingZeros, '0');
        std::copy_n(d.Digit + from, fractionDigits, p);
    }
}

// 15 significant digits, an "E" and the exponent: 1E19, -1.5E20.
void AppendGeneral(std::string& out, double x)
{
    TDigits d;
    ExactDigitsSlow(std::fabs(x), d);
    RoundDigits(d, 15);
    StripTrailingZeros(d);
    if (x < 0) {
        out += '-';
    }
    out += d.Digit[0];
    if (d.Count > 1) {
        out += '.';
        out.append(d.Digit + 1, static_cast<std::size_t>(d.Count - 1));
    }
    out += 'E';
    char exponent[8];
    out.append(exponent, std::to_chars(exponent, exponent + sizeof exponent, d.Point - 1).ptr);
}

} // namespace

std::optional<double> ExactDecimalValue(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view body = text.substr(negative ? 1 : 0);
    const std::size_t point = body.find('.');
    if (point == std::string_view::npos || point > MaxExactWholeDigits ||
        body.find('-') != std::string_view::npos) {
        return std::nullopt;
    }
    // A bare point reads as zero, as the point completed by a zero would.
    if (body == ".") {
        return negative ? -0.0 : 0.0;
    }
    double value = 0;
    const std::from_chars_result r =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::int32_t TextToIntDef(std::string_view s, std::int32_t def)
{
    return ReadSigned<std::int32_t>(s, def);
}

std::int64_t TextToInt64Def(std::string_view s, std::int64_t def)
{
    return ReadSigned<std::int64_t>(s, def);
}

bool IsDecimalText(std::string_view s)
{
    return IsTrimmedDecimal(TrimmedView(s));
}

double ParseDecimal(std::string_view s)
{
    const std::string_view t = TrimmedView(s);
    if (!IsTrimmedDecimal(t)) {
        return 0;
    }
    const std::size_t point = t.find('.');
    if (point == std::string_view::npos) {
        return static_cast<double>(TextToInt64Def(t, 0));
    }
    if (const std::optional<double> exact = ExactDecimalValue(t)) {
        return *exact;
    }
    const std::string_view fraction = t.substr(point + 1, 9);
    long double scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        scale *= 10;
    }
    long double value = std::fabs(static_cast<long double>(TextToInt64Def(t.substr(0, point), 0))) +
                        static_cast<long double>(TextToInt64Def(fraction, 0)) / scale;
    if (t.find('-') != std::string_view::npos) {
        value = -value;
    }
    return static_cast<double>(value);
}

void AppendPdfNumber(std::string& out, int decimals, double x)
{
    const double magnitude = std::fabs(x);
    if (!std::isfinite(x)) {
        out += '0';
        return;
    }
    if (magnitude >= PdfNumberGeneralFormFrom) {
        AppendGeneral(out, x);
        return;
    }
    // Integers below 10^18 have at most 18 digits: nothing to round.
    const auto whole = static_cast<std::int64_t>(x);
    if (static_cast<double>(whole) == x) {
        char text[24];
        out.append(text, std::to_chars(text, text + sizeof text, whole).ptr);
        return;
    }
    decimals = std::clamp(decimals, 0, 400);
    TDigits d;
    if (!ExactDigitsFast(magnitude, decimals, d)) {
        ExactDigitsSlow(magnitude, d);
    }
    RoundDigits(d, kKeptDigits);
    RoundDigits(d, d.Point + decimals);
    StripTrailingZeros(d);
    AppendFixed(out, x < 0, d);
}

void AppendShortestPdfNumber(std::string& out, double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= PdfNumberGeneralFormFrom ||
        static_cast<double>(static_cast<std::int64_t>(x)) == x) {
        AppendPdfNumber(out, 0, x);
        return;
    }
    // The longest fixed form of a double, a subnormal one, has 1074 decimals.
    char text[1100];
    out.append(text, std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr);
}

std::string FormatPdfNumber(int decimals, double x)
{
    std::string out;
    AppendPdfNumber(out, decimals, x);
    return out;
}

std::string FormatZeroPadded(std::int64_t v, int width)
{
    if (v < 0) {
        return std::string(static_cast<std::size_t>(std::max(width, 0)), '0');
    }
    char text[24];
    const std::string digits(text, std::to_chars(text, text + sizeof text, v).ptr);
    const std::size_t pad = static_cast<std::size_t>(std::max(width, 0));
    return digits.size() >= pad ? digits : std::string(pad - digits.size(), '0') + digits;
}

std::string HexDigits(std::uint64_t v, int width)
{
    char text[20];
    char* end = std::to_chars(text, text + sizeof text, v, 16).ptr;
    std::string digits = UpperAscii(std::string_view(text, static_cast<std::size_t>(end - text)));
    const std::size_t pad = static_cast<std::size_t>(std::max(width, 0));
    return digits.size() >= pad ? digits : std::string(pad - digits.size(), '0') + digits;
}

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string TrimControls(std::string_view s)
{
    return std::string(TrimmedView(s));
}

std::size_t FindSubstring(std::string_view needle, std::string_view s)
{
    if (needle.empty() || s.empty()) {
        return 0;
    }
    const std::size_t at = s.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view ViewBytes(std::string_view s, std::int64_t position, std::int64_t count)
{
    const std::int64_t start = std::max<std::int64_t>(position, 1) - 1;
    if (count < 1 || start >= static_cast<std::int64_t>(s.size())) {
        return {};
    }
    return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

std::string CopyBytes(std::string_view s, std::int64_t position, std::int64_t count)
{
    return std::string(ViewBytes(s, position, count));
}
