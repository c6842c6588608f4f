/*
 * Checks the text conversions between bytes and UTF-16: the PDFDocEncoding table and its reverse
 * lookup, UTF-8 decoding and encoding with replacement of bad input, stripping of the length
 * marker, and choosing between PDFDocEncoding and UTF-16BE when encoding a text string. Each test
 * runs a table of inputs through one function and compares the result with what is expected.
 * Results are compared as hex dumps, so a failure shows the exact units or bytes.
 */
#include "engine/objects/text_conversions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Writes each UTF-16 unit as four hex digits and a space; the six-char buffer holds those five
// characters and the terminator.
std::string Hex(std::u16string_view text)
{
    std::string out;
    char unit[6];
    for (const char16_t u : text) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(u));
        out += unit;
    }
    return out;
}

// Writes each byte as two hex digits; the cast to unsigned char keeps bytes above 0x7F from
// printing as sign-extended values.
std::string Hex(std::string_view bytes)
{
    std::string out;
    char byte[4];
    for (const char b : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(b));
        out += byte;
    }
    return out;
}

TEST(TextConversionsTest, PdfDocEncodingDiffersFromLatin1WhereDefined)
{
    struct Case
    {
        int Code;
        char16_t Unit;
    };
    // Codes not listed keep their Latin-1 value; 0x16 maps to the same unit as 0x17, and codes
    // with no character read as U+FFFD.
    const Case cases[] = {
        {0x00, 0x0000}, {0x15, 0x0015}, {0x16, 0x0017}, {0x17, 0x0017}, {0x18, 0x02D8},
        {0x1B, 0x02D9}, {0x1F, 0x02DC}, {0x41, 0x0041}, {0x7F, 0xFFFD}, {0x80, 0x2022},
        {0x8A, 0x2212}, {0x93, 0xFB01}, {0x9E, 0x017E}, {0x9F, 0xFFFD}, {0xA0, 0x20AC},
        {0xA1, 0x00A1}, {0xAD, 0xFFFD}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfDocEncodingTable()[static_cast<std::size_t>(c.Code)], c.Unit)
            << std::hex << c.Code;
    }
}

TEST(TextConversionsTest, PdfDocEncodingCodePrefersOwnValueThenLowestCode)
{
    struct Case
    {
        char16_t Unit;
        int Code;
    };
    // A unit whose own value is a code with that meaning gets that code, so U+0017 gives 0x17 and
    // not 0x16; otherwise the lowest code mapping to it wins, so U+FFFD gives 0x7F, the first of
    // the undefined codes. Units no code maps to give -1.
    const Case cases[] = {
        {0x0041, 0x41}, {0x0017, 0x17}, {0xFFFD, 0x7F}, {0x2022, 0x80}, {0x20AC, 0xA0},
        {0x02D8, 0x18}, {0x00A0, -1},   {0x00AD, -1},   {0x0016, -1},   {0x4E2D, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfDocEncodingCode(c.Unit), c.Code) << std::hex << static_cast<int>(c.Unit);
    }
}

