/*
 * Tests the document loader on PDF files built in memory: header detection, reading bytes from a
 * stream, cross-reference tables and streams, table repair, the object table's slots and bounds,
 * trailer merging, linearization and encryption entries. TPdfFixture writes objects and tables,
 * and its Row and OffsetOf give the rows and offsets of objects it already wrote, so tables can be
 * made deliberately wrong. Files are loaded through LoadBytes or ReadFromStream and probed with
 * Fetch, StringAt, FindObject and the document's Slots, Entries, Trailer and SectionOffsets. Every
 * failing load is expected to leave FileBytes and Slots empty.
 */
#include "engine/document/document_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deflated.h"
#include "engine/document/pdf_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/objects/decode_limit.h"
#include "engine/objects/memory_stream.h"
#include "engine/objects/pdf_object.h"
#include "engine/security/opening.h"

namespace {

// Version is compared only for accepted cases.
struct THeaderCase
{
    std::string Bytes;
    bool Accepted;
    std::string Version;
};

TEST(CheckHeader, FindsTheVersionWithinTheFirst1024Bytes)
{
    // A PostScript-wrapped header takes its version after " PDF-", and when a file has both forms
    // the later one (1.2) is expected. 1000 spaces put "%PDF-1.5" at byte 1000, inside the
    // 1024-byte window; 1020 spaces put its end at byte 1028, past it. A bare "%PDF-" is accepted
    // only with a line end after it, and a three-part version is refused.
    const std::vector<THeaderCase> cases = {
        {"%PDF-1.4\n1 0 obj", true, "1.4"},
        {"%PDF-1.7%\xE2\xE3\xCF\xD3\n", true, "1.7"},
        {"%!PS-Adobe-3.0 PDF-1.3\n", true, "1.3"},
        {"%PDF-1.6\n%!PS-Adobe-3.0 PDF-1.2\n", true, "1.2"},
        {"%PDF-\n", true, ""},
        {std::string(1000, ' ') + "%PDF-1.5\n", true, "1.5"},
        {"%PDF-1.4.5\n", false, ""},
        {"%PDF-", false, ""},
        {std::string(1020, ' ') + "%PDF-1.5\n", false, ""},
        {"%!PS-Adobe-3.0 EPSF-3.0\n", false, ""},
        {"", false, ""},
    };
    for (const THeaderCase& c : cases) {
        TPDFDocument document;
        document.FileBytes = c.Bytes;
        // Only the first 40 bytes label a failure, keeping the padded cases readable.
        EXPECT_EQ(CheckHeader(document), c.Accepted) << c.Bytes.substr(0, 40);
        if (c.Accepted) {
            EXPECT_EQ(document.HeaderVersion, c.Version) << c.Bytes.substr(0, 40);
        }
    }
}

// Bytes of no meaning to a PDF reader, without a "%PDF-".
std::string Junk(std::size_t size)
{
    std::string junk;
    for (std::size_t i = 0; i < size; ++i) {
        // Letters stepping by 7 modulo 26 contain no '%', so no "%PDF-" can form.
        junk += static_cast<char>('A' + (i * 7) % 26);
    }
    return junk;
}

std::string OnePageFile()
{
    return OnePageFixture().Table("/Root 1 0 R").Bytes();
}

TEST(ReadFromStream, RetriesAFileWithBytesBeforeItsHeader)
{
    // 2000 bytes put the header outside the first check's window; the retry
    // reads the file from its header all the same.
    for (const std::size_t junk : {200, 1000, 2000}) {
        TPDFDocument document;
        // 200 and 1000 bytes keep the header inside the first check's 1024-byte window, 2000 does
        // not; all three load, and FileBytes then begins at the header with the junk dropped.
        ASSERT_EQ(LoadBytes(document, Junk(junk) + OnePageFile()), LoadOk) << junk;
        EXPECT_EQ(document.FileBytes.substr(0, 5), "%PDF-") << junk;
        EXPECT_EQ(document.PageTree->PageTotal(), 1) << junk;
    }
}

// A stream that answers `reported` when asked for its end, as a file that
// grows or shrinks while it is read would.
class TMisreportingStream : public DErezaZOZMemoryStream
{
public:
    TMisreportingStream(std::string bytes, std::int64_t reported)
        : DErezaZOZMemoryStream(std::move(bytes)), Reported(reported)
    {
    }
    std::int64_t Seek(std::int64_t offset, DErezaZOZSeekOrigin origin) override
    {
        // Only seeks from the end lie; the other origins go to the memory stream, so the bytes
        // actually read are always the real ones.
        return origin == DErezaZOZSeekOrigin::End ? Reported
                                                  : DErezaZOZMemoryStream::Seek(offset, origin);
    }

private:
    std::int64_t Reported;
};

TEST(ReadFromStream, TakesEveryByteWhateverSizeTheStreamReports)
{
    // Several times the loader's read piece, so the bytes come in many reads.
    const std::string bytes =
        OnePageFixture().Stream(4, "", std::string(400000, 'x')).Table("/Root 1 0 R").Bytes();
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Reported sizes cover exact, zero, a third, one short, double and negative; in each case
    // FileBytes must equal the written bytes.
    for (const std::int64_t reported :
         {size, std::int64_t{0}, size / 3, size - 1, size * 2, std::int64_t{-1}}) {
        TMisreportingStream stream(bytes, reported);
        TPDFDocument document;
        ASSERT_EQ(ReadFromStream(document, stream, u""), LoadOk) << reported;
        EXPECT_EQ(document.FileBytes, bytes) << reported;
    }
}

TEST(ReadFromStream, FailsAndClearsWhenTheFileCannotBeUsed)
{
    // Unusable cross-reference data alone no longer fail a file: see
    // xref_repair_test.cpp.
    TPdfFixture noPages;
    noPages.Object(1, "<< /Type /Catalog >>").Table("/Root 1 0 R");
    const std::string good = OnePageFile();
    // Cutting nine bytes off the front of a good file is expected to remove its header.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no pages", noPages.Bytes()},
        {"no header", good.substr(9)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        TPDFDocument document;
        EXPECT_EQ(LoadBytes(document, bytes), LoadFailed) << name;
        // A failed load leaves no bytes, slots or pages behind.
        EXPECT_TRUE(document.FileBytes.empty()) << name;
        EXPECT_TRUE(document.Slots.empty()) << name;
        EXPECT_EQ(document.PageTree->PageTotal(), 0) << name;
    }
}

TEST(ReadFromStream, AnErrorWhileLoadingEndsInAClearedDocument)
{
    // The catalog lives in an object stream that decodes to more than the
    // decoded-size limit allows.
    const TObjectStreamParts parts =
        MakeObjectStream({{1, "<< /Type /Catalog /Pages 2 0 R >>" + std::string(4000, ' ')}});
    // Catalog 1 exists only inside compressed object stream 10; 4000 spaces of padding make its
    // decoded data exceed a 1000-byte limit while the deflated stream stays small.
    TPdfFixture pdf("%PDF-1.5\n");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R >>")
        .Stream(10, parts.Entries + " /Filter /FlateDecode", Deflated(parts.Data))
        .XRefStream(20,
                    {{1, 2, 10, 0},
                     {2, 1, pdf.OffsetOf(2), 0},
                     {3, 1, pdf.OffsetOf(3), 0},
                     {10, 1, pdf.OffsetOf(10), 0}},
                    "/Root 1 0 R");
    {
        // A first load under the default limit shows the file is sound, so the later failure comes
        // from the limit alone.
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    }
    SetDecodedSizeLimit(1000);
    TPDFDocument document;
    const int result = LoadBytes(document, pdf.Bytes());
    // The limit is shared state, put back right after the load so later tests see the default.
    SetDecodedSizeLimit(DefaultDecodedSizeLimit);
    EXPECT_EQ(result, LoadFailed);
    EXPECT_TRUE(document.Slots.empty());
    EXPECT_TRUE(document.FileBytes.empty());
}

TEST(ReadXRef, RepairsATableNumberedFromOne)
{
    // "xref 1 4": the free entry meant for object 0 is numbered 1, so the
    // objects 1 to 3 are listed as 2 to 4.
    for (const int size : {4, 5}) {
        TPdfFixture pdf = OnePageFixture();
        // The subsection starts at 1, so the free row takes number 1 and object n's row takes n+1,
        // covering numbers 1 to 4. With Size 4, number 4 lies past Size - 1 = 3, which confirms
        // the shift; with Size 5 all four numbers are valid.
        pdf.Table({{1, {TPdfFixture::Free(), pdf.Row(1), pdf.Row(2), pdf.Row(3)}}},
                  "/Size " + std::to_string(size) + " /Root 1 0 R");
        TPDFDocument document;
        const int result = LoadBytes(document, pdf.Bytes());
        // With "Size" 5 the table does not confirm the mistake: nothing is
        // renumbered, the catalog is not where "Root" says, and the load falls
        // back to a table rebuilt from the object headers.
        ASSERT_EQ(result, LoadOk) << size;
        // Repaired is expected only for the rebuilt table (Size 5), not for the renumbering under
        // Size 4.
        EXPECT_EQ(document.Repaired, size == 5);
        for (int n = 1; n <= 3; ++n) {
            // Either route ends with objects 1 to 3 at their real offsets.
            EXPECT_EQ(document.FindObject(n)->Offset, pdf.OffsetOf(n)) << n;
        }
        EXPECT_EQ(PDFCast<TPDFDictionary>(Fetch(document, 3))->TypeName(), "Page");
    }
}

TEST(BuildObjectTable, TheLowerOfTwoEntriesWithOneOffsetLoadsNull)
{
    TPdfFixture pdf = OnePageFixture();
    pdf.Object(5, "(five)");
    // Rows for numbers 4 and 5 both carry object 5's offset.
    pdf.Table(
        {{0, {TPdfFixture::Free(), pdf.Row(1), pdf.Row(2), pdf.Row(3), pdf.Row(5), pdf.Row(5)}}},
        "/Size 6 /Root 1 0 R");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    // The lower number, 4, gets no bytes and fetches as null, while 5 keeps its string.
    EXPECT_TRUE(Fetch(document, 4)->Is(TPDFKind::Null));
    EXPECT_EQ(StringAt(document, 5), "five");
}

TEST(BuildObjectTable, AnObjectEndsWhereTheNextOneStarts)
{
    // Object 4 lacks "endstream" and "endobj"; the "endstream" of object 5
    // must not be taken for its end.
    TPdfFixture pdf = OnePageFixture();
    // Length 50 runs past the real data, and no end keywords follow.
    pdf.At(4).Raw("4 0 obj\n<< /Length 50 >>\nstream\nabc\n");
    pdf.Stream(5, "", "xyz").Table("/Root 1 0 R");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    EXPECT_TRUE(Fetch(document, 4)->Is(TPDFKind::Dictionary));
    EXPECT_EQ(PDFCast<TPDFStream>(Fetch(document, 5))->StreamData(), "xyz");
    const TPDFIndObj* slot = document.FindObject(4);
    // Slot 4's bytes stop exactly where object 5 begins.
    EXPECT_EQ(slot->Offset + slot->Length, pdf.OffsetOf(5));
}

TEST(ReadXRef, TheNewestDefinitionOfANumberWins)
{
    // An update section either redefines object 5 or marks it free.
    TPdfFixture pdf = OnePageFixture();
    // The base file defines Info as 4 and object 5 as "(old)"; base keeps its table's offset for
    // Prev.
    pdf.Object(4, "<< /Title (old info) >>").Object(5, "(old)").Table("/Root 1 0 R /Info 4 0 R");
    const std::int64_t base = pdf.LastXRef();
    for (const std::string kind : {"redefined", "freed"}) {
        TPdfFixture update = pdf;
        update.Object(5, "(new)");
        // Free rows record nothing (see XRefEvents), so for "freed" the base table's row for 5 is
        // taken and "old" is read.
        const TPdfFixture::TRow row =
            kind == "freed" ? TPdfFixture::TRow{0, 1, 'f'} : update.Row(5);
        update.Table({{5, {row}}}, "/Size 6 /Root 1 0 R /Prev " + std::to_string(base));
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, update.Bytes()), LoadOk) << kind;
        EXPECT_EQ(StringAt(document, 5), kind == "freed" ? "old" : "new") << kind;
        // Only the newest trailer counts: its lack of "Info" is not filled in.
        EXPECT_EQ(document.Trailer->IndexOfKey("Info"), -1) << kind;
        // Sections are listed newest first: the update's table, then the base one.
        EXPECT_EQ(document.SectionOffsets,
                  (std::vector<std::int32_t>{static_cast<std::int32_t>(update.LastXRef()),
                                             static_cast<std::int32_t>(base)}))
            << kind;
    }
}

