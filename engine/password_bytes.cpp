#include "engine/password_bytes.h"

#include "engine/objects/text_conversions.h"

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point starting at position, advancing past it; an unpaired
// surrogate gives U+FFFD.
char32_t NextCodePoint(const std::u16string& text, size_t& position)
{
    const char16_t unit = text[position++];
    if (IsHighSurrogate(unit) && position < text.size() && IsLowSurrogate(text[position])) {
        const char16_t low = text[position++];
        return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
    }
    return IsHighSurrogate(unit) || IsLowSurrogate(unit) ? REPLACEMENT : char32_t{unit};
}

char PdfDocEncodingByte(char32_t codePoint)
{
    // U+FFFD stands for the codes without a character: it has no code itself.
    if (codePoint > 0xFFFF || codePoint == REPLACEMENT)
        return '?';
    const int code = PdfDocEncodingCode(static_cast<char16_t>(codePoint));
    return code < 0 ? '?' : static_cast<char>(code);
}

} // namespace

std::string PasswordBytesForRevision(const std::u16string& password, int32_t revision)
{
    const bool utf8 = revision >= 5;
    std::string bytes;
    for (size_t position = 0; position < password.size();) {
        const char32_t codePoint = NextCodePoint(password, position);
        if (utf8)
            AppendUtf8(bytes, codePoint);
        else
            bytes += PdfDocEncodingByte(codePoint);
    }
    return bytes;
}

std::string PasswordBytesForLevel(const std::u16string& password, int32_t level)
{
    return PasswordBytesForRevision(password, LevelTakesUtf8(level) ? 5 : 4);
}

bool LevelTakesUtf8(int32_t level)
{
    return level == 3 || level == 4;
}

TPasswordFit PasswordFitForLevel(const std::u16string& password, int32_t level)
{
    if (LevelTakesUtf8(level))
        return TPasswordFit::Exact;
    TPasswordFit fit = TPasswordFit::Exact;
    for (size_t position = 0; position < password.size();) {
        const char32_t codePoint = NextCodePoint(password, position);
        if (PdfDocEncodingByte(codePoint) == '?' && codePoint != U'?')
            return TPasswordFit::Unstorable;
        if (codePoint > 0x7E)
            fit = TPasswordFit::Converted;
    }
    return fit;
}

size_t PasswordBytesKept(int32_t level)
{
    return LevelTakesUtf8(level) ? 127 : 32;
}
