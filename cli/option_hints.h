#pragma once

#include "app/file_outcome.h"
#include "app/lock_reporter.h"

// Appends to a failed outcome's reason the davova-lock option that would
// have let the file through, where one exists.
void AddOptionHint(TFileOutcome& outcome, const TLockEntryResult& result);