TEST(ReadXRef, AHybridFileTakesItsObjectsFromTheXRefStmStream)
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    const TObjectStreamParts parts = MakeObjectStream({{11, "(eleven)"}, {12, "(twelve)"}});
    pdf.Stream(10, parts.Entries, parts.Data);
    // Type 2 rows place 11 and 12 at indexes 0 and 1 of object stream 10.
    pdf.XRefStream(20, {{11, 2, 10, 0}, {12, 2, 10, 1}}, "", false);
    const std::int64_t stream = pdf.LastXRef();
    std::vector<TPdfFixture::TRow> rows = {TPdfFixture::Free(), pdf.Row(1), pdf.Row(2), pdf.Row(3)};
    // Rows 4 to 12 are free except 10, so the classic table says nothing of 11 and 12 and they can
    // only come from the XRefStm stream.
    for (int n = 4; n <= 12; ++n) {
        rows.push_back(n == 10 ? pdf.Row(10) : TPdfFixture::Free());
    }
    pdf.Table({{0, rows}}, "/Size 21 /Root 1 0 R /XRefStm " + std::to_string(stream));
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    EXPECT_EQ(StringAt(document, 11), "eleven");
    EXPECT_EQ(StringAt(document, 12), "twelve");
    EXPECT_NE(document.Trailer->IndexOfKey("XRefStm"), -1);
    // Objects kept in object streams come first, then file order.
    ASSERT_GE(document.Slots.size(), 3u);
    EXPECT_TRUE(document.Slots[0]->Compressed);
    EXPECT_TRUE(document.Slots[1]->Compressed);
    EXPECT_EQ(document.Slots[2]->ObjectNumber, 1);
}

