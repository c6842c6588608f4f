#include "engine/security/protection.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/document/pdf_document.h"
#include "engine/security/crypto_primitives.h"
#include "engine/security/opening.h"
#include "engine/security/random_source.h"

namespace {

// The 32-byte padding string of the Standard security handler.
const std::string& PasswordPadding()
{
    static const std::string padding(
        "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
        "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
        32);
    return padding;
}

// The first 32 bytes of password, completed with the padding string.
std::string PadPassword(const std::string& password)
{
    return (password.substr(0, 32) + PasswordPadding()).substr(0, 32);
}

TPDFObject* FirstIdElement(TPDFArray* ids)
{
    TPDFObject* first = ids->ElementAt(0);
    if (auto* reference = PDFCast<TPDFIndRef>(first))
        return reference->Resolve();
    return first;
}

// The trailer is written in clear, and the file key is derived from the ID
// as written there: an ID held elsewhere would be encrypted on the way out
// and no longer match its key.
bool HoldsTwoDirectStrings(const TPDFDocument& document, const TPDFArray* ids)
{
    return document.Trailer->GetValue("ID", false) == ids && ids->ElementCount() == 2 &&
           PDFCast<TPDFString>(ids->ElementAt(0)) != nullptr &&
           PDFCast<TPDFString>(ids->ElementAt(1)) != nullptr;
}

// The trailer's ID rebuilt from what its elements refer to; a second
// element that is no string repeats the first.
TPDFArray* CopyIdAsDirectStrings(TPDFDocument& document, TPDFArray& ids)
{
    TPDFStructure& store = document.ObjectStore;
    const auto* first = PDFCast<TPDFString>(FirstIdElement(&ids));
    TPDFObject* secondElement = ids.ElementAt(1);
    if (auto* reference = PDFCast<TPDFIndRef>(secondElement))
        secondElement = reference->Resolve();
    const auto* second = PDFCast<TPDFString>(secondElement);
    if (second == nullptr)
        second = first;
    TPDFArray* copy =
        store.NewArrayOf({store.NewString(first->StringBytes(), first->StringForm()),
                          store.NewString(second->StringBytes(), second->StringForm())});
    document.Trailer->SetValue("ID", copy);
    return copy;
}

// The first element of the trailer's "ID"; empty when there is none, as
// other readers take it for files without an ID.
std::string FirstIdBytes(const TPDFDocument& document)
{
    auto* ids = PDFCast<TPDFArray>(document.Trailer->GetValue("ID", true));
    const auto* first = ids != nullptr ? PDFCast<TPDFString>(FirstIdElement(ids)) : nullptr;
    return first != nullptr ? first->StringBytes() : std::string();
}

// Days since 30 December 1899 in local time, with the fraction of the day,
// in the shortest form of up to 15 significant digits.
std::string LocalDateTimeText()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double fraction = static_cast<double>(micros % 1000000) / 1e6;
    const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + fraction;
    const double days = localSeconds / 86400.0 + 25569.0;
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, days, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

std::string PermissionBytes(std::int32_t p)
{
    const auto value = static_cast<std::uint32_t>(p);
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

std::string XorKey(const std::string& key, int i)
{
    std::string out = key;
    for (char& c : out)
        c = static_cast<char>(c ^ i);
    return out;
}

// RC4 with key XOR 1, 2, ... 19 in turn: the extra rounds of revision 3.
std::string Rc4Rounds(const std::string& key, std::string value)
{
    for (int i = 1; i <= 19; ++i)
        value = Rc4Bytes(XorKey(key, i), value);
    return value;
}

std::string Md5Iterated(std::string digest, int keyBytes)
{
    for (int i = 0; i < 50; ++i)
        digest = Md5Bytes(digest.substr(0, static_cast<std::size_t>(keyBytes)));
    return digest;
}

std::size_t KeyBytes(const TPDFDocument& document)
{
    switch (document.SecurityMode) {
    case 1:
    case 2:
        return 16;
    case 5:
        return static_cast<std::size_t>(document.KeyLength / 8);
    default:
        return 5;
    }
}

// The O value (and, for the owner check, the owner key) from the owner
// password, or the user password when there is no owner password.
void ComputeOwnerValue(TPDFDocument& document, std::size_t keyBytes, bool revision3)
{
    const std::string& source =
        document.OwnerPassword.empty() ? document.UserPassword : document.OwnerPassword;
    std::string digest = Md5Bytes(PadPassword(source));
    if (revision3)
        digest = Md5Iterated(digest, 16);
    const std::string key = digest.substr(0, keyBytes);
    if (document.UValue.empty())
        document.UValue = document.UserPassword;
    else
        document.FileKey = key;
    document.UValue = PadPassword(document.UValue);
    document.OValue = Rc4Bytes(key, document.UValue);
    if (revision3)
        document.OValue = Rc4Rounds(key, document.OValue);
}

TPDFDictionary* CryptFilters(TPDFStructure& store, int keyBytes, const char* method)
{
    TPDFDictionary* filter = store.NewDictionary();
    filter->SetValue("AuthEvent", store.NewName("DocOpen"));
    filter->SetValue("Length", store.NewNumber(keyBytes));
    filter->SetValue("CFM", store.NewName(method));
    TPDFDictionary* filters = store.NewDictionary();
    filters->SetValue("StdCF", filter);
    return filters;
}

TPDFDictionary* BuildEncryptionDictionary(TPDFDocument& document, int level)
{
    TPDFStructure& store = document.ObjectStore;
    TPDFDictionary* dict = store.NewDictionary();
    dict->SetValue("Filter", store.NewName("Standard"));
    dict->SetValue("V", store.NewNumber(document.HandlerVersion));
    dict->SetValue("R", store.NewNumber(document.Revision));
    if (level >= 1)
        dict->SetValue("Length", store.NewNumber(document.KeyLength));
    if (level >= 2) {
        dict->SetValue("StrF", store.NewName("StdCF"));
        dict->SetValue("StmF", store.NewName("StdCF"));
        dict->SetValue("CF", level == 2 ? CryptFilters(store, 16, "AESV2")
                                        : CryptFilters(store, 32, "AESV3"));
    }
    dict->SetValue("O", store.NewString(document.OValue, FormHex));
    dict->SetValue("U", store.NewString(document.UValue, FormHex));
    if (level >= 3) {
        dict->SetValue("OE", store.NewString(document.OEValue, FormHex));
        dict->SetValue("UE", store.NewString(document.UEValue, FormHex));
        dict->SetValue("Perms", store.NewString(document.PermsValue, FormHex));
    }
    dict->SetValue("P", store.NewNumber(document.PValue));
    return dict;
}

// The handler fields the encryption dictionary of a level reads back as.
void SetHandlerFields(TPDFDocument& document, int level)
{
    static constexpr struct
    {
        std::int32_t Version, Revision, KeyLength;
        std::uint8_t CryptMethod;
    } Levels[] = {{1, 2, 40, 0}, {2, 3, 128, 0}, {4, 4, 128, 1}, {5, 5, 256, 2}, {5, 6, 256, 2}};
    document.HandlerVersion = Levels[level].Version;
    document.Revision = Levels[level].Revision;
    document.KeyLength = Levels[level].KeyLength;
    document.CryptMethod = Levels[level].CryptMethod;
    document.MetadataEncrypted = true;
}

// The trailer is never encrypted: whatever it holds beyond the entries a
// reader needs would stay readable without the password, so the rest goes,
// and a dictionary given in the trailer itself becomes an object of its own,
// whose strings are encrypted.
void KeepOnlyProtectedTrailerEntries(TPDFDocument& document)
{
    static constexpr std::string_view Kept[] = {"Size", "Root", "Info", "Encrypt", "ID"};
    std::vector<std::string> dropped;
    for (std::int32_t i = 0; i < document.Trailer->EntryCount(); ++i) {
        const std::string& key = document.Trailer->EntryAt(i).Key->NameText();
        if (std::find(std::begin(Kept), std::end(Kept), key) == std::end(Kept))
            dropped.push_back(key);
    }
    for (const std::string& key : dropped)
        document.Trailer->RemoveEntry(key);
    for (const char* key : {"Root", "Info"}) {
        if (auto* direct = PDFCast<TPDFDictionary>(document.Trailer->GetValue(key, false)))
            document.Trailer->SetValue(key, document.AddIndirect(direct));
    }
}

} // namespace

bool SetSecurity(TPDFDocument& document, const std::string& ownerPassword,
                 const std::string& userPassword, int level, std::uint8_t groupA,
                 std::uint8_t groupB)
{
    document.OwnerPassword = ownerPassword;
    document.UserPassword = userPassword;
    document.PermGroupA = groupA & 0x0F;
    document.PermGroupB = groupB & 0x0F;
    document.OwnerAuthenticated = true;
    document.UserAuthenticated = false;
    document.OValue.clear();
    document.UValue.clear();
    document.OEValue.clear();
    document.UEValue.clear();
    document.PermsValue.clear();
    document.SecurityMode = static_cast<std::uint8_t>(level);
    SetHandlerFields(document, level);
    ComputePermissionValue(document);
    // Every encrypted file needs an ID; at AES-256 it does not enter the keys,
    // so it is made after them and the keys' random draws keep their order.
    if (level >= 3) {
        ComputeAes256Keys(document);
        EnsureDocumentID(document);
    } else {
        EnsureDocumentID(document);
        ComputeStandardKeys(document);
    }
    document.ObjectKeyBase = document.FileKey;
    for (const auto& slot : document.Slots)
        slot->Plain = true;
    document.Trailer->RemoveEntry("Encrypt");
    TPDFIndRef* reference = document.AddIndirect(BuildEncryptionDictionary(document, level));
    document.Trailer->SetValue("Encrypt", reference);
    KeepOnlyProtectedTrailerEntries(document);
    document.SecurityRead = false;
    document.EncryptObjectNumber = reference->RefNumber();
    return true;
}

void ComputePermissionValue(TPDFDocument& document)
{
    struct Grant
    {
        std::uint8_t Group;
        std::uint32_t Mask;
    };
    static constexpr Grant GroupA[] = {{1, 0x4}, {4, 0x8}, {2, 0x10}, {8, 0x20}};
    static constexpr Grant GroupB[] = {{1, 0x100}, {2, 0x200}, {4, 0x400}, {8, 0x800}};
    std::uint32_t p = 0xFFFFFFFC;
    for (const Grant& grant : GroupA)
        if ((document.PermGroupA & grant.Group) == 0)
            p &= ~grant.Mask;
    // RC4 40-bit (revision 2) has no bits for the group-B permissions.
    if (document.SecurityMode != 0)
        for (const Grant& grant : GroupB)
            if ((document.PermGroupB & grant.Group) == 0)
                p &= ~grant.Mask;
    document.PValue = static_cast<std::int32_t>(p);
}

void ComputeStandardKeys(TPDFDocument& document)
{
    document.FileKey.clear();
    const std::size_t keyBytes = KeyBytes(document);
    const bool revision3 = document.SecurityMode != 0 || document.Revision >= 3;
    const std::string id0 = FirstIdBytes(document);
    if (document.OValue.empty())
        ComputeOwnerValue(document, keyBytes, revision3);
    std::string input = PadPassword(document.UserPassword) + document.OValue +
                        PermissionBytes(document.PValue) + id0;
    if (!document.MetadataEncrypted)
        input += "\xFF\xFF\xFF\xFF";
    std::string digest = Md5Bytes(input);
    if (revision3)
        digest = Md5Iterated(digest, static_cast<int>(keyBytes));
    const std::string key = digest.substr(0, keyBytes);
    if (document.FileKey.empty())
        document.FileKey = key;
    if (revision3)
        document.UValue = Rc4Rounds(key, Rc4Bytes(key, Md5Bytes(PasswordPadding() + id0))) +
                          std::string(16, '\0');
    else
        document.UValue = Rc4Bytes(key, PasswordPadding());
}

void ComputeAes256Keys(TPDFDocument& document)
{
    // Revision 5 hashes once with SHA-256; revision 6 iterates on purpose, so
    // that every password guess costs far more.
    const auto hash = [&document](const std::string& password, const std::string& salt,
                                  const std::string& extra) {
        return document.Revision == 6 ? ComputeR6Hash(password, salt, extra)
                                      : Sha256Bytes(password + salt + extra);
    };
    const std::string zeroIv(16, '\0');
    document.FileKey = RandomBlock32();
    const std::string userSalts = RandomBlock16();
    const std::string user = document.UserPassword.substr(0, 127);
    document.UValue = hash(user, userSalts.substr(0, 8), "") + userSalts;
    document.UEValue =
        AesCbcEncryptRaw(hash(user, userSalts.substr(8, 8), ""), zeroIv, document.FileKey);
    const std::string ownerSalts = RandomBlock16();
    // Without an owner password of its own the file is opened as owner with
    // the user password; an empty one would let anybody in as owner.
    const std::string& ownerSource =
        document.OwnerPassword.empty() ? document.UserPassword : document.OwnerPassword;
    const std::string owner = ownerSource.substr(0, 127);
    document.OValue = hash(owner, ownerSalts.substr(0, 8), document.UValue) + ownerSalts;
    document.OEValue = AesCbcEncryptRaw(hash(owner, ownerSalts.substr(8, 8), document.UValue),
                                        zeroIv, document.FileKey);
    std::string perms = PermissionBytes(document.PValue) + "\xFF\xFF\xFF\xFF" + "Tadb";
    for (int i = 0; i < 4; ++i)
        perms.push_back(static_cast<char>(RandomByte()));
    document.PermsValue = AesCbcEncryptRaw(document.FileKey, zeroIv, perms);
}

TPDFArray* EnsureDocumentID(TPDFDocument& document)
{
    auto* ids = PDFCast<TPDFArray>(document.Trailer->GetValue("ID", true));
    if (ids != nullptr && PDFCast<TPDFString>(FirstIdElement(ids)) != nullptr)
        return HoldsTwoDirectStrings(document, ids) ? ids : CopyIdAsDirectStrings(document, *ids);
    document.Trailer->RemoveEntry("ID");
    // Random bytes next to the clock keep two files locked within one clock
    // tick with the same passwords from sharing a file key.
    TPDFString* hash =
        document.ObjectStore.NewString(Md5Bytes(LocalDateTimeText() + RandomBlock16()), FormHex);
    ids = document.ObjectStore.NewArrayOf({hash, hash});
    document.Trailer->SetValue("ID", ids);
    return ids;
}
