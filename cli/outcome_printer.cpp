/*
 * Turns per-file outcomes into result lines and the run summary. Record stores each outcome by
 * index, and PrintReady writes the unbroken run of known outcomes starting at FPrinted, so lines
 * keep command-line order however the files finish. Counts sorts every slot with StatusWord's
 * precedence, and Summarize prints those counts. Any progress line is erased before each result
 * line and by Finish.
 */
#include "cli/outcome_printer.h"

#include <ostream>

#include "app/file_name_display.h"
#include "app/lock_list.h"
#include "engine/objects/text_conversions.h"

namespace {

// Checks Locked, Unlocked, Planned and Skipped in that order; an outcome with none of them set
// reads as failed.
std::string StatusWord(const TFileOutcome& outcome)
{
    if (outcome.Locked)
        return "locked";
    if (outcome.Unlocked)
        return "unlocked";
    if (outcome.Planned)
        return "planned";
    return outcome.Skipped ? "skipped" : "failed";
}

// Checks Planned and Skipped before Unlocked and Locked, unlike StatusWord.
std::string StatusText(const TFileOutcome& outcome)
{
    if (outcome.Planned)
        return "Planned:";
    if (outcome.Skipped)
        return "Skipped:";
    if (outcome.Unlocked)
        return "Unlocked!";
    return TextToUtf8(outcome.Locked ? STATUS_LOCKED : STATUS_FAILED);
}

// Skipped and failed files show the reason after a colon, e.g. "Skipped: a.pdf: REASON"; the
// others show the output path.
std::string TextLine(const TFileOutcome& outcome)
{
    const std::string file = ShownName(outcome.File);
    if (outcome.Locked || outcome.Unlocked || outcome.Planned)
        return StatusText(outcome) + " " + file + " -> " + ShownName(outcome.Output);
    return StatusText(outcome) + " " + file + ": " + outcome.Reason;
}

bool Failed(const TFileOutcome& outcome)
{
    return StatusWord(outcome) == "failed";
}

// Empty text becomes JSON null, not an empty string.
std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

} // namespace

std::string OutcomeJson(const TFileOutcome& outcome)
{
    std::string json = "{\"version\":" + std::to_string(JSON_FORMAT_VERSION);
    json += ",\"kind\":\"file\",\"status\":" + JsonString(StatusWord(outcome));
    json += ",\"status_text\":" + JsonString(StatusText(outcome));
    json += ",\"file\":" + JsonName(outcome.File);
    json += ",\"output\":" + (outcome.Output.empty() ? "null" : JsonName(outcome.Output));
    json += ",\"pages\":" + (outcome.Pages ? std::to_string(*outcome.Pages) : "null");
    // Only where it is true, so that the records of sound files stay as
    // they were.
    if (outcome.Repaired)
        json += ",\"repaired\":true";
    json += ",\"code\":" + std::to_string(outcome.Code);
    json += ",\"reason_code\":" + JsonOrNull(FailureCode(outcome.Failure));
    json += ",\"reason\":" + JsonOrNull(outcome.Reason);
    return json + "}";
}

std::string SummaryJson(const TRunCounts& counts, int exitStatus)
{
    std::string json = "{\"version\":" + std::to_string(JSON_FORMAT_VERSION);
    json += ",\"kind\":\"summary\",\"files\":" + std::to_string(counts.Files);
    json += ",\"locked\":" + std::to_string(counts.Locked);
    json += ",\"planned\":" + std::to_string(counts.Planned);
    json += ",\"skipped\":" + std::to_string(counts.Skipped);
    json += ",\"failed\":" + std::to_string(counts.Failed);
    json += ",\"exit_status\":" + std::to_string(exitStatus);
    // Added after the first published keys, which scripts may match as text.
    json += ",\"unlocked\":" + std::to_string(counts.Unlocked);
    return json + "}";
}

std::string SummaryLine(const TRunCounts& counts)
{
    // Planned 2 of 2 files gives "planned 2, locked 0, skipped 0, failed 0 of 2 files"; zero
    // planned or unlocked counts are left out.
    const std::string planned =
        counts.Planned > 0 ? "planned " + std::to_string(counts.Planned) + ", " : "";
    const std::string unlocked =
        counts.Unlocked > 0 ? "unlocked " + std::to_string(counts.Unlocked) + ", " : "";
    return planned + unlocked + "locked " + std::to_string(counts.Locked) + ", skipped " +
           std::to_string(counts.Skipped) + ", failed " + std::to_string(counts.Failed) + " of " +
           std::to_string(counts.Files) + (counts.Files == 1 ? " file" : " files");
}

TOutcomePrinter::TOutcomePrinter(size_t fileCount, bool json, bool progress, std::ostream& out,
                                 std::ostream& err)
    : FOutcomes(fileCount), FKnown(fileCount, false), FJson(json), FProgress(progress), FOut(out),
      FErr(err)
{
}

void TOutcomePrinter::Record(size_t fileIndex, TFileOutcome outcome)
{
    // Recording an index again replaces its outcome, but a line already printed is not printed
    // again.
    FOutcomes.at(fileIndex) = std::move(outcome);
    FKnown.at(fileIndex) = true;
    PrintReady();
}

void TOutcomePrinter::PrintReady()
{
    // With three files, recording 2 prints nothing, recording 0 then prints 0, and recording 1
    // prints 1 and 2.
    for (; FPrinted < FOutcomes.size() && FKnown[FPrinted]; ++FPrinted) {
        ClearProgress();
        const TFileOutcome& outcome = FOutcomes[FPrinted];
        // std::endl flushes each line as it is written.
        if (FJson)
            FOut << OutcomeJson(outcome) << std::endl;
        else
            (Failed(outcome) ? FErr : FOut) << TextLine(outcome) << std::endl;
    }
}

void TOutcomePrinter::ShowProgress(const std::string& text)
{
    if (!FProgress)
        return;
    // \r returns to the line start and ESC[K erases what is left, so a shorter text leaves nothing
    // of a longer one behind.
    FErr << "\r" << text << "\x1b[K" << std::flush;
    FProgressShown = true;
}

void TOutcomePrinter::ClearProgress()
{
    if (!FProgressShown)
        return;
    FErr << "\r\x1b[K" << std::flush;
    FProgressShown = false;
}

void TOutcomePrinter::Finish()
{
    ClearProgress();
}

TRunCounts TOutcomePrinter::Counts() const
{
    TRunCounts counts;
    counts.Files = static_cast<int>(FOutcomes.size());
    for (size_t i = 0; i < FOutcomes.size(); ++i) {
        const TFileOutcome& outcome = FOutcomes[i];
        // Each file lands in exactly one count, so the counts add up to Files.
        if (!FKnown[i] || Failed(outcome))
            ++counts.Failed;
        else if (outcome.Locked)
            ++counts.Locked;
        else if (outcome.Unlocked)
            ++counts.Unlocked;
        else if (outcome.Planned)
            ++counts.Planned;
        else
            ++counts.Skipped;
    }
    return counts;
}

void TOutcomePrinter::Summarize(int exitStatus)
{
    const TRunCounts counts = Counts();
    if (FJson)
        FOut << SummaryJson(counts, exitStatus) << std::endl;
    // The text summary goes to the error stream even in JSON mode.
    FErr << SummaryLine(counts) << std::endl;
}
