// Files made to break a reader, taken down the whole locking road through
// the engine facade: each ends in the ordinary result (a load that fails
// with 401, a failed save that leaves no file, or a locked file that opens
// again) and never in a crash, a hang or exhausted memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "deflated.h"
#include "engine/document/pdf_fixture.h"
#include "engine/engine_facade.h"
#include "engine/objects/decode_limit.h"
#include "engine/objects/memory_stream.h"

namespace fs = std::filesystem;

namespace {

const fs::path WorkDir = fs::path(DAVOVA_BINARY_DIR) / "hostile-files";

// A catalog whose Pages node is object 2, and objects that follow.
TPdfFixture WithCatalog()
{
    TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    return pdf;
}

// The one-page file with an extra object 4 and its table.
std::string OnePageWith(const std::string& body4, const std::string& trailer = "/Root 1 0 R")
{
    TPdfFixture pdf = OnePageFixture();
    pdf.Object(4, body4);
    return pdf.Table(trailer).Bytes();
}

std::string PageTreeHoldingItself()
{
    TPdfFixture pdf = WithCatalog();
    pdf.Object(2, "<< /Type /Pages /Kids [2 0 R 3 0 R 2 0 R] /Count 2 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R >>");
    return pdf.Table("/Root 1 0 R").Bytes();
}

// Pages nodes 2 .. depth+1, each the only kid of the one before; the page
// at the bottom.
std::string DeepPageTree(int depth)
{
    TPdfFixture pdf = WithCatalog();
    for (int node = 2; node <= depth + 1; ++node) {
        pdf.Object(node,
                   "<< /Type /Pages /Kids [" + std::to_string(node + 1) + " 0 R] /Count 1 >>");
    }
    pdf.Object(depth + 2, "<< /Type /Page >>");
    return pdf.Table("/Root 1 0 R").Bytes();
}

std::string TableWhosePrevIsItself(const std::string& key)
{
    TPdfFixture pdf = OnePageFixture();
    const std::int64_t xref = pdf.Size();
    return pdf.Table("/Root 1 0 R /" + key + ' ' + std::to_string(xref)).Bytes();
}

// Objects 1 to 3 in object stream 5, which the cross-reference stream says
// lives in `container` (itself, or object stream 6 that lives in 5), or, for
// container 0, at its offset.
std::string PagesInObjectStream(int container)
{
    const TObjectStreamParts parts =
        MakeObjectStream({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                          {3, "<< /Type /Page /Parent 2 0 R >>"}});
    TPdfFixture pdf("%PDF-1.5\n");
    pdf.Stream(5, parts.Entries, parts.Data);
    const TObjectStreamParts other = MakeObjectStream({{5, "null"}});
    pdf.Stream(6, other.Entries, other.Data);
    const TPdfFixture::TStreamEntry entry5 =
        container == 0 ? TPdfFixture::TStreamEntry{5, 1, pdf.OffsetOf(5), 0}
                       : TPdfFixture::TStreamEntry{5, 2, container, 0};
    pdf.XRefStream(7, {{1, 2, 5, 0}, {2, 2, 5, 1}, {3, 2, 5, 2}, entry5, {6, 2, 5, 3}},
                   "/Root 1 0 R");
    return pdf.Bytes();
}

// The one-page file listed by a Flate cross-reference stream with a PNG
// predictor of the given columns.
std::string XRefStreamWithColumns(int columns)
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    std::string rows;
    for (int number = 0; number <= 4; ++number) {
        const std::int64_t offset = number == 0   ? 0
                                    : number == 4 ? pdf.Size()
                                                  : pdf.OffsetOf(number);
        rows += '\0'; // PNG row type "none"
        rows += static_cast<char>(number == 0 ? 0 : 1);
        rows += static_cast<char>((offset >> 8) & 0xFF);
        rows += static_cast<char>(offset & 0xFF);
        rows += '\0';
    }
    const std::int64_t xref = pdf.Size();
    pdf.Stream(4,
               "/Type /XRef /Size 5 /W [1 2 1] /Root 1 0 R /Filter /FlateDecode /DecodeParms << "
               "/Predictor 12 /Columns " +
                   std::to_string(columns) + " >>",
               Deflated(rows));
    return pdf.End(xref).Bytes();
}

// Object 4 (not on the way to page 1) lives in object stream 5, whose
// Flate data inflate to 2 MB.
std::string ObjectStreamBomb()
{
    const TObjectStreamParts parts = MakeObjectStream({{4, "(x)"}});
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    pdf.Stream(5, parts.Entries + " /Filter /FlateDecode",
               Deflated(parts.Data + std::string(2 << 20, ' ')));
    pdf.XRefStream(6,
                   {{1, 1, pdf.OffsetOf(1), 0},
                    {2, 1, pdf.OffsetOf(2), 0},
                    {3, 1, pdf.OffsetOf(3), 0},
                    {4, 2, 5, 0},
                    {5, 1, pdf.OffsetOf(5), 0}},
                   "/Root 1 0 R");
    return pdf.Bytes();
}

