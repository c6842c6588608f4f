#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/lock_reporter.h"

// What became of one FILE of the command line.
struct TFileOutcome
{
    std::u16string File;
    bool Locked = false;
    // The written file; empty when nothing was written.
    std::u16string Output;
    std::optional<int32_t> Pages;
    // The engine's LastError after the step that decided the outcome.
    int32_t Code = 0;
    // Why the file failed; empty when it was locked.
    std::string Reason;
};

// Why a file was refused before locking: it did not load (missing, not
// readable, not a PDF, needs a password) or carries encryption already.
std::string AddRefusalReason(const std::u16string& file, bool loaded, int32_t protection,
                             int32_t code);

// Why the locking job failed an entry, from the step and the engine's code.
std::string JobFailureReason(const std::u16string& file, const TLockEntryResult& result);
