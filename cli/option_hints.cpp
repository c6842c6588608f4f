#include "cli/option_hints.h"

void AddOptionHint(TFileOutcome& outcome, const TLockEntryResult& result)
{
    if (outcome.Failure == TFailure::OutputClash && result.Clash == TClashKind::OwnSource)
        outcome.Reason += " (give --in-place to allow it)";
    else if (outcome.Failure == TFailure::Signed)
        outcome.Reason += " (--allow-signed locks it anyway)";
}
