/*
 * Tests how indirect objects are read from a loaded document: the readers for a header number and
 * for the keyword after it, the checks LoadObject makes on header and keyword, where a stream's
 * data is found whatever its Length says, and how objects held inside object streams are served.
 * Files are built with TPdfFixture and loaded with LoadBytes. Objects are then pulled with Fetch,
 * FindObject or FetchObject. Object-stream files list their objects in a cross-reference stream,
 * where type-1 rows give a file offset and type-2 rows give a container and an index. The last
 * tests cover the document's cache of decoded object streams and ObjectSource.
 */
#include "engine/document/indirect_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/object_stream.h"
#include "engine/document/pdf_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/objects/pdf_object.h"

namespace {

// One reader case: the input, the token the reader must return, and what must remain of the input
// afterwards.
struct TTokenCase
{
    std::string_view Text;
    std::string_view Token;
    std::string_view Rest;
};

TEST(ReadNumberToken, TakesDigitsAndPointsButNeverTheLastByte)
{
    // Leading bytes that are neither digits nor points are skipped, even a preceding "endobj", and
    // then the run of digits and points is taken. In every case the final byte of the text stays
    // unread, so "99" yields "9" with "9" left, a lone "5" yields nothing, and "abc" is skipped up
    // to its last byte "c".
    const std::vector<TTokenCase> cases = {
        {"12 0 obj", "12", " 0 obj"},
        {"\r\n  7 0 obj", "7", " 0 obj"},
        {"endobj\n9 0", "9", " 0"},
        {"1.5 x", "1.5", " x"},
        {"99", "9", "9"},
        {"5", "", "5"},
        {"abc", "", "c"},
        {"", "", ""},
    };
    for (const TTokenCase& c : cases) {
        std::string_view text = c.Text;
        // The view is passed by reference and moved past whatever was read, so the remainder is
        // checked on the same variable.
        EXPECT_EQ(ReadNumberToken(text), c.Token) << c.Text;
        EXPECT_EQ(text, c.Rest) << c.Text;
    }
}

TEST(ReadKeyword, RecognisesObjBeforeWhitespaceOrAnObjectStart)
{
    // Blanks are skipped before and after the keyword, so the rest starts at the object. The
    // keyword ends at whitespace or at "<<", "(", "[" or "/". A single "<" or a letter does not
    // end it, and then nothing is taken and the input is left whole. A "%" does not end it either,
    // so "obj%note" comes back as the keyword.
    const std::vector<TTokenCase> cases = {
        {" obj\r\n<< /A 1 >>", "obj", "<< /A 1 >>"},
        {"obj<< /A 1 >>", "obj", "<< /A 1 >>"},
        {"obj(text)", "obj", "(text)"},
        {"obj[1 2]", "obj", "[1 2]"},
        {"obj/Name", "obj", "/Name"},
        {"obj%note\n1", "obj%note", "1"},
        {"obj<AB>", "", "obj<AB>"},
        {"objx", "", "objx"},
        {" ", "", " "},
    };
    for (const TTokenCase& c : cases) {
        std::string_view text = c.Text;
        EXPECT_EQ(ReadKeyword(text), c.Token) << c.Text;
        EXPECT_EQ(text, c.Rest) << c.Text;
    }
}

// A one-page file with object 4 written as raw text, loaded.
struct TRawObjectCase
{
    std::string_view Name;
    std::string_view Text;
    // Kind, Number and Generation are what the loaded object must report. A rejected object still
    // reports the number and generation found in its own header.
    TPDFKind Kind;
    std::int32_t Number;
    std::int32_t Generation;
};

TEST(LoadObject, ChecksTheHeaderAndTheKeyword)
{
    // A header naming another object or another generation than the table's slot 4 loads a null
    // that keeps the header's numbers, for example 8 or generation 1. Because "obj%note" is read
    // as one keyword, the comment case is rejected too. A missing endobj is tolerated.
    const std::vector<TRawObjectCase> cases = {
        {"dictionary right after obj", "4 0 obj<< /A 1 >>endobj\n", TPDFKind::Dictionary, 4, 0},
        {"CR LF after obj", "4 0 obj\r\n<< /A 1 >>\r\nendobj\r\n", TPDFKind::Dictionary, 4, 0},
        {"no endobj", "4 0 obj (text)", TPDFKind::String, 4, 0},
        {"comment after obj", "4 0 obj%note\n<< /A 1 >>\nendobj\n", TPDFKind::Null, 4, 0},
        {"header of another object", "8 0 obj\n<< /A 1 >>\nendobj\n", TPDFKind::Null, 8, 0},
        {"another generation", "4 1 obj\n<< /A 1 >>\nendobj\n", TPDFKind::Null, 4, 1},
        {"unknown keyword", "4 0 objekt\n<< /A 1 >>\nendobj\n", TPDFKind::Null, 4, 0},
        {"unparsable body", "4 0 obj\n>> ]\nendobj\n", TPDFKind::Null, 4, 0},
    };
    for (const TRawObjectCase& c : cases) {
        TPdfFixture pdf = OnePageFixture();
        pdf.At(4).Raw(c.Text).Table("/Root 1 0 R");
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk) << c.Name;
        TPDFObject* object = Fetch(document, 4);
        ASSERT_NE(object, nullptr) << c.Name;
        EXPECT_EQ(object->Kind(), c.Kind) << c.Name;
        EXPECT_EQ(object->ObjectNumber(), c.Number) << c.Name;
        EXPECT_EQ(object->Generation(), c.Generation) << c.Name;
        // Even the null made from a rejected object counts as indirect.
        EXPECT_TRUE(object->IsIndirect()) << c.Name;
        if (auto* dictionary = PDFCast<TPDFDictionary>(object)) {
            EXPECT_EQ(dictionary->GetInteger("A", 0), 1) << c.Name;
        }
    }
}

