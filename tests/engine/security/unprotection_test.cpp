// Taking the protection off a loaded document: only its owner password may,
// and what comes out holds every string and stream decrypted.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/document/pdf_fixture.h"
#include "engine/engine_facade.h"
#include "engine/objects/text_conversions.h"
#include "file_contents.h"

namespace {

namespace fs = std::filesystem;

// Both texts are searched for in the written bytes: absent from the protected file, present once
// protection is removed.
constexpr std::string_view StreamText = "BT (Hello hidden stream) Tj ET";
constexpr std::string_view Title = "A title to hide";

// Level goes to ProtectDocument. Owner and User are the passwords set, Password is used both to
// load and to unprotect, and Removed says whether RemoveProtection should return 1.
struct TUnprotectCase
{
    const char* Name;
    int Level;
    std::u16string Owner;
    std::u16string User;
    // The password the file is loaded and unprotected with.
    std::u16string Password;
    bool Removed;
};

// Lets gtest name a failing case by its Name instead of dumping the struct's bytes.
void PrintTo(const TUnprotectCase& test, std::ostream* out)
{
    *out << test.Name;
}

class UnprotectionTest : public ::testing::TestWithParam<TUnprotectCase>
{
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test binaries apart; every case writes protected.pdf
        // here, and TearDown removes the folder.
        Folder = fs::temp_directory_path() / ("davova-unprotect-" + std::to_string(getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // A one-page file with a stream and an information title, protected
    // with the case's passwords at its level.
    std::u16string ProtectedFile(const TUnprotectCase& test) const
    {
        // Object 4 is the stream with StreamText and object 5 the information dictionary with
        // Title; the trailer points /Info at 5.
        const std::string plain = OnePageFixture()
                                      .Stream(4, "", StreamText)
                                      .Object(5, "<< /Title (" + std::string(Title) + ") >>")
                                      .Table("/Root 1 0 R /Info 5 0 R")
                                      .Bytes();
        DErezaZOZ0816 engine;
        DErezaZOZMemoryStream stream(plain);
        EXPECT_EQ(engine.LoadDocumentStream(stream, u""), 1);
        // All eight permission flags are 0; whether removal succeeds depends here only on which
        // password is given.
        EXPECT_EQ(engine.ProtectDocument(test.Owner, test.User, test.Level,
                                         TPDFEngine::MakePermissionSet(0, 0, 0, 0, 0, 0, 0, 0)),
                  1);
        // The engine takes paths as UTF-16 text, hence the conversion.
        std::u16string path = Utf8ToText((Folder / "protected.pdf").string());
        EXPECT_EQ(engine.SaveDocumentFile(path), 1);
        return path;
    }

    fs::path Folder;
};

TEST_P(UnprotectionTest, OnlyTheOwnerPasswordTakesTheProtectionOff)
{
    const TUnprotectCase& test = GetParam();
    const std::u16string protectedPath = ProtectedFile(test);
    // The title must not appear in the protected file, which shows that the information string was
    // encrypted.
    ASSERT_EQ(FileContents(TextToUtf8(protectedPath)).find(Title), std::string::npos);
    DErezaZOZ0816 engine;
    // Either password opens the file, so loading succeeds even in the cases where removal is
    // refused.
    ASSERT_EQ(engine.LoadDocumentFile(protectedPath, test.Password), 1);
    ASSERT_EQ(engine.IsProtected(), 1);
    ASSERT_EQ(engine.RemoveProtection(test.Password), test.Removed ? 1 : 0);
    if (!test.Removed) {
        // A refused removal reports PDF_ERROR_NOT_OWNER and leaves the document protected.
        EXPECT_EQ(engine.LastError(), PDF_ERROR_NOT_OWNER);
        EXPECT_EQ(engine.IsProtected(), 1);
        return;
    }
    EXPECT_EQ(engine.IsProtected(), 0);
    const fs::path plainPath = Folder / "plain.pdf";
    ASSERT_EQ(engine.SaveDocumentFile(Utf8ToText(plainPath.string())), 1);
    const std::string written = FileContents(plainPath);
    EXPECT_NE(written.find(StreamText), std::string::npos);
    EXPECT_NE(written.find(Title), std::string::npos);
    // No /Encrypt key anywhere in the saved file, besides the stream and title now showing in
    // plain form.
    EXPECT_EQ(written.find("/Encrypt"), std::string::npos);
    // Opening with an empty password proves the saved file needs none, and its single page
    // survived.
    DErezaZOZ0816 reopened;
    ASSERT_EQ(reopened.LoadDocumentFile(Utf8ToText(plainPath.string()), u""), 1);
    EXPECT_EQ(reopened.IsProtected(), 0);
    EXPECT_EQ(reopened.CountPages(), 1);
}

// A file locked with a user password alone takes its owner key from that
// password, at every revision (levels 0-4 are revisions 2-6).
INSTANTIATE_TEST_SUITE_P(
    EveryLevel, UnprotectionTest,
    ::testing::Values(TUnprotectCase{"R2UserOnly", 0, u"", u"u", u"u", true},
                      TUnprotectCase{"R3UserOnly", 1, u"", u"u", u"u", true},
                      TUnprotectCase{"R4UserOnly", 2, u"", u"u", u"u", true},
                      TUnprotectCase{"R5UserOnly", 3, u"", u"u", u"u", true},
                      TUnprotectCase{"R6UserOnly", 4, u"", u"u", u"u", true},
                      TUnprotectCase{"R2Owner", 0, u"o", u"u", u"o", true},
                      TUnprotectCase{"R4Owner", 2, u"o", u"u", u"o", true},
                      TUnprotectCase{"R6Owner", 4, u"o", u"u", u"o", true},
                      TUnprotectCase{"R6OwnerEmptyUser", 4, u"o", u"", u"o", true},
                      TUnprotectCase{"R2UserOfOwned", 0, u"o", u"u", u"u", false},
                      TUnprotectCase{"R3UserOfOwned", 1, u"o", u"u", u"u", false},
                      TUnprotectCase{"R4UserOfOwned", 2, u"o", u"u", u"u", false},
                      TUnprotectCase{"R5UserOfOwned", 3, u"o", u"u", u"u", false},
                      TUnprotectCase{"R6UserOfOwned", 4, u"o", u"u", u"u", false},
                      TUnprotectCase{"R6EmptyUserOfOwned", 4, u"o", u"", u"", false}),
    [](const ::testing::TestParamInfo<TUnprotectCase>& info) { return info.param.Name; });

// A document that is not protected has nothing to take off.
TEST(Unprotection, AnUnprotectedDocumentStaysAsItIs)
{
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream stream(OnePageFixture().Table("/Root 1 0 R").Bytes());
    ASSERT_EQ(engine.LoadDocumentStream(stream, u""), 1);
    // Removing protection from an unprotected document succeeds whatever password is given, and
    // records no error.
    EXPECT_EQ(engine.RemoveProtection(u"anything"), 1);
    EXPECT_EQ(engine.LastError(), PDF_ERROR_NONE);
    EXPECT_EQ(engine.IsProtected(), 0);
}

// The protection of a file refused for want of its password can still be
// read, and the producer comes from the information or the XMP packet.
TEST(Unprotection, ProtectionFactsOfARefusedFile)
{
    DErezaZOZ0816 source;
    DErezaZOZMemoryStream plain(OnePageFixture()
                                    .Object(4, "<< /Producer (Fixture Maker) >>")
                                    .Table("/Root 1 0 R /Info 4 0 R")
                                    .Bytes());
    ASSERT_EQ(source.LoadDocumentStream(plain, u""), 1);
    // Level 2 with only the first flag set; the facts below show level 2 is revision 4 with a
    // 128-bit AES key.
    ASSERT_EQ(source.ProtectDocument(u"o", u"u", 2,
                                     TPDFEngine::MakePermissionSet(1, 0, 0, 0, 0, 0, 0, 0)),
              1);
    const fs::path path =
        fs::temp_directory_path() / ("davova-facts-" + std::to_string(getpid()) + ".pdf");
    ASSERT_EQ(source.SaveDocumentFile(Utf8ToText(path.string())), 1);
    DErezaZOZ0816 engine;
    // Loading fails without the user password "u", yet LastLoadProtection still describes the
    // file's protection.
    EXPECT_EQ(engine.LoadDocumentFile(Utf8ToText(path.string()), u""), 0);
    const TProtectionFacts& facts = engine.LastLoadProtection();
    EXPECT_TRUE(facts.Protected);
    EXPECT_TRUE(facts.Supported);
    EXPECT_EQ(facts.Revision, 4);
    EXPECT_EQ(facts.KeyLength, 128);
    EXPECT_TRUE(facts.Aes);
    // The mask keeps eight permission bits, and of those only 0x4, set by the single 1 given to
    // MakePermissionSet, must be on.
    EXPECT_EQ(facts.Permissions & 0xF3C, 0x4);
    // Once loaded with the user password, the producer is read from the information dictionary.
    ASSERT_EQ(engine.LoadDocumentFile(Utf8ToText(path.string()), u"u"), 1);
    EXPECT_EQ(engine.Producer(), u"Fixture Maker");
    fs::remove(path);
}

TEST(Unprotection, TheProducerOfTheXmpPacketWhenTheInformationHasNone)
{
    // The producer value holds the entity "&amp;", which must come back decoded as "&".
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description "
                               "pdf:Producer='XMP &amp; Co'/></rdf:RDF></x:xmpmeta>";
    TPdfFixture pdf;
    // The catalog points /Metadata at stream 4 and there is no /Info at all, so the producer can
    // come only from the XMP packet.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
        .Stream(4, "/Type /Metadata /Subtype /XML", packet);
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream stream(pdf.Table("/Root 1 0 R").Bytes());
    ASSERT_EQ(engine.LoadDocumentStream(stream, u""), 1);
    EXPECT_EQ(engine.Producer(), u"XMP & Co");
}

} // namespace
