/*
 * Tests SetSecurity, which protects a document at levels 0 to 4: RC4 40-bit, RC4 128-bit, AES-128,
 * and AES-256 at revisions 5 and 6, as the layout cases show. Each test protects a fresh
 * TPDFDocument and then checks one result: the permission value, the Encrypt dictionary written
 * into the trailer, the ID, or the key material in FileKey, OValue, UValue, OEValue, UEValue and
 * PermsValue. Opening is checked through ReopenSecurity followed by Authenticate or the Check
 * functions, so every password path runs against what protection produced. TSeededRandom makes the
 * random parts repeatable where a test needs it.
 */
#include "engine/security/protection.h"

#include <gtest/gtest.h>

#include "engine/security/crypto_primitives.h"
#include "engine/security/hex_bytes.h"
#include "engine/security/opening.h"
#include "engine/security/security_test_support.h"

namespace {

// Passing true yields the dictionary behind the Encrypt reference; the cast gives null if that
// value is not a dictionary.
const TPDFDictionary* EncryptionDictionary(TPDFDocument& document)
{
    return PDFCast<TPDFDictionary>(document.Trailer->GetValue("Encrypt", true));
}

std::string StringValue(const TPDFDictionary* dict, std::string_view key)
{
    // Returns the raw bytes, or "(missing)" when the key is absent or is not a string, so a size
    // check on a missing value fails instead of dereferencing null.
    const auto* value = PDFCast<TPDFString>(dict->GetValue(key, false));
    return value != nullptr ? value->StringBytes() : "(missing)";
}

TEST(Protection, PermissionValueFollowsGroupsAndLevel)
{
    struct Case
    {
        int Level;
        // Permission groups as bit masks; 15 grants every permission in a group.
        std::uint8_t GroupA, GroupB;
        std::int32_t Expected;
    };
    // With no groups, level 0 clears bits 3-6 (counting from 1), giving -64 = FFFFFFC0. Higher
    // levels also clear bits 9-12, giving -3904 = FFFFF0C0. Granting everything gives -4 =
    // FFFFFFFC at every level.
    const Case cases[] = {
        {0, 0, 0, -64},
        {1, 0, 0, -3904},
        {2, 0, 0, -3904},
        {3, 0, 0, -3904},
        {0, 15, 15, -4},
        {1, 15, 15, -4},
        {2, 15, 15, -4},
        {3, 15, 15, -4},
        {0, 15, 0, -4},               // RC4 40-bit cannot withhold the group-B permissions
        {1, 1, 8, -1852},             // print and high-quality print only: FFFFF8C4
        {2, 2 | 8, 1 | 2 | 4, -2064}, // copy, comment, forms, accessibility, assemble: FFFFF7F0
    };
    for (const Case& c : cases) {
        TPDFDocument document;
        SetSecurity(document, "o", "u", c.Level, c.GroupA, c.GroupB);
        EXPECT_EQ(document.PValue, c.Expected)
            << "level " << c.Level << " A " << int(c.GroupA) << " B " << int(c.GroupB);
        // The written P entry must print as the same signed decimal.
        EXPECT_EQ(EncryptionDictionary(document)->GetValue("P", false)->WriteText(),
                  std::to_string(c.Expected));
    }
}

TEST(Protection, EncryptionDictionaryLayoutPerLevel)
{
    struct Case
    {
        int Level;
        std::vector<std::string> Keys;
        int V, R, Length;
        std::string Method;
        std::size_t OuSize;
    };
    // Length is absent at level 0 and reads as 0; O and U are 32 bytes below AES-256 and 48 bytes
    // at levels 3 and 4.
    const Case cases[] = {
        {0, {"Filter", "V", "R", "O", "U", "P"}, 1, 2, 0, "", 32},
        {1, {"Filter", "V", "R", "Length", "O", "U", "P"}, 2, 3, 128, "", 32},
        {2,
         {"Filter", "V", "R", "Length", "StrF", "StmF", "CF", "O", "U", "P"},
         4,
         4,
         128,
         "AESV2",
         32},
        {3,
         {"Filter", "V", "R", "Length", "StrF", "StmF", "CF", "O", "U", "OE", "UE", "Perms", "P"},
         5,
         5,
         256,
         "AESV3",
         48},
        {4,
         {"Filter", "V", "R", "Length", "StrF", "StmF", "CF", "O", "U", "OE", "UE", "Perms", "P"},
         5,
         6,
         256,
         "AESV3",
         48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.Level));
        TPDFDocument document;
        BuildSmallDocument(document);
        // The Encrypt dictionary is expected to take the next free object number, and Size to grow
        // past it.
        const std::int32_t nextNumber = document.SlotCount() + 1;
        EXPECT_TRUE(SetSecurity(document, "owner", "user", c.Level, 15, 15));

        const auto* reference = PDFCast<TPDFIndRef>(document.Trailer->GetValue("Encrypt", false));
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->RefNumber(), nextNumber);
        EXPECT_EQ(document.EncryptObjectNumber, nextNumber);
        EXPECT_EQ(document.Trailer->GetInteger("Size", 0), nextNumber + 1);

