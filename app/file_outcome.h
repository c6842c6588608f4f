#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/failure_reason.h"
#include "app/lock_reporter.h"

// What became of one file of a run, as every front end reports it.
struct TFileOutcome
{
    std::u16string File;
    bool Locked = false;
    // Written without protection (--unlock).
    bool Unlocked = false;
    // Its output exists already (--skip-existing).
    bool Skipped = false;
    // A dry run would have written Output.
    bool Planned = false;
    // The written file; empty when nothing was written.
    std::u16string Output;
    std::optional<int32_t> Pages;
    // The file was damaged and read from the objects found in it.
    bool Repaired = false;
    // The engine's LastError after the step that decided the outcome.
    int32_t Code = 0;
    TFailure Failure = TFailure::None;
    // Why the file failed, with the system's cause where there is one; empty
    // when it was locked.
    std::string Reason;
};

// Why a file was refused before locking: it did not load (missing, a
// folder, not readable, not a PDF, damaged, needs a password) or carries
// encryption already. Sets Failure and Reason of outcome; leaves them empty
// when the file may be locked. headerFound: the engine's LastLoadFoundHeader.
void DescribeRefusal(TFileOutcome& outcome, bool loaded, int32_t protection, bool headerFound);

// Why the locking job failed an entry, from the step and the engine's code.
void DescribeJobFailure(TFileOutcome& outcome, const TLockEntryResult& result);
