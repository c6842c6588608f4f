#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/file_outcome.h"
#include "cli/cli_options.h"
#include "engine/engine_interface.h"

// Inputs that are protected already: opened with --password to be locked
// again with new settings, or written unprotected with --unlock.

// What the options --password, --password-file, --unlock and --info may not
// be given with; "" when they fit together.
std::string ProtectedInputOptionsError(const TCliOptions& options);

// How a run opens its inputs.
struct TInputOpening
{
    // The password protected inputs open with; none: they are refused.
    std::optional<std::u16string> Password;
    bool Unlock = false;
};

// The opening the options ask for, the password read from its file when
// given there; the error text of a file that gives none.
struct TInputOpeningRead
{
    TInputOpening Opening;
    std::string Error;
};
TInputOpeningRead ReadInputOpening(const TCliOptions& options, std::istream& standardInput);

// Loads file into engine with the opening's password (the empty one
// without); true when it loaded.
bool LoadInput(TPDFEngine& engine, const std::u16string& file, const TInputOpening& opening);

// After a load: takes the protection off a protected document when the
// password is its owner password, so that it can be locked afresh or saved
// unprotected. Refuses (true, with Failure or Skipped and Reason in
// refusal) a document the password opens only as user, and under --unlock
// one that is not protected. A protected document without a password is
// left to the usual check, which refuses it as encrypted.
bool RefuseProtectedInput(TPDFEngine& engine, const TInputOpening& opening, TFileOutcome& refusal);
