/*
 * Tests for the engine facade DErezaZOZ0816. A fresh instance holds one blank document at handle
 * First, and each load or added blank takes the next handle and becomes the selected document.
 * Discarding a document retires its handle, and discarding the last one puts a new blank document
 * in its place. Protecting and then saving writes a locked file, which a second engine instance
 * reads back with a password. Each test works in its own temporary folder, created in SetUp and
 * removed in TearDown.
 */
#include "engine/engine_facade.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/document/pdf_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/engine_version.h"
#include "engine/objects/text_conversions.h"
#include "engine/writer/writer_test_support.h"
#include "file_contents.h"

namespace {

namespace fs = std::filesystem;

// Handles count up from this base: the starting blank document holds First, and each later load or
// AddBlankDocument takes First + 1, First + 2 and so on in turn.
constexpr int32_t First = DErezaZOZ::HandleBase;
// All eight switches are zero, so the set grants none of the permission bits; only its check byte
// is filled in.
const int32_t NothingAllowed = TPDFEngine::MakePermissionSet(0, 0, 0, 0, 0, 0, 0, 0);

// The text of a string entry of a dictionary, or "<none>".
std::string Text(TPDFDictionary* dictionary, const char* key)
{
    const auto* value = PDFCast<TPDFString>(dictionary ? dictionary->GetValue(key, true) : nullptr);
    return value ? value->StringBytes() : "<none>";
}

class EngineFacadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep the folder apart from parallel test processes and from
        // the other tests in this suite.
        Folder = fs::temp_directory_path() /
                 ("davova-facade-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run that had the same process id and test name, so
        // fs::is_empty checks start from nothing.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::u16string Path(const std::string& name) const
    {
        // The engine takes paths as UTF-16 text, so every path handed to it goes through this
        // conversion.
        return Utf8ToText((Folder / name).string());
    }
    std::u16string Put(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the returned path reaches the engine; binary mode keeps the bytes unchanged.
        std::ofstream(Folder / name, std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Read(const std::u16string& path) { return FileContents(TextToUtf8(path)); }
    // A one-page file with an information dictionary.
    std::u16string OnePageFile(const std::string& name,
                               const std::string& header = "%PDF-1.4\n") const
    {
        // Object 4 is the information dictionary, and the trailer names it, so tests can check
        // that Title and CreationDate survive a save; the header parameter lets tests vary the
        // starting PDF version.
        return Put(name, OnePageFixture(header)
                             .Object(4, "<< /Title (Report) /CreationDate (D:20190727181259Z) >>")
                             .Table("/Root 1 0 R /Info 4 0 R")
                             .Bytes());
    }

    fs::path Folder;
};

TEST_F(EngineFacadeTest, AFreshInstanceHoldsOneBlankPage)
{
    DErezaZOZ0816 engine;
    EXPECT_EQ(engine.DocumentCount(), 1);
    EXPECT_EQ(engine.CountPages(), 1);
    EXPECT_EQ(engine.IsProtected(), 0);
    EXPECT_EQ(engine.CurrentDocument(), First);
    EXPECT_EQ(engine.LastError(), 0);
}

// Saved, the blank document is Pages, Page, Catalog and Info as objects 1
// to 4, with the engine named as producer and two equal file identifiers.
TEST_F(EngineFacadeTest, SavingTheBlankDocument)
{
    DErezaZOZ0816 engine;
    // SaveDocumentFile returns 1 on success and 0 on failure, like the other facade calls.
    ASSERT_EQ(engine.SaveDocumentFile(Path("blank.pdf")), 1);
    const std::string bytes = Read(Path("blank.pdf"));
    EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.4\n");

    // The output is parsed by a separate TPDFDocument rather than by the facade, so object numbers
    // and trailer entries can be checked directly.
    TPDFDocument saved;
    ASSERT_EQ(LoadBytes(saved, bytes), LoadOk);
    const char* const types[] = {"Pages", "Page", "Catalog"};
    for (int n = 1; n <= 3; ++n) {
        const auto* dictionary = PDFCast<TPDFDictionary>(Fetch(saved, n));
        ASSERT_NE(dictionary, nullptr) << n;
        EXPECT_EQ(dictionary->TypeName(), types[n - 1]) << n;
    }
    EXPECT_EQ(saved.Trailer->GetValue("Info", false)->WriteText(), "4 0 R");
    EXPECT_EQ(Text(saved.InfoDictionary(), "Producer"), EngineIdentification());
    EXPECT_EQ(Text(saved.InfoDictionary(), "Creator"), EngineIdentification());
    // The modification date is the time of the save, so only its "D:" prefix is fixed.
    EXPECT_EQ(Text(saved.InfoDictionary(), "ModDate").substr(0, 2), "D:");
    EXPECT_EQ(saved.PageTree->PageTotal(), 1);
    const auto* ids = PDFCast<TPDFArray>(saved.Trailer->GetValue("ID", false));
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->ElementCount(), 2);
    const std::string first = PDFCast<TPDFString>(ids->ElementAt(0))->StringBytes();
    // Both identifiers are the same 16 bytes in a freshly written file.
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(PDFCast<TPDFString>(ids->ElementAt(1))->StringBytes(), first);
    // The first cross-reference entry is the head of the free list, object 0 with generation
    // 65535.
    EXPECT_EQ(Dissect(bytes).Entries[0], "0000000000 65535 f \n");
}

// The starting blank document is filled in on first use; whichever route
// reaches it first finds the whole blank document, also after a file was
// loaded and selected in the meantime.
TEST_F(EngineFacadeTest, TheStartingBlankDocumentIsCompleteWhereverItIsReached)
{
    // Each route is a different first touch of the blank document. A new engine is made per route,
    // so the route itself is what fills the document in.
    struct Route
    {
        const char* Name;
        // A plain function pointer: the lambdas below capture nothing, so they convert to it.
        TPDFDocument& (*Reach)(DErezaZOZ0816& engine);
    };
    const Route routes[] = {
        {"LookupDocument",
         [](DErezaZOZ0816& engine) -> TPDFDocument& { return *engine.LookupDocument(First); }},
        {"UseDocument then SelectedDocument",
         [](DErezaZOZ0816& engine) -> TPDFDocument& {
             engine.UseDocument(First);
             return engine.SelectedDocument();
         }},
        {"UseDocument then CountPages",
         [](DErezaZOZ0816& engine) -> TPDFDocument& {
             engine.UseDocument(First);
             EXPECT_EQ(engine.CountPages(), 1);
             return *engine.LookupDocument(First);
         }},
        {"UseDocument then MakePageCurrent",
         [](DErezaZOZ0816& engine) -> TPDFDocument& {
             engine.UseDocument(First);
             EXPECT_EQ(engine.MakePageCurrent(1), 1);
             EXPECT_EQ(engine.MakePageCurrent(2), 0);
             return *engine.LookupDocument(First);
         }},
    };
    // The file is loaded before each route runs, so the blank document is reached only after
    // another document has become the selected one.
    const std::u16string source = OnePageFile("in.pdf");
    for (const Route& route : routes) {
        DErezaZOZ0816 engine;
        ASSERT_EQ(engine.LoadDocumentFile(source, u""), 1);
        TPDFDocument& blank = route.Reach(engine);
        EXPECT_EQ(blank.HeaderVersion, "1.4") << route.Name;
        // Six slots are expected: Pages, Page, Catalog and Info, plus a page content stream and a
        // Metadata object.
        EXPECT_EQ(blank.SlotCount(), 6)
            << route.Name << ": Pages, Page, Catalog, Info, page content, Metadata";
        EXPECT_EQ(blank.PageTree->PageTotal(), 1) << route.Name;
        EXPECT_EQ(Text(blank.InfoDictionary(), "Producer"), EngineIdentification()) << route.Name;
        EXPECT_NE(blank.Trailer->GetValue("ID", false), nullptr) << route.Name;
        // Filling in the blank document must not disturb the loaded document at First + 1.
        EXPECT_EQ(Text(engine.LookupDocument(First + 1)->InfoDictionary(), "Title"), "Report")
            << route.Name;
    }
}

// A failed load leaves the blank document selected; protecting and saving
// then lock the blank document.
TEST_F(EngineFacadeTest, ProtectingTheBlankDocumentAfterAFailedLoad)
{
    DErezaZOZ0816 engine;
    // Text with no PDF header fails to load, so the blank document stays selected and receives the
    // protection.
    ASSERT_EQ(engine.LoadDocumentFile(Put("text.pdf", "just some text\n"), u""), 0);
    ASSERT_EQ(engine.ProtectDocument(u"owner", u"user", 2, NothingAllowed), 1);
    ASSERT_EQ(engine.SaveDocumentFile(Path("out.pdf")), 1);
    // Strength 2 raises the blank document's 1.4 header to 1.6, as in the ProtectingAndSaving
    // table.
    EXPECT_EQ(Read(Path("out.pdf")).substr(0, 9), "%PDF-1.6\n");
    DErezaZOZ0816 reader;
    ASSERT_EQ(reader.LoadDocumentFile(Path("out.pdf"), u"user"), 1);
    EXPECT_EQ(reader.IsProtected(), 1);
    EXPECT_EQ(reader.CountPages(), 1);
    EXPECT_EQ(Text(reader.SelectedDocument().InfoDictionary(), "Producer"), EngineIdentification());
}

// The locking job's pattern: the blank document is dropped unseen and the
// loaded one stays selected.
TEST_F(EngineFacadeTest, DiscardingTheUnusedBlankDocument)
{
    DErezaZOZ0816 engine;
    ASSERT_EQ(engine.LoadDocumentFile(OnePageFile("in.pdf"), u""), 1);
    // Discarding the blank document, which is not selected, keeps the loaded document selected.
    EXPECT_EQ(engine.DiscardDocument(First), 1);
    EXPECT_EQ(engine.DocumentCount(), 1);
    EXPECT_EQ(engine.CurrentDocument(), First + 1);
    EXPECT_EQ(engine.LookupDocument(First), nullptr);
    // Handles are not reused: the replacement blank document takes First + 2, not First.
    EXPECT_EQ(engine.DiscardDocument(First + 1), 1)
        << "the last document goes: a blank one replaces it";
    EXPECT_EQ(engine.CurrentDocument(), First + 2);
    EXPECT_EQ(engine.CountPages(), 1);
}

// A file loaded from cross-reference data rebuilt by scanning says so, for
// as long as it is the selected document.
TEST_F(EngineFacadeTest, IsRepairedFollowsTheSelectedDocument)
{
    DErezaZOZ0816 engine;
    EXPECT_EQ(engine.IsRepaired(), 0) << "blank";
    // Writes the fixture file and keeps its bytes, so a copy cut short can be made next.
    const std::string intact = Read(OnePageFile("in.pdf"));
    ASSERT_EQ(engine.LoadDocumentFile(Path("in.pdf"), u""), 1);
    EXPECT_EQ(engine.IsRepaired(), 0);
    ASSERT_EQ(
        engine.LoadDocumentFile(Put("cut.pdf", intact.substr(0, intact.rfind("trailer"))), u""), 1);
    EXPECT_EQ(engine.IsRepaired(), 1);
    EXPECT_EQ(engine.CountPages(), 1);
    // Selecting the intact document turns the flag back to 0, which shows the flag is kept per
    // document.
    ASSERT_EQ(engine.UseDocument(First + 1), 1);
    EXPECT_EQ(engine.IsRepaired(), 0);
}

TEST_F(EngineFacadeTest, LoadingAddsAndSelectsTheDocument)
{
    DErezaZOZ0816 engine;
    ASSERT_EQ(engine.LoadDocumentFile(OnePageFile("in.pdf"), u""), 1);
    EXPECT_EQ(engine.CurrentDocument(), First + 1);
    EXPECT_EQ(engine.DocumentCount(), 2);
    EXPECT_EQ(engine.SelectedDocument().FileName, Path("in.pdf"));
    EXPECT_EQ(engine.UseDocument(First), 1) << "the blank document stays";
    EXPECT_EQ(engine.CurrentDocument(), First);
}

// Load failures: a missing file or a folder leave LastError as it was; data
// that is no PDF gives 401, a file that needs a password 404.
TEST_F(EngineFacadeTest, LoadFailures)
{
    // Produces a file locked at strength 1 with separate owner and user passwords, used by the
    // password cases below.
    DErezaZOZ0816 locker;
    ASSERT_EQ(locker.LoadDocumentFile(OnePageFile("in.pdf"), u""), 1);
    ASSERT_EQ(locker.ProtectDocument(u"owner", u"user", 1, NothingAllowed), 1);
    ASSERT_EQ(locker.SaveDocumentFile(Path("locked.pdf")), 1);
    struct Case
    {
        std::u16string Path;
        std::u16string Password;
        int32_t Result;
        int32_t Error;
    };
    // A missing file and a folder fail without setting LastError. Text and an empty file give
    // PDF_ERROR_NOT_A_PDF, a locked file with no password or the wrong one gives
    // PDF_ERROR_BAD_PASSWORD, and either real password opens it.
    const Case cases[] = {
        {Path("missing.pdf"), u"", 0, 0},
        {Utf8ToText(Folder.string()), u"", 0, 0},
        {Put("text.pdf", "just some text\n"), u"", 0, PDF_ERROR_NOT_A_PDF},
        {Put("empty.pdf", ""), u"", 0, PDF_ERROR_NOT_A_PDF},
        {Path("locked.pdf"), u"", 0, PDF_ERROR_BAD_PASSWORD},
        {Path("locked.pdf"), u"wrong", 0, PDF_ERROR_BAD_PASSWORD},
        {Path("locked.pdf"), u"user", 1, 0},
        {Path("locked.pdf"), u"owner", 1, 0},
    };
    for (const Case& c : cases) {
        DErezaZOZ0816 engine;
        EXPECT_EQ(engine.LoadDocumentFile(c.Path, c.Password), c.Result) << TextToUtf8(c.Path);
        EXPECT_EQ(engine.LastError(), c.Error) << TextToUtf8(c.Path);
        // A failed load adds no document, so only the blank one remains.
        EXPECT_EQ(engine.DocumentCount(), c.Result == 1 ? 2 : 1) << TextToUtf8(c.Path);
        EXPECT_EQ(engine.IsProtected(), c.Result == 1 ? 1 : 0) << TextToUtf8(c.Path);
    }
}

TEST_F(EngineFacadeTest, LoadingFromAStream)
{
    DErezaZOZ0816 engine;
    // The header is present but there is no cross-reference table and no objects to find, so the
    // load still fails with PDF_ERROR_NOT_A_PDF.
    DErezaZOZMemoryStream garbage(std::string("%PDF-1.4\nno table"));
    EXPECT_EQ(engine.LoadDocumentStream(garbage, u""), 0);
    EXPECT_EQ(engine.LastError(), PDF_ERROR_NOT_A_PDF);
    DErezaZOZMemoryStream pdf(Read(OnePageFile("in.pdf")));
    EXPECT_EQ(engine.LoadDocumentStream(pdf, u""), 1);
    // A successful load resets the error left by the failed load before it.
    EXPECT_EQ(engine.LastError(), 0);
    EXPECT_EQ(engine.CurrentDocument(), First + 1);
}

TEST_F(EngineFacadeTest, DiscardingTheOnlyDocumentPutsABlankOneInItsPlace)
{
    DErezaZOZ0816 engine;
    EXPECT_EQ(engine.DiscardDocument(First), 1);
    EXPECT_EQ(engine.DocumentCount(), 1);
    // The replacement takes the next unused handle. First is retired and never becomes current
    // again.
    EXPECT_EQ(engine.CurrentDocument(), First + 1) << "the next free handle";
    EXPECT_EQ(engine.CountPages(), 1);
    // The discarded document's handle never names anything again.
    EXPECT_EQ(engine.LookupDocument(First), nullptr);
    EXPECT_EQ(engine.UseDocument(First), 0);
    EXPECT_EQ(engine.DiscardDocument(First), 0);
    EXPECT_EQ(engine.CurrentDocument(), First + 1);
}

TEST_F(EngineFacadeTest, DiscardingTheSelectedDocumentSelectsANeighbour)
{
    DErezaZOZ0816 engine;
    // AddBlankDocument returns the new handle; the document order is First, First + 1, First + 2.
    ASSERT_EQ(engine.AddBlankDocument(), First + 1);
    ASSERT_EQ(engine.AddBlankDocument(), First + 2);
    ASSERT_EQ(engine.UseDocument(First), 1);
    EXPECT_EQ(engine.DiscardDocument(First), 1);
    // When the first document goes, the next one in order is selected.
    EXPECT_EQ(engine.CurrentDocument(), First + 1) << "the first goes: the second is selected";
    EXPECT_EQ(engine.UseDocument(First + 2), 1);
    EXPECT_EQ(engine.DiscardDocument(First + 2), 1);
    // When the last document in order goes, the one before it is selected.
    EXPECT_EQ(engine.CurrentDocument(), First + 1) << "the one before it is selected";
    EXPECT_EQ(engine.DocumentCount(), 1);
}

TEST_F(EngineFacadeTest, HandlesThatNameNoDocument)
{
    DErezaZOZ0816 engine;
    // None of these handles names a document in a fresh engine, whether it lies below the base, is
    // the unused next handle, or is far out of range or negative. Both calls must refuse every one
    // of them.
    for (const int32_t handle : {0, First + 1, First + 0x07FFFFFF, 1, 0x18000000, -1}) {
        EXPECT_EQ(engine.UseDocument(handle), 0) << std::hex << handle;
        EXPECT_EQ(engine.DiscardDocument(handle), 0) << std::hex << handle;
    }
    EXPECT_EQ(engine.DocumentCount(), 1);
    // Only bit 29 is set here; the handle still reaches the blank document at First.
    EXPECT_EQ(engine.UseDocument(First | 0x20000000), 1) << "bits 29 and 31 are not examined";
}

// Protection raises the header version for AES (never lowering it), and the
// written file opens with either password.
TEST_F(EngineFacadeTest, ProtectingAndSaving)
{
    struct Case
    {
        const char* Header;
        int32_t Strength;
        const char* Written;
        int32_t ExtensionLevel; // of the catalog's ADBE developer extension; 0 for none
    };
    // Strengths 0 and 1 leave a 1.3 header alone. Strength 2 raises 1.4 to 1.6, strength 3 raises
    // it to 1.7, and a 1.7 header is never lowered. Strength 4 on a 1.4 file writes 1.7 with ADBE
    // extension level 8, while a 2.0 file gets no extension.
    const Case cases[] = {
        {"%PDF-1.3\n", 0, "%PDF-1.3\n", 0}, {"%PDF-1.3\n", 1, "%PDF-1.3\n", 0},
        {"%PDF-1.4\n", 2, "%PDF-1.6\n", 0}, {"%PDF-1.4\n", 3, "%PDF-1.7\n", 0},
        {"%PDF-1.7\n", 2, "%PDF-1.7\n", 0}, {"%PDF-1.4\n", 4, "%PDF-1.7\n", 8},
        {"%PDF-2.0\n", 4, "%PDF-2.0\n", 0},
    };
    for (const Case& c : cases) {
        DErezaZOZ0816 engine;
        ASSERT_EQ(engine.LoadDocumentFile(OnePageFile("in.pdf", c.Header), u""), 1);
        ASSERT_EQ(engine.ProtectDocument(u"owner", u"user", c.Strength, NothingAllowed), 1)
            << c.Strength;
        // A second protection of the same document is refused, and its error is then cleared by
        // the successful save that follows.
        EXPECT_EQ(engine.ProtectDocument(u"owner", u"user", c.Strength, NothingAllowed), 0);
        EXPECT_EQ(engine.LastError(), PDF_ERROR_ALREADY_ENCRYPTED);
        ASSERT_EQ(engine.SaveDocumentFile(Path("out.pdf")), 1);
        EXPECT_EQ(engine.LastError(), 0);
        const std::string bytes = Read(Path("out.pdf"));
        EXPECT_EQ(bytes.substr(0, 9), c.Written) << c.Strength;
        DErezaZOZ0816 reader;
        ASSERT_EQ(reader.LoadDocumentFile(Path("out.pdf"), u"user"), 1) << c.Strength;
        EXPECT_EQ(reader.IsProtected(), 1);
        EXPECT_EQ(Text(reader.SelectedDocument().InfoDictionary(), "Title"), "Report")
            << c.Strength;
        const auto* extensions = PDFCast<TPDFDictionary>(
            reader.SelectedDocument().Catalog()->GetValue("Extensions", true));
        const auto* adbe =
            extensions ? PDFCast<TPDFDictionary>(extensions->GetValue("ADBE", true)) : nullptr;
        // The -1 default makes an ADBE entry that lacks ExtensionLevel fail the comparison instead
        // of passing as 0.
        EXPECT_EQ(adbe ? adbe->GetInteger("ExtensionLevel", -1) : 0, c.ExtensionLevel)
            << c.Header << c.Strength;
    }
}

// Saving stamps a new modification date and leaves the creation date.
TEST_F(EngineFacadeTest, SavingStampsTheModificationDate)
{
    DErezaZOZ0816 engine;
    ASSERT_EQ(engine.LoadDocumentFile(OnePageFile("in.pdf"), u""), 1);
    ASSERT_EQ(engine.SaveDocumentFile(Path("out.pdf")), 1);
    TPDFDocument saved;
    ASSERT_EQ(LoadBytes(saved, Read(Path("out.pdf"))), LoadOk);
    EXPECT_EQ(Text(saved.InfoDictionary(), "CreationDate"), "D:20190727181259Z");
    const std::string modified = Text(saved.InfoDictionary(), "ModDate");
    EXPECT_EQ(modified.substr(0, 2), "D:");
    // For four-digit years, comparing the year as text orders it the same way as comparing
    // numbers, so any save after 2019 passes.
    EXPECT_GT(modified.substr(2, 4), "2019");
}

TEST_F(EngineFacadeTest, SaveFailuresReturnZero)
{
    DErezaZOZ0816 engine;
    // The parent folder does not exist, the target is a folder, and the name cannot be converted.
    // Each save returns 0, and the empty folder shows that none of them left a partial file.
    EXPECT_EQ(engine.SaveDocumentFile(Path("missing/out.pdf")), 0);
    EXPECT_EQ(engine.SaveDocumentFile(Utf8ToText(Folder.string())), 0);
    EXPECT_EQ(engine.SaveDocumentFile(u"bad\xD800name.pdf"), 0)
        << "an unpaired surrogate names no file";
    EXPECT_TRUE(fs::is_empty(Folder));
}

// Locking a file into itself: the locked version replaces the source.
TEST_F(EngineFacadeTest, SavingOverTheSourceFile)
{
    const std::u16string source = OnePageFile("report.pdf");
    DErezaZOZ0816 engine;
    ASSERT_EQ(engine.LoadDocumentFile(source, u""), 1);
    ASSERT_EQ(engine.ProtectDocument(u"owner", u"user", 2, NothingAllowed), 1);
    // The source is overwritten with the locked version, so the reader below finds a file that
    // needs the password.
    ASSERT_EQ(engine.SaveDocumentFile(source), 1);
    DErezaZOZ0816 reader;
    EXPECT_EQ(reader.LoadDocumentFile(source, u""), 0);
    EXPECT_EQ(reader.LastError(), PDF_ERROR_BAD_PASSWORD);
    ASSERT_EQ(reader.LoadDocumentFile(source, u"user"), 1);
    EXPECT_EQ(Text(reader.SelectedDocument().InfoDictionary(), "Title"), "Report");
}

} // namespace
