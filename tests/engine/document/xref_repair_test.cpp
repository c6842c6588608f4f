#include "engine/document/xref_repair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/document_loader.h"
#include "engine/document/pdf_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/objects/pdf_object.h"

namespace {

const std::string PageText = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";

// The one-page fixture whose page draws PageText from content stream 4.
TPdfFixture PageWithText()
{
    TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
        .Stream(4, "", PageText);
    return pdf;
}

std::string IntactFile()
{
    return PageWithText().Table("/Root 1 0 R").Bytes();
}

// The content stream's data as the loaded document has it.
std::string ContentData(TPDFDocument& document)
{
    const auto* stream = PDFCast<TPDFStream>(Fetch(document, 4));
    return std::string(stream ? stream->StreamData() : "(no content stream)");
}

struct TDamage
{
    std::string Name;
    std::string Bytes;
};

std::vector<TDamage> DamagedFiles()
{
    const std::string intact = IntactFile();
    const std::size_t table = intact.rfind("\nxref\n") + 1;
    const std::size_t trailer = intact.rfind("trailer");
    const std::size_t startxref = intact.rfind("startxref\n") + 10;

    // The first subsection numbered 1 instead of 0, with "Size" raised to
    // match the table as misread, so the numbering repair does not apply.
    TPdfFixture misnumbered = PageWithText();
    misnumbered.Table({{1,
                        {TPdfFixture::Free(), misnumbered.Row(1), misnumbered.Row(2),
                         misnumbered.Row(3), misnumbered.Row(4)}}},
                      "/Size 6 /Root 1 0 R");

    const std::size_t data = intact.find(PageText);
    std::string intoStream =
        intact.substr(0, startxref) + std::to_string(data + PageText.size() / 2) + "\n%%EOF\n";

    // An update that redefines the content stream, after which its table was
    // lost: the later definition is the one the file means.
    TPdfFixture update = PageWithText();
    update.Raw("trailer\n<< /Root 1 0 R >>\n").Stream(4, "", "BT (newer) Tj ET");

    // Bytes inside a stream that look like an object header and a trailer.
    TPdfFixture decoy;
    decoy.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
        .Stream(4, "", PageText)
        .Stream(5, "", "\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 5 0 R >>\n");

    return {
        {"misnumbered, Size raised", misnumbered.Bytes()},
        {"startxref into a stream", intoStream},
        {"table blanked out",
         intact.substr(0, table) + std::string(trailer - table, ' ') + intact.substr(trailer)},
        {"cut before the trailer", intact.substr(0, trailer)},
        {"trailer without Root", PageWithText().Table("").Bytes()},
        {"no startxref", intact.substr(0, intact.rfind("startxref"))},
        {"Prev to no section", intact.substr(0, trailer) + "trailer\n<< /Root 1 0 R /Prev 3 >>\n" +
                                   intact.substr(intact.rfind("startxref"))},
        {"later definition wins", update.Bytes() + "%%EOF\n"},
        {"headers inside stream data", decoy.Bytes()},
    };
}

TEST(Repair, DamagedCrossReferenceDataIsRebuiltFromTheObjects)
{
    for (const TDamage& damage : DamagedFiles()) {
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, damage.Bytes), LoadOk) << damage.Name;
        EXPECT_TRUE(document.Repaired) << damage.Name;
        EXPECT_EQ(document.PageTree->PageTotal(), 1) << damage.Name;
        const std::string expected =
            damage.Name == "later definition wins" ? "BT (newer) Tj ET" : PageText;
        EXPECT_EQ(ContentData(document), expected) << damage.Name;
        EXPECT_GT(PDFCast<TPDFNumeric>(document.Trailer->GetValue("Size", false))->IntegerValue(),
                  4)
            << damage.Name;
    }
}

TEST(Repair, AnIntactFileIsNotRepaired)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, IntactFile()), LoadOk);
    EXPECT_FALSE(document.Repaired);
}

TEST(Repair, TheLastTrailerGivesTheDocumentItsEntries)
{
    TPdfFixture pdf = PageWithText();
    pdf.Object(5, "<< /Title (old) >>")
        .Object(6, "<< /Title (new) >>")
        .Raw("trailer\n<< /Root 1 0 R /Info 5 0 R >>\n")
        .Raw("trailer\n<< /Root 1 0 R /Info 6 0 R >>\n");
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, pdf.Bytes()), LoadOk);
    ASSERT_TRUE(document.Repaired);
    const auto* info = PDFCast<TPDFIndRef>(document.Trailer->GetValue("Info", false));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->RefNumber(), 6);
}

TEST(Repair, FilesWhosePagesPointAtMissingObjectsStayRefused)
{
    // The tables are lost, and what the scan finds lacks part of the pages.
    TPdfFixture missingPage;
    missingPage.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R >>");
    TPdfFixture missingContents;
    missingContents.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 6 0 R] >>")
        .Stream(4, "", PageText);
    TPdfFixture noCatalog;
    noCatalog.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R >>");
    const std::string intact = IntactFile();
    const std::vector<TDamage> cases = {
        {"a page missing", missingPage.Bytes()},
        {"a content stream missing", missingContents.Bytes()},
        {"no catalog", noCatalog.Bytes()},
        {"no objects", "%PDF-1.4\nxref\ntrailer\n<< /Root 1 0 R >>\n"},
        {"first half only", intact.substr(0, intact.find("3 0 obj"))},
    };
    for (const auto& [name, bytes] : cases) {
        TPDFDocument document;
        EXPECT_EQ(LoadBytes(document, bytes), LoadFailed) << name;
        EXPECT_FALSE(document.Repaired) << name;
        EXPECT_TRUE(document.Slots.empty()) << name;
    }
}

TEST(Repair, AnEncryptedRepairedFileStillNeedsItsPassword)
{
    // The trailer's "Encrypt" survives the repair and is honoured: a
    // dictionary this engine cannot open refuses the file as protected.
    TPdfFixture pdf = PageWithText();
    pdf.Object(5, "<< /Filter /Unknown /V 9 /R 9 >>")
        .Raw("trailer\n<< /Root 1 0 R /Encrypt 5 0 R >>\n");
    TPDFDocument document;
    EXPECT_EQ(LoadBytes(document, pdf.Bytes()), LoadBadPassword);
}

TEST(Repair, AnEncryptedFileWhoseTrailerIsLostStaysRefused)
{
    // Without the trailer nothing says which dictionary encrypts the data
    // (nor, below revision 5, the ID its key is made from); repaired, the
    // file would be locked with its data still encrypted under the old key.
    TPdfFixture pdf = PageWithText();
    pdf.Object(5, "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O (o) /U (u) >>");
    TPDFDocument document;
    EXPECT_EQ(LoadBytes(document, pdf.Bytes()), LoadFailed);
    EXPECT_FALSE(document.Repaired);
}

} // namespace
