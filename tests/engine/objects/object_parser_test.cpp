/*
 * Tests TPDFStructure::ParseObject, which reads one object from the start of a text and reports it
 * together with the number of bytes it consumed. Table-driven suites compare either the written
 * text or the decoded bytes of the result with expected values. Input that is not an object gives
 * a null object with nothing consumed, while most cut-off containers keep what was read before the
 * cut. Further tests cover bit-exact decimals, shared key names, reserved array slots, the nesting
 * limit, and a round trip of randomly generated objects through WriteText and back, including
 * every prefix of those texts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

using namespace std::string_literals;

namespace {

// Consumed count meaning "the whole input".
constexpr std::size_t All = static_cast<std::size_t>(-1);

// One ParseObject case holds the input, the expected WriteText of the result, and the expected
// consumed count, or All.
struct TextFormCase
{
    std::string Input;
    std::string Text; // WriteText of the parsed object
    std::size_t Consumed;
};

// Makes gtest show a case by its input when it reports the case.
void PrintTo(const TextFormCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.Input);
}

class ParseTextForm : public ::testing::TestWithParam<TextFormCase>
{};

TEST_P(ParseTextForm, WritesExpectedTextAndConsumes)
{
    const TextFormCase& c = GetParam();
    TPDFStructure store;
    // ParsedObject carries the object and how many bytes of the input it consumed.
    const ParsedObject parsed = store.ParseObject(c.Input);
    ASSERT_NE(parsed.Object, nullptr);
    EXPECT_EQ(parsed.Object->WriteText(), c.Text);
    EXPECT_EQ(parsed.Consumed, c.Consumed == All ? c.Input.size() : c.Consumed);
}

// Empty or blank input yields null with nothing consumed. A keyword must end at whitespace or a
// delimiter such as ] or /, so truex and nullx fail outright. obj, R and a stray ) are not
// objects. A leading comment and its whitespace count as consumed.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ParseTextForm,
    ::testing::Values(TextFormCase{"", "null", 0}, TextFormCase{" ", "null", 0},
                      TextFormCase{"true", "true", 4}, TextFormCase{"true]", "true", 4},
                      TextFormCase{"false /x", "false", 5}, TextFormCase{"null", "null", 4},
                      TextFormCase{"truex", "null", 0}, TextFormCase{"nullx", "null", 0},
                      TextFormCase{"obj", "null", 0}, TextFormCase{"R", "null", 0},
                      TextFormCase{") 1", "null", 0}, TextFormCase{"  %note\ntrue", "true", All}));

// A reference needs two integers followed by R. "12 0" without R is the single number 12 with two
// bytes consumed, and "5 0 obj" stops after the 5. A number with a point cannot start a reference
// ("1.0 0 R" gives 1 with three bytes consumed), yet 1.5 as the generation reads as 1. A lone - is
// 0, a second point or sign ends the token, a leading + is rejected, and twenty nines become 0.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndReferences, ParseTextForm,
    ::testing::Values(
        TextFormCase{"5 0 R", "5 0 R", All}, TextFormCase{"12 0 Rx", "12 0 R", 6},
        TextFormCase{"12\n0 %c\nR", "12 0 R", All}, TextFormCase{"5 0 obj", "5", 1},
        TextFormCase{"12 0", "12", 2}, TextFormCase{"12", "12", 2}, TextFormCase{"1.0 0 R", "1", 3},
        TextFormCase{"1.5 0 R", "1.5", 3}, TextFormCase{"4 1.5 R", "4 1 R", All},
        TextFormCase{"-", "0", 1}, TextFormCase{"12.", "12", 3}, TextFormCase{".5", "0.5", 2},
        TextFormCase{"-.5", "-0.5", 3}, TextFormCase{"-3.14159", "-3.14159", All},
        TextFormCase{"1.2.3", "1.2", 3}, TextFormCase{"3-4", "3", 1}, TextFormCase{"+5", "null", 0},
        TextFormCase{"123456789012", "123456789012", All},
        TextFormCase{"99999999999999999999", "0", All},
        // Numbers read are written back as the shortest text with their value.
        TextFormCase{"1.1234567891", "1.1234567891", All}, TextFormCase{"0.40848", "0.40848", All},
        TextFormCase{"0.00048828125", "0.00048828125", All},
        TextFormCase{"-0.00001", "-0.00001", All}, TextFormCase{"2.50000", "2.5", All},
        TextFormCase{"-0.000", "0", All},
        TextFormCase{"0.1000000000000000055511151231257827", "0.1", All},
        // An object number beyond 32 bits has no meaning; it becomes 0.
        TextFormCase{"4294967301 0 R", "0 0 R", All}, TextFormCase{"-7 2 R", "-7 2 R", All}));

// A name ends at any delimiter, so /Type/Page stops after /Type. A slash alone at the end of input
// is null, but a slash followed by a space is the empty name. Hex strings skip whitespace and
// non-hex letters such as G and Z, pad an odd last digit with 0 (<123> writes <1230>), and << with
// nothing inside reads as an empty hex string.
INSTANTIATE_TEST_SUITE_P(
    NamesAndHexStrings, ParseTextForm,
    ::testing::Values(TextFormCase{"/A}x", "/A", 2}, TextFormCase{"/Type/Page", "/Type", 5},
                      TextFormCase{"/", "null", 0}, TextFormCase{"/ x", "/", 1},
                      TextFormCase{"<48 65 6c6C6F>", "<48656C6C6F>", All},
                      TextFormCase{"<123>", "<1230>", All}, TextFormCase{"<GZ41>", "<41>", All},
                      TextFormCase{"<>", "<>", 2}, TextFormCase{"<414", "<41>", 4},
                      TextFormCase{"<<", "<>", 2}, TextFormCase{"<<>", "<>", 3},
                      TextFormCase{"<41> <42>", "<41>", 4}));

// A repeated key keeps the position of its first entry and takes the last value, also when it is
// spelled with a # escape. A value that is not an object, a missing value or an unterminated
// string ends the dictionary with the entries read so far; << /A +5 consumes only the six bytes
// before the value. Parsing stops after >>, leaving a following stream keyword unread (15 bytes
// for << /Length 5 >>).
INSTANTIATE_TEST_SUITE_P(
    Dictionaries, ParseTextForm,
    ::testing::Values(
        TextFormCase{"<< /Type /Page /Count 3 >>", "<<\n/Type /Page\n/Count 3\n>>\n", 26},
        TextFormCase{"<< /A 1 /A 2 >>", "<<\n/A 2\n>>\n", All},
        TextFormCase{"<< /A 1 /B 2 /A 3 >>", "<<\n/A 3\n/B 2\n>>\n", All},
        TextFormCase{"<< /A 1 /#41 2 >>", "<<\n/A 2\n>>\n", All},
        // A nested dictionary's keys never replace the outer one's, nor the reverse.
        TextFormCase{"<< /A << /A 1 /B 2 >> /B 3 /A 4 >>", "<<\n/A 4\n/B 3\n>>\n", All},
        TextFormCase{"<< /A 1 /B << /A 2 /A 3 >> >>", "<<\n/A 1\n/B <<\n/A 3\n>>\n>>\n", All},
        TextFormCase{"<< /A +5 /B 2 >>", "<<\n>>\n", 6}, TextFormCase{"<< /A >>", "<<\n>>\n", All},
        TextFormCase{"<< /A (abc >>", "<<\n>>\n", 6},
        TextFormCase{"<< /A 1 2 /B 3 >>", "<<\n/A 1\n>>\n", 12},
        TextFormCase{"<< /A 1 /B", "<<\n/A 1\n>>\n", All},
        TextFormCase{"<</A<</B 1>>>>", "<<\n/A <<\n/B 1\n>>\n>>\n", All},
        TextFormCase{"<< /Length 5 >>\nstream\nhello", "<<\n/Length 5\n>>\n", 15},
        TextFormCase{"<< /Kids [ 3 0 R 4 0 R ] /Res << /F << /F1 5 0 R >> >> /N null >>",
                     "<<\n/Kids [ 3 0 R 4 0 R ]\n/Res <<\n/F <<\n/F1 5 0 R\n>>\n>>\n/N null\n>>\n",
                     All},
        TextFormCase{"<<\n% comment\n/A true>>", "<<\n/A true\n>>\n", All}));

// An unterminated array keeps its elements, unless it has none, in which case the result is null.
// A stray ) ends the array after the elements before it, so [1 ) consumes three bytes. A reference
// inside an array is one element, even right after an integer as in [5 1 0 R 6].
INSTANTIATE_TEST_SUITE_P(
    Arrays, ParseTextForm,
    ::testing::Values(TextFormCase{"  %note\n[1 2.5 -.5 /A (x)]", "[ 1 2.5 -0.5 /A (x) ]", All},
                      TextFormCase{"[ 1 2 3 ]", "[ 1 2 3 ]", All}, TextFormCase{"[]", "[ ]", All},
                      TextFormCase{"[", "null", 0}, TextFormCase{"[1 2", "[ 1 2 ]", All},
                      TextFormCase{"[1 ) 2]", "[ 1 ]", 3},
                      TextFormCase{"[/A/B(x)<41>[true]]", "[ /A /B (x) <41> [ true ] ]", All},
                      TextFormCase{"[ 1 0 R 2 0 R ] 3", "[ 1 0 R 2 0 R ]", 15},
                      TextFormCase{"[5 1 0 R 6]", "[ 5 1 0 R 6 ]", All},
                      TextFormCase{"[1 %c\n 2]", "[ 1 2 ]", All}));

// Numbers with a point have the value ParseDecimal gives the token (a bare
// point completed by a zero), to the last bit, also where the parser reads
// them without the helper.
TEST(ParseObject, DecimalTokensHaveParseDecimalValues)
{
    // The integer parts of the longer tokens go past 2^53, beyond which a double cannot hold every
    // integer, so these cases check rounding as well as plain digits.
    const std::pair<std::string, std::string> cases[] = {
        {"3.14159", "3.14159"},
        {"-.5", "-.5"},
        {".25", "0.25"},
        {"12.", "12.0"},
        {".", "0.0"},
        {"-.", "-.0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"-2.7182818284590452", "-2.7182818284590452"},
        {"123456789012345678.5", "123456789012345678.5"},
        {"1234567890123456789.5", "1234567890123456789.5"},
        {"99999999999999999999.5", "99999999999999999999.5"},
        {"1234567.000000001", "1234567.000000001"},
        // Extended precision decides the last bit here.
        {"731005.982544642", "731005.982544642"},
        {"-28120.268463978", "-28120.268463978"},
    };
    for (const auto& [token, decimal] : cases) {
        TPDFStructure store;
        const auto* number = PDFCast<TPDFNumeric>(store.ParseObject(token).Object);
        ASSERT_NE(number, nullptr) << token;
        // Bit patterns are compared so that -0.0 and 0.0 are told apart, which == on doubles would
        // miss, and so that any last-bit difference fails.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(number->NumberValue()),
                  std::bit_cast<std::uint64_t>(ParseDecimal(decimal)))
            << token << " parsed as " << number->NumberValue();
    }
}

// Literal and hexadecimal strings and names: the decoded bytes.
enum class LeafKind
{
    Name,
    Literal,
    Hex
};

// One decoding case: Kind says whether a name, a literal string or a hex string must come back,
// and Bytes holds its decoded contents.
struct LeafCase
{
    std::string Input;
    LeafKind Kind;
    std::string Bytes;
    std::size_t Consumed;
};

void PrintTo(const LeafCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.Input);
}

class ParseLeafBytes : public ::testing::TestWithParam<LeafCase>
{};

TEST_P(ParseLeafBytes, DecodesBytes)
{
    const LeafCase& c = GetParam();
    TPDFStructure store;
    const ParsedObject parsed = store.ParseObject(c.Input);
    EXPECT_EQ(parsed.Consumed, c.Consumed == All ? c.Input.size() : c.Consumed);
    if (c.Kind == LeafKind::Name) {
        const TPDFName* name = PDFCast<TPDFName>(parsed.Object);
        ASSERT_NE(name, nullptr) << parsed.Object->WriteText();
        EXPECT_EQ(name->NameText(), c.Bytes);
        // A name parsed as a value is not one of the store's shared key names.
        EXPECT_FALSE(name->Shared());
        return;
    }
    const TPDFString* string = PDFCast<TPDFString>(parsed.Object);
    ASSERT_NE(string, nullptr) << parsed.Object->WriteText();
    EXPECT_EQ(string->StringBytes(), c.Bytes);
    // The string also records whether it was written in literal or hex form.
    EXPECT_EQ(string->StringForm(), c.Kind == LeafKind::Hex ? FormHex : FormLiteral);
}

// Up to three digits follow a backslash and are read as octal, with 8 and 9 accepted as digits
// too: \9 is 9, a tab, and \99 is 9 × 8 + 9 = 81. \777 keeps the low byte of 511, which is 255,
// and \1234 is \123 followed by 4. An unknown escape keeps its backslash, a backslash before a
// line end removes both, and bare CR and CR LF become LF. Balanced parentheses need no escape, and
// the string ends at the first unbalanced one.
INSTANTIATE_TEST_SUITE_P(
    LiteralStrings, ParseLeafBytes,
    ::testing::Values(LeafCase{"(a\\053b)", LeafKind::Literal, "a+b", All},
                      LeafCase{"(a\\9b)", LeafKind::Literal, "a\tb", All},
                      LeafCase{"(a\\1x2)", LeafKind::Literal, "a\x01x2", All},
                      LeafCase{"(a\\q b)", LeafKind::Literal, "a\\q b", All},
                      LeafCase{"(\\777\\1234\\0)", LeafKind::Literal, "\xFFS4\0"s, All},
                      LeafCase{"(\\99)", LeafKind::Literal, "\x51", All},
                      LeafCase{"(line1\r\nline2)", LeafKind::Literal, "line1\nline2", All},
                      LeafCase{"(a\rb\r\rc\nd)", LeafKind::Literal, "a\nb\n\nc\nd", All},
                      LeafCase{"(a\\\nb)", LeafKind::Literal, "ab", All},
                      LeafCase{"(a\\\r\nb\\\rc)", LeafKind::Literal, "abc", All},
                      LeafCase{"(\\n\\r\\t\\b\\f\\(\\)\\\\)", LeafKind::Literal, "\n\r\t\b\f()\\",
                               All},
                      LeafCase{"(a(b)c) d", LeafKind::Literal, "a(b)c", 7},
                      LeafCase{"(a\\)b\\(c)", LeafKind::Literal, "a)b(c", All},
                      LeafCase{"(a\\\\)b)", LeafKind::Literal, "a\\", 5},
                      // A backslash before the text's last byte does not hide it.
                      LeafCase{"(\\)", LeafKind::Literal, "\\", All},
                      LeafCase{"(\x00\x0B\xE9)"s, LeafKind::Literal, "\x00\x0B\xE9"s, All},
                      LeafCase{"()", LeafKind::Literal, "", All}));

// Case and whitespace inside the brackets do not matter, and the bytes come from the hex digits in
// pairs as they are read.
INSTANTIATE_TEST_SUITE_P(HexStrings, ParseLeafBytes,
                         ::testing::Values(LeafCase{"<48 65 6c6C6F>", LeafKind::Hex, "Hello", All},
                                           LeafCase{"<123>", LeafKind::Hex, "\x12\x30", All},
                                           LeafCase{"<GZ41>", LeafKind::Hex, "A", All},
                                           LeafCase{"<\n0a\tFf >", LeafKind::Hex, "\x0A\xFF", All},
                                           LeafCase{"<4142", LeafKind::Hex, "\x41\x40", All}));

// A # followed by two hex digits gives one byte. An incomplete or invalid escape (#2 at the end,
// #2g) stays as written, and ## keeps the first # and decodes the escape that follows. Control
// bytes such as 0x0B are part of the name, a ( ends it, and a slash followed by a space is the
// empty name, consuming one byte.
INSTANTIATE_TEST_SUITE_P(Names, ParseLeafBytes,
                         ::testing::Values(LeafCase{"/A#20B", LeafKind::Name, "A B", All},
                                           LeafCase{"/A#2", LeafKind::Name, "A#2", All},
                                           LeafCase{"/A#2g", LeafKind::Name, "A#2g", All},
                                           LeafCase{"/#41#6a#E9", LeafKind::Name, "Aj\xE9", All},
                                           LeafCase{"/A##41", LeafKind::Name, "A#A", All},
                                           LeafCase{"/a.b-c_1\x0B", LeafKind::Name, "a.b-c_1\x0B",
                                                    All},
                                           LeafCase{"/Name(x)", LeafKind::Name, "Name", 5},
                                           LeafCase{"/ /B", LeafKind::Name, "", 1}));

// Dictionary keys come from the store's table of shared names, so the same key text is one object
// across dictionaries, whether it is spelled /Type or /T#79pe. A name in value position is a
// separate, unshared object.
TEST(ParseObject, KeysShareOneSharedNamePerTextValuesDoNot)
{
    TPDFStructure store;
    const auto* first =
        PDFCast<TPDFDictionary>(store.ParseObject("<< /Type /Page /Length 3 >>").Object);
    const auto* second =
        PDFCast<TPDFDictionary>(store.ParseObject("<< /Length 4 /T#79pe /Type >>").Object);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->EntryCount(), 2);
    ASSERT_EQ(second->EntryCount(), 2);
    EXPECT_EQ(first->EntryAt(0).Key, second->EntryAt(1).Key);
    EXPECT_EQ(first->EntryAt(1).Key, second->EntryAt(0).Key);
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(first->EntryAt(i).Key->Shared());
    const auto* value = PDFCast<TPDFName>(second->EntryAt(1).Value);
    ASSERT_NE(value, nullptr);
    EXPECT_NE(value, second->EntryAt(1).Key);
    EXPECT_FALSE(value->Shared());
    // A key without a value is dropped from the dictionary but stays in the store.
    store.ParseObject("<< /Dangling >>");
    EXPECT_NE(store.FindNameObject("Dangling"), nullptr);
}

// Enough distinct keys to make the store's key table grow several times.
TEST(ParseObject, ManyDistinctKeysKeepTheirObjects)
{
    // The second dictionary lists the same 600 keys in reverse order, so each key is looked up
    // again after the table has grown.
    constexpr int KeyCount = 600;
    std::string forward = "<<";
    std::string backward = "<<";
    for (int i = 0; i < KeyCount; ++i) {
        forward += " /K" + std::to_string(i) + " " + std::to_string(i);
        backward += " /K" + std::to_string(KeyCount - 1 - i) + " 0";
    }
    TPDFStructure store;
    const auto* first = PDFCast<TPDFDictionary>(store.ParseObject(forward + " >>").Object);
    const auto* second = PDFCast<TPDFDictionary>(store.ParseObject(backward + " >>").Object);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->EntryCount(), KeyCount);
    ASSERT_EQ(second->EntryCount(), KeyCount);
    for (int i = 0; i < KeyCount; ++i) {
        const TPDFName* key = first->EntryAt(i).Key;
        std::string name = "K"; // appended: GCC 12 at -O3 reports a false -Wrestrict for "K" + ...
        name += std::to_string(i);
        ASSERT_EQ(key->NameText(), name);
        // The reversed dictionary must reach the very same key object for each text.
        ASSERT_EQ(second->EntryAt(KeyCount - 1 - i).Key, key) << i;
    }
}

// Holds the expected element count and spare slots of the array parsed from Input.
struct ReserveCase
{
    std::string Input;
    std::int32_t Elements;
    std::int32_t Spare;
};

void PrintTo(const ReserveCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.Input);
}

class ParseArrayReserve : public ::testing::TestWithParam<ReserveCase>
{};

// An array that starts with a reference reserves one slot per "R" up to "]".
TEST_P(ParseArrayReserve, ReservesSlotsForReferences)
{
    const ReserveCase& c = GetParam();
    TPDFStructure store;
    const auto* array = PDFCast<TPDFArray>(store.ParseObject(c.Input).Object);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->ElementCount(), c.Elements);
    EXPECT_EQ(array->SpareSlots(), c.Spare);
}

// Every R byte up to the closing ] is counted, including those inside strings. [ 1 0 R (RRR) ]
// reserves 4 slots and fills 2, leaving 2 spare, while R bytes after the ] are not counted.
INSTANTIATE_TEST_SUITE_P(Cases, ParseArrayReserve,
                         ::testing::Values(ReserveCase{"[ 1 0 R 2 0 R 3 0 R ]", 3, 0},
                                           ReserveCase{"[ 1 0 R (RRR) ]", 2, 2},
                                           ReserveCase{"[ 1 0 R 2 0 R ] R R", 2, 0},
                                           ReserveCase{"[ 5 1 0 R (RR) ]", 3, 0},
                                           // Counting stops at a nested array.
                                           ReserveCase{"[ 1 0 R [ 2 0 R 3 0 R ] ]", 2, 0},
                                           ReserveCase{"[ 1 0 R 2 0 R", 2, 0}));

// 500 levels is accepted, and the next test shows that 501 fails.
TEST(ParseObject, NestingUpTo500LevelsParses)
{
    TPDFStructure store;
    const std::string arrays = std::string(500, '[') + std::string(500, ']');
    const ParsedObject parsed = store.ParseObject(arrays);
    EXPECT_TRUE(parsed.Object->Is(TPDFKind::Array));
    EXPECT_EQ(parsed.Consumed, arrays.size());
}

// Deeper input, however deep, gives a null and consumed 0 instead of
// exhausting the stack.
TEST(ParseObject, DeeperNestingIsAnError)
{
    std::string dictionaries;
    for (int i = 0; i < 501; ++i)
        dictionaries += "<< /A ";
    // The inputs are one level too deep with arrays or with dictionaries, a million open brackets,
    // and deep nesting behind a leading reference, where slots are reserved first. All of them
    // must fail the same way.
    for (const std::string& text :
         {std::string(501, '[') + std::string(501, ']'), dictionaries, std::string(1000000, '['),
          "[ 1 0 R " + std::string(600, '[')}) {
        TPDFStructure store;
        const ParsedObject parsed = store.ParseObject(text);
        // Is is called on the object, so a null object must be returned, not nullptr.
        EXPECT_TRUE(parsed.Object->Is(TPDFKind::Null)) << text.substr(0, 20);
        EXPECT_EQ(parsed.Consumed, 0u);
    }
}

// Random objects of every class the parser builds, with random bytes in
// names and strings.
class TObjectGenerator
{
public:
    // The seed fixes the sequence, so every run generates the same objects.
    TObjectGenerator(TPDFStructure& store, unsigned seed) : store_(store), random_(seed) {}

    TPDFObject* Container(int depth)
    {
        // Only containers are made here, so the round trip and truncation tests always start from
        // an array or a dictionary.
        return Pick(2) == 0 ? static_cast<TPDFObject*>(Array(depth)) : Dictionary(depth);
    }

private:
    // Returns a uniform integer in the range 0 to n - 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string Bytes(int maxLength)
    {
        // The length runs from 0 to maxLength, and every byte value can appear, including
        // delimiters and NUL, so writing must escape them.
        std::string bytes(Pick(maxLength + 1), '\0');
        for (char& c : bytes)
            c = static_cast<char>(Pick(256));
        return bytes;
    }

    TPDFObject* Any(int depth)
    {
        // With no depth left only cases 0 to 7 can come up, so the default case, which nests a
        // container, is reached only while depth > 0.
        switch (Pick(depth > 0 ? 10 : 8)) {
        case 0:
            return store_.NewNull();
        case 1:
            return store_.NewBoolean(Pick(2) == 1);
        case 2:
            // Integers from -1000000 to 1000000.
            return store_.NewNumber(Pick(2000001) - 1000000);
        case 3:
            // Values between -10000 and 10000 with at most four decimals, which is all that
            // NewNumber writes (-3.14159 is written -3.1416 in the text-form tests), so the text
            // survives being read back.
            return store_.NewNumber((Pick(200000001) - 100000000) / 10000.0);
        case 4:
            return store_.NewName(Bytes(8));
        case 5:
            return store_.NewString(Bytes(12), Pick(2) == 0 ? FormLiteral : FormHex);
        case 6:
            // Generations up to 5, so references that are not generation 0 are covered.
            return store_.NewReference(Pick(100000), Pick(6));
        case 7:
            return store_.NewReference(Pick(100), 0);
        default:
            return Container(depth - 1);
        }
    }

    TPDFArray* Array(int depth)
    {
        TPDFArray* array = store_.NewArray();
        for (int i = Pick(25); i > 0; --i)
            array->Append(Any(depth));
        return array;
    }

    TPDFDictionary* Dictionary(int depth)
    {
        TPDFDictionary* dictionary = store_.NewDictionary();
        for (int i = Pick(6); i > 0; --i)
            dictionary->SetEntry(store_.NewName(Bytes(6)), Any(depth));
        return dictionary;
    }

    TPDFStructure& store_;
    std::mt19937 random_;
};

// Returns the length of text without its trailing spaces and line feeds, since a written
// dictionary ends with a line feed that the parser does not consume. For empty or all-blank text,
// npos + 1 wraps to 0.
std::size_t WithoutTrailingWhitespace(std::string_view text)
{
    return text.find_last_not_of(" \n") + 1;
}

TEST(ParseObject, RoundTripOfGeneratedObjects)
{
    TPDFStructure source;
    TObjectGenerator generator(source, 20240611);
    // Each generated container is written, parsed in a fresh store and written again, and the
    // second text must equal the first.
    for (int i = 0; i < 300; ++i) {
        const std::string text = generator.Container(3)->WriteText();
        TPDFStructure target;
        const ParsedObject parsed = target.ParseObject(text);
        ASSERT_EQ(parsed.Object->WriteText(), text) << "object " << i;
        EXPECT_EQ(parsed.Consumed, WithoutTrailingWhitespace(text)) << "object " << i;
    }
}

// Every prefix of a valid text is cut-off input: the parse still gives an
// object and never claims bytes beyond the prefix (the sanitizer build
// catches reads past it).
TEST(ParseObject, TruncatedTextNeverReadsPastTheEnd)
{
    TPDFStructure source;
    TObjectGenerator generator(source, 7);
    for (int i = 0; i < 40; ++i) {
        const std::string text = generator.Container(2)->WriteText();
        // One target store serves every prefix, so the objects from all its parses accumulate in
        // it.
        TPDFStructure target;
        // length reaches text.size(), so the full text is parsed as well.
        for (std::size_t length = 0; length <= text.size(); ++length) {
            const std::string prefix = text.substr(0, length);
            const ParsedObject parsed = target.ParseObject(prefix);
            ASSERT_NE(parsed.Object, nullptr);
            ASSERT_LE(parsed.Consumed, length);
        }
    }
}

} // namespace
