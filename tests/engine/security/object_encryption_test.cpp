#include "engine/security/object_encryption.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine/security/crypto_primitives.h"
#include "engine/security/opening.h"
#include "engine/security/protection.h"
#include "engine/security/security_test_support.h"

namespace {

TEST(ObjectEncryption, ObjectKeysPerMethod)
{
    struct Case
    {
        const char* Name;
        std::uint8_t CryptMethod;
        std::uint8_t SecurityMode;
        std::size_t BaseLength;
        std::size_t KeyLength;
    };
    const Case cases[] = {
        {"RC4 40-bit", 0, 0, 5, 10},
        {"RC4 56-bit", 0, 5, 7, 12},
        {"RC4 128-bit", 0, 1, 16, 16},
        {"AES-128", 1, 2, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPDFDocument document;
        document.CryptMethod = c.CryptMethod;
        document.SecurityMode = c.SecurityMode;
        document.ObjectKeyBase = std::string(c.BaseLength, '\x5A');
        document.EncryptObjectNumber = 9;
        const std::string key = GetObjectKey(document, 1, 0);
        EXPECT_EQ(key.size(), c.KeyLength);
        EXPECT_NE(GetObjectKey(document, 2, 0), key);
        EXPECT_NE(GetObjectKey(document, 1, 1), key);
        EXPECT_NE(GetObjectKey(document, 1 + (1 << 24), 0), GetObjectKey(document, 2, 0));
        EXPECT_EQ(GetObjectKey(document, 9, 0), "");
        EXPECT_EQ(GetObjectKey(document, 9, 3), "")
            << "only the number identifies the encryption dictionary";
    }
    // The "sAlT" suffix of AES-128 changes the key of the same base.
    TPDFDocument rc4, aes;
    rc4.ObjectKeyBase = aes.ObjectKeyBase = std::string(16, 'k');
    rc4.SecurityMode = 1;
    aes.SecurityMode = 2;
    aes.CryptMethod = 1;
    EXPECT_NE(GetObjectKey(rc4, 4, 0), GetObjectKey(aes, 4, 0));
}

TEST(ObjectEncryption, Aes256UsesTheFileKeyForEveryObject)
{
    TPDFDocument document;
    SetSecurity(document, "o", "u", 3, 0, 0);
    EXPECT_EQ(GetObjectKey(document, 2, 0), document.FileKey);
    EXPECT_EQ(GetObjectKey(document, 3, 7), document.FileKey);
    EXPECT_EQ(GetObjectKey(document, document.EncryptObjectNumber, 0), "");
}

// A value with strings at every depth, a stream whose dictionary holds a
// string, and the kinds of object that must stay untouched.
TPDFObject* MixedValue(TPDFStructure& store)
{
    const char* text =
        "<</S (abc) /H <00ff> /E () /A [(x) /Name 7 1 R <</Inner (deep)>> null true 2.5]>>";
    auto* dict = store.ParseObject(text).Object->As<TPDFDictionary>();
    TPDFStream* stream = store.NewStream("stream bytes of some length");
    stream->StreamDict()->SetValue("Caption", store.NewString("image caption", FormLiteral));
    dict->SetValue("Stream", stream);
    return dict;
}

TEST(ObjectEncryption, EveryStringAndStreamIsTransformedAndRestored)
{
    struct Case
    {
        const char* Name;
        std::uint8_t CryptMethod;
        std::size_t KeyLength;
    };
    const Case cases[] = {{"RC4", 0, 10}, {"AES-128", 1, 16}, {"AES-256", 2, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPDFDocument document;
        document.CryptMethod = c.CryptMethod;
        document.OwnerAuthenticated = true;
        TPDFStructure& store = document.ObjectStore;
        auto* value = MixedValue(store)->As<TPDFDictionary>();
        const std::string plainText = value->WriteText();
        const std::string key(c.KeyLength, '\x11');

        EncryptObjectValue(document, key, value);
        const auto* s = PDFCast<TPDFString>(value->GetValue("S", false));
        const auto* h = PDFCast<TPDFString>(value->GetValue("H", false));
        const auto* e = PDFCast<TPDFString>(value->GetValue("E", false));
        const auto* array = PDFCast<TPDFArray>(value->GetValue("A", false));
        ASSERT_NE(array, nullptr) << plainText;
        const auto* inner = PDFCast<TPDFDictionary>(array->ElementAt(3));
        const auto* stream = PDFCast<TPDFStream>(value->GetValue("Stream", false));
        ASSERT_TRUE(s && h && e && inner && stream) << plainText;
        const bool aes = c.CryptMethod != 0;
        EXPECT_NE(s->StringBytes(), "abc");
        EXPECT_EQ(s->StringBytes().size(), aes ? 32u : 3u);
        EXPECT_EQ(h->StringForm(), FormHex);
        EXPECT_EQ(e->StringBytes().size(), aes ? 32u : 0u) << "an empty string";
        EXPECT_NE(PDFCast<TPDFString>(array->ElementAt(0))->StringBytes(), "x");
        EXPECT_NE(PDFCast<TPDFString>(inner->GetValue("Inner", false))->StringBytes(), "deep");
        EXPECT_NE(
            PDFCast<TPDFString>(stream->StreamDict()->GetValue("Caption", false))->StringBytes(),
            "image caption");
        EXPECT_NE(stream->StreamData(), "stream bytes of some length");
        EXPECT_EQ(stream->StreamDict()->GetInteger("Length", -1),
                  static_cast<int>(stream->StreamData().size()));
        EXPECT_EQ(array->ElementAt(1)->WriteText(), "/Name");
        EXPECT_EQ(array->ElementAt(2)->WriteText(), "7 1 R");

        DecryptObjectValue(document, key, value);
        EXPECT_EQ(value->WriteText(), plainText);
    }
}

// A string held twice inside one object is still encrypted only once.
TEST(ObjectEncryption, SharedStringIsEncryptedOnce)
{
    TPDFDocument document;
    document.OwnerAuthenticated = true;
    TPDFStructure& store = document.ObjectStore;
    TPDFString* shared = store.NewString("twice", FormLiteral);
    TPDFArray* array = store.NewArrayOf({shared, shared});
    const std::string key(10, 'k');
    EncryptObjectValue(document, key, array);
    EXPECT_EQ(shared->StringBytes(), Rc4Bytes(key, "twice"));
    DecryptObjectValue(document, key, array);
    EXPECT_EQ(shared->StringBytes(), "twice");
}

TEST(ObjectEncryption, DecryptionNeedsAnOpenedDocument)
{
    TPDFDocument document;
    TPDFString* value = document.ObjectStore.NewString("as stored", FormLiteral);
    DecryptObjectValue(document, std::string(10, 'k'), value);
    EXPECT_EQ(value->StringBytes(), "as stored");
}

TEST(ObjectEncryption, AesValueWithBadPaddingDecryptsToEmpty)
{
    TPDFDocument document;
    document.CryptMethod = 1;
    document.UserAuthenticated = true;
    TPDFString* stored =
        document.ObjectStore.NewString("a string stored without encryption", FormLiteral);
    DecryptObjectValue(document, std::string(16, 'k'), stored);
    EXPECT_EQ(stored->StringBytes(), "");
}

TPDFStream* ContentOf(TPDFDocument& document, const TSmallDocument& numbers)
{
    return PDFCast<TPDFStream>(document.FindObject(numbers.Content)->FetchObject());
}

// The writer's sequence around each object: plain, encrypted for writing,
// plain again, with the object unchanged afterwards.
TEST(ObjectEncryption, PlainLifeCycleWhileWriting)
{
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        const TSmallDocument numbers = BuildSmallDocument(document);
        SetSecurity(document, "o", "u", level, 0, 0);
        for (const auto& slot : document.Slots)
            EXPECT_TRUE(slot->Plain) << "object " << slot->ObjectNumber;

        TPDFIndObj& slot = *document.FindObject(numbers.Content);
        TPDFStream* content = ContentOf(document, numbers);
        EncryptForWriting(slot);
        EXPECT_FALSE(slot.Plain);
        const std::string encrypted(content->StreamData());
        EXPECT_NE(encrypted, SmallDocumentText);
        EXPECT_EQ(content->StreamDict()->GetInteger("Length", 0),
                  static_cast<int>(encrypted.size()));
        EncryptForWriting(slot);
        EXPECT_EQ(content->StreamData(), encrypted) << "an encrypted slot is not encrypted again";

        DecryptOnAccess(slot);
        EXPECT_TRUE(slot.Plain);
        EXPECT_EQ(content->StreamData(), SmallDocumentText);
        EXPECT_EQ(content->StreamDict()->GetInteger("Length", 0),
                  static_cast<int>(content->StreamData().size()));
        DecryptOnAccess(slot);
        EXPECT_EQ(content->StreamData(), SmallDocumentText)
            << "a plain slot is not decrypted again";

        TPDFIndObj& encryptSlot = *document.FindObject(document.EncryptObjectNumber);
        const std::string dictionaryText = encryptSlot.Object->WriteText();
        EncryptForWriting(encryptSlot);
        EXPECT_EQ(encryptSlot.Object->WriteText(), dictionaryText);
    }
}

// The writer keeps the plain bytes instead of decrypting after each object:
// the written form must be a real encryption of them, and the object must
// come back exactly as it was, stream Length included.
TEST(ObjectEncryption, KeptPlainBytesComeBackWithoutDecrypting)
{
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        const TSmallDocument numbers = BuildSmallDocument(document);
        SetSecurity(document, "o", "u", level, 0, 0);
        auto decrypt = [&](std::int32_t number, std::string_view bytes) {
            const std::string key = GetObjectKey(document, number, 0);
            return document.CryptMethod == 0 ? Rc4Bytes(key, bytes) : AesDecryptString(key, bytes);
        };
        TPDFIndObj& slot = *document.FindObject(numbers.Content);
        TPDFStream* content = ContentOf(document, numbers);
        TPlainBytes plain;
        EncryptForWriting(slot, plain);
        EXPECT_FALSE(slot.Plain);
        EXPECT_EQ(decrypt(numbers.Content, content->StreamData()), SmallDocumentText);
        EXPECT_EQ(content->StreamDict()->GetInteger("Length", 0),
                  static_cast<int>(content->StreamData().size()));
        RestorePlain(slot, plain);
        EXPECT_TRUE(slot.Plain);
        EXPECT_TRUE(plain.Saved.empty());
        EXPECT_EQ(content->StreamData(), SmallDocumentText);
        EXPECT_EQ(content->StreamDict()->GetInteger("Length", 0),
                  static_cast<int>(content->StreamData().size()));

        TPDFIndObj& info = *document.FindObject(numbers.Info);
        const auto* title =
            PDFCast<TPDFString>(document.InfoDictionary()->GetValue("Title", false));
        EncryptForWriting(info, plain);
        EXPECT_EQ(decrypt(numbers.Info, title->StringBytes()), SmallDocumentTitle);
        RestorePlain(info, plain);
        EXPECT_EQ(title->StringBytes(), SmallDocumentTitle);

        // Nothing taken (the slot held its stored form already): restoring
        // decrypts, as reading it would.
        EncryptForWriting(slot);
        TPlainBytes nothing;
        RestorePlain(slot, nothing);
        EXPECT_TRUE(slot.Plain);
        EXPECT_EQ(content->StreamData(), SmallDocumentText);
    }
}

// For a writer that writes stream data itself: the stream keeps its plain
// data, the encrypted data is handed over beside it with "Length" saying its
// size, strings in the stream's dictionary are encrypted in place, and
// restoring leaves the object as it was.
TEST(ObjectEncryption, StreamDataEncryptedAsideStaysPlainInMemory)
{
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        const TSmallDocument numbers = BuildSmallDocument(document);
        TPDFStream* content = ContentOf(document, numbers);
        TPDFStructure& store = document.ObjectStore;
        content->StreamDict()->SetValue("Note", store.NewString("aside", FormLiteral));
        // A "Length" that is not a direct number ends up as one, as with SetData.
        content->StreamDict()->SetValue("Length", store.NewReference(numbers.Info, 0));
        SetSecurity(document, "o", "u", level, 0, 0);
        auto decrypt = [&](std::int32_t number, std::string_view bytes) {
            const std::string key = GetObjectKey(document, number, 0);
            return document.CryptMethod == 0 ? Rc4Bytes(key, bytes) : AesDecryptString(key, bytes);
        };
        const auto* note = PDFCast<TPDFString>(content->StreamDict()->GetValue("Note", false));
        TPDFIndObj& slot = *document.FindObject(numbers.Content);

        TPlainBytes plain;
        EncryptForWritingDataAside(slot, plain);
        EXPECT_FALSE(slot.Plain);
        EXPECT_EQ(plain.Stream, content);
        EXPECT_EQ(content->StreamData(), SmallDocumentText);
        std::string encrypted = "reused";
        plain.DataCipher.Apply(content->StreamData(), encrypted);
        EXPECT_EQ(decrypt(numbers.Content, encrypted), SmallDocumentText);
        EXPECT_EQ(content->StreamDict()->GetInteger("Length", 0),
                  static_cast<int>(encrypted.size()));
        EXPECT_EQ(decrypt(numbers.Content, note->StringBytes()), "aside");

        RestorePlain(slot, plain);
        EXPECT_TRUE(slot.Plain);
        EXPECT_EQ(plain.Stream, nullptr);
        EXPECT_EQ(content->StreamData(), SmallDocumentText);
        EXPECT_EQ(note->StringBytes(), "aside");
        EXPECT_NE(PDFCast<TPDFNumeric>(content->StreamDict()->GetValue("Length", false)), nullptr);
        EXPECT_EQ(content->StreamDict()->GetInteger("Length", 0),
                  static_cast<int>(std::strlen(SmallDocumentText)));

        // An object that is no stream is encrypted as EncryptForWriting does.
        TPDFIndObj& info = *document.FindObject(numbers.Info);
        const auto* title =
            PDFCast<TPDFString>(document.InfoDictionary()->GetValue("Title", false));
        EncryptForWritingDataAside(info, plain);
        EXPECT_EQ(plain.Stream, nullptr);
        EXPECT_EQ(decrypt(numbers.Info, title->StringBytes()), SmallDocumentTitle);
        RestorePlain(info, plain);
        EXPECT_EQ(title->StringBytes(), SmallDocumentTitle);
    }
}