TEST(LoadObject, ParsesOnFirstUseOnlyAndKeepsTheObject)
{
    TPdfFixture pdf = OnePageFixture();
    pdf.Object(4, "<< /A 1 >>").Table("/Root 1 0 R");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    TPDFIndObj* slot = document.FindObject(4);
    ASSERT_NE(slot, nullptr);
    // LoadBytes leaves the slot unparsed. The first FetchObject parses it and marks it loaded, and
    // the second returns the same pointer without parsing again.
    EXPECT_FALSE(slot->Loaded);
    TPDFObject* first = slot->FetchObject();
    EXPECT_TRUE(slot->Loaded);
    EXPECT_EQ(slot->FetchObject(), first);
}

// The text after "obj" of a stream object: dictionary, "stream", line end,
// data, then what follows the data.
std::string StreamText(std::string_view dictionary, std::string_view data, std::string_view after)
{
    // CR LF follows "stream", so the data begin two bytes after the keyword.
    return std::string(dictionary) + "stream\r\n" + std::string(data) + std::string(after);
}

TEST(LocateStreamData, StretchesATooSmallLengthToReachEndstream)
{
    TPDFDocument document;
    // The byte at the declared end is "k": none of the bytes the end adjusts
    // over, so the data run on to the CR LF before "endstream".
    const std::string data = "abcdefghijklmnopqrst";
    const std::string text = StreamText("<< /Length 10 >>", data, "\r\nendstream\r\nendobj\r\n");
    // The declared Length of 10 grows to 22: the 20 data bytes plus the CR LF before "endstream".
    // Start is expected to be one past the zero-based offset of "a" in the text.
    const TStreamDataLocation location = LocateStreamData(document, text);
    EXPECT_TRUE(location.Found);
    EXPECT_EQ(location.Start, static_cast<std::int32_t>(text.find("abc") + 1));
    EXPECT_EQ(location.Length, 22);
}