        const TPDFDictionary* dict = EncryptionDictionary(document);
        std::vector<std::string> keys;
        // Keys are collected in stored order, so the expected lists also fix the order in which
        // protection writes them.
        for (std::int32_t i = 0; i < dict->EntryCount(); ++i)
            keys.push_back(dict->EntryAt(i).Key->NameText());
        EXPECT_EQ(keys, c.Keys);
        EXPECT_EQ(dict->GetValue("Filter", false)->WriteText(), "/Standard");
        EXPECT_EQ(dict->GetInteger("V", 0), c.V);
        EXPECT_EQ(dict->GetInteger("R", 0), c.R);
        EXPECT_EQ(dict->GetInteger("Length", 0), c.Length);
        // Whichever of these strings exist must be written as hex, since they hold binary bytes.
        for (const char* key : {"O", "U", "OE", "UE", "Perms"}) {
            if (const auto* value = PDFCast<TPDFString>(dict->GetValue(key, false))) {
                EXPECT_EQ(value->StringForm(), FormHex) << key;
            }
        }
        EXPECT_EQ(StringValue(dict, "O").size(), c.OuSize);
        EXPECT_EQ(StringValue(dict, "U").size(), c.OuSize);
        if (!c.Method.empty()) {
            const auto* filters = PDFCast<TPDFDictionary>(dict->GetValue("CF", false));
            ASSERT_NE(filters, nullptr);
            const auto* filter = PDFCast<TPDFDictionary>(filters->GetValue("StdCF", false));
            ASSERT_NE(filter, nullptr);
            // The StdCF Length is in bytes (128 / 8 = 16, 256 / 8 = 32); comparing the written
            // text also checks the entry order.
            EXPECT_EQ(filter->WriteText(),
                      dict->Store()
                          ->ParseObject("<</AuthEvent/DocOpen/Length " +
                                        std::to_string(c.Length / 8) + "/CFM/" + c.Method + ">>")
                          .Object->WriteText());
        }
        EXPECT_EQ(IsProtected(document), 1);
        // Right after protecting, the document counts as opened by its owner.
        EXPECT_TRUE(document.OwnerAuthenticated);
    }
}

TEST(Protection, EachLevelOpensWithBothPasswordsAndRefusesAWrongOne)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // The seed differs per level, so each level gets its own reproducible random bytes while
        // seeded is alive.
        TSeededRandom seeded(static_cast<std::uint32_t>(level + 100));
        TPDFDocument document;
        BuildSmallDocument(document);
        SetSecurity(document, "the owner", "the user", level, 5, 3);
        const std::string fileKey = document.FileKey;
        // Key sizes per level: 40 bits is 5 bytes, 128 bits is 16, 256 bits is 32.
        EXPECT_EQ(fileKey.size(),
                  std::vector<std::size_t>({5, 16, 16, 32, 32})[static_cast<std::size_t>(level)]);

        auto reopened = ReopenSecurity(document);
        ASSERT_EQ(IsProtected(*reopened), 1);
        Authenticate(*reopened, std::string("the user"));
        EXPECT_TRUE(reopened->UserAuthenticated);
        EXPECT_FALSE(reopened->OwnerAuthenticated);
        EXPECT_EQ(reopened->ObjectKeyBase, fileKey);

        Authenticate(*reopened, std::string("the owner"));
        // The owner password sets only the owner flag and replaces the user result.
        EXPECT_FALSE(reopened->UserAuthenticated);
        EXPECT_TRUE(reopened->OwnerAuthenticated);
        EXPECT_EQ(reopened->ObjectKeyBase, fileKey);

        // Empty, differing in case, and with a trailing space: each must fail and leave
        // ObjectKeyBase empty.
        for (const std::string wrong : {"", "the User", "the owner "}) {
            Authenticate(*reopened, wrong);
            EXPECT_FALSE(reopened->UserAuthenticated || reopened->OwnerAuthenticated)
                << "\"" << wrong << "\"";
            EXPECT_EQ(reopened->ObjectKeyBase, "");
        }
    }
}

