/*
 * Confirms that a document opened with a password was opened by its owner, then strips its
 * encryption so that it can be written in clear or protected again.
 */
#include "engine/security/unprotection.h"

#include "engine/document/pdf_document.h"
#include "engine/security/object_encryption.h"
#include "engine/security/opening.h"

bool AuthenticateAsOwner(TPDFDocument& document, const std::string& password)
{
    if (!CanDecrypt(document))
        return false;
    // Checking may replace FileKey, and restoring it on failure keeps the key that objects not yet
    // read are decrypted with.
    const std::string keyInUse = document.FileKey;
    if (!CheckOwnerPassword(document, password)) {
        document.FileKey = keyInUse;
        return false;
    }
    document.OwnerAuthenticated = true;
    document.ObjectKeyBase = document.FileKey;
    return true;
}

void RemoveSecurity(TPDFDocument& document)
{
    // Every object is fetched while the key is still set, because clearing it below would leave
    // later reads unable to decrypt.
    for (const auto& slot : document.Slots)
        slot->FetchObject();
    // Without a fetcher no object is unloaded to be parsed again.
    document.ObjectFetcher = nullptr;
    TPDFIndObj* encrypt = document.EncryptObjectNumber != 0
                              ? document.FindObject(document.EncryptObjectNumber)
                              : nullptr;
    if (encrypt != nullptr) {
        // A null keeps the object's number and generation, so references to the old encryption
        // dictionary still resolve.
        encrypt->Object = document.ObjectStore.NewNull();
        encrypt->Object->MarkIndirect(encrypt->ObjectNumber, encrypt->Generation);
    }
    document.Trailer->RemoveEntry("Encrypt");
    // With "Encrypt" gone, this rereads the state as unencrypted.
    ReadSecurity(document);
    document.UserAuthenticated = false;
    document.OwnerAuthenticated = false;
    document.CryptMethod = 0;
    document.SecurityMode = 0;
    document.PValue = 0;
    document.FileKey.clear();
    document.ObjectKeyBase.clear();
}