TEST(LocateStreamData, FindsNoStreamWithoutUsableFraming)
{
    TPDFDocument document;
    // Each text lacks one piece of framing: the "stream" keyword, the "endstream" keyword, a
    // numeric Length (here a name), any Length at all, a line end after the keyword (here "X"), or
    // a dictionary before the keyword (here an array).
    const std::vector<std::string> texts = {
        "<< /Length 3 >>\nendobj\n more bytes here",
        StreamText("<< /Length 3 >>", "abc", "\nendobj\n"),
        StreamText("<< /Length /Three >>", "abc", "\nendstream\n"),
        StreamText("<< >>", "abc", "\nendstream\n"),
        "<< /Length 3 >>streamXabc\nendstream\n",
        "[1 2 3] stream\nabc\nendstream\n",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(LocateStreamData(document, text).Found) << text;
    }
}

struct TStreamCase
{
    std::string_view Name;
    std::string_view Text;
    // Whether the object must load as a stream. If it must not, it has to load as its dictionary
    // and Data is not compared.
    bool IsStream;
    std::string_view Data;
};

TEST(LoadObject, TakesStreamDataWhateverTheLengthSays)
{
    const std::string bigData(40, 'x');
    // A correct or too large Length yields the data without the line end before "endstream". A too
    // small one runs on to "endstream" and keeps that line end, so a declared 10 becomes 22 bytes.
    // Blanks between "stream" and its line end are accepted. A Length that refers to the stream
    // itself or to a missing object, and a body without "endstream", leave only the dictionary.
    const std::vector<TStreamCase> cases = {
        {"right length, LF before endstream",
         "4 0 obj\n<< /Length 10 >>\nstream\n0123456789\nendstream\nendobj\n", true, "0123456789"},
        {"right length, CR LF everywhere",
         "4 0 obj\r\n<< /Length 10 >>\r\nstream\r\n0123456789\r\nendstream\r\nendobj\r\n", true,
         "0123456789"},
        {"blanks after the keyword",
         "4 0 obj\n<< /Length 10 >>\nstream \t\n0123456789\nendstream\nendobj\n", true,
         "0123456789"},
        {"data right before endstream",
         "4 0 obj\n<< /Length 10 >>\nstream\n0123456789endstream\nendobj\n", true, "0123456789"},
        {"length 10 too small",
         "4 0 obj\n<< /Length 10 >>\nstream\n0123456789abcdefghij\r\nendstream\nendobj\n", true,
         "0123456789abcdefghij\r\n"},
        {"length too large", "4 0 obj\n<< /Length 90 >>\nstream\n0123456789\nendstream\nendobj\n",
         true, "0123456789"},
        {"length 10 too large, inside the object",
         "4 0 obj\n<< /Length 20 >>\nstream\n0123456789\nendstream\nendobj\n  \n", true,
         "0123456789"},
        {"length too large, CR LF before endstream",
         "4 0 obj\n<< /Length 13 >>\nstream\n0123456789\r\nendstream\nendobj\n", true,
         "0123456789"},
        {"length in object 5",
         "4 0 obj\n<< /Length 5 0 R >>\nstream\n0123456789\nendstream\nendobj\n5 0 obj 10 endobj\n",
         true, "0123456789"},
        {"length refers to the stream itself",
         "4 0 obj\n<< /Length 4 0 R >>\nstream\n0123456789\nendstream\nendobj\n", false, ""},
        {"length refers to a missing object",
         "4 0 obj\n<< /Length 9 0 R >>\nstream\n0123456789\nendstream\nendobj\n", false, ""},
        {"no endstream", "4 0 obj\n<< /Length 10 >>\nstream\n0123456789\nendobj\n", false, ""},
    };
    for (const TStreamCase& c : cases) {
        TPdfFixture pdf = OnePageFixture();
        pdf.At(4).Raw(c.Text);
        // Only the indirect-Length case holds "5 0 obj", and it holds it inside the text of object
        // 4.
        const std::size_t five = c.Text.find("5 0 obj");
        if (five != std::string_view::npos) {
            pdf.At(5);
            pdf.Raw("");
        }
        TPdfFixture::TSubsection rows{
            0, {TPdfFixture::Free(), pdf.Row(1), pdf.Row(2), pdf.Row(3), pdf.Row(4)}};
        if (five != std::string_view::npos) {
            // Object 5's row points into object 4's text: 4's offset plus the position of the "5 0
            // obj" header within that text.
            rows.Rows.push_back({pdf.OffsetOf(4) + static_cast<std::int64_t>(five), 0, 'n'});
        }
        // Size follows the row count: 5 without object 5 and 6 with it.
        pdf.Table({rows}, "/Size " + std::to_string(rows.Rows.size()) + " /Root 1 0 R");
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk) << c.Name;
        TPDFObject* object = Fetch(document, 4);
        auto* stream = PDFCast<TPDFStream>(object);
        ASSERT_EQ(stream != nullptr, c.IsStream) << c.Name;
        if (stream) {
            EXPECT_EQ(stream->StreamData(), c.Data) << c.Name;
            // After loading, the Length entry equals the size of the data found, so the too-small
            // case reads 22 rather than the declared 10.
            EXPECT_EQ(stream->StreamDict()->GetInteger("Length", -1),
                      static_cast<std::int32_t>(c.Data.size()))
                << c.Name;
            EXPECT_EQ(stream->ObjectNumber(), 4) << c.Name;
            // Held as a view of the file's bytes, not as a copy of them.
            const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
            const std::string_view file = document.FileBytes;
            const std::string_view data = stream->StreamData();
            EXPECT_TRUE(address(data.data()) >= address(file.data()) &&
                        address(data.data() + data.size()) <= address(file.data() + file.size()))
                << c.Name;
        } else {
            // Without usable data, the object falls back to its dictionary.
            EXPECT_NE(PDFCast<TPDFDictionary>(object), nullptr) << c.Name;
        }
        // A "stream" keyword without data is recorded, so that writing fails.
        EXPECT_EQ(document.UndelimitedStream, c.IsStream ? 0 : 4) << c.Name;
    }
}

