#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/failure_reason.h"
#include "engine/engine_interface.h"

// What a PDF file is, as "davova-lock --info" shows it: protected or not,
// how, what its user password allows, and what can be read of it.
struct TDocumentFacts
{
    std::u16string File;
    // The file could not be read at all (missing, not a PDF, damaged): why,
    // with the engine's code. A protected file whose password was not given
    // is read as far as its protection.
    TFailure Failure = TFailure::None;
    std::string Reason;
    int32_t Code = 0;
    TProtectionFacts Protection;
    // Read only once the document opened (without a password where it
    // opens without one, else with the password given).
    bool Opened = false;
    std::optional<int32_t> Pages;
    std::optional<bool> Signed;
    std::optional<std::u16string> Producer;
    // The header's version ("1.7"), where the engine tells it.
    std::optional<std::string> HeaderVersion;
};

// Loads file with a fresh engine, with password, and gathers its facts.
TDocumentFacts GatherDocumentFacts(const std::u16string& file, const std::u16string& password,
                                   const TPDFEngineFactory& createEngine);
// The same for a document held in memory; name stands for it in the facts
// and their reasons.
TDocumentFacts GatherDocumentFactsFromBytes(const std::string& data, const std::u16string& name,
                                            const std::u16string& password,
                                            const TPDFEngineFactory& createEngine);

// The level name the command line gives the protection ("rc4-40",
// "rc4-128", "aes-128", "aes-256-r5", "aes-256"); "" when none matches.
std::string ProtectionLevelName(const TProtectionFacts& protection);
// "RC4" or "AES".
std::string ProtectionCipher(const TProtectionFacts& protection);

// The permission switches (by the names of --allow, in their order) that
// a permission value "P" grants the user password. Revision 2 has no bits
// for print-high, fill-forms, copy-access and assemble: readers derive them
// from print, annotate, copy and modify.
std::vector<std::string> AllowedSwitches(int32_t permissions, int32_t revision);
// What the user password of a file with this protection allows: every
// switch when it is not protected.
std::vector<std::string> UserAllowedSwitches(const TProtectionFacts& protection);
