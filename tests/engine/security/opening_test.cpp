/*
 * Tests how an encryption dictionary in the trailer is read and how passwords are checked against
 * it. Each test builds a TPDFDocument in one of two ways: it parses an Encrypt dictionary into the
 * trailer, or it protects a document with SetSecurity and reads it back through ReopenSecurity.
 * IsProtected then fills the document's security fields, and Authenticate, CheckUserPassword or
 * CheckOwnerPassword decide access. IsProtected is expected to give 0 without an Encrypt entry, 1
 * for a standard dictionary it can handle and 2 for anything else. Authenticate may be called
 * repeatedly on one document, and each call replaces the previous outcome.
 */
#include "engine/security/opening.h"

#include <gtest/gtest.h>

#include "engine/password_bytes.h"
#include "engine/security/object_encryption.h"
#include "engine/security/protection.h"
#include "engine/security/security_test_support.h"

namespace {

// Hex strings of 64 and 96 digits, which read as 32 and 48 bytes: the sizes of O and U in RC4 or
// AES-128 dictionaries and in AES-256 dictionaries.
const std::string Hex32 = "<" + std::string(64, 'a') + ">";
const std::string Hex48 = "<" + std::string(96, 'b') + ">";

// Routes both strings and streams through StdCF; extra is appended inside StdCF after the method
// name, so a caller passes a /Length entry there.
std::string CryptFilterDict(const std::string& method, const std::string& extra = "")
{
    return "/StrF/StdCF/StmF/StdCF/CF<</StdCF<</AuthEvent/DocOpen/CFM/" + method + extra + ">>>>";
}

TEST(Opening, ReadSecurityRecognisesSupportedHandlers)
{
    struct Case
    {
        const char* Name;
        std::string Entries; // inside << >>, after /Filter/Standard
        // Expected IsProtected result; KeyLength is in bits, and CryptMethod is 0, 1 or 2 for RC4,
        // AESV2 and AESV3, as the cases below set them.
        int Protection;
        std::int32_t KeyLength;
        std::uint8_t CryptMethod;
        bool MetadataEncrypted;
    };
    // A crypt-filter Length counts bytes, so /Length 16 yields 128 bits and /Length 32 yields 256.
    // AESV2 without Length still gives 128, while V2 without Length falls back to 40, and at V 2 a
    // missing Length leaves KeyLength at 0. Filters that clash with the version, a missing CF, or
    // Identity for strings are all reported as 2, with key length and method left at 0.
    const Case cases[] = {
        {"RC4 40-bit", "/V 1/R 2", 1, 40, 0, true},
        {"RC4 V1 R3 takes Length", "/V 1/R 3/Length 128", 1, 128, 0, true},
        {"RC4 56-bit", "/V 2/R 3/Length 56", 1, 56, 0, true},
        {"RC4 V2 without Length", "/V 2/R 3", 1, 0, 0, true},
        {"AES-128", "/V 4/R 4" + CryptFilterDict("AESV2", "/Length 16"), 1, 128, 1, true},
        {"AES-128 without Length", "/V 4/R 4" + CryptFilterDict("AESV2"), 1, 128, 1, true},
        {"RC4 crypt filter", "/V 4/R 4" + CryptFilterDict("V2", "/Length 16"), 1, 128, 0, true},
        {"RC4 crypt filter without Length", "/V 4/R 4" + CryptFilterDict("V2"), 1, 40, 0, true},
        {"clear metadata", "/V 4/R 4/EncryptMetadata false" + CryptFilterDict("AESV2"), 1, 128, 1,
         false},
        {"AES-256 R5", "/V 5/R 5" + CryptFilterDict("AESV3", "/Length 32"), 1, 256, 2, true},
        {"AES-256 R6", "/V 5/R 6" + CryptFilterDict("AESV3", "/Length 32"), 1, 256, 2, true},
        {"identity strings", "/V 4/R 4/StrF/Identity/StmF/StdCF/CF<</StdCF<</CFM/AESV2>>>>", 2, 0,
         0, true},
        {"no crypt filters", "/V 4/R 4/StrF/StdCF/StmF/StdCF", 2, 0, 0, true},
        {"AESV2 at version 5", "/V 5/R 6" + CryptFilterDict("AESV2"), 2, 0, 0, true},
        {"AESV3 at version 4", "/V 4/R 4" + CryptFilterDict("AESV3"), 2, 0, 0, true},
        {"unknown crypt filter method", "/V 4/R 4" + CryptFilterDict("None"), 2, 0, 0, true},
        {"version 3", "/V 3/R 3", 2, 0, 0, true},
        {"revision 4 at version 1", "/V 1/R 4", 2, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPDFDocument document;
        const std::string text =
            "<</Filter/Standard" + c.Entries + "/O" + Hex32 + "/U" + Hex32 + "/P -1340>>";
        document.Trailer->SetValue("Encrypt", document.ObjectStore.ParseObject(text).Object);
        EXPECT_EQ(IsProtected(document), c.Protection);
        EXPECT_EQ(document.KeyLength, c.KeyLength);
        EXPECT_EQ(document.CryptMethod, c.CryptMethod);
        EXPECT_EQ(document.MetadataEncrypted, c.MetadataEncrypted);
        EXPECT_EQ(document.PValue, -1340);
        // O is kept only for a supported dictionary; otherwise it stays empty.
        EXPECT_EQ(document.StoredO.size(), c.Protection == 1 ? 32u : 0u);
    }
}

TEST(Opening, ReadSecurityOfOtherEncryptEntries)
{
    struct Case
    {
        const char* Name;
        std::string Encrypt; // empty: no entry
        int Protection;
        std::int32_t P;
    };
    // P is still read from another handler's dictionary (-4), but a dangling reference or a
    // non-dictionary leaves it at 0 and counts as unsupported.
    const Case cases[] = {
        {"no Encrypt entry", "", 0, 0},
        {"another security handler", "<</Filter/PubSec/V 1/R 2/P -4>>", 2, -4},
        {"reference to a missing object", "99 0 R", 2, 0},
        {"not a dictionary", "(Standard)", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPDFDocument document;
        if (!c.Encrypt.empty())
            document.Trailer->SetValue("Encrypt",
                                       document.ObjectStore.ParseObject(c.Encrypt).Object);
        EXPECT_EQ(IsProtected(document), c.Protection);
        EXPECT_EQ(document.PValue, c.P);
        // The empty password must open only the unencrypted document; unsupported encryption never
        // authenticates.
        Authenticate(document, std::string());
        EXPECT_EQ(document.UserAuthenticated, c.Protection == 0)
            << "only an unencrypted file opens";
    }
}

TEST(Opening, AesV3ReadsTheExtraValuesAndTheReferenceNumber)
{
    TPDFDocument document;
    const std::string text = "<</Filter/Standard/V 5/R 6" + CryptFilterDict("AESV3") + "/O" +
                             Hex48 + "/U" + Hex48 + "/OE" + Hex32 + "/UE" + Hex32 +
                             "/Perms<0102030405060708090a0b0c0d0e0f10>/P -4>>";
    // Encrypt is stored as an indirect object here so that its object number can be compared with
    // EncryptObjectNumber.
    TPDFIndRef* reference = document.AddIndirect(document.ObjectStore.ParseObject(text).Object);
    document.Trailer->SetValue("Encrypt", reference);
    ASSERT_EQ(IsProtected(document), 1);
    EXPECT_EQ(document.EncryptObjectNumber, reference->RefNumber());
    EXPECT_EQ(document.Revision, 6);
    // At revision 6, U is 48 bytes, OE and UE are 32, and Perms is one 16-byte block.
    EXPECT_EQ(document.StoredU.size(), 48u);
    EXPECT_EQ(document.StoredOE.size(), 32u);
    EXPECT_EQ(document.StoredUE.size(), 32u);
    EXPECT_EQ(document.StoredPerms.size(), 16u);
}

// Opening runs Authenticate twice: without a password, then with the one
// supplied; only the second outcome counts.
TEST(Opening, OnlyTheLastAuthenticationCounts)
{
    TPDFDocument document;
    // Owner password "boss", empty user password, level 1, no permission groups.
    SetSecurity(document, "boss", "", 1, 0, 0);
    auto reopened = ReopenSecurity(document);
    Authenticate(*reopened, std::string());
    EXPECT_TRUE(reopened->UserAuthenticated);
    EXPECT_TRUE(CanDecrypt(*reopened));
    Authenticate(*reopened, std::string("not it"));
    // A wrong password clears the flags left by the earlier successful call.
    EXPECT_FALSE(reopened->UserAuthenticated || reopened->OwnerAuthenticated);
    EXPECT_FALSE(CanDecrypt(*reopened));
    Authenticate(*reopened, std::string("boss"));
    EXPECT_TRUE(reopened->OwnerAuthenticated);
    // The owner password must recover the same file key that the protecting document derived.
    EXPECT_EQ(reopened->ObjectKeyBase, document.FileKey);
}

TEST(Opening, UnprotectedDocumentOpensOnlyWithoutPassword)
{
    TPDFDocument document;
    EXPECT_EQ(IsProtected(document), 0);
    // With no Encrypt entry, only the empty password is a valid user password, and no owner
    // password is accepted.
    EXPECT_TRUE(CheckUserPassword(document, ""));
    EXPECT_FALSE(CheckUserPassword(document, "x"));
    EXPECT_FALSE(CheckOwnerPassword(document, "x"));
}

// A 56-bit RC4 file: a 7-byte file key and 12-byte object keys, whichever
// password opens it.
TEST(Opening, Rc4KeyLengthFromTheDictionary)
{
    TPDFDocument source;
    // Both documents carry the same ID because the file key depends on it; source supplies the O
    // and U values that the second document is then given.
    source.Trailer->SetValue(
        "ID", source.ObjectStore.ParseObject("[<00112233445566778899aabbccddeeff><00>]").Object);
    source.OwnerPassword = "owner";
    source.UserPassword = "user";
    source.PValue = -3904;
    source.SecurityMode = 5;
    source.KeyLength = 56;
    source.Revision = 3;
    ComputeStandardKeys(source);
    // 56 bits is 7 bytes.
    ASSERT_EQ(source.FileKey.size(), 7u);

    TPDFDocument document;
    TPDFStructure& store = document.ObjectStore;
    document.Trailer->SetValue(
        "ID", store.ParseObject("[<00112233445566778899aabbccddeeff><00>]").Object);
    TPDFDictionary* encrypt = store.ParseObject("<</Filter/Standard/V 2/R 3/Length 56/P -3904>>")
                                  .Object->As<TPDFDictionary>();
    encrypt->SetValue("O", store.NewString(source.OValue, FormHex));
    encrypt->SetValue("U", store.NewString(source.UValue, FormHex));
    document.Trailer->SetValue("Encrypt", document.AddIndirect(encrypt));
    // One document is authenticated twice, so the second pass must not depend on state left by the
    // first.
    for (const std::string password : {"user", "owner"}) {
        Authenticate(document, password);
        EXPECT_TRUE(document.UserAuthenticated || document.OwnerAuthenticated) << password;
        EXPECT_EQ(document.FileKey, source.FileKey) << password;
        // An object key is the file key plus 5 bytes of object and generation number: 7 + 5 = 12,
        // below the 16-byte cap.
        EXPECT_EQ(GetObjectKey(document, 2, 0).size(), 12u);
    }
}

// Passwords typed as text become PDFDocEncoding bytes at revisions 2-4 and
// UTF-8 at revisions 5 and 6, as when the file was protected.
TEST(Opening, TextPasswordsUseTheBytesOfTheFilesRevision)
{
    const std::u16string typed = u"p\u00E4ssw\u00F6rd \u20AC";
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        // PasswordBytesForLevel gives the bytes that protection stores for the typed text at that
        // level; Authenticate converts the UTF-16 text itself and must reach the same bytes.
        SetSecurity(document, "owner", PasswordBytesForLevel(typed, level), level, 0, 0);
        auto reopened = ReopenSecurity(document);
        Authenticate(*reopened, typed);
        EXPECT_TRUE(reopened->UserAuthenticated);
        // A different password at the same level must fail and clear the earlier success.
        Authenticate(*reopened, std::u16string(u"passwords"));
        EXPECT_FALSE(reopened->UserAuthenticated);
    }
}

} // namespace
