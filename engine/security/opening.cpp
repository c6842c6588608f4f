/*
 * Reads a document's standard security handler from the trailer's Encrypt dictionary and checks
 * passwords against it. ReadSecurity fills the handler fields once, on first use through
 * IsProtected. The password checks then derive keys, through ComputeStandardKeys at the RC4 and
 * AES-128 levels or through SHA-256 or ComputeR6Hash at AES-256, and compare them with the stored
 * O and U. Authenticate tries the user password, then the owner password, and on success copies
 * FileKey into ObjectKeyBase.
 */
#include "engine/security/opening.h"

#include "engine/document/pdf_document.h"
#include "engine/password_bytes.h"
#include "engine/security/crypto_primitives.h"
#include "engine/security/protection.h"

namespace {

struct TEncryptEntries
{
    std::string Filter;
    std::int32_t Version = 0;
    std::int32_t Revision = 0;
    std::int32_t Length = 0;
    std::string O, U, OE, UE, Perms;
};

std::string StringEntry(const TPDFDictionary* dict, std::string_view key)
{
    const auto* value = PDFCast<TPDFString>(dict->GetValue(key, true));
    return value != nullptr ? value->StringBytes() : std::string();
}

std::string NameEntry(const TPDFDictionary* dict, std::string_view key)
{
    const auto* value = PDFCast<TPDFName>(dict->GetValue(key, true));
    return value != nullptr ? value->NameText() : std::string();
}

TEncryptEntries ReadEntries(const TPDFDictionary* dict)
{
    TEncryptEntries entries;
    entries.Filter = NameEntry(dict, "Filter");
    entries.Version = dict->GetInteger("V", 0);
    entries.Revision = dict->GetInteger("R", 0);
    entries.Length = dict->GetInteger("Length", 0);
    entries.O = StringEntry(dict, "O");
    entries.U = StringEntry(dict, "U");
    entries.OE = StringEntry(dict, "OE");
    entries.UE = StringEntry(dict, "UE");
    entries.Perms = StringEntry(dict, "Perms");
    return entries;
}

// Only a recognised version, revision and method reach here, so a nonzero HandlerVersion marks a
// handler the checks can use.
void RecordHandler(TPDFDocument& document, const TEncryptEntries& entries)
{
    document.HandlerVersion = entries.Version;
    document.Revision = entries.Revision;
    document.StoredO = entries.O;
    document.StoredU = entries.U;
}

// The "StdCF" crypt filter of a version 4 or 5 dictionary, when strings and
// streams both use it; also takes "EncryptMetadata".
const TPDFDictionary* StandardCryptFilter(TPDFDocument& document, const TPDFDictionary* dict)
{
    if (const auto* flag = PDFCast<TPDFBoolean>(dict->GetValue("EncryptMetadata", true)))
        document.MetadataEncrypted = flag->BoolValue();
    // EncryptMetadata is taken above even when the filter is rejected here; a crypt filter counts
    // only when strings and streams both use StdCF.
    if (NameEntry(dict, "StrF") != "StdCF" || NameEntry(dict, "StmF") != "StdCF")
        return nullptr;
    const auto* filters = PDFCast<TPDFDictionary>(dict->GetValue("CF", true));
    return filters != nullptr ? PDFCast<TPDFDictionary>(filters->GetValue("StdCF", true)) : nullptr;
}

// 8 x the crypt filter's "Length" when it is a number, else fallback.
std::int32_t CryptFilterKeyLength(const TPDFDictionary* filter, std::int32_t fallback)
{
    const auto* length = PDFCast<TPDFNumeric>(filter->GetValue("Length", true));
    // The filter's Length is in bytes: 16 gives 128 bits, 32 gives 256.
    return length != nullptr ? 8 * length->IntegerValue() : fallback;
}

void ReadCryptFilterHandler(TPDFDocument& document, const TPDFDictionary* dict,
                            const TEncryptEntries& entries)
{
    const TPDFDictionary* filter = StandardCryptFilter(document, dict);
    if (filter == nullptr)
        return;
    const std::string method = NameEntry(filter, "CFM");
    // Any other version and method pair records nothing, leaving the document encrypted but with
    // HandlerVersion 0.
    if (entries.Version == 4 && method == "AESV2") {
        RecordHandler(document, entries);
        document.KeyLength = CryptFilterKeyLength(filter, 128);
        document.CryptMethod = 1;
        document.SecurityMode = 2;
    } else if (entries.Version == 4 && method == "V2") {
        RecordHandler(document, entries);
        document.KeyLength = CryptFilterKeyLength(filter, 40);
        document.CryptMethod = 0;
    } else if (entries.Version == 5 && method == "AESV3") {
        RecordHandler(document, entries);
        document.StoredOE = entries.OE;
        document.StoredUE = entries.UE;
        document.StoredPerms = entries.Perms;
        document.KeyLength = CryptFilterKeyLength(filter, 128);
        document.CryptMethod = 2;
        document.SecurityMode = 3;
    }
}

void ReadStandardHandler(TPDFDocument& document, const TPDFDictionary* dict,
                         const TEncryptEntries& entries)
{
    const std::int32_t v = entries.Version;
    const std::int32_t r = entries.Revision;
    if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
        RecordHandler(document, entries);
        // The dictionary's Length, in bits, counts only when V is 2 or R is 3: V 1 R 2 gives 40, V
        // 2 R 3 with Length 128 gives 128.
        document.KeyLength = v == 2 || r == 3 ? entries.Length : 40;
        document.CryptMethod = 0;
    } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
        ReadCryptFilterHandler(document, dict, entries);
    }
}

