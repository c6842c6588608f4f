#pragma once

#include <cstdint>

class TPDFDocument;

// What a document's encryption dictionary says about its protection: all of
// it is readable without a password.
struct TProtectionFacts
{
    bool Protected = false;
    // A Standard security handler configuration this engine opens; the
    // fields below are read only for those.
    bool Supported = false;
    int32_t Revision = 0;
    // Key length in bits.
    int32_t KeyLength = 0;
    bool Aes = false;
    // The "P" entry: what the user password allows.
    int32_t Permissions = 0;
    bool MetadataEncrypted = true;
};

// The facts of document, read from its "Encrypt" entry on first use.
TProtectionFacts ReadProtectionFacts(TPDFDocument& document);
