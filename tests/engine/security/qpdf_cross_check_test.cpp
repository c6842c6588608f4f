// Checks the security handler against an independent implementation: files
// encrypted by qpdf must open here with the key qpdf reports, and files
// protected here must open in qpdf with the same key and decrypt there.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/security/hex_bytes.h"
#include "engine/security/opening.h"
#include "engine/security/protection.h"
#include "engine/security/security_test_support.h"

namespace {

class QpdfCrossCheck : public testing::Test
{
protected:
    // Every test is skipped, not failed, when the qpdf tool is not available.
    void SetUp() override
    {
        if (!QpdfAvailable())
            GTEST_SKIP() << "qpdf is not installed";
    }

    // Removes every scratch file the test created, whether the test passed or not.
    void TearDown() override
    {
        for (const std::string& path : Scratch)
            std::remove(path.c_str());
    }

    std::string NewScratchFile()
    {
        // Names each file by its index in Scratch, so every call within a test gets a new path.
        Scratch.push_back(ScratchPath(std::to_string(Scratch.size()) + ".pdf"));
        return Scratch.back();
    }

    // qpdf's view of a file opened with password: status, and its output.
    static TToolResult Qpdf(const std::string& options, const std::string& password,
                            const std::string& path)
    {
        // Password and path are both shell-quoted; stderr is merged into the output so that qpdf's
        // messages reach both the failure text and the parsing below.
        return RunTool("qpdf " + options + " --password=" + ShellQuote(password) + " " +
                       ShellQuote(path) + " 2>&1");
    }

    static std::string ReportedKey(const std::string& output)
    {
        // Reads the hex digits after the label; with no label, or no digits after it, returns
        // "(none)", which never equals a hex key.
        const std::string label = "Encryption key = ";
        std::size_t at = output.find(label);
        if (at == std::string::npos)
            return "(none)";
        at += label.size();
        std::size_t end = at;
        while (end < output.size() && std::isxdigit(static_cast<unsigned char>(output[end])))
            ++end;
        return end > at ? output.substr(at, end - at) : "(none)";
    }