// SecurityMode for the password checks, from the key length and cipher.
void SetCheckingMode(TPDFDocument& document)
{
    // KeyLength 40 gives mode 0, 41 to 127 mode 5, anything else mode 1; the AES methods then
    // override it, so AESV2 ends at 2 whatever its length.
    if (document.KeyLength == 40)
        document.SecurityMode = 0;
    else if (document.KeyLength > 40 && document.KeyLength < 128)
        document.SecurityMode = 5;
    else
        document.SecurityMode = 1;
    if (document.CryptMethod == 1)
        document.SecurityMode = 2;
    else if (document.CryptMethod == 2)
        document.SecurityMode = 3;
}

// Bytes [from, from + 8) of a 48-byte O or U value, zeros when it is shorter.
std::string Salt(const std::string& value, std::size_t from)
{
    // Callers take 32 for the salt checked against the hash and 40 for the salt that derives the
    // wrapping key.
    return value.size() >= 48 ? value.substr(from, 8) : std::string(8, '\0');
}

std::string Aes256Hash(const TPDFDocument& document, const std::string& password,
                       const std::string& salt, const std::string& extra)
{
    if (document.Revision == 6)
        return ComputeR6Hash(password, salt, extra);
    return Sha256Bytes(password + salt + extra);
}

// The file key wrapped in UE or OE. A value too short to hold it gives no
// key, so nothing gets decrypted with made-up bytes.
std::string UnwrapFileKey(const std::string& key, const std::string& wrapped)
{
    if (wrapped.size() < 32)
        return {};
    // Decrypts the first two blocks with a zero IV, using the 32-byte hash as an AES-256 key,
    // which yields a 32-byte file key.
    return AesCbcDecryptRaw(key, std::string(16, '\0'), wrapped.substr(0, 32));
}

bool UserValueMatches(const TPDFDocument& document)
{
    // At 40 bits below revision 3 the whole U is compared; otherwise only its first 16 bytes, and
    // a stored U shorter than 16 never matches.
    if (document.KeyLength == 40 && document.Revision < 3)
        return document.UValue == document.StoredU;
    return document.StoredU.size() >= 16 &&
           document.UValue.compare(0, 16, document.StoredU, 0, 16) == 0;
}

bool CheckAes256UserPassword(TPDFDocument& document, const std::string& password)
{
    const std::string user = password.substr(0, 127);
    const std::string& stored = document.StoredU;
    // Passwords are cut to 127 bytes; the hash is 32 bytes, so a stored U shorter than 32 cannot
    // match.
    if (Aes256Hash(document, user, Salt(stored, 32), "") != stored.substr(0, 32))
        return false;
    // FileKey can come out empty when UE is too short, yet the password still counts as correct.
    document.FileKey =
        UnwrapFileKey(Aes256Hash(document, user, Salt(stored, 40), ""), document.StoredUE);
    return true;
}

bool CheckAes256OwnerPassword(TPDFDocument& document, const std::string& password)
{
    const std::string owner = password.substr(0, 127);
    const std::string& stored = document.StoredO;
    // The owner hash also takes the first 48 bytes of U, or 48 zero bytes when U is shorter.
    const std::string u48 =
        document.StoredU.size() >= 48 ? document.StoredU.substr(0, 48) : std::string(48, '\0');
    if (Aes256Hash(document, owner, Salt(stored, 32), u48) != stored.substr(0, 32))
        return false;
    document.FileKey =
        UnwrapFileKey(Aes256Hash(document, owner, Salt(stored, 40), u48), document.StoredOE);
    return true;
}

// Recovers the user password from O with the owner key in FileKey.
std::string UserPasswordFromOwnerKey(const TPDFDocument& document)
{
    if (document.Revision == 2)
        return Rc4Bytes(document.FileKey, document.StoredO);
    // Twenty RC4 passes, each keyed with FileKey's bytes XORed by the pass number from 19 down to
    // 0; at 19 each byte is XORed with 0x13.
    std::string user = document.StoredO;
    for (int i = 19; i >= 0; --i) {
        std::string key = document.FileKey;
        for (char& c : key)
            c = static_cast<char>(c ^ i);
        user = Rc4Bytes(key, user);
    }
    return user;
}

} // namespace

