/*
 * Only folders, outputs clashing with their own source and signed files get a hint; every other
 * outcome keeps its reason unchanged.
 */
#include "cli/option_hints.h"

void AddOptionHint(TFileOutcome& outcome, TClashKind clash)
{
    if (outcome.Failure == TFailure::IsFolder)
        outcome.Reason += " (give -r to lock the PDF files in it)";
    else if (outcome.Failure == TFailure::OutputClash && clash == TClashKind::OwnSource)
        outcome.Reason += " (give --in-place to allow it)";
    else if (outcome.Failure == TFailure::Signed)
        outcome.Reason += " (--allow-signed locks it anyway)";
}