    // Paths made by NewScratchFile, deleted in TearDown.
    std::vector<std::string> Scratch;
};

struct TQpdfCase
{
    std::string Options;
    // The revision the file must report once it is read.
    std::int32_t Revision;
    std::string User;
    std::string Owner;
};

// The encryption dictionary and ID of a file qpdf encrypted, in a fresh
// document, plus the file key qpdf reports.
struct TQpdfFile
{
    std::unique_ptr<TPDFDocument> Document = std::make_unique<TPDFDocument>();
    std::string FileKeyHex;
};

TEST_F(QpdfCrossCheck, FilesEncryptedByQpdfOpenWithItsKey)
{
    // The options follow the user and owner passwords in qpdf's --encrypt. They cover RC4 at
    // revisions 2 and 3, RC4 forced to V 4, AES-128, and AES-256 at revisions 5 and 6, with
    // restricted permissions, clear metadata, empty user passwords and a long password.
    const TQpdfCase cases[] = {
        {"40", 2, "user pw", "owner pw"},
        {"40 --print=n --modify=n --extract=n --annotate=n", 2, "user pw", "owner pw"},
        {"128 --use-aes=n", 3, "user pw", "owner pw"},
        {"128 --use-aes=n --print=low --extract=n --assemble=n", 3, "user pw", "owner pw"},
        {"128 --use-aes=n --force-V4", 4, "user pw", "owner pw"},
        {"128 --use-aes=y", 4, "user pw", "owner pw"},
        {"128 --use-aes=y --modify=none --accessibility=n", 4, "", "owner pw"},
        {"128 --use-aes=y --cleartext-metadata", 4, "user pw", "owner pw"},
        {"256 --force-R5", 5, "user pw", "owner pw"},
        {"256 --force-R5 --print=none", 5, "", "owner pw"},
        {"256", 6, "user pw", "owner pw"},
        {"256 --cleartext-metadata --modify=form", 6, "a much longer user password of many words",
         "owner pw"},
    };
    for (const TQpdfCase& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::string path = NewScratchFile();
        // --allow-weak-crypto lets qpdf write the RC4 cases, and --empty starts from an empty PDF.
        const TToolResult made =
            RunTool("qpdf --allow-weak-crypto --empty --encrypt " + ShellQuote(c.User) + " " +
                    ShellQuote(c.Owner) + " " + c.Options + " -- " + ShellQuote(path) + " 2>&1");
        ASSERT_EQ(made.Status, 0) << made.Output;

        TQpdfFile file;
        TPDFDocument& document = *file.Document;
        TPDFStructure& store = document.ObjectStore;
        // The trailer that qpdf prints is parsed with this engine's own parser.
        const std::string trailerText = Qpdf("--show-object=trailer", c.Owner, path).Output;
        auto* trailer = PDFCast<TPDFDictionary>(store.ParseObject(trailerText).Object);
        ASSERT_NE(trailer, nullptr) << trailerText;
        const auto* encryptRef = PDFCast<TPDFIndRef>(trailer->GetValue("Encrypt", false));
        ASSERT_NE(encryptRef, nullptr) << trailerText;
        // The number of the Encrypt reference selects the dictionary to print; that dictionary is
        // parsed and stored as an indirect object.
        const std::string encryptText =
            Qpdf("--show-object=" + std::to_string(encryptRef->RefNumber()), c.Owner, path).Output;
        TPDFObject* encrypt = store.ParseObject(encryptText).Object;
        ASSERT_TRUE(encrypt->Is(TPDFKind::Dictionary)) << encryptText;
        // The ID is copied because the file key depends on its first element.
        document.Trailer->SetValue("ID", trailer->GetValue("ID", false));
        document.Trailer->SetValue("Encrypt", document.AddIndirect(encrypt));
        const std::string key =
            ReportedKey(Qpdf("--show-encryption --show-encryption-key", c.Owner, path).Output);

        ASSERT_EQ(IsProtected(document), 1) << encryptText;
        EXPECT_EQ(document.Revision, c.Revision);
        Authenticate(document, c.User);
        EXPECT_TRUE(document.UserAuthenticated);
        // After either password, ObjectKeyBase must match qpdf's reported key byte for byte.
        EXPECT_EQ(ToHex(document.ObjectKeyBase), key);
        Authenticate(document, c.Owner);
        EXPECT_TRUE(document.OwnerAuthenticated);
        EXPECT_EQ(ToHex(document.ObjectKeyBase), key);
        // A wrong password afterwards must clear both flags.
        Authenticate(document, std::string("neither"));
        EXPECT_FALSE(document.UserAuthenticated || document.OwnerAuthenticated);
    }
}

// Typed non-ASCII passwords: qpdf takes them as UTF-8 and stores
// PDFDocEncoding bytes below revision 5; both must meet our conversion.
TEST_F(QpdfCrossCheck, TypedPasswordsMatchQpdfsBytes)
{
    const std::u16string user = u"gr\u00FC\u00DFe \u20AC";
    // qpdf is given userUtf8, while Authenticate gets the UTF-16 form, so Authenticate's
    // conversion must produce the bytes qpdf stored: PDFDocEncoding for the revision-4 case and
    // UTF-8 for the revision-6 case.
    const std::string userUtf8 = "gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x82\xAC";
    for (const std::string options : {"128 --use-aes=y", "256"}) {
        SCOPED_TRACE(options);
        const std::string path = NewScratchFile();
        // No --allow-weak-crypto flag here, since both cases use AES.
        const TToolResult made = RunTool("qpdf --empty --encrypt " + ShellQuote(userUtf8) +
                                         " owner " + options + " -- " + ShellQuote(path) + " 2>&1");
        ASSERT_EQ(made.Status, 0) << made.Output;
        TPDFDocument document;
        TPDFStructure& store = document.ObjectStore;
        auto* trailer = PDFCast<TPDFDictionary>(
            store.ParseObject(Qpdf("--show-object=trailer", "owner", path).Output).Object);
        ASSERT_NE(trailer, nullptr);
        const auto* encryptRef = PDFCast<TPDFIndRef>(trailer->GetValue("Encrypt", false));
        ASSERT_NE(encryptRef, nullptr);
        TPDFObject* encrypt =
            store
                .ParseObject(
                    Qpdf("--show-object=" + std::to_string(encryptRef->RefNumber()), "owner", path)
                        .Output)
                .Object;
        document.Trailer->SetValue("ID", trailer->GetValue("ID", false));
        document.Trailer->SetValue("Encrypt", document.AddIndirect(encrypt));
        Authenticate(document, user);
        EXPECT_TRUE(document.UserAuthenticated);
    }
}

struct TLockCase
{
    const char* Name;
    int Level;
    std::string Owner;
    std::string User;
};

TEST_F(QpdfCrossCheck, FilesProtectedHereOpenAndDecryptInQpdf)
{
    const TLockCase cases[] = {
        {"RC4 40-bit", 0, "owner pw", "user pw"},
        {"RC4 128-bit", 1, "owner pw", "user pw"},
        {"AES-128", 2, "owner pw", "user pw"},
        {"AES-256 revision 5", 3, "owner pw", "user pw"},
        {"AES-256 revision 6", 4, "owner pw", "user pw"},
        {"AES-128 without user password", 2, "owner pw", ""},
        {"AES-256 revision 5 without owner password", 3, "", "user pw"},
        {"AES-256 revision 6 without user password", 4, "owner pw", ""},
        {"AES-256 revision 6 with UTF-8 passwords", 4,
         "\xD0\xB2\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB5\xD1\x86",
         "\xE5\xAF\x86\xE7\xA0\x81 \xE2\x82\xAC"},
    };
    for (const TLockCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPDFDocument document;
        const TSmallDocument numbers = BuildSmallDocument(document);
        // Both groups set to 15 grant every permission.
        SetSecurity(document, c.Owner, c.User, c.Level, 15, 15);
        const std::string bytes = WriteSmallPdf(document);
        // Neither the page text nor the title may appear in the written bytes, which shows that
        // both streams and strings were encrypted.
        EXPECT_EQ(bytes.find(SmallDocumentText), std::string::npos);
        EXPECT_EQ(bytes.find(SmallDocumentTitle), std::string::npos);
        const std::string path = NewScratchFile();
        WriteFileBytes(path, bytes);

        // With an empty owner password, protection uses the user password in its place, so that is
        // the one qpdf should accept as owner.
        const std::string owner = c.Owner.empty() ? c.User : c.Owner;
        const TToolResult asOwner = Qpdf("--show-encryption --show-encryption-key", owner, path);
        EXPECT_EQ(asOwner.Status, 0) << asOwner.Output;
        const std::string revision = "R = " + std::to_string(document.Revision);
        EXPECT_NE(asOwner.Output.find(revision), std::string::npos) << asOwner.Output;
        EXPECT_NE(asOwner.Output.find("Supplied password is owner password"), std::string::npos)
            << asOwner.Output;
        // The key qpdf reports must equal the file key that protection derived.
        EXPECT_EQ(ReportedKey(asOwner.Output), ToHex(document.FileKey));
        // Only when an owner password is set can the user password be shown not to count as the
        // owner's.
        if (!c.Owner.empty()) {
            const TToolResult asUser =
                Qpdf("--show-encryption --show-encryption-key", c.User, path);
            EXPECT_EQ(asUser.Status, 0) << asUser.Output;
            EXPECT_EQ(asUser.Output.find("Supplied password is owner password"), std::string::npos)
                << asUser.Output;
            EXPECT_EQ(ReportedKey(asUser.Output), ToHex(document.FileKey));
        }
        if (!c.User.empty()) {
            // qpdf's --check exits with status 2 when it cannot open the file.
            EXPECT_EQ(Qpdf("--check", "", path).Status, 2)
                << "the empty password must not open the file";
        }

        // The decrypted Info object must show the title, and the filtered content stream must
        // equal the page text exactly.
        const TToolResult info =
            Qpdf("--show-object=" + std::to_string(numbers.Info), c.User, path);
        EXPECT_NE(info.Output.find(SmallDocumentTitle), std::string::npos) << info.Output;
        const TToolResult content =
            Qpdf("--show-object=" + std::to_string(numbers.Content) + " --filtered-stream-data",
                 c.User, path);
        EXPECT_EQ(content.Output, SmallDocumentText);
        const TToolResult check = Qpdf("--check", c.User, path);
        EXPECT_EQ(check.Status, 0) << check.Output;
    }
}

// Key length 56 is not offered when protecting, but files with it are read;
// qpdf confirms the 7-byte key and the 12-byte object keys. Only the user
// password is compared: below 128 bits, readers differ on how the owner key
// is hashed (qpdf, poppler and MuPDF rehash only the key's bytes, pdf.js and
// this engine the whole digest, as the standard's text reads).
TEST_F(QpdfCrossCheck, Rc4FileWithKeyLength56)
{
    TPDFDocument document;
    const TSmallDocument numbers = BuildSmallDocument(document);
    // The ID must exist before ComputeStandardKeys, since the file key depends on it.
    EnsureDocumentID(document);
    document.OwnerPassword = "owner";
    document.UserPassword = "user";
    document.PValue = -4;
    document.SecurityMode = 5;
    document.KeyLength = 56;
    document.Revision = 3;
    ComputeStandardKeys(document);
    TPDFStructure& store = document.ObjectStore;
    // The dictionary is built by hand because protection does not offer 56-bit keys; O and U come
    // from ComputeStandardKeys above.
    auto* encrypt = store.ParseObject("<</Filter/Standard/V 2/R 3/Length 56/P -4>>")
                        .Object->As<TPDFDictionary>();
    encrypt->SetValue("O", store.NewString(document.OValue, FormHex));
    encrypt->SetValue("U", store.NewString(document.UValue, FormHex));
    document.Trailer->SetValue("Encrypt", document.AddIndirect(encrypt));
    // The user password must open the hand-built dictionary and leave a 7-byte file key.
    Authenticate(document, std::string("user"));
    ASSERT_TRUE(document.UserAuthenticated);
    ASSERT_EQ(document.FileKey.size(), 7u);
    for (const auto& slot : document.Slots)
        slot->Plain = true;

    const std::string path = NewScratchFile();
    WriteFileBytes(path, WriteSmallPdf(document));
    const TToolResult shown = Qpdf("--show-encryption --show-encryption-key", "user", path);
    // Given only the user password, qpdf must report the same 7-byte key and recover the content
    // stream's text.
    EXPECT_EQ(ReportedKey(shown.Output), ToHex(document.FileKey)) << shown.Output;
    const TToolResult content =
        Qpdf("--show-object=" + std::to_string(numbers.Content) + " --filtered-stream-data", "user",
             path);
    EXPECT_EQ(content.Output, SmallDocumentText);
}

} // namespace
