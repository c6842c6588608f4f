// Files locked through the engine facade, checked from outside: the output
// must open in other readers with the passwords given, keep nothing readable
// without them, and show the same pages as its source.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document/pdf_fixture.h"
#include "engine/engine_facade.h"
#include "engine/objects/text_conversions.h"
#include "engine/security/security_test_support.h"
#include "engine/writer/writer_test_support.h"
#include "file_contents.h"

namespace {

namespace fs = std::filesystem;

// Passed as the permission set to every ProtectDocument call in Lock, with each of its eight flags
// set to 1, so no test here depends on a permission being withheld.
const int32_t AllAllowed = TPDFEngine::MakePermissionSet(1, 1, 1, 1, 1, 1, 1, 1);

// Runs the tool with "-v" and, if that exits non-zero, with "--version", discarding all output;
// true when either exits 0, so a tool that knows neither flag counts as missing.
bool ToolAvailable(const std::string& tool)
{
    return RunTool(tool + " -v >/dev/null 2>&1 || " + tool + " --version >/dev/null 2>&1").Status ==
           0;
}

// Catalog, pages and one page (objects 1 to 3) whose content stream is
// object 4 and whose resources are given; tests add objects from 4 on.
TPdfFixture PageFixture(std::string_view resources, std::string_view header = "%PDF-1.4\n")
{
    // The header defaults to version 1.4; callers pass another header when the file needs newer
    // syntax.
    TPdfFixture pdf(header);
    // The resources text is spliced into the page dictionary as it stands, so it must be a
    // complete dictionary such as Helvetica below.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources " +
                    std::string(resources) + " >>");
    // Returned by value, so callers keep chaining Stream, Object and Table calls on the result
    // before taking Bytes.
    return pdf;
}

// Binds the name /F1 that PageText selects.
constexpr std::string_view Helvetica =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
// Draws "Mended page text" at (20, 100); the wrong-length test searches extracted text for exactly
// this phrase.
constexpr std::string_view PageText = "BT /F1 12 Tf 20 100 Td (Mended page text) Tj ET";

class LockedOutputTest : public ::testing::Test
{
protected:
    // The folder name joins the process id and the test name, so separate tests and concurrent
    // runs never share files; removing it first drops anything left by an interrupted run.
    void SetUp() override
    {
        Folder = fs::temp_directory_path() /
                 ("davova-locked-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the path is returned; an existing file of that name is overwritten.
    std::string Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Folder / name, std::ios::binary) << bytes;
        return (Folder / name).string();
    }
    // Locks source into name with user "u" and owner "o"; the output path, or
    // "" with the engine's error code in failure.
    std::string Lock(const std::string& source, const std::string& name, int level,
                     int32_t* failure = nullptr)
    {
        // A new engine per call, so no state carries over from one level or case to the next.
        DErezaZOZ0816 engine;
        // The sources are unencrypted and load with an empty password; EXPECT rather than ASSERT
        // means a failed load or protect is recorded but the save is still attempted.
        EXPECT_EQ(engine.LoadDocumentFile(Utf8ToText(source), u""), 1) << source;
        // Owner password first, then user password, then the encryption level under test.
        EXPECT_EQ(engine.ProtectDocument(u"o", u"u", level, AllAllowed), 1);
        std::string output = (Folder / name).string();
        // On a failed save the caller gets "" and, only when it passed a pointer, the engine's
        // LastError code.
        if (engine.SaveDocumentFile(Utf8ToText(output)) != 1) {
            if (failure)
                *failure = engine.LastError();
            return "";
        }
        return output;
    }

    fs::path Folder;
};

