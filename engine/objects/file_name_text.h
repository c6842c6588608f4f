#pragma once

#include <optional>
#include <string>
#include <string_view>

// File names are bytes on POSIX. As text they are UTF-8 where they are valid
// UTF-8; every other byte b (0x80 to 0xFF) becomes the lone surrogate
// U+DC00 + b, and back, so that every name survives the round trip.

std::u16string FileNameToText(std::string_view bytes);

// The bytes of a name; nothing for a NUL unit or a lone surrogate outside
// U+DC80 to U+DCFF, which stand for no byte.
std::optional<std::string> TextToFileName(std::u16string_view text);

// Whether unit is a surrogate that stands for one byte of a name.
inline bool IsEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}