TEST(LoadObject, LengthsReferringToEachOtherEndInDictionaries)
{
    // Each Length needs the other stream, which in turn needs the first. Neither length can be
    // settled, so both objects load as dictionaries.
    TPdfFixture pdf = OnePageFixture();
    pdf.Object(4, "<< /Length 5 0 R >>\nstream\n0123456789\nendstream")
        .Object(5, "<< /Length 4 0 R >>\nstream\n0123456789\nendstream")
        .Table("/Root 1 0 R");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    EXPECT_NE(PDFCast<TPDFDictionary>(Fetch(document, 4)), nullptr);
    EXPECT_NE(PDFCast<TPDFDictionary>(Fetch(document, 5)), nullptr);
}

// Each stream's "Length" is the next object, itself a stream: far deeper
// than the stack would allow if every fetch nested the next one.
TEST(LoadObject, ALongChainOfLengthsDoesNotExhaustTheStack)
{
    constexpr int Chain = 100000;
    TPdfFixture pdf = OnePageFixture();
    for (int n = 4; n < 4 + Chain; ++n) {
        pdf.Object(n, "<< /Length " + std::to_string(n + 1) + " 0 R >>\nstream\nab\nendstream");
    }
    pdf.Object(4 + Chain, "2").Table("/Root 1 0 R");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    TPDFObject* first = Fetch(document, 4);
    ASSERT_NE(first, nullptr);
    // The head of the chain may come back as either kind. What matters is that fetching it
    // returns.
    EXPECT_TRUE(first->Is(TPDFKind::Stream) || first->Is(TPDFKind::Dictionary));
    // The end of the chain resolves the whole way when fetched from its end.
    auto* last = PDFCast<TPDFStream>(Fetch(document, 3 + Chain));
    ASSERT_NE(last, nullptr);
    // Stream 3 + Chain takes its Length from object 4 + Chain, the integer 2, which matches the
    // two bytes "ab".
    EXPECT_EQ(last->StreamData(), "ab");
}

