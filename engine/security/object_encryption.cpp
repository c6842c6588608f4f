/*
 * Encrypts or decrypts, in place, the strings and streams of one indirect object with a per-object
 * key, and keeps each slot's Plain flag in step with the form it holds. A walker visits each node
 * of the value tree once and applies RC4 or AES. On the writing path it also records the replaced
 * plain bytes in a TPlainBytes, so RestorePlain can put them back after serialising instead of
 * decrypting. Each EncryptForWriting call is meant to be followed by RestorePlain on the same
 * TPlainBytes.
 */
#include "engine/security/object_encryption.h"

#include <algorithm>
#include <unordered_set>

#include "engine/document/pdf_document.h"
#include "engine/security/crypto_primitives.h"
#include "engine/security/opening.h"
#include "engine/security/random_source.h"

namespace {

// Applies a byte transformation to every string and stream inside a value.
// Objects already visited are skipped: a string shared by two containers of
// one object must not be encrypted twice, and a container that holds itself
// must not loop. With somewhere to keep them, the bytes replaced are kept.
class TValueWalker
{
public:
    TValueWalker(std::string (*transform)(const std::string&, std::string_view),
                 const std::string& key, TPlainBytes* plain = nullptr)
        : Transform(transform), Key(key), Plain(plain)
    {
    }

    // The stream's data are left as they are, for the writer to encrypt with
    // plain.DataCipher; its IV is drawn first, where encrypting the data
    // would have drawn it. The dictionary is walked as usual.
    void WalkDataAside(TPDFStream* stream, bool aes)
    {
        // Marked visited so that no later Walk through the dictionary transforms the data, which
        // stay plain.
        Visited.insert(stream);
        Plain->DataCipher = {aes, Key, aes ? RandomBlock16() : std::string()};
        Plain->Stream = stream;
        // Length gets the encrypted size while the data stay plain; for AES, 20 plain bytes give
        // 16 + 2 * 16 = 48.
        stream->SetLength(Plain->DataCipher.EncryptedSize(stream->StreamData().size()));
        Walk(stream->StreamDict());
    }

    void Walk(TPDFObject* value)
    {
        // Numbers, names and other kinds hold no bytes; insert's second is false for an object
        // already seen, which also stops self-containing containers.
        if (value == nullptr || !CanHoldBytes(value->Kind()) || !Visited.insert(value).second)
            return;
        switch (value->Kind()) {
        case TPDFKind::Dictionary:
            WalkDictionary(value->As<TPDFDictionary>());
            break;
        case TPDFKind::Array:
            for (std::int32_t i = 0, n = value->As<TPDFArray>()->ElementCount(); i < n; ++i)
                Walk(value->As<TPDFArray>()->ElementAt(i));
            break;
        case TPDFKind::String:
            Keep(value, value->As<TPDFString>()->StringBytes());
            value->As<TPDFString>()->SetStringBytes(
                Transform(Key, value->As<TPDFString>()->StringBytes()));
            break;
        case TPDFKind::Stream:
            Keep(value, value->As<TPDFStream>()->StreamData());
            value->As<TPDFStream>()->SetData(Transform(Key, value->As<TPDFStream>()->StreamData()));
            // A stream's dictionary can hold strings too, so it is walked after the data.
            Walk(value->As<TPDFStream>()->StreamDict());
            break;
        default:
            break;
        }
    }

private:
    static bool CanHoldBytes(TPDFKind kind)
    {
        return kind == TPDFKind::Dictionary || kind == TPDFKind::Array ||
               kind == TPDFKind::String || kind == TPDFKind::Stream;
    }

    void Keep(TPDFObject* value, std::string_view bytes)
    {
        if (Plain != nullptr)
            Plain->Saved.emplace_back(value, std::string(bytes));
    }

    void WalkDictionary(TPDFDictionary* dict)
    {
        for (std::int32_t i = 0; i < dict->EntryCount(); ++i)
            Walk(dict->EntryAt(i).Value);
    }

    std::string (*Transform)(const std::string&, std::string_view);
    const std::string& Key;
    TPlainBytes* Plain;
    std::unordered_set<const TPDFObject*> Visited;
};

// A metadata stream of a file that declares its metadata unencrypted is
// stored as plain text and stays so.
bool IsUnencryptedMetadata(const TPDFDocument& document, TPDFObject* object)
{
    const auto* stream = PDFCast<TPDFStream>(object);
    return !document.MetadataEncrypted && stream != nullptr &&
           stream->StreamDict()->TypeName() == "Metadata";
}

} // namespace

void TDataCipher::Apply(std::string_view data, std::string& out) const
{
    if (Aes)
        AesEncryptStringInto(Key, Iv, data, out);
    else
        Rc4Into(Key, data, out);
}

std::size_t TDataCipher::EncryptedSize(std::size_t size) const
{
    // AES adds a 16-byte IV and pads up to the next whole block, a full extra block when already
    // aligned: 20 bytes give 16 + 32 = 48, 32 bytes give 16 + 48 = 64. RC4 keeps the size.
    return Aes ? 16 + (size / 16 + 1) * 16 : size;
}

