/*
 * A TLockReporter for tests that turns every call into one text line in Events and keeps each
 * finished entry's TLockEntryResult in Results. A test can then compare the whole sequence of
 * reports a locking run made. StepName and IconName supply the words used in those lines.
 * Yes-or-no questions are answered with Answer, which a test may set before the run, while Ok-only
 * messages always get Ok.
 */
#pragma once

#include <string>
#include <vector>

#include "app/fake_engine.h"
#include "app/lock_reporter.h"

// Save has no return inside the switch, so Save, and any value outside the listed enumerators,
// reach the final return and read "save".
inline const char* StepName(TLockStep step)
{
    switch (step) {
    case TLockStep::None:
        return "none";
    case TLockStep::Clash:
        return "clash";
    case TLockStep::Load:
        return "load";
    case TLockStep::Signed:
        return "signed";
    case TLockStep::Protect:
        return "protect";
    case TLockStep::Save:
        break;
    }
    return "save";
}

// As in StepName, Question and any unlisted value fall through to the final "question".
inline const char* IconName(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Warning:
        return "warning";
    case TMessageIcon::Error:
        return "error";
    case TMessageIcon::Information:
        return "information";
    case TMessageIcon::Question:
        break;
    }
    return "question";
}

// Logs every report as one line, e.g. "status 0 Locking..." or
// "message Task Completed.|Completed!|information|ok".
class TRecordingReporter : public TLockReporter
{
public:
    // One line per call, in call order, e.g. "select 2" or "progress 3".
    std::vector<std::string> Events;
    // The results passed to EntryFinished, in the order the entries finished.
    std::vector<TLockEntryResult> Results;
    // The answer to every yes-or-no question.
    TMessageResult Answer = TMessageResult::Yes;

    void FocusList() override { Events.push_back("focus"); }
    void SelectEntry(int index) override { Events.push_back("select " + std::to_string(index)); }
    void SetEntryStatus(int index, const std::u16string& status) override
    {
        Events.push_back("status " + std::to_string(index) + " " + Narrow(status));
    }
    void SetStatusText(const std::u16string& text) override
    {
        Events.push_back("panel " + Narrow(text));
    }
    void ShowProgress(int maximum) override
    {
        Events.push_back("show progress " + std::to_string(maximum));
    }
    void SetProgress(int position) override
    {
        Events.push_back("progress " + std::to_string(position));
    }
    void HideProgress() override { Events.push_back("hide progress"); }
    TMessageResult ShowMessage(const std::u16string& text, const std::u16string& caption,
                               TMessageIcon icon, TMessageButtons buttons) override
    {
        Events.push_back("message " + Narrow(text) + "|" + Narrow(caption) + "|" + IconName(icon) +
                         "|" + (buttons == TMessageButtons::Ok ? "ok" : "yes-no"));
        // Only yes-no prompts consult Answer; a message with just an Ok button always returns Ok.
        return buttons == TMessageButtons::Ok ? TMessageResult::Ok : Answer;
    }
    void ProcessEvents() override { Events.push_back("events"); }
    void EntryFinished(int index, const TLockEntryResult& result) override
    {
        // Written as "finished index step code", e.g. "finished 0 none 0" for an entry whose
        // FailedStep is None and whose ErrorCode is 0.
        Events.push_back("finished " + std::to_string(index) + " " + StepName(result.FailedStep) +
                         " " + std::to_string(result.ErrorCode));
        Results.push_back(result);
    }

    // The events StartingWith picks for prefix, e.g. Only("status") for the per-entry status lines
    // alone.
    std::vector<std::string> Only(const std::string& prefix) const
    {
        return StartingWith(Events, prefix);
    }
};