// A file whose objects 11 to 15 live in object stream 10, listed by a
// cross-reference stream; `entries` may replace the compressed entries.
TPdfFixture ObjectStreamFile(const std::vector<std::pair<int, std::string>>& objects,
                             std::vector<TPdfFixture::TStreamEntry> compressed)
{
    // The header is for version 1.5, the version that introduced object streams and
    // cross-reference streams.
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    const TObjectStreamParts parts = MakeObjectStream(objects);
    pdf.Stream(10, parts.Entries, parts.Data);
    // Type-1 rows carry a file offset, here for objects 1 to 3 and container 10. The caller's
    // type-2 rows are appended after them, so they add to these rows rather than replacing any.
    std::vector<TPdfFixture::TStreamEntry> entries;
    for (int n : {1, 2, 3, 10}) {
        entries.push_back({n, 1, pdf.OffsetOf(n), 0});
    }
    entries.insert(entries.end(), compressed.begin(), compressed.end());
    return pdf.XRefStream(20, entries, "/Root 1 0 R");
}

const std::vector<std::pair<int, std::string>> FiveObjects = {
    {11, "<< /V 11 >>"}, {12, "(twelve)"}, {13, "[1 3]"}, {14, "14"}, {15, "/Fifteen"}};

std::vector<TPdfFixture::TStreamEntry> InOrder(int container)
{
    // These rows place objects 11 to 15 at indices 0 to 4 of `container`, matching the order of
    // FiveObjects.
    std::vector<TPdfFixture::TStreamEntry> entries;
    for (int i = 0; i < 5; ++i) {
        entries.push_back({11 + i, 2, container, i});
    }
    return entries;
}

TEST(ObjectStream, IsDecodedOnceAndServesEveryObject)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, ObjectStreamFile(FiveObjects, InOrder(10)).Bytes()), LoadOk);
    auto* third = PDFCast<TPDFArray>(Fetch(document, 13));
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->ElementCount(), 2);
    EXPECT_EQ(PDFCast<TPDFNumeric>(third->ElementAt(1))->IntegerValue(), 3);
    // The first fetch from the stream decodes it, and the document keeps that one decoded form.
    // Fetching 15 afterwards must not add another.
    ASSERT_EQ(document.ObjectStreams.size(), 1u);
    const TPDFObjectStream* decoded = document.ObjectStreams.front().get();
    auto* fifth = PDFCast<TPDFName>(Fetch(document, 15));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->NameText(), "Fifteen");
    EXPECT_EQ(fifth->ObjectNumber(), 15);
    EXPECT_EQ(document.ObjectStreams.size(), 1u);
    // Container 10 itself points at that same decoded form.
    EXPECT_EQ(PDFCast<TPDFStream>(Fetch(document, 10))->Attachment(), decoded);
    EXPECT_EQ(PDFCast<TPDFDictionary>(Fetch(document, 11))->GetInteger("V", 0), 11);
    EXPECT_EQ(StringAt(document, 12), "twelve");
    EXPECT_EQ(PDFCast<TPDFNumeric>(Fetch(document, 14))->IntegerValue(), 14);
    // The slot of an object read out of the stream has Plain set.
    EXPECT_TRUE(document.FindObject(12)->Plain);
}

