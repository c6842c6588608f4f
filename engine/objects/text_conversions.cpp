#include "engine/objects/text_conversions.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;

constexpr std::array<char16_t, 256> MakePdfDocEncodingTable()
{
    std::array<char16_t, 256> table{};
    for (int code = 0; code < 256; ++code) {
        table[code] = static_cast<char16_t>(code);
    }
    table[0x16] = 0x0017;
    constexpr char16_t accents[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i) {
        table[0x18 + i] = accents[i];
    }
    constexpr char16_t high[] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                 0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
    for (int i = 0; i < 31; ++i) {
        table[0x80 + i] = high[i];
    }
    table[0x7F] = kReplacement;
    table[0x9F] = kReplacement;
    table[0xAD] = kReplacement;
    table[0xA0] = 0x20AC;
    return table;
}

constexpr std::array<char16_t, 256> kPdfDocEncoding = MakePdfDocEncodingTable();

// Code points that are not characters, surrogates and U+FFFD itself all come
// out as U+FFFD.
char32_t Valid(char32_t c)
{
    const bool accepted = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
                          !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE &&
                          c != kReplacement;
    return accepted ? c : kReplacement;
}

bool IsContinuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return b >= low && b <= high;
}

// Decodes one UTF-8 sequence at bytes[i], advancing i by the bytes the
// sequence consumes (malformed sequences consume up to the offending byte).
char32_t DecodeUtf8(std::string_view bytes, std::size_t& i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = at(0);
    const std::size_t following = bytes.size() - i - 1;
    if (lead < 0x80) {
        i += 1;
        return lead;
    }
    if (lead < 0xC2 || lead > 0xF4) {
        i += 1;
        return kReplacement;
    }
    if (lead <= 0xDF) {
        if (following == 0) {
            i += 1;
            return kReplacement;
        }
        const unsigned char second = at(1);
        i += 2;
        return IsContinuation(second) ? ((lead & 0x1Fu) << 6) | (second & 0x3Fu) : kReplacement;
    }
    if (lead <= 0xEF) {
        if (following < 2) {
            i += 1;
            return kReplacement;
        }
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (!IsContinuation(at(1), low, high)) {
            i += 2;
            return kReplacement;
        }
        if (!IsContinuation(at(2))) {
            i += 3;
            return kReplacement;
        }
        const char32_t c = ((lead & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
        i += 3;
        return c;
    }
    if (following < 3) {
        i += following <= 1 ? 1 : 2;
        return kReplacement;
    }
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t k = 1; k <= 3; ++k) {
        const bool ok = k == 1 ? IsContinuation(at(1), low, high) : IsContinuation(at(k));
        if (!ok) {
            i += k + 1;
            return kReplacement;
        }
    }
    const char32_t c =
        ((lead & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) | ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu);
    i += 4;
    return c;
}

// Decodes one code point from UTF-16 text at text[i], advancing i: a high
// surrogate takes the next unit with it whatever that unit is.
char32_t DecodeUtf16(std::u16string_view text, std::size_t& i)
{
    const char32_t unit = text[i++];
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return kReplacement;
    }
    if (unit < 0xD800 || unit > 0xDBFF) {
        return unit;
    }
    if (i == text.size()) {
        return kReplacement;
    }
    const char32_t next = text[i++];
    if (next < 0xDC00 || next > 0xDFFF) {
        return kReplacement;
    }
    return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
}

void AppendUtf16BigEndianUnit(std::string& out, char32_t unit)
{
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
}

std::string Utf16BigEndianTextString(std::u16string_view text)
{
    std::string out = "\xFE\xFF";
    std::size_t i = 0;
    while (i < text.size()) {
        const bool first = i == 0;
        const char32_t c = Valid(DecodeUtf16(text, i));
        if (c == kByteOrderMark && first) {
            continue;
        }
        if (c < 0x10000) {
            AppendUtf16BigEndianUnit(out, c);
        } else {
            AppendUtf16BigEndianUnit(out, 0xD800 + ((c - 0x10000) >> 10));
            AppendUtf16BigEndianUnit(out, 0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

} // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

const std::array<char16_t, 256>& PdfDocEncodingTable()
{
    return kPdfDocEncoding;
}

int PdfDocEncodingCode(char16_t unit)
{
    if (kPdfDocEncoding[unit & 0xFF] == unit) {
        return unit & 0xFF;
    }
    for (int code = 0; code < 256; ++code) {
        if (kPdfDocEncoding[code] == unit) {
            return code;
        }
    }
    return -1;
}

std::u16string Utf8ToText(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char32_t c = Valid(DecodeUtf8(bytes, i));
        if (c == kByteOrderMark && out.empty()) {
            continue;
        }
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::string TextToUtf8(std::u16string_view text)
{
    const std::u16string content = StripLengthMarker(text);
    std::string out;
    out.reserve(content.size());
    std::size_t i = 0;
    while (i < content.size()) {
        const char32_t c = Valid(DecodeUtf16(content, i));
        if (c == kByteOrderMark && out.empty()) {
            continue;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string EncodeTextString(std::u16string_view text, bool forceUnicode)
{
    const std::u16string content = StripLengthMarker(text);
    if (content.empty()) {
        return std::string();
    }
    if (!forceUnicode) {
        std::string codes;
        codes.reserve(content.size());
        for (const char16_t unit : content) {
            const int code = PdfDocEncodingCode(unit);
            if (code < 0) {
                return Utf16BigEndianTextString(content);
            }
            codes += static_cast<char>(code);
        }
        return codes;
    }
    return Utf16BigEndianTextString(content);
}

std::u16string BytesToText(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        out += static_cast<char16_t>(static_cast<unsigned char>(b));
    }
    return out;
}

std::u16string StripLengthMarker(std::u16string_view text)
{
    if (text.size() < 2 || (text[0] >> 8) != 0xE7 || (text[1] >> 8) != 0xF8) {
        return std::u16string(text);
    }
    const std::size_t length = static_cast<std::size_t>((text[1] & 0xFF) * 256 + (text[0] & 0xFF));
    return std::u16string(text.substr(2, length));
}
