#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/file_outcome.h"

// Prints one line per FILE, in command-line order, as soon as the outcome
// of that file and of every file before it is known: "Locked! FILE -> OUTPUT"
// or "Failed! FILE: REASON", or with json one JSON object per line. A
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

    bool AllLocked() const;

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

// The outcome as one JSON object (no line end): file, status, output, pages,
// code, reason.
std::string OutcomeJson(const TFileOutcome& outcome);