void ReadSecurity(TPDFDocument& document)
{
    // Every handler field is reset first, so a dictionary that is missing or unrecognised leaves
    // nothing of an earlier reading behind.
    document.KeyLength = 0;
    document.Revision = 0;
    document.HandlerVersion = 0;
    document.StoredO.clear();
    document.StoredU.clear();
    document.StoredOE.clear();
    document.StoredUE.clear();
    document.StoredPerms.clear();
    // Marked read up front, so even an early return counts as read and later IsProtected calls do
    // not retry.
    document.SecurityRead = true;
    document.EncryptObjectNumber = 0;
    document.MetadataEncrypted = true;
    TPDFObject* encrypt = document.Trailer->GetValue("Encrypt", false);
    document.Encrypted = encrypt != nullptr;
    if (auto* reference = PDFCast<TPDFIndRef>(encrypt)) {
        // The object number is remembered so that GetObjectKey gives that object no key.
        document.EncryptObjectNumber = reference->RefNumber();
        encrypt = reference->Resolve();
    }
    const auto* dict = PDFCast<TPDFDictionary>(encrypt);
    if (dict == nullptr)
        return;
    const TEncryptEntries entries = ReadEntries(dict);
    if (entries.Filter == "Standard")
        ReadStandardHandler(document, dict, entries);
    document.PValue = dict->GetInteger("P", 0);
}

int IsProtected(TPDFDocument& document)
{
    if (!document.SecurityRead)
        ReadSecurity(document);
    if (!document.Encrypted)
        return 0;
    // 0 for no Encrypt entry, 1 for a recognised standard handler, 2 for an Encrypt entry the
    // reader did not take.
    return document.HandlerVersion != 0 ? 1 : 2;
}

void Authenticate(TPDFDocument& document, const std::string& password)
{
    document.UserAuthenticated = false;
    document.OwnerAuthenticated = false;
    // The user password is tried first, so a password valid as both counts as the user's.
    if (CheckUserPassword(document, password)) {
        document.UserAuthenticated = true;
    } else if (CheckOwnerPassword(document, password)) {
        document.OwnerAuthenticated = true;
    } else {
        // On failure both flags stay false, so DecryptObjectValue and CanDecrypt refuse, and no
        // key base remains.
        document.ObjectKeyBase.clear();
        return;
    }
    document.ObjectKeyBase = document.FileKey;
}

void Authenticate(TPDFDocument& document, const std::u16string& password)
{
    // IsProtected runs first so that Revision is known when the password is turned into bytes.
    IsProtected(document);
    Authenticate(document, PasswordBytesForRevision(password, document.Revision));
}

bool CheckUserPassword(TPDFDocument& document, const std::string& password)
{
    const int protection = IsProtected(document);
    if (protection != 1)
        return protection == 0 && password.empty();
    SetCheckingMode(document);
    if (document.CryptMethod == 2)
        return CheckAes256UserPassword(document, password);
    document.UserPassword = password;
    document.OwnerPassword.clear();
    document.OValue = document.StoredO;
    document.UValue.clear();
    ComputeStandardKeys(document);
    return UserValueMatches(document);
}

bool CheckOwnerPassword(TPDFDocument& document, const std::string& password)
{
    const int protection = IsProtected(document);
    if (protection != 1)
        return protection == 0 && password.empty();
    SetCheckingMode(document);
    if (document.CryptMethod == 2)
        return CheckAes256OwnerPassword(document, password);
    // The first pass treats the password as both owner and user with U taken from storage; FileKey
    // after it recovers the user password from O, and the second pass computes U from that for the
    // comparison.
    document.OwnerPassword = password;
    document.UserPassword = password;
    document.OValue.clear();
    document.UValue = document.StoredU;
    ComputeStandardKeys(document);
    document.UserPassword = UserPasswordFromOwnerKey(document);
    document.OValue = document.StoredO;
    document.UValue.clear();
    ComputeStandardKeys(document);
    return UserValueMatches(document);
}

std::string ComputeR6Hash(const std::string& password, const std::string& salt,
                          const std::string& extra)
{
    std::string k = Sha256Bytes(password + salt + extra);
    // Each round encrypts 64 copies of password + k + extra with AES-128-CBC, key k[0..16) and IV
    // k[16..32); 64 copies keep the length a whole number of blocks.
    for (int round = 1;; ++round) {
        const std::string block = password + k + extra;
        std::string repeated;
        repeated.reserve(block.size() * 64);
        for (int i = 0; i < 64; ++i)
            repeated += block;
        const std::string e = AesCbcEncryptRaw(k.substr(0, 16), k.substr(16, 16), repeated);
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>(e[static_cast<std::size_t>(i)]);
        // The sum of e's first 16 bytes, mod 3, picks SHA-256, SHA-384 or SHA-512 for 0, 1 or 2,
        // so k is always 32, 48 or 64 bytes, enough for the key and IV.
        k = sum % 3 == 0 ? Sha256Bytes(e) : sum % 3 == 1 ? Sha384Bytes(e) : Sha512Bytes(e);
        // At least 64 rounds run; after that the loop stops once e's last byte is at most round -
        // 32: at round 64 that means 32 or below, and by round 287 any byte qualifies.
        if (round >= 64 && static_cast<unsigned char>(e.back()) <= round - 32)
            break;
    }
    return k.substr(0, 32);
}