// A file with `count` object streams, numbered 100 on; stream k holds
// objects 1000 + 2k and 1001 + 2k, strings of `filler` and the object's
// number.
TPdfFixture ManyObjectStreams(int count, const std::string& filler)
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    std::vector<TPdfFixture::TStreamEntry> entries;
    for (int n : {1, 2, 3}) {
        entries.push_back({n, 1, pdf.OffsetOf(n), 0});
    }
    for (int k = 0; k < count; ++k) {
        const int first = 1000 + 2 * k;
        const TObjectStreamParts parts =
            MakeObjectStream({{first, "(" + filler + std::to_string(first) + ")"},
                              {first + 1, "(" + filler + std::to_string(first + 1) + ")"}});
        pdf.Stream(100 + k, parts.Entries, parts.Data);
        // Each container is listed as a type-1 row, and its two objects as type-2 rows at indices
        // 0 and 1.
        entries.push_back({100 + k, 1, pdf.OffsetOf(100 + k), 0});
        entries.push_back({first, 2, 100 + k, 0});
        entries.push_back({first + 1, 2, 100 + k, 1});
    }
    return pdf.XRefStream(50, entries, "/Root 1 0 R");
}

struct TKeptStreamsCase
{
    std::string_view Name;
    // Number of object streams in the file.
    int Streams;
    // Bytes of filler in each string, used to raise the decoded size.
    std::size_t FillerBytes;
    std::size_t Kept; // decoded object streams the document keeps
};

// Reading the first object of every stream leaves the last used ones kept
// and attached; the second object of the first stream, whose decoded form
// was let go, still reads right and its stream is kept again.
TEST(ObjectStream, TheDocumentKeepsOnlyTheLastUsedOnes)
{
    // By number, there are two streams more than MaxKeptObjectStreams, so the two used first are
    // let go. By bytes, each decoded stream holds two strings of an eighth of
    // MaxKeptObjectStreamBytes plus a few bytes, just over a quarter of the limit. Three therefore
    // fit and a fourth exceeds it.
    const std::vector<TKeptStreamsCase> cases = {
        {"by number", static_cast<int>(MaxKeptObjectStreams) + 2, 0, MaxKeptObjectStreams},
        {"by decoded bytes", 4, MaxKeptObjectStreamBytes / 8, 3},
    };
    for (const TKeptStreamsCase& c : cases) {
        const std::string filler(c.FillerBytes, 'x');
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, ManyObjectStreams(c.Streams, filler).Bytes()), LoadOk)
            << c.Name;
        // Reading the first object of each stream in turn leaves the most recently used streams
        // kept.
        for (int k = 0; k < c.Streams; ++k) {
            ASSERT_EQ(StringAt(document, 1000 + 2 * k), filler + std::to_string(1000 + 2 * k))
                << c.Name;
        }
        EXPECT_EQ(document.ObjectStreams.size(), c.Kept) << c.Name;
        auto* firstStream = PDFCast<TPDFStream>(Fetch(document, 100));
        auto* lastStream = PDFCast<TPDFStream>(Fetch(document, 100 + c.Streams - 1));
        ASSERT_NE(firstStream, nullptr);
        ASSERT_NE(lastStream, nullptr);
        // Stream 100 was used first and let go, so it has no decoded form attached. The newest
        // kept stream sits at the back of ObjectStreams.
        EXPECT_EQ(firstStream->Attachment(), nullptr) << c.Name;
        ASSERT_NE(lastStream->Attachment(), nullptr) << c.Name;
        EXPECT_EQ(lastStream->Attachment(), document.ObjectStreams.back().get()) << c.Name;

        // Reading 1001 decodes stream 100 again. The count stays at Kept because an older stream
        // is let go, and stream 100 becomes the newest.
        EXPECT_EQ(StringAt(document, 1001), filler + "1001") << c.Name;
        EXPECT_EQ(document.ObjectStreams.size(), c.Kept) << c.Name;
        ASSERT_NE(firstStream->Attachment(), nullptr) << c.Name;
        EXPECT_EQ(firstStream->Attachment(), document.ObjectStreams.back().get()) << c.Name;
        // The last stream's second object still reads correctly, whether or not its stream is
        // still kept.
        EXPECT_EQ(StringAt(document, 1000 + 2 * c.Streams - 1),
                  filler + std::to_string(1000 + 2 * c.Streams - 1))
            << c.Name;
    }
}