// Without an owner password the user password takes its place at every
// level, so the empty password never grants owner access.
TEST(Protection, EmptyOwnerPasswordIsReplacedByTheUserPassword)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        SetSecurity(document, "", "secret", level, 0, 0);
        auto reopened = ReopenSecurity(document);
        // The empty password opens neither as owner nor as user, while the user password passes
        // the owner check and recovers the same file key.
        EXPECT_FALSE(CheckOwnerPassword(*reopened, ""));
        EXPECT_FALSE(CheckUserPassword(*reopened, ""));
        EXPECT_TRUE(CheckOwnerPassword(*reopened, "secret"));
        EXPECT_EQ(reopened->FileKey, document.FileKey);
        Authenticate(*reopened, std::string());
        EXPECT_FALSE(reopened->UserAuthenticated || reopened->OwnerAuthenticated);
    }
}

TEST(Protection, EmptyPasswordsOpenWithoutPassword)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        SetSecurity(document, "", "", level, 0, 0);
        // A U value is written even with both passwords empty, and the empty password then
        // authenticates against it.
        EXPECT_FALSE(document.UValue.empty());
        auto reopened = ReopenSecurity(document);
        Authenticate(*reopened, std::string());
        EXPECT_TRUE(reopened->UserAuthenticated);
        EXPECT_EQ(reopened->ObjectKeyBase, document.FileKey);
    }
}

// Levels 0-2 pad passwords to 32 bytes, levels 3 and 4 cut them at 127.
TEST(Protection, OnlyThePasswordPrefixCounts)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // 32 bytes below AES-256, 127 bytes at levels 3 and 4.
        const std::size_t limit = level >= 3 ? 127 : 32;
        const std::string prefix(limit, 'p');
        TPDFDocument document;
        SetSecurity(document, "owner " + prefix, prefix + "-user", level, 0, 0);
        auto reopened = ReopenSecurity(document);
        EXPECT_TRUE(CheckUserPassword(*reopened, prefix));
        // Bytes past the limit are ignored, but dropping one byte of the prefix changes the
        // password.
        EXPECT_TRUE(CheckUserPassword(*reopened, prefix + "-anything"));
        EXPECT_FALSE(CheckUserPassword(*reopened, prefix.substr(1)));
    }
}

// Encrypted files must carry an ID, so protection creates one at every level.
TEST(Protection, DocumentIdIsCreatedWhenMissing)
{
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        SetSecurity(document, "o", "u", level, 0, 0);
        const auto* ids = PDFCast<TPDFArray>(document.Trailer->GetValue("ID", false));
        ASSERT_NE(ids, nullptr);
        ASSERT_EQ(ids->ElementCount(), 2);
        // Both ID elements must be equal, 16 bytes long and written as hex.
        EXPECT_EQ(ids->ElementAt(0), ids->ElementAt(1));
        EXPECT_EQ(PDFCast<TPDFString>(ids->ElementAt(0))->StringBytes().size(), 16u);
        EXPECT_EQ(PDFCast<TPDFString>(ids->ElementAt(0))->StringForm(), FormHex);
    }
    TPDFDocument first;
    TPDFDocument second;
    SetSecurity(first, "o", "u", 1, 0, 0);
    SetSecurity(second, "o", "u", 1, 0, 0);
    // Passwords and level are the same, so the differing keys must come from what each protection
    // call creates itself, such as the ID.
    EXPECT_NE(first.FileKey, second.FileKey)
        << "two documents protected alike must not share a file key";
}