enum class TOutcome
{
    NotLoaded, // load fails with 401
    NotSaved,  // loads and protects, the save fails and leaves no file
    Locked,    // locked, and the output opens with the user password
};

struct THostileCase
{
    const char* Name;
    std::function<std::string()> Make;
    TOutcome Outcome;
    int Pages; // page count when it loads
};

void PrintTo(const THostileCase& c, std::ostream* os)
{
    *os << c.Name;
}

class HostileFile : public ::testing::TestWithParam<THostileCase>
{
protected:
    void SetUp() override { SetDecodedSizeLimit(1 << 20); }
    void TearDown() override { SetDecodedSizeLimit(DefaultDecodedSizeLimit); }
};

TEST_P(HostileFile, EndsInTheOrdinaryResult)
{
    const THostileCase& c = GetParam();
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream source(c.Make());
    const int32_t loaded = engine.LoadDocumentStream(source, u"");
    if (c.Outcome == TOutcome::NotLoaded) {
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(engine.LastError(), PDF_ERROR_NOT_A_PDF);
        return;
    }
    ASSERT_EQ(loaded, 1);
    EXPECT_EQ(engine.CountPages(), c.Pages);
    ASSERT_EQ(engine.ProtectDocument(u"o", u"u", 2,
                                     TPDFEngine::MakePermissionSet(0, 0, 0, 0, 0, 0, 0, 0)),
              1);

    fs::create_directories(WorkDir);
    const fs::path output = WorkDir / (std::string(c.Name) + ".pdf");
    fs::remove(output);
    const int32_t saved = engine.SaveDocumentFile(output.u16string());
    if (c.Outcome == TOutcome::NotSaved) {
        EXPECT_EQ(saved, 0);
        EXPECT_FALSE(fs::exists(output));
        return;
    }
    ASSERT_EQ(saved, 1);
    DErezaZOZ0816 reader;
    EXPECT_EQ(reader.LoadDocumentFile(output.u16string(), u"u"), 1);
    EXPECT_EQ(reader.IsProtected(), 1);
    EXPECT_EQ(reader.CountPages(), c.Pages);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, HostileFile,
    ::testing::Values(
        THostileCase{"PageTreeHoldingItself", PageTreeHoldingItself, TOutcome::Locked, 2},
        THostileCase{"PageTree5000Deep", [] { return DeepPageTree(5000); }, TOutcome::Locked, 1},
        THostileCase{
            "Arrays100000Deep",
            [] { return OnePageWith(std::string(100000, '[') + std::string(100000, ']')); },
            TOutcome::Locked, 1},
        THostileCase{"PrevIsItself", [] { return TableWhosePrevIsItself("Prev"); },
                     TOutcome::Locked, 1},
        THostileCase{"XRefStmIsItself", [] { return TableWhosePrevIsItself("XRefStm"); },
                     TOutcome::Locked, 1},
        // No length to find the data with: written as a bare dictionary the
        // data would be lost, so the save fails instead.
        THostileCase{"LengthIsItself",
                     [] { return OnePageWith("<< /Length 4 0 R >>\nstream\nabc\nendstream"); },
                     TOutcome::NotSaved, 1},
        THostileCase{"ObjectStreamListed", [] { return PagesInObjectStream(0); }, TOutcome::Locked,
                     1},
        THostileCase{"ObjectStreamInsideItself", [] { return PagesInObjectStream(5); },
                     TOutcome::NotLoaded, 0},
        THostileCase{"ObjectStreamsInACycle", [] { return PagesInObjectStream(6); },
                     TOutcome::NotLoaded, 0},
        THostileCase{"XRefStreamColumns4", [] { return XRefStreamWithColumns(4); },
                     TOutcome::Locked, 1},
        // The table cannot be decoded, but every object is there to be found
        // by the repair's scan.
        THostileCase{"XRefStreamColumns0", [] { return XRefStreamWithColumns(0); },
                     TOutcome::Locked, 1},
        THostileCase{"XRefStreamColumnsNegative", [] { return XRefStreamWithColumns(-4); },
                     TOutcome::Locked, 1},
        THostileCase{"ObjectStreamPastTheSizeLimit", ObjectStreamBomb, TOutcome::NotSaved, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// The table's offsets are 32-bit: a file of 2 GiB or more is refused before
// any of it is read (a sparse file, so the test costs no disk space).
TEST(HostileFileSize, FilesOf2GiBAreRefused)
{
    fs::create_directories(WorkDir);
    const fs::path huge = WorkDir / "huge.pdf";
    {
        std::ofstream(huge, std::ios::binary) << OnePageFixture().Table("/Root 1 0 R").Bytes();
    }
    fs::resize_file(huge, std::uintmax_t{1} << 31);
    DErezaZOZ0816 engine;
    EXPECT_EQ(engine.LoadDocumentFile(huge.u16string(), u""), 0);
    EXPECT_EQ(engine.LastError(), PDF_ERROR_NOT_A_PDF);
    fs::remove(huge);
}

} // namespace
