/*
 * These tests cover the stream decoders (ASCII85, ASCIIHex, Flate, LZW and the PNG and TIFF
 * predictors) and TPDFStream::DecodedData, which applies each filter named in /Filter in turn with
 * its entry from /DecodeParms, or /DP when that is missing. The helpers build inputs: zlib
 * compression, seeded random bytes, and an LZW writer that places each code at the width the
 * decoder expects. The decoded-size limit is a global setting, so ScopedDecodeLimit restores the
 * default when its scope ends. Decoders throw EPDFDecodeError past the limit or on a zero row
 * stride, while damaged data yields what decoded before the damage.
 */
#include "engine/objects/ascii85_decode.h"
#include "engine/objects/ascii_hex_decode.h"
#include "engine/objects/decode_limit.h"
#include "engine/objects/flate_decode.h"
#include "engine/objects/lzw_decode.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "engine/objects/predictors.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string Compress(const std::string& data)
{
    // compressBound gives the worst-case output size, and the string is cut to the size compress2
    // reports. Level 9 gives the smallest output.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

std::string RandomBytes(std::size_t count, unsigned seed)
{
    // A fixed seed gives the same bytes on every run. Random bytes barely compress, which keeps
    // the first Flate part large.
    std::mt19937 generator(seed);
    std::string out(count, '\0');
    for (char& c : out)
        c = static_cast<char>(generator() & 0xFF);
    return out;
}

// Sets the decoded-size limit for one test and restores the default.
class ScopedDecodeLimit
{
public:
    // The limit affects every later decode in the process. The destructor puts the default back
    // even when an ASSERT leaves the test early.
    explicit ScopedDecodeLimit(std::size_t limit) { SetDecodedSizeLimit(limit); }
    ~ScopedDecodeLimit() { SetDecodedSizeLimit(DefaultDecodedSizeLimit); }
};

// ---------------------------------------------------------------- ASCII85

TEST(Ascii85DecodeTest, DecodesGroupsAndHandlesEndMarker)
{
    struct Case
    {
        const char* Name;
        std::string Input;
        std::string Expected;
    };
    // Without a final ~> the result is empty, as it is with digits after the marker. Other bytes
    // after the marker, and whitespace anywhere, are ignored.
    const std::vector<Case> cases = {
        {"full group", "FCfN8~>", "test"},
        {"full group then final group of two", "87cURDZ~>", "Hello"},
        {"z stands for four zero bytes", "z~>", "\0\0\0\0"s},
        {"final group of one byte adds nothing", "FCfN89~>", "test"},
        {"whitespace and stray bytes ignored", " FC\tfN\r\n8 ~>", "test"},
        {"bytes outside the alphabet after the marker", "FCfN8~>\r\n", "test"},
        {"full group above 2^32-1 decodes to zeros", "uuuuu~>", "\0\0\0\0"s},
        {"empty text with marker", "~>", ""},
        {"no end marker gives empty data", "FCfN8", ""},
        {"only a tilde at the end", "FCfN8~", ""},
        {"digits after the end marker", "FCfN8~>FC", ""},
        {"empty input", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ascii85Decode(c.Input), c.Expected) << c.Name;
}

// --------------------------------------------------------------- ASCIIHex

TEST(AsciiHexDecodeTest, DecodesPairsAndTolerance)
{
    struct Case
    {
        const char* Name;
        std::string Input;
        std::string Expected;
    };
    // An odd digit count is padded with 0, so 486 gives 0x48 0x60. A letter past F turns its pair
    // into 0. The > marker does not stop decoding.
    const std::vector<Case> cases = {
        {"plain with end marker", "48656C6C6F>", "Hello"},
        {"odd count padded with 0", "4 8 6>", "\x48\x60"},
        {"lower case", "6c6C", "ll"},
        {"letters past F decode the pair to 0", "4G41", "\0A"s},
        {"text after the end marker is decoded too", "48>65", "He"},
        {"whitespace dropped", "4\r\n8\t6 5", "He"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsciiHexDecode(c.Input), c.Expected) << c.Name;
}

// ------------------------------------------------------------------ Flate

// Two parts deflated with a full flush between them, so the second part's
// first block starts at a known byte.
struct TwoPartStream
{
    // Holds the uncompressed first part: 30000 random bytes.
    std::string First;
    // Holds the second part: 40000 copies of x, which compress to very little.
    std::string Second;
    // Holds the complete zlib stream of both parts.
    std::string Packed;
    // Marks the byte offset in Packed where the second part's first block begins, taken from
    // total_out after the full flush.
    std::size_t SecondStart = 0;
};

TwoPartStream DeflateInTwoParts()
{
    TwoPartStream result;
    result.First = RandomBytes(30000, 1);
    result.Second = std::string(40000, 'x');
    // Zero-initialised so that zalloc, zfree and opaque are null and zlib uses its default
    // allocator.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    // 200000 bytes is more than the 70000 input bytes can need, so one deflate call per part is
    // enough.
    std::string out(200000, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    z.next_in = reinterpret_cast<Bytef*>(result.First.data());
    z.avail_in = static_cast<uInt>(result.First.size());
    // A full flush ends on a byte boundary and resets the history, so the second part decodes on
    // its own from SecondStart.
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    result.SecondStart = z.total_out;
    z.next_in = reinterpret_cast<Bytef*>(result.Second.data());
    z.avail_in = static_cast<uInt>(result.Second.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    result.Packed = out;
    return result;
}

TEST(FlateInflateTest, ValidDamagedAndTruncatedStreams)
{
    const TwoPartStream stream = DeflateInTwoParts();
    const std::string content = stream.First + stream.Second;
    std::string damaged = stream.Packed;
    damaged[stream.SecondStart] = static_cast<char>(0xFF); // reserved block type

    EXPECT_TRUE(FlateInflate(stream.Packed) == content);
    // Bytes after the end of the zlib stream are ignored.
    EXPECT_TRUE(FlateInflate(stream.Packed + "garbage after the stream") == content);
    EXPECT_EQ(FlateInflate(""), "");
    EXPECT_EQ(FlateInflate("not zlib at all"), "");
    EXPECT_TRUE(FlateInflate(damaged) == stream.First) << "damage keeps what came before it";
    // Cutting at the flush point yields exactly the first part.
    EXPECT_TRUE(FlateInflate(stream.Packed.substr(0, stream.SecondStart)) == stream.First);

    // Dropping the last 10 bytes leaves a prefix that reaches into the second part but stops short
    // of the whole.
    const std::string partial = FlateInflate(stream.Packed.substr(0, stream.Packed.size() - 10));
    EXPECT_GT(partial.size(), stream.First.size());
    EXPECT_LT(partial.size(), content.size());
    EXPECT_TRUE(partial == content.substr(0, partial.size()));
}

TEST(FlateInflateTest, TruncatedOutputFillingTheBufferExactlyIsKept)
{
    // Small compressed inputs get a 256-byte first buffer that then
    // doubles; outputs of these sizes fill it exactly when the input,
    // cut before its checksum, runs out.
    for (const std::size_t size : {256u, 512u, 4096u, 65536u}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + i % 7);
        const std::string packed = Compress(content);
        EXPECT_TRUE(FlateInflate(packed) == content) << size;
        // This drops the 4-byte Adler-32 trailer. The full content must still come back.
        const std::string truncated = packed.substr(0, packed.size() - 4);
        EXPECT_TRUE(FlateInflate(truncated) == content) << size;
    }
}

TEST(FlateInflateTest, PresetDictionaryEndsDecoding)
{
    // Builds a stream that needs a preset dictionary. FlateInflate returns nothing for it.
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    const std::string dictionary = "some preset dictionary";
    ASSERT_EQ(deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                   static_cast<uInt>(dictionary.size())),
              Z_OK);
    std::string input = "some preset dictionary text";
    std::string out(256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);

    EXPECT_EQ(FlateInflate(out), "");
}

TEST(FlateInflateTest, SizeLimitStopsZipBombs)
{
    // 16 MiB of zeros compressed twice fit in under 1 KiB.
    const std::string zeros(16 << 20, '\0');
    const std::string bomb = Compress(Compress(zeros));
    EXPECT_LT(bomb.size(), 1024u);

    {
        ScopedDecodeLimit limit(1 << 20);
        // With a 1 MiB limit, exactly 1 << 20 bytes decode but one byte more throws, so the limit
        // is inclusive.
        EXPECT_THROW(FlateInflate(Compress(zeros)), EPDFDecodeError);
        const std::string exact(1 << 20, 'a');
        EXPECT_TRUE(FlateInflate(Compress(exact)) == exact);
        EXPECT_THROW(FlateInflate(Compress(exact + "a")), EPDFDecodeError);
    }
    // With the default limit the same data decode.
    EXPECT_EQ(FlateInflate(FlateInflate(bomb)).size(), zeros.size());
}

// ------------------------------------------------------------- Predictors

std::string Bytes(std::initializer_list<int> values)
{
    // Builds a byte string from ints, so cases can list values from 0 to 255.
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

TEST(UndoPredictorTest, PngRowTypesAndTiff)
{
    struct Case
    {
        const char* Name;
        TPDFDecodeParams Params;
        std::string Input;
        std::string Expected;
    };
    // Read as predictor, Colors, bits per component, Columns and EarlyChange. 12 selects PNG rows,
    // each led by a row-type byte.
    const TPDFDecodeParams png3{12, 1, 8, 3, 1};
    // Worked example for the sub case: 200 stays 200, then 100 + 200 = 300 wraps to 44. For paeth
    // picks upper left, the first byte's prediction is 15 from above, so 251 + 15 wraps to 10. The
    // next byte has left 10, above 20 and upper left 15, so p = 15 and upper left is nearest,
    // giving 1 + 15 = 16. For the 4-bit RGB case, 3 × 4 bits round up to 2 bytes per pixel.
    const std::vector<Case> cases = {
        {"none", png3, Bytes({0, 10, 20, 30, 0, 1, 2, 3}), Bytes({10, 20, 30, 1, 2, 3})},
        {"sub wraps modulo 256", {12, 1, 8, 2, 1}, Bytes({1, 200, 100}), Bytes({200, 44})},
        {"up, first row against zeros", png3, Bytes({2, 10, 20, 30, 2, 5, 5, 5}),
         Bytes({10, 20, 30, 15, 25, 35})},
        {"average", png3, Bytes({0, 10, 20, 30, 3, 5, 5, 5}), Bytes({10, 20, 30, 10, 20, 30})},
        {"paeth picks above", png3, Bytes({0, 10, 20, 30, 4, 5, 5, 5}),
         Bytes({10, 20, 30, 15, 25, 35})},
        {"paeth picks left", png3, Bytes({0, 0, 0, 0, 4, 7, 1, 1}), Bytes({0, 0, 0, 7, 8, 9})},
        {"paeth picks upper left",
         {12, 1, 8, 2, 1},
         Bytes({0, 15, 20, 4, 251, 1}),
         Bytes({15, 20, 10, 16})},
        {"unknown row type unchanged", png3, Bytes({9, 1, 2, 3}), Bytes({1, 2, 3})},
        {"trailing partial row dropped", png3, Bytes({0, 1, 2, 3, 0, 4}), Bytes({1, 2, 3})},
        {"two rows of type Up (xref stream)",
         {12, 1, 8, 4, 1},
         Bytes({2, 1, 0, 16, 0, 2, 0, 1, 0, 1}),
         Bytes({1, 0, 16, 0, 1, 1, 16, 1})},
        {"tiff on bytes", {2, 1, 8, 3, 1}, Bytes({1, 1, 1, 5, 5, 5}), Bytes({1, 2, 3, 5, 10, 15})},
        {"predictor 3 to 9 is none", {5, 1, 8, 3, 1}, Bytes({1, 1, 1}), Bytes({1, 1, 1})},
        {"bpp 3 for 8-bit RGB",
         {12, 3, 8, 2, 1},
         Bytes({1, 1, 2, 3, 10, 10, 10}),
         Bytes({1, 2, 3, 11, 12, 13})},
        {"bpp 2 for 4-bit RGB", {12, 3, 4, 2, 1}, Bytes({1, 1, 2, 10}), Bytes({1, 2, 11})},
        {"bpp 1 for 1-bit gray", {12, 1, 1, 16, 1}, Bytes({1, 1, 2}), Bytes({1, 3})},
        {"zero columns with png rows give nothing", {12, 1, 8, 0, 1}, Bytes({2, 1, 2}), ""},
        {"negative columns give nothing", {2, 1, 8, -4, 1}, Bytes({1, 2, 3}), ""},
        {"negative columns with png rows give nothing", {12, 1, 8, -4, 1}, Bytes({1, 2, 3}), ""},
        {"columns beyond the data give nothing", {12, 1, 8, 2000000000, 1}, Bytes({1, 2, 3}), ""},
        {"huge product does not overflow",
         {12, 2000000000, 2000000000, 2000000000, 1},
         Bytes({1, 2, 3}),
         ""},
    };
    // An unknown row type passes its row through, and a trailing partial row is dropped.
    for (const Case& c : cases)
        EXPECT_EQ(UndoPredictor(c.Input, c.Params), c.Expected) << c.Name;
}

TEST(UndoPredictorTest, ZeroStrideRaises)
{
    // Columns, Colors or bits of 0, and here Columns of -1, throw EPDFDecodeError even for
    // predictors that would otherwise change nothing.
    for (const TPDFDecodeParams params :
         {TPDFDecodeParams{2, 1, 8, 0, 1}, TPDFDecodeParams{2, 0, 8, 3, 1},
          TPDFDecodeParams{9, 1, 0, 3, 1}, TPDFDecodeParams{12, 1, 8, -1, 1}})
        EXPECT_THROW(UndoPredictor("abc", params), EPDFDecodeError)
            << params.Predictor << " " << params.Columns;
}

// -------------------------------------------------------------------- LZW

// Writes LZW codes most significant bit first, with the code width the
// decoder will be using when it reads each code.
class LzwCodeWriter
{
public:
    // EarlyChange moves each widening of the codes one entry earlier.
    explicit LzwCodeWriter(bool earlyChange) : EarlyChange(earlyChange) {}

    // Writes the clear code at the current width and resets the width to 9. At the start the
    // decoder's next entry is 258 and its first code adds nothing. After a clear later on,
    // counting starts from 257 and the next code already counts.
    void Clear()
    {
        Put(256);
        Width = 9;
        DecoderNext = FirstCode ? 258 : 257;
        AfterFirst = !FirstCode;
    }

    // A data code; after it the decoder adds an entry (except for the very
    // first code) and may widen the codes.
    void Code(int code)
    {
        Put(code);
        FirstCode = false;
        if (!AfterFirst) {
            AfterFirst = true;
            return;
        }
        // Worked example: with early change the width goes from 9 to 10 when the next entry
        // reaches 510, and without it at 511. The width never exceeds 12, and the entry count
        // stops at 4095.
        if (DecoderNext == (1 << Width) - (EarlyChange ? 2 : 1) && Width < 12)
            ++Width;
        if (DecoderNext < 4095)
            ++DecoderNext;
    }

    std::string Finish()
    {
        Put(257);
        return FinishWithoutEndCode();
    }

    std::string FinishWithoutEndCode()
    {
        // Pads the last partial byte with zero bits on the right.
        if (BitCount > 0)
            Out.push_back(static_cast<char>(Accumulator << (8 - BitCount)));
        return Out;
    }

    // Returns the next entry number the decoder will assign.
    int Entries() const { return DecoderNext; }

private:
    void Put(int code)
    {
        // Packs the code's bits most significant first into bytes.
        for (int bit = Width - 1; bit >= 0; --bit) {
            Accumulator = (Accumulator << 1) | ((code >> bit) & 1);
            if (++BitCount == 8) {
                Out.push_back(static_cast<char>(Accumulator));
                Accumulator = 0;
                BitCount = 0;
            }
        }
    }

    bool EarlyChange;
    bool FirstCode = true;
    bool AfterFirst = false;
    int Width = 9;
    // Starts at the decoder's first free entry after the 256 literals and the clear and end codes.
    int DecoderNext = 258;
    unsigned Accumulator = 0;
    int BitCount = 0;
    std::string Out;
};

// A plain LZW encoder that clears its table before it runs full.
std::string LzwEncode(const std::string& data, bool earlyChange)
{
    LzwCodeWriter writer(earlyChange);
    std::map<std::string, int> table;
    // Mirrors the table in the decoder, which starts new entries at 258.
    int next = 258;
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table[std::string(1, static_cast<char>(i))] = i;
        next = 258;
    };
    reset();
    writer.Clear();
    std::string current;
    for (const char c : data) {
        const std::string extended = current + c;
        if (table.count(extended)) {
            current = extended;
            continue;
        }
        writer.Code(table[current]);
        table[extended] = next++;
        current = std::string(1, c);
        // Flushes the pending string and clears at 4000 entries, before the table can reach its
        // 4096-entry limit.
        if (next == 4000) {
            writer.Code(table[current]);
            writer.Clear();
            reset();
            current.clear();
        }
    }
    if (!current.empty())
        writer.Code(table[current]);
    return writer.Finish();
}

TEST(LzwDecodeTest, ClearCodeThenLiterals)
{
    LzwCodeWriter writer(true);
    writer.Clear();
    writer.Code('a');
    writer.Code('b');
    EXPECT_EQ(LzwDecode(writer.Finish(), {}), "ab");
}

TEST(LzwDecodeTest, RoundTripsAcrossCodeWidthsAndClearCodes)
{
    std::string text;
    std::mt19937 generator(7);
    for (int i = 0; i < 60000; ++i)
        text.push_back(static_cast<char>('a' + generator() % 6));
    const std::string binary = RandomBytes(20000, 3);
    for (const bool early : {true, false}) {
        TPDFDecodeParams params;
        params.EarlyChange = early ? 1 : 0;
        for (const std::string& data : {std::string("abababababababab"), text, binary})
            EXPECT_EQ(LzwDecode(LzwEncode(data, early), params), data)
                << early << " " << data.size();
    }
}

TEST(LzwDecodeTest, EndsWithoutEndOfDataCode)
{
    LzwCodeWriter writer(true);
    writer.Clear();
    for (const char c : std::string("abcdefg"))
        writer.Code(c);
    const std::string codes = writer.FinishWithoutEndCode();
    // The clear code plus seven letters make eight 9-bit codes: 72 bits, exactly 9 bytes.
    ASSERT_EQ(codes.size(), 9u); // eight 9-bit codes end on a byte boundary
    EXPECT_EQ(LzwDecode(codes, {}), "abcdefg");
}

TEST(LzwDecodeTest, MalformedCodesStayInTheTable)
{
    LzwCodeWriter writer(true);
    writer.Clear();
    writer.Code('a');
    writer.Code(400); // far above the next free code
    writer.Code(258);
    writer.Code(511);
    // a; 400 undefined: a+a; 258 = aa (entry 259 = empty entry 400 + a);
    // 511 undefined: aa+a.
    EXPECT_EQ(LzwDecode(writer.Finish(), {}), "aaaaaaaa");
}

TEST(LzwDecodeTest, FullTableTakesNoMoreEntries)
{
    LzwCodeWriter writer(true);
    writer.Clear();
    writer.Code('a');
    // Each code after the first adds one entry, until entry 4095 is the next to fill.
    while (writer.Entries() < 4095)
        writer.Code('a');
    writer.Code('a'); // fills entry 4095 with "aa"
    const int repeats = 3000;
    for (int i = 0; i < repeats; ++i)
        writer.Code(4095);
    const std::string decoded = LzwDecode(writer.Finish(), {});
    // This counts the first a, then one a for each entry from 258 through 4095: 3839 in all. Each
    // later 4095 code yields aa, since the full table adds no more entries.
    const std::size_t literals = 4095 - 258 + 2;
    EXPECT_EQ(decoded, std::string(literals + 2 * repeats, 'a'));
}

TEST(LzwDecodeTest, TiffPredictorAndItsParameters)
{
    const std::string codes = LzwEncode(Bytes({1, 1, 1, 2, 2, 2, 7}), true);
    TPDFDecodeParams params;
    params.Predictor = 2;
    params.Columns = 3;
    // TIFF rows of 3 bytes: 1,1,1 becomes 1,2,3 and 2,2,2 becomes 2,4,6. The trailing 7 is kept as
    // it is.
    EXPECT_EQ(LzwDecode(codes, params), Bytes({1, 2, 3, 2, 4, 6, 7}));
    params.Colors = 3;
    // With three colours and one column, each row holds one pixel, so nothing is added.
    params.Columns = 1;
    EXPECT_EQ(LzwDecode(codes, params), Bytes({1, 1, 1, 2, 2, 2, 7}));
    params.Predictor = 12; // PNG predictors are not applied to LZW data
    EXPECT_EQ(LzwDecode(codes, params), Bytes({1, 1, 1, 2, 2, 2, 7}));
    params.Predictor = 2;
    // Negative Columns and Colors leave the data unchanged, but Columns of 0 throws.
    params.Columns = -1;
    params.Colors = -3;
    EXPECT_EQ(LzwDecode(codes, params), Bytes({1, 1, 1, 2, 2, 2, 7}));
    params.Columns = 0;
    EXPECT_THROW(LzwDecode(codes, params), EPDFDecodeError);
}

TEST(DecodeLimitTest, EveryDecoderStopsAtTheLimit)
{
    ScopedDecodeLimit limit(1000);
    const std::string lzwRun = LzwEncode(std::string(1001, 'q'), true);
    EXPECT_EQ(LzwDecode(LzwEncode(std::string(1000, 'q'), true), {}).size(), 1000u);
    EXPECT_THROW(LzwDecode(lzwRun, {}), EPDFDecodeError);
    // Each z yields 4 bytes, so 250 make exactly 1000 and 251 make 1004, one group over.
    EXPECT_EQ(Ascii85Decode(std::string(250, 'z') + "~>").size(), 1000u);
    EXPECT_THROW(Ascii85Decode(std::string(251, 'z') + "~>"), EPDFDecodeError);
    // Two hex digits make one byte: 2000 digits give the limit and 2001 give one more after
    // padding.
    EXPECT_EQ(AsciiHexDecode(std::string(2000, '4')).size(), 1000u);
    EXPECT_THROW(AsciiHexDecode(std::string(2001, '4')), EPDFDecodeError);
}

// ------------------------------------------------------------ DecodedData

class DecodedDataTest : public ::testing::Test
{
protected:
    // A stream whose dictionary is the given text and whose data are data.
    TPDFStream* MakeStream(std::string_view dictText, const std::string& data)
    {
        // The parsed dictionary replaces the stream's own, which ReplaceDictionary then deletes.
        auto* dict = PDFCast<TPDFDictionary>(Store.ParseObject(dictText).Object);
        EXPECT_NE(dict, nullptr) << dictText;
        TPDFStream* stream = Store.NewStream(data);
        stream->ReplaceDictionary(dict);
        return stream;
    }

    TPDFStructure Store;
};

std::string HexOf(const std::string& bytes)
{
    // Writes uppercase hex pairs and closes with the > end marker expected by ASCIIHexDecode.
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        out.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xF]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out + ">";
}

TEST_F(DecodedDataTest, FilterChainsAndParameters)
{
    const std::string text = "Hello, filters";
    // PNG rows of 5 columns: a type-0 row, then an Up row of ones that adds 1 to each byte above.
    const std::string rows = Bytes({0, 1, 2, 3, 4, 5, 2, 1, 1, 1, 1, 1});
    const std::string rowsDecoded = Bytes({1, 2, 3, 4, 5, 2, 3, 4, 5, 6});
    const std::string rows4 = Bytes({2, 1, 0, 16, 0, 2, 0, 1, 0, 1});
    const std::string rows4Decoded = Bytes({1, 0, 16, 0, 1, 1, 16, 1});
    struct Case
    {
        const char* Name;
        std::string Dict;
        std::string Data;
        std::string Expected;
    };
    // DecodeParms entries line up with the filters, and null stands for no parameters. Image
    // filters such as DCTDecode pass data through. Array elements that are not names are skipped,
    // and a Filter of another type is ignored. Damaged Flate output flows on as empty data.
    const std::vector<Case> cases = {
        {"no filter", "<< /Length 3 >>", "abc", "abc"},
        {"flate with garbage after", "<< /Filter /FlateDecode >>", Compress(text) + "junk", text},
        {"abbreviated names", "<< /Filter [/A85 /Fl] >>", "", ""},
        {"hex then flate with PNG rows",
         "<< /Filter [/ASCIIHexDecode /FlateDecode] "
         "/DecodeParms [null << /Predictor 12 /Columns 5 >>] >>",
         HexOf(Compress(rows)), rowsDecoded},
        {"DP used without DecodeParms",
         "<< /Filter /FlateDecode /DP << /Predictor 12 /Columns 4 >> >>", Compress(rows4),
         rows4Decoded},
        {"DecodeParms wins over DP",
         "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >> "
         "/DP << /Predictor 12 /Columns 9 >> >>",
         Compress(rows4), rows4Decoded},
        {"predictor 1 means none",
         "<< /Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 4 >> >>", Compress(rows4),
         rows4},
        {"non-numeric parameters keep defaults",
         "<< /Filter /FlateDecode /DecodeParms << /Predictor /Twelve >> >>", Compress(rows4),
         rows4},
        {"image filter passes data", "<< /Filter /DCTDecode >>", "\xFF\xD8jpeg", "\xFF\xD8jpeg"},
        {"flate then image filter", "<< /Filter [/FlateDecode /DCTDecode] >>", Compress(text),
         text},
        {"names are case-sensitive", "<< /Filter /flatedecode >>", "raw", "raw"},
        {"array elements that are not names are skipped", "<< /Filter [5 /ASCIIHexDecode (x)] >>",
         "414243", "ABC"},
        {"filter value of another type", "<< /Filter 5 >>", "414243", "414243"},
        {"ascii85", "<< /Filter /ASCII85Decode >>", "87cURDZ~>", "Hello"},
        {"lzw", "<< /Filter /LZWDecode >>", LzwEncode(text, true), text},
        {"lzw without early change", "<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> >>",
         LzwEncode(text, false), text},
        {"damaged flate flows on empty", "<< /Filter [/FlateDecode /ASCIIHexDecode] >>", "not zlib",
         ""},
    };
    for (const Case& c : cases) {
        TPDFStream* stream = MakeStream(c.Dict, c.Data);
        EXPECT_EQ(stream->DecodedData(), c.Expected) << c.Name;
        EXPECT_EQ(stream->StreamData(), c.Data) << c.Name << ": stored data must stay as they are";
    }
}

TEST_F(DecodedDataTest, ReferencesToFilterAndParametersAreResolved)
{
    auto* filter = Store.NewName("FlateDecode");
    auto* params =
        PDFCast<TPDFDictionary>(Store.ParseObject("<< /Predictor 12 /Columns 4 >>").Object);
    // The resolver maps object 7 to the filter name and 8 to the parameters, and any other number
    // to nullptr.
    Store.ReferenceResolver = [&](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
        return number == 7 ? static_cast<TPDFObject*>(filter) : number == 8 ? params : nullptr;
    };
    const std::string rows4 = Bytes({2, 1, 0, 16, 0, 2, 0, 1, 0, 1});
    TPDFStream* stream = MakeStream("<< /Filter 7 0 R /DecodeParms 8 0 R >>", Compress(rows4));
    EXPECT_EQ(stream->DecodedData(), Bytes({1, 0, 16, 0, 1, 1, 16, 1}));
    // DecodeParms points at an object that resolves to nullptr, so the /DP parameters are used
    // instead.
    TPDFStream* dangling = MakeStream(
        "<< /Filter /FlateDecode /DecodeParms 9 0 R /DP << /Predictor 12 /Columns 4 >> >>",
        Compress(rows4));
    EXPECT_EQ(dangling->DecodedData(), Bytes({1, 0, 16, 0, 1, 1, 16, 1}));
}

TEST_F(DecodedDataTest, ErrorsReachTheCaller)
{
    TPDFStream* zeroColumns = MakeStream(
        "<< /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 0 >> >>", Compress("abc"));
    // A zero-column predictor error is not caught inside DecodedData.
    EXPECT_THROW(zeroColumns->DecodedData(), EPDFDecodeError);

    ScopedDecodeLimit limit(4 << 20);
    // 64 MiB of zeros compressed three times stay under 1 KiB. The chain decodes them step by step
    // until one step passes the 4 MiB limit and throws.
    const std::string bomb = Compress(Compress(Compress(std::string(64 << 20, '\0'))));
    ASSERT_LT(bomb.size(), 1024u);
    TPDFStream* nested = MakeStream("<< /Filter [/FlateDecode /FlateDecode /FlateDecode] >>", bomb);
    EXPECT_THROW(nested->DecodedData(), EPDFDecodeError);
}

} // namespace