// An ID read from the input stays, and its first element enters the key.
TEST(Protection, ExistingIdIsKeptAndKeysTheFile)
{
    auto protectWithId = [](TPDFDocument& document, const std::string& first) {
        TPDFStructure& store = document.ObjectStore;
        TPDFArray* ids =
            store.NewArrayOf({store.NewString(first, FormHex), store.NewString("second", FormHex)});
        document.Trailer->SetValue("ID", ids);
        SetSecurity(document, "o", "u", 2, 0, 0);
        // The existing array object is kept, not replaced.
        EXPECT_EQ(document.Trailer->GetValue("ID", false), ids);
        return document.FileKey;
    };
    TPDFDocument a, b, c;
    const std::string keyA = protectWithId(a, "first element");
    // The same first element gives the same key; a different one changes it.
    EXPECT_EQ(protectWithId(b, "first element"), keyA);
    EXPECT_NE(protectWithId(c, "other element"), keyA);
}

TEST(Protection, Aes256PermsBlockCarriesThePermissions)
{
    for (int level : {3, 4}) {
        TPDFDocument document;
        SetSecurity(document, "o", "u", level, 1, 8);
        const std::string block =
            AesCbcDecryptRaw(document.FileKey, std::string(16, '\0'), document.PermsValue);
        ASSERT_EQ(block.size(), 16u);
        // P goes first in little-endian order, lowest byte first, followed by four 0xFF bytes and
        // four fixed bytes.
        const auto p = static_cast<std::uint32_t>(document.PValue);
        EXPECT_EQ(ToHex(block.substr(0, 12)),
                  ToHex(std::string{char(p & 0xFF), char(p >> 8 & 0xFF), char(p >> 16 & 0xFF),
                                    char(p >> 24)}) +
                      "ffffffff54616462")
            << "level " << level;
    }
}

// Level 3 hashes the password once with SHA-256 (revision 5); level 4 runs
// the iterated revision-6 hash over the same salts, for both passwords and
// for the keys that wrap the file key.
TEST(Protection, Level4HashesWithRevision6AndLevel3WithOneSha256)
{
    for (int level : {3, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        SetSecurity(document, "the owner", "the user", level, 0, 0);
        // Uses the revision-6 hash at level 4, and a single SHA-256 of password, salt and extra at
        // level 3.
        const auto hash = [level](const std::string& password, const std::string& salt,
                                  const std::string& extra) {
            return level == 4 ? ComputeR6Hash(password, salt, extra)
                              : Sha256Bytes(password + salt + extra);
        };
        // U and O each hold a 32-byte hash, an 8-byte validation salt at offset 32 and an 8-byte
        // key salt at offset 40; the owner hashes take all 48 bytes of U as extra input.
        const std::string& u = document.UValue;
        const std::string& o = document.OValue;
        const std::string zeroIv(16, '\0');
        EXPECT_EQ(ToHex(u.substr(0, 32)), ToHex(hash("the user", u.substr(32, 8), "")));
        EXPECT_EQ(ToHex(o.substr(0, 32)), ToHex(hash("the owner", o.substr(32, 8), u)));
        // Hashing with the key salt gives the key that unwraps UE, and likewise OE, back to the
        // file key.
        EXPECT_EQ(ToHex(AesCbcDecryptRaw(hash("the user", u.substr(40, 8), ""), zeroIv,
                                         document.UEValue)),
                  ToHex(document.FileKey));
        EXPECT_EQ(ToHex(AesCbcDecryptRaw(hash("the owner", o.substr(40, 8), u), zeroIv,
                                         document.OEValue)),
                  ToHex(document.FileKey));
        EXPECT_EQ(document.OEValue.size(), 32u);
        EXPECT_EQ(document.UEValue.size(), 32u);
    }
}

TEST(Protection, SameSeedGivesTheSameAes256Values)
{
    auto protect = [](std::uint32_t seed) {
        TSeededRandom seeded(seed);
        TPDFDocument document;
        SetSecurity(document, "o", "u", 3, 0, 0);
        return std::vector<std::string>{document.FileKey, document.UValue,  document.UEValue,
                                        document.OValue,  document.OEValue, document.PermsValue};
    };
    // The same seed must reproduce all six values.
    EXPECT_EQ(protect(7), protect(7));
    // Seed 8 runs between the two seed-7 runs, so any state carried from call to call would show
    // as a mismatch; every value must differ under the other seed.
    const auto other = protect(8);
    const auto first = protect(7);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_NE(first[i], other[i]) << "value " << i;
}

} // namespace
