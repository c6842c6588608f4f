#pragma once

#include <array>
#include <string>
#include <string_view>

// PDFDocEncoding: the Unicode code point of each byte code 0-255 (U+FFFD for
// the codes without a character).
const std::array<char16_t, 256>& PdfDocEncodingTable();
// The PDFDocEncoding byte code of a UTF-16 code unit, -1 when it has none.
// A unit with a code of its own value keeps it; otherwise the lowest code
// whose table entry is the unit wins (so U+FFFD gives 0x7F).
int PdfDocEncodingCode(char16_t unit);

// The conversions never fail: what is malformed or not a valid character
// becomes U+FFFD, and a byte-order mark at the start is dropped.
std::u16string Utf8ToText(std::string_view bytes);
std::string TextToUtf8(std::u16string_view text);

// Appends one code point in standard UTF-8 (one to four bytes), as it is.
void AppendUtf8(std::string& out, char32_t c);
// The bytes of a PDF text string: PDFDocEncoding when every unit has a code
// and forceUnicode is false, otherwise FE FF and UTF-16 big-endian.
std::string EncodeTextString(std::u16string_view text, bool forceUnicode = false);
// One code unit per byte, same value.
std::u16string BytesToText(std::string_view bytes);
// Text led by a length marker (two units with high bytes E7 and F8 whose low
// bytes give the length) becomes the marked units only; other text is
// returned unchanged.
std::u16string StripLengthMarker(std::u16string_view text);