// The file key is derived from the ID as the trailer carries it; an ID
// given by reference must reach the output as plain strings, or no
// password opens the file.
TEST_F(LockedOutputTest, IdGivenByReferenceOpensWithBothPasswords)
{
    // Every check in this test goes through qpdf, so without it the whole test is skipped.
    if (!QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    struct TIdCase
    {
        std::string Name;
        std::string Trailer;
    };
    // Four forms of a trailer ID: both halves indirect, one object used for both halves, the whole
    // array indirect (object 8 holds [6 0 R 7 0 R]), and a direct string beside a reference.
    const TIdCase cases[] = {
        {"two references", "/ID [6 0 R 7 0 R]"},
        {"one reference twice", "/ID [6 0 R 6 0 R]"},
        {"the array by reference", "/ID 8 0 R"},
        {"string and reference", "/ID [<00112233445566778899AABBCCDDEEFF> 7 0 R]"},
    };
    // Each case rewrites the same id.pdf, and each level below overwrites the same output file.
    for (const TIdCase& c : cases) {
        const std::string source =
            Put("id.pdf", PageFixture(Helvetica)
                              .Stream(4, "", PageText)
                              .Object(6, "<0123456789ABCDEF0123456789ABCDEF>")
                              .Object(7, "(second id part)")
                              .Object(8, "[6 0 R 7 0 R]")
                              .Table("/Root 1 0 R " + c.Trailer)
                              .Bytes());
        for (int level = 0; level <= 3; ++level) {
            SCOPED_TRACE(c.Name + ", level " + std::to_string(level));
            const std::string output = Lock(source, "id-locked.pdf", level);
            ASSERT_FALSE(output.empty());
            // qpdf must accept the file with either password, so the key derived from the written
            // ID has to match for the user and the owner path alike.
            for (const char* password : {"u", "o"}) {
                const TToolResult check =
                    RunTool("qpdf --check --password=" + std::string(password) + " " +
                            ShellQuote(output) + " 2>&1");
                EXPECT_EQ(check.Status, 0) << "password " << password << "\n" << check.Output;
            }
            const std::string trailer = Dissect(FileContents(output)).Trailer;
            // The writer lays arrays out as "[ a b ]", so a direct ID array starts with "/ID [ ";
            // an ID still written as "8 0 R" fails here.
            const std::size_t id = trailer.find("/ID [ ");
            ASSERT_NE(id, std::string::npos) << trailer;
            // The span from "/ID [ " to the first ']' must hold no " R", so neither half is left
            // as a reference.
            EXPECT_EQ(trailer.substr(id, trailer.find(']', id) - id).find(" R"), std::string::npos)
                << trailer;
        }
    }
}

// Marker strings in every place a string can stand: none may be readable
// in the output, while the trailer keeps only what readers need.
TEST_F(LockedOutputTest, NoStringIsLeftInClear)
{
    // One marker per place a string can stand: Info values, a trailer key and a trailer array, a
    // page dictionary, an object inside an object stream and page content.
    const std::string markers[] = {"MarkInfoTitle",    "MarkInfoArray",    "MarkTrailerKey",
                                   "MarkTrailerArray", "MarkObjectString", "MarkObjStmString",
                                   "MarkPageText"};
    // Version 1.5, since the file uses an object stream and a cross-reference stream.
    TPdfFixture pdf("%PDF-1.5\n");
    // /Extra points at object 11, which exists only inside the object stream, so the writer must
    // reach and encrypt it there.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Extra 11 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                   "/Note [(MarkObjectString)] >>")
        .Stream(4, "", "BT /F1 12 Tf 20 100 Td (MarkPageText) Tj ET");
    const TObjectStreamParts parts = MakeObjectStream({{11, "<< /Inside (MarkObjStmString) >>"}});
    pdf.Stream(6, parts.Entries, parts.Data);
    // Offsets use type 1 entries; object 11 is a type 2 entry: the first object (index 0) in
    // stream object 6.
    pdf.XRefStream(20,
                   {{1, 1, pdf.OffsetOf(1), 0},
                    {2, 1, pdf.OffsetOf(2), 0},
                    {3, 1, pdf.OffsetOf(3), 0},
                    {4, 1, pdf.OffsetOf(4), 0},
                    {6, 1, pdf.OffsetOf(6), 0},
                    {11, 2, 6, 0}},
                   "/Root 1 0 R /Info << /Title (MarkInfoTitle) /Keywords [(MarkInfoArray)] >> "
                   "/Custom (MarkTrailerKey) /List [(MarkTrailerArray)]");
    const std::string source = Put("markers.pdf", pdf.Bytes());
    // Guards the fixture: a marker missing from the source would make its absence in the output
    // prove nothing.
    for (const std::string& marker : markers) {
        ASSERT_NE(pdf.Bytes().find(marker), std::string::npos)
            << "the fixture holds " << marker << " in clear";
    }
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::string output = Lock(source, "markers-locked.pdf", level);
        ASSERT_FALSE(output.empty());
        const std::string bytes = FileContents(output);
        for (const std::string& marker : markers) {
            EXPECT_EQ(bytes.find(marker), std::string::npos)
                << marker << " is readable without a password";
        }
        const std::string trailer = Dissect(bytes).Trailer;
        for (const char* key : {"/Size ", "/Root ", "/Info ", "/Encrypt ", "/ID "}) {
            EXPECT_NE(trailer.find(key), std::string::npos) << key << " missing in " << trailer;
        }
        // Exactly five slashes means the trailer keeps only these five keys and no name values:
        // /Custom and /List are dropped, and /Info and /Encrypt must be references, since an
        // inline dictionary would add more slashes.
        EXPECT_EQ(std::count(trailer.begin(), trailer.end(), '/'), 5) << trailer;
        if (QpdfAvailable()) {
            // Nothing but the trailer's own extras is lost: the rest reads back
            // with the password.
            const TToolResult plain = RunTool("qpdf --password=u --qdf --object-streams=disable " +
                                              ShellQuote(output) + " -");
            EXPECT_EQ(plain.Status, 0);
            for (const std::string& marker : markers) {
                // The trailer markers are the ones dropped with their keys, so only they may be
                // missing after decryption.
                if (marker.starts_with("MarkTrailer"))
                    continue;
                EXPECT_NE(plain.Output.find(marker), std::string::npos) << marker << " lost";
            }
        }
    }
}