TEST(ObjectStream, AnEntryTheHeaderDoesNotConfirmLoadsNull)
{
    // The header lists 12 at index 2; the cross-reference says 13 is there.
    std::vector<std::pair<int, std::string>> objects = FiveObjects;
    objects[2].first = 12;
    std::vector<TPdfFixture::TStreamEntry> entries = InOrder(10);
    entries.push_back({16, 2, 10, 7}); // index beyond N
    entries.push_back({17, 2, 3, 0});  // container is a page, not an object stream
    entries.push_back({18, 2, 99, 0}); // container missing
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, ObjectStreamFile(objects, entries).Bytes()), LoadOk);
    // Each of these rows names something the container cannot confirm: a header at index 2 that
    // lists 12 rather than 13, index 7 past the five listed objects, a container that is a page,
    // and a container number with no object.
    for (int n : {13, 16, 17, 18}) {
        TPDFObject* object = Fetch(document, n);
        ASSERT_NE(object, nullptr) << n;
        EXPECT_TRUE(object->Is(TPDFKind::Null)) << n;
    }
    // 12 is still served from index 1, where the row and the header agree.
    EXPECT_EQ(StringAt(document, 12), "twelve");
}

TEST(ObjectStream, ContainersInACycleLoadNull)
{
    // 21 is said to live in 22 and 22 in 21; 23 in itself.
    TPDFDocument document;
    const std::vector<TPdfFixture::TStreamEntry> entries = {
        {21, 2, 22, 0}, {22, 2, 21, 0}, {23, 2, 23, 0}};
    ASSERT_EQ(LoadBytes(document, ObjectStreamFile(FiveObjects, entries).Bytes()), LoadOk);
    // Each container's location depends on itself, directly or through the other, so fetching any
    // of them gives a null.
    for (int n : {21, 22, 23}) {
        TPDFObject* object = Fetch(document, n);
        ASSERT_NE(object, nullptr) << n;
        EXPECT_TRUE(object->Is(TPDFKind::Null)) << n;
    }
}

TEST(ObjectStream, AStreamWhoseLengthLivesInsideItIsNoStream)
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    const TObjectStreamParts parts = MakeObjectStream({{11, "(eleven)"}, {12, "99"}});
    // The container's Length is object 12, and 12 is stored inside this same container.
    pdf.Object(10,
               "<< " + parts.Entries + " /Length 12 0 R >>\nstream\n" + parts.Data + "\nendstream");
    pdf.XRefStream(20,
                   {{1, 1, pdf.OffsetOf(1), 0},
                    {2, 1, pdf.OffsetOf(2), 0},
                    {3, 1, pdf.OffsetOf(3), 0},
                    {10, 1, pdf.OffsetOf(10), 0},
                    {11, 2, 10, 0},
                    {12, 2, 10, 1}},
                   "/Root 1 0 R");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    // The container's data cannot be framed, so it cannot serve 11 and itself loads as its
    // dictionary.
    EXPECT_TRUE(Fetch(document, 11)->Is(TPDFKind::Null));
    EXPECT_NE(PDFCast<TPDFDictionary>(Fetch(document, 10)), nullptr);
}

TEST(ObjectSource, GivesFileBytesOrTheObjectStreamText)
{
    TPDFDocument document;
    const TPdfFixture pdf = ObjectStreamFile(FiveObjects, InOrder(10));
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    // For an object from a stream, the source is assembled: its header, a CR, then its text as
    // held in the decoded data, here followed by a space.
    EXPECT_EQ(ObjectSource(document, *document.FindObject(12)), "12 0 obj\r(twelve) ");
    EXPECT_EQ(ObjectSource(document, *document.FindObject(15)), "15 0 obj\r/Fifteen ");
    // For an object in the file, the source is the file's bytes from its offset up to where object
    // 2 starts.
    const std::string source = ObjectSource(document, *document.FindObject(1));
    EXPECT_EQ(source, pdf.Bytes().substr(pdf.OffsetOf(1), pdf.OffsetOf(2) - pdf.OffsetOf(1)));
}

} // namespace