TEST(ReadXRef, ATrailerFromACrossReferenceStreamKeepsOnlyDocumentKeys)
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    pdf.Object(4, "<< /Producer (older) >>");
    pdf.XRefStream(
        20, {{1, 1, pdf.OffsetOf(1), 0}, {2, 1, pdf.OffsetOf(2), 0}, {3, 1, pdf.OffsetOf(3), 0}},
        "/Root 1 0 R");
    const std::int64_t base = pdf.LastXRef();
    pdf.Object(4, "<< /Producer (newer) >>");
    // The newer section adds Info, ID, a Filter and Prev to Root; only document keys reach
    // Trailer.
    pdf.XRefStream(21, {{4, 1, pdf.OffsetOf(4), 0}},
                   "/Root 1 0 R /Info 4 0 R /ID [<01> <02>] /Filter /None /Prev " +
                       std::to_string(base));
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    for (const char* gone : {"Prev", "Type", "W", "Index", "Length", "Filter"}) {
        EXPECT_EQ(document.Trailer->IndexOfKey(gone), -1) << gone;
    }
    for (const char* kept : {"Root", "Info", "ID", "Size"}) {
        EXPECT_NE(document.Trailer->IndexOfKey(kept), -1) << kept;
    }
    const auto* producer =
        PDFCast<TPDFString>(document.InfoDictionary()->GetValue("Producer", false));
    ASSERT_NE(producer, nullptr);
    EXPECT_EQ(producer->StringBytes(), "newer");
    // A cross-reference stream's own entry shares its offset with the section
    // and so gets no bytes.
    EXPECT_TRUE(Fetch(document, 21)->Is(TPDFKind::Null));
}

