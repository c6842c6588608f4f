#pragma once

#include "app/lock_reporter.h"

class TForm1;

// Shows a locking run on the main window: the list's status column and
// selection, status-bar panel 0, the progress bar and message boxes.
class TWindowReporter : public TLockReporter
{
public:
    explicit TWindowReporter(TForm1& form) : FForm(form) {}

    void FocusList() override;
    void SelectEntry(int index) override;
    void SetEntryStatus(int index, const std::u16string& status) override;
    void SetStatusText(const std::u16string& text) override;
    void ShowProgress(int maximum) override;
    void SetProgress(int position) override;
    void HideProgress() override;
    TMessageResult ShowMessage(const std::u16string& text, const std::u16string& caption,
                               TMessageIcon icon, TMessageButtons buttons) override;
    void ProcessEvents() override;
    // A file that failed says why in its status tooltip, in the command
    // line's words without its option advice.
    void EntryFinished(int index, const TLockEntryResult& result) override;

private:
    TForm1& FForm;
};