TEST(ObjectEncryption, UnprotectedDocumentIsNeverTransformed)
{
    TPDFDocument document;
    const TSmallDocument numbers = BuildSmallDocument(document);
    TPDFIndObj& slot = *document.FindObject(numbers.Content);
    EncryptForWriting(slot);
    EXPECT_EQ(ContentOf(document, numbers)->StreamData(), SmallDocumentText);
    slot.Plain = false;
    DecryptOnAccess(slot);
    EXPECT_EQ(ContentOf(document, numbers)->StreamData(), SmallDocumentText);
    EXPECT_FALSE(CanDecrypt(document));
}

// Objects as stored in a protected file are decrypted on first access, and
// only once a password has opened the document.
TEST(ObjectEncryption, StoredObjectsDecryptOnceOpened)
{
    TPDFDocument document;
    const TSmallDocument numbers = BuildSmallDocument(document);
    SetSecurity(document, "owner", "user", 2, 0, 0);
    for (const auto& slot : document.Slots)
        if (slot->ObjectNumber != document.EncryptObjectNumber)
            EncryptForWriting(*slot);
    TPDFIndObj& slot = *document.FindObject(numbers.Content);
    const std::string stored(ContentOf(document, numbers)->StreamData());

    Authenticate(document, std::string("wrong"));
    EXPECT_FALSE(CanDecrypt(document));
    DecryptOnAccess(slot);
    EXPECT_FALSE(slot.Plain);
    EXPECT_EQ(ContentOf(document, numbers)->StreamData(), stored);

    Authenticate(document, std::string("user"));
    DecryptOnAccess(slot);
    EXPECT_TRUE(slot.Plain);
    EXPECT_EQ(ContentOf(document, numbers)->StreamData(), SmallDocumentText);
    const auto* title = PDFCast<TPDFString>(document.InfoDictionary()->GetValue("Title", false));
    EXPECT_NE(title->StringBytes(), SmallDocumentTitle) << "not yet fetched";
    DecryptOnAccess(*document.FindObject(numbers.Info));
    EXPECT_EQ(title->StringBytes(), SmallDocumentTitle);
}