TEST(XRefEvents, RecordTheFirstDefinitionOfEachNumber)
{
    TPDFDocument document;
    // Each call adds at most one entry: a number already recorded is skipped, and free and blank
    // kinds add nothing. So 5 keeps offset 100, 6 is first recorded by its compressed row, 7 is
    // dropped and 8 is the third entry.
    AddXRefEntry(document, 5, 100, 0, 'n');
    AddXRefEntry(document, 6, 0, 1, 'f');
    AddXRefEntry(document, 5, 200, 0, 'n');
    AddXRefEntry(document, 5, 9, 0, 'c');
    AddXRefEntry(document, 6, 9, 2, 'c');
    AddXRefEntry(document, 7, 0, 0, ' ');
    AddXRefEntry(document, 8, 300, 2, 'n');
    ASSERT_EQ(document.Entries.size(), 3u);
    EXPECT_EQ(document.Entries[0].Offset, 100);
    // For a compressed row the offset argument becomes Container and the generation argument
    // StreamIndex, with Offset 0.
    EXPECT_TRUE(document.Entries[1].Compressed);
    EXPECT_EQ(document.Entries[1].ObjectNumber, 6);
    EXPECT_EQ(document.Entries[1].Container, 9);
    EXPECT_EQ(document.Entries[1].StreamIndex, 2);
    EXPECT_EQ(document.Entries[1].Offset, 0);
    // A plain row keeps its generation, here 2.
    EXPECT_EQ(document.Entries[2].Generation, 2);

    NoteSection(document, 100);
    NoteSection(document, 200);
    NoteSection(document, 100);
    NoteSection(document, -100);
    EXPECT_EQ(document.SectionOffsets, (std::vector<std::int32_t>{0, 200, 0}));
}

