#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/file_outcome.h"

// The version of the JSON records: raised when a key changes meaning or goes.
constexpr int JSON_FORMAT_VERSION = 1;

// How many files of a run ended which way.
struct TRunCounts
{
    int Files = 0;
    int Locked = 0;
    // Written unprotected (--unlock).
    int Unlocked = 0;
    // Would be locked (--dry-run).
    int Planned = 0;
    int Skipped = 0;
    int Failed = 0;
};

// Prints one line per FILE, in command-line order, as soon as the outcome
// of that file and of every file before it is known: "Locked! FILE -> OUTPUT"
// on the output stream or "Failed! FILE: REASON" on the error stream, or with
// json one JSON object per line on the output stream. A
// progress line, when enabled, is kept on the error stream and cleared
// before each result line.
class TOutcomePrinter
{
public:
    TOutcomePrinter(size_t fileCount, bool json, bool progress, std::ostream& out,
                    std::ostream& err);

    void Record(size_t fileIndex, TFileOutcome outcome);
    void ShowProgress(const std::string& text);
    // Clears the progress line.
    void Finish();

    // Files not known yet count as failed.
    TRunCounts Counts() const;
    // Ends the run's text: a summary record with json, and the summary line
    // ("locked 3, skipped 0, failed 1 of 4 files") on the error stream.
    void Summarize(int exitStatus);

private:
    void PrintReady();
    void ClearProgress();

    std::vector<TFileOutcome> FOutcomes;
    std::vector<bool> FKnown;
    size_t FPrinted = 0;
    bool FJson;
    bool FProgress;
    bool FProgressShown = false;
    std::ostream& FOut;
    std::ostream& FErr;
};

// The outcome as one JSON object (no line end): version, kind "file",
// status, status_text, file, output, pages, repaired (only when true), code,
// reason_code, reason.
std::string OutcomeJson(const TFileOutcome& outcome);
// The last record of a run: version, kind "summary", the counts, the exit
// status and the count of unlocked files.
std::string SummaryJson(const TRunCounts& counts, int exitStatus);
std::string SummaryLine(const TRunCounts& counts);
