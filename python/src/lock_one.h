#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/lock_settings.h"
#include "app/settings_mapping.h"

// What the Python package asks of the engine for one document: the run's
// permissions and level as every front end holds them, and the passwords.
struct TLockOneRequest
{
    std::u16string User;
    std::u16string Owner;
    LockSettings Settings{.Strength = RECOMMENDED_LEVEL};
    bool AllowSigned = false;
};

// What became of it: Reason empty when it was locked. ReasonCode is the
// one word a program tests (not_found, not_pdf, ...), Reason the sentence
// a person reads.
struct TLockOneOutcome
{
    std::string ReasonCode;
    std::string Reason;
    std::optional<int32_t> Pages;
    // The locked document, for LockBytes only.
    std::string Data;

    bool Locked() const { return ReasonCode.empty(); }
};

// Locks source into output (written atomically, never over source itself).
// Touches no Python object, so it runs without the interpreter lock.
TLockOneOutcome LockFile(const std::u16string& source, const std::u16string& output,
                         const TLockOneRequest& request);
// Locks a document held in memory; the locked document in Data.
TLockOneOutcome LockBytes(const std::string& data, const TLockOneRequest& request);