TEST(ParseFile, EmptiesTheLinearizationDictionary)
{
    for (const bool linearized : {true, false}) {
        TPdfFixture pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // Object 7 is the first object, where a linearization dictionary sits; only one carrying
        // /Linearized is emptied.
        pdf.Object(7,
                   linearized ? "<< /Linearized 1 /L 999 /O 3 /N 1 >>" : "<< /NotLinearized 1 >>");
        // In the plain case "/Linearized" still appears in a comment right after object 7, so the
        // key merely occurring in the bytes must not empty it.
        pdf.Raw(linearized ? "" : "% /Linearized\n");
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, "<< /Type /Page /Parent 2 0 R >>")
            .Table("/Root 1 0 R");
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
        auto* dictionary = PDFCast<TPDFDictionary>(Fetch(document, 7));
        ASSERT_NE(dictionary, nullptr);
        EXPECT_EQ(dictionary->EntryCount(), linearized ? 0 : 1) << linearized;
    }
}

TEST(ParseFile, AnEncryptEntryOfAnotherKindIsIgnored)
{
    TPdfFixture pdf = OnePageFixture();
    // /Encrypt holds a name rather than a dictionary; the load goes on and IsProtected reports 2.
    pdf.Table("/Root 1 0 R /Encrypt /Standard");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    EXPECT_EQ(IsProtected(document), 2);
}

TEST(ParseFile, AnUnsupportedSecurityHandlerIsRefused)
{
    TPdfFixture pdf = OnePageFixture();
    // An unknown Filter with V and R 9 is reported as a bad password, not as a failed load, and
    // the document is still cleared.
    pdf.Object(4, "<< /Filter /Unknown /V 9 /R 9 >>").Table("/Root 1 0 R /Encrypt 4 0 R");
    TPDFDocument document;
    EXPECT_EQ(LoadBytes(document, pdf.Bytes()), LoadBadPassword);
    EXPECT_TRUE(document.Slots.empty());
    EXPECT_TRUE(document.FileBytes.empty());
}

} // namespace
