#pragma once

#include "app/file_outcome.h"
#include "app/output_clash.h"

// Appends to a failed outcome's reason the davova-lock option that would
// have let the file through, where one exists. clash: the kind of output
// clash that failed it, if one did.
void AddOptionHint(TFileOutcome& outcome, TClashKind clash);