// Numbers read from the source are written back with their value: a Form
// XObject's scale, a Type 3 font matrix of 1/2048 and one below 0.00005.
// The locked page renders exactly as the source page.
TEST_F(LockedOutputTest, NumbersKeepTheirValueAndThePageItsLook)
{
    // The page paints form X1 shifted by (10, 10), then one glyph from each Type 3 font.
    const std::string input = Put(
        "numbers.pdf",
        PageFixture("<< /Font << /T1 6 0 R /T2 7 0 R >> /XObject << /X1 5 0 R >> >>")
            .Stream(4, "",
                    "q 1 0 0 1 10 10 cm /X1 Do Q "
                    "BT /T1 50 Tf 10 150 Td (a) Tj ET BT /T2 40 Tf 120 150 Td (a) Tj ET")
            .Stream(5,
                    "/Type /XObject /Subtype /Form /BBox [0 0 400 100] /Matrix [0.40848 0 0 "
                    "0.40848 0 0]",
                    "0 0 399.7 100 re f")
            .Object(
                6,
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 2048 2048] "
                "/FontMatrix [0.00048828125 0 0 0.00048828125 0 0] /CharProcs << /a 8 0 R >> "
                "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
                "/Widths [2048] >>")
            .Object(
                7,
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100000 100000] "
                "/FontMatrix [0.00001 0 0 0.00001 0 0] /CharProcs << /a 9 0 R >> "
                "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
                "/Widths [100000] >>")
            .Stream(8, "", "2048 0 0 0 2048 2048 d1 0 0 2048 1000 re f")
            .Stream(9, "", "100000 0 0 0 100000 100000 d1 0 0 100000 50000 re f")
            .Table("/Root 1 0 R")
            .Bytes());
    // Level 2 is the only level checked here.
    const std::string output = Lock(input, "numbers-locked.pdf", 2);
    ASSERT_FALSE(output.empty());
    const std::string locked = FileContents(output);
    // Each number must come back with every digit, in the writer's "[ a b ]" layout; 0.00001
    // rounded to four decimals would be 0 and the second font would vanish.
    for (const char* text : {"/Matrix [ 0.40848 0 0 0.40848 0 0 ]",
                             "/FontMatrix [ 0.00048828125 0 0 0.00048828125 0 0 ]",
                             "/FontMatrix [ 0.00001 0 0 0.00001 0 0 ]"}) {
        EXPECT_NE(locked.find(text), std::string::npos) << text;
    }
    // The skip comes after the text checks, so those still run without pdftoppm.
    if (!ToolAvailable("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    // Renders the single page at 144 dpi in gray to prefix.pgm and returns its bytes; the password
    // argument is inserted into the command as it stands.
    const auto render = [&](const std::string& path, const std::string& password,
                            const std::string& stem) {
        const std::string prefix = (Folder / stem).string();
        const TToolResult run = RunTool("pdftoppm -r 144 -gray -singlefile " + password + " " +
                                        ShellQuote(path) + " " + ShellQuote(prefix) + " 2>&1");
        EXPECT_EQ(run.Status, 0) << run.Output;
        return FileContents(prefix + ".pgm");
    };
    // The source is unencrypted and needs no password option, while the locked copy opens with
    // "-upw u".
    const std::string before = render(input, "", "before");
    const std::string after = render(output, "-upw u", "after");
    ASSERT_FALSE(before.empty());
    // The two PGM files are compared byte for byte, so any pixel that differs fails.
    EXPECT_TRUE(before == after) << "the locked page renders differently";
}

// A content stream whose "Length" is wrong still reaches the output with
// its data, and the page keeps its text; one whose data cannot be found at
// all fails the save instead of locking a page without it.
TEST_F(LockedOutputTest, StreamDataSurvivesAWrongLength)
{
    // Writes object 4 by hand as the dictionary, "stream", PageText and then afterData; object 5
    // follows, so a Length running past the data lands in its bytes.
    const auto file = [&](const std::string& dictionary, const std::string& afterData) {
        return PageFixture(Helvetica)
            .At(4)
            .Raw("4 0 obj\n" + dictionary + "\nstream\n" + std::string(PageText) + afterData)
            .Object(5, "(the next object)")
            .Table("/Root 1 0 R")
            .Bytes();
    };
    // PageText is 47 bytes, so the cases below declare 47, 57, 37 and 87; the 18-byte
    // "\nendstream\nendobj\n" frame makes 87 reach 22 bytes into object 5.
    const int size = static_cast<int>(PageText.size());
    const std::string framed = "\nendstream\nendobj\n";
    struct TLengthCase
    {
        std::string Name;
        std::string Bytes;
        bool Kept;
    };
    // Kept marks whether the save must succeed with the page text intact; without endstream, or
    // with no Length at all, the data is taken as lost.
    const TLengthCase cases[] = {
        {"right", file("<< /Length " + std::to_string(size) + " >>", framed), true},
        {"10 too large, endstream before the declared end",
         file("<< /Length " + std::to_string(size + 10) + " >>", framed), true},
        {"10 too small", file("<< /Length " + std::to_string(size - 10) + " >>", framed), true},
        {"into the next object", file("<< /Length " + std::to_string(size + 40) + " >>", framed),
         true},
        {"no endstream", file("<< /Length " + std::to_string(size + 10) + " >>", "\nendobj\n"),
         false},
        {"no length", file("<< >>", framed), false},
    };
    // Checked once; without pdftotext the kept cases check only that the save succeeded.
    const bool pdftotext = ToolAvailable("pdftotext");
    for (const TLengthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = Put("length.pdf", c.Bytes);
        // Removes the previous case's output, so the existence check in a failing case sees only
        // what this save wrote.
        fs::remove(Folder / "length-locked.pdf");
        int32_t failure = 0;
        const std::string output = Lock(source, "length-locked.pdf", 2, &failure);
        // A failing save must return "", report PDF_ERROR_STREAM_DATA_LOST and leave no file
        // behind.
        if (!c.Kept) {
            EXPECT_EQ(output, "");
            EXPECT_EQ(failure, PDF_ERROR_STREAM_DATA_LOST);
            EXPECT_FALSE(fs::exists(Folder / "length-locked.pdf")) << "nothing is written";
            continue;
        }
        ASSERT_FALSE(output.empty());
        if (pdftotext) {
            const TToolResult text = RunTool("pdftotext -upw u " + ShellQuote(output) + " - 2>&1");
            EXPECT_NE(text.Output.find("Mended page text"), std::string::npos) << text.Output;
        }
    }
}

} // namespace