TEST(TextConversionsTest, Utf8ToTextReplacesMalformedSequences)
{
    struct Case
    {
        std::string Bytes;
        std::u16string Text;
    };
    // Only a leading byte order mark is dropped, one later in the text is kept; the expected
    // number of U+FFFD units pins how each malformed or cut-short sequence is consumed, and an
    // embedded NUL passes through.
    const Case cases[] = {
        {"", u""},
        {"\xEF\xBB\xBF"
         "A",
         u"A"},
        {"A\xEF\xBB\xBF", u"A\uFEFF"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xC3"
         "A",
         u"\uFFFD"},
        {"A\xC3", u"A\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xE4\xB8\xAD", u"\u4E2D"},
        {"\xE0\x80\x80", u"\uFFFD\uFFFD"},
        {"\xE1\x80"
         "A",
         u"\uFFFD"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD\uFFFD"},
        {"\xF0\x9F", u"\uFFFD\uFFFD"},
        {"\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x41\x80", u"\uFFFD\uFFFD"},
        {"\xF0\x9F\x98\x41", u"\uFFFD"},
        {"\xC0\x80\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xEF\xB7\x90", u"\uFFFD"},
        {"\xEF\xBF\xBE", u"\uFFFD"},
        {"\xF0\x9F\xBF\xBF", u"\uFFFD"},
        {"\xEF\xBF\xBD", u"\uFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Utf8ToText(c.Bytes)), Hex(c.Text)) << "bytes " << Hex(c.Bytes);
    }
}

TEST(TextConversionsTest, TextToUtf8CombinesPairsAndReplacesLoneSurrogates)
{
    struct Case
    {
        std::u16string Text;
        std::string Bytes;
    };
    // A leading U+FEFF is dropped on output; lone surrogates and the noncharacters U+FDEF and
    // U+FFFE become the UTF-8 replacement character, and a length marker cuts the text before
    // encoding, to "abc" in the last case.
    const Case cases[] = {
        {u"", ""},
        {u"A\u00E9\u4E2D", "A\xC3\xA9\xE4\xB8\xAD"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\uFEFFA", "A"},
        {u"A\uFEFF", "A\xEF\xBB\xBF"},
        {u"\xDC00"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {u"A\xD800", "A\xEF\xBF\xBD"},
        {u"\xD800"
         "AB",
         "\xEF\xBF\xBD"
         "B"},
        {u"\uFDEF\uFFFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"\xE703\xF800"
         "abcdef",
         "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(TextToUtf8(c.Text)), Hex(c.Bytes)) << "text " << Hex(c.Text);
    }
}

TEST(TextConversionsTest, ValidTextSurvivesARoundTripThroughUtf8)
{
    // Covers BMP, a surrogate pair, U+FFFC and a control character, none of which either direction
    // may alter.
    const std::u16string text = u"Caf\u00E9 \u2022 \u4E2D\u6587 \U0001F600 \uFFFC \u0001";
    EXPECT_EQ(Utf8ToText(TextToUtf8(text)), text);
}

TEST(TextConversionsTest, StripLengthMarkerKeepsOnlyTheMarkedUnits)
{
    struct Case
    {
        std::u16string Text;
        std::u16string Result;
    };
    const std::u16string many(300, u'x');
    // The cases fit a count of the first unit's low byte plus 256 times the second's: E700 F801
    // keeps 256 of 300 units. A count past the end keeps all that remain, and reversed units or a
    // first unit alone are left as they are.
    const Case cases[] = {
        {u"\xE702\xF800"
         "abc",
         u"ab"},
        {u"\xE705\xF800"
         "ab",
         u"ab"},
        {u"\xE700\xF800"
         "ab",
         u""},
        {u"\xE700\xF801" + many, std::u16string(256, u'x')},
        {u"\xE702"
         "abc",
         u"\xE702"
         "abc"},
        {u"\xF802\xE700"
         "ab",
         u"\xF802\xE700"
         "ab"},
        {u"\xE702", u"\xE702"},
        {u"plain", u"plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripLengthMarker(c.Text), c.Result) << Hex(c.Text);
    }
}

TEST(TextConversionsTest, EncodeTextStringPrefersPdfDocEncoding)
{
    struct Case
    {
        std::u16string Text;
        bool ForceUnicode;
        std::string Bytes;
    };
    // PDFDocEncoding is used when every unit has a code; otherwise the result is FE FF then
    // UTF-16BE, where a leading U+FEFF is not doubled, a lone surrogate or U+FDD0 becomes FF FD,
    // and U+00A0, which has no code, forces the Unicode form. Empty text stays empty even when
    // forced.
    const Case cases[] = {
        {u"", false, ""},
        {u"", true, ""},
        {u"Caf\u00E9", false, "Caf\xE9"},
        {u"\u2022", false, "\x80"},
        {u"\u20AC \u0017 \uFFFD", false, "\xA0 \x17 \x7F"},
        {u"a\u4E2D", false,
         std::string("\xFE\xFF\x00"
                     "a\x4E\x2D",
                     6)},
        {u"\xD800"
         "A",
         false, "\xFE\xFF\xFF\xFD"},
        {u"\U0001F600", false, std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
        {u"\uFEFF\u4E2D", false, "\xFE\xFF\x4E\x2D"},
        {u"\u4E2D\uFEFF", false, "\xFE\xFF\x4E\x2D\xFE\xFF"},
        {u"\u00A0\uFDD0", false, std::string("\xFE\xFF\x00\xA0\xFF\xFD", 6)},
        {u"A", true,
         std::string("\xFE\xFF\x00"
                     "A",
                     4)},
        {u"\xE701\xF800"
         "A\u4E2D",
         false, "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(EncodeTextString(c.Text, c.ForceUnicode)), Hex(c.Bytes))
            << "text " << Hex(c.Text) << (c.ForceUnicode ? " forced" : "");
    }
}

TEST(TextConversionsTest, BytesToTextWidensEachByte)
{
    // Each byte becomes one unit of the same value, NUL and bytes above 0x7F included.
    EXPECT_EQ(BytesToText(std::string("A\0\x80\xFF", 4)), std::u16string(u"A\0\u0080\u00FF", 4));
}

} // namespace