std::string GetObjectKey(const TPDFDocument& document, std::int32_t objectNumber,
                         std::int32_t generation)
{
    // An empty key tells callers to leave the encryption dictionary untouched; CryptMethod 2 uses
    // the file key for every other object.
    if (objectNumber == document.EncryptObjectNumber)
        return {};
    if (document.CryptMethod == 2)
        return document.FileKey;
    // Base key, then the low three bytes of the object number and low two of the generation, low
    // byte first: object 300 (0x12C), generation 0 appends 2C 01 00 00 00. The MD5 is cut to base
    // length + 5, at most 16: a 5-byte base gives a 10-byte key.
    std::string input = document.ObjectKeyBase;
    for (int shift = 0; shift < 24; shift += 8)
        input.push_back(static_cast<char>((objectNumber >> shift) & 0xFF));
    for (int shift = 0; shift < 16; shift += 8)
        input.push_back(static_cast<char>((generation >> shift) & 0xFF));
    if (document.SecurityMode == 2)
        input += "sAlT";
    return Md5Bytes(input).substr(0, std::min<std::size_t>(document.ObjectKeyBase.size() + 5, 16));
}

void EncryptObjectValue(const TPDFDocument& document, const std::string& key, TPDFObject* value)
{
    TValueWalker(document.CryptMethod == 0 ? Rc4Bytes : AesEncryptString, key).Walk(value);
}

void DecryptObjectValue(const TPDFDocument& document, const std::string& key, TPDFObject* value)
{
    if (!document.UserAuthenticated && !document.OwnerAuthenticated)
        return;
    TValueWalker(document.CryptMethod == 0 ? Rc4Bytes : AesDecryptString, key).Walk(value);
}

bool CanDecrypt(TPDFDocument& document)
{
    // Requires IsProtected to return 1, so an unencrypted file or an unrecognised handler never
    // gets transformed.
    return IsProtected(document) == 1 &&
           (document.UserAuthenticated || document.OwnerAuthenticated);
}

void EncryptForWriting(TPDFIndObj& slot)
{
    TPlainBytes discarded;
    EncryptForWriting(slot, discarded);
}

namespace {

void EncryptSlot(TPDFIndObj& slot, TPlainBytes& plain, bool dataAside)
{
    TPDFDocument& document = *slot.Document;
    if (!slot.Plain || !CanDecrypt(document))
        return;
    // The flag and Taken are set before the key check, so the encryption dictionary and plain
    // metadata are marked not plain though untouched, and RestorePlain just marks them plain again
    // instead of calling DecryptOnAccess.
    slot.Plain = false;
    plain.Taken = true;
    const std::string key = GetObjectKey(document, slot.ObjectNumber, slot.Generation);
    if (key.empty() || IsUnencryptedMetadata(document, slot.Object))
        return;
    TValueWalker walker(document.CryptMethod == 0 ? Rc4Bytes : AesEncryptString, key, &plain);
    auto* stream = PDFCast<TPDFStream>(slot.Object);
    // Only a stream at the top of the slot goes aside; other objects are walked in full.
    if (dataAside && stream != nullptr)
        walker.WalkDataAside(stream, document.CryptMethod != 0);
    else
        walker.Walk(slot.Object);
}

} // namespace

void EncryptForWriting(TPDFIndObj& slot, TPlainBytes& plain)
{
    EncryptSlot(slot, plain, false);
}

void EncryptForWritingDataAside(TPDFIndObj& slot, TPlainBytes& plain)
{
    EncryptSlot(slot, plain, true);
}

void RestorePlain(TPDFIndObj& slot, TPlainBytes& plain)
{
    // Nothing taken means the slot was already not plain, or the document cannot decrypt, so
    // decrypting on access covers it.
    if (!plain.Taken) {
        DecryptOnAccess(slot);
        return;
    }
    for (auto& [value, bytes] : plain.Saved) {
        // Saved holds only strings and streams, so whatever is not a string is a stream; the bytes
        // are moved, then Saved is cleared.
        if (auto* string = value->As<TPDFString>())
            string->SetStringBytes(std::move(bytes));
        else
            value->As<TPDFStream>()->SetData(std::move(bytes));
    }
    plain.Saved.clear();
    if (plain.Stream != nullptr)
        plain.Stream->SetLength(plain.Stream->StreamData().size());
    plain.Stream = nullptr;
    plain.DataCipher = {};
    plain.Taken = false;
    if (slot.Loaded && slot.Object != nullptr)
        slot.Plain = true;
}

void DecryptOnAccess(TPDFIndObj& slot)
{
    TPDFDocument& document = *slot.Document;
    if (!slot.Loaded || slot.Object == nullptr || slot.Plain || !CanDecrypt(document))
        return;
    // Set before the key check so the encryption dictionary and plain metadata count as plain, and
    // no slot is decrypted twice.
    slot.Plain = true;
    const std::string key = GetObjectKey(document, slot.ObjectNumber, slot.Generation);
    if (!key.empty() && !IsUnencryptedMetadata(document, slot.Object))
        DecryptObjectValue(document, key, slot.Object);
}
