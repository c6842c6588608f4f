/*
 * Reports what a document's encryption dictionary reveals without a password: whether it is
 * protected, and only for a supported Standard handler its revision, key length, cipher,
 * permissions and metadata flag.
 */
#include "engine/security/protection_facts.h"

#include "engine/document/pdf_document.h"
#include "engine/security/opening.h"

TProtectionFacts ReadProtectionFacts(TPDFDocument& document)
{
    TProtectionFacts facts;
    const int protection = IsProtected(document);
    facts.Protected = protection != 0;
    facts.Supported = protection == 1;
    if (!facts.Supported)
        return facts;
    facts.Revision = document.Revision;
    facts.KeyLength = document.KeyLength;
    facts.Aes = document.CryptMethod != 0;
    facts.Permissions = document.PValue;
    facts.MetadataEncrypted = document.MetadataEncrypted;
    return facts;
}