// Fresh IVs for every save: the bytes differ, the content does not.
TEST(ObjectEncryption, AesSavesDifferButDecryptAlike)
{
    TPDFDocument document;
    const TSmallDocument numbers = BuildSmallDocument(document);
    SetSecurity(document, "o", "u", 2, 0, 0);
    TPDFIndObj& slot = *document.FindObject(numbers.Info);
    const auto* title = PDFCast<TPDFString>(document.InfoDictionary()->GetValue("Title", false));
    std::vector<std::string> saved;
    for (int save = 0; save < 2; ++save) {
        EncryptForWriting(slot);
        saved.push_back(title->StringBytes());
        DecryptOnAccess(slot);
        EXPECT_EQ(title->StringBytes(), SmallDocumentTitle);
    }
    EXPECT_NE(saved[0], saved[1]);
}

// A file that declares its metadata unencrypted keeps the metadata stream
// as plain text both ways.
TEST(ObjectEncryption, ClearMetadataStreamIsLeftAlone)
{
    TPDFDocument document;
    const TSmallDocument numbers = BuildSmallDocument(document);
    TPDFStream* metadata = document.ObjectStore.NewStream("<x:xmpmeta/>");
    metadata->StreamDict()->SetValue("Type", document.ObjectStore.NewName("Metadata"));
    const std::int32_t metadataNumber = document.AddIndirect(metadata)->RefNumber();
    SetSecurity(document, "o", "u", 2, 0, 0);
    auto* encrypt = PDFCast<TPDFDictionary>(document.Trailer->GetValue("Encrypt", true));
    encrypt->SetValue("EncryptMetadata", document.ObjectStore.NewBoolean(false));
    document.SecurityRead = false;

    EncryptForWriting(*document.FindObject(metadataNumber));
    EncryptForWriting(*document.FindObject(numbers.Content));
    EXPECT_EQ(metadata->StreamData(), "<x:xmpmeta/>");
    EXPECT_NE(ContentOf(document, numbers)->StreamData(), SmallDocumentText);
    DecryptOnAccess(*document.FindObject(metadataNumber));
    EXPECT_EQ(metadata->StreamData(), "<x:xmpmeta/>");
}

} // namespace
