#pragma once

#include <cstdint>
#include <string>

#include "app/output_clash.h"

enum class TMessageIcon
{
    Warning,
    Error,
    Information,
    Question
};
enum class TMessageButtons
{
    Ok,
    YesNo
};
enum class TMessageResult
{
    Ok,
    Yes,
    No
};

// The step at which an entry failed: Clash, before any engine step, when its
// output would replace another file of the run (see output_clash.h); Signed,
// before protection, when the document is digitally signed and the run does
// not lock such documents.
enum class TLockStep
{
    None,
    Clash,
    Load,
    Signed,
    Protect,
    Save
};

// What happened to one entry of a run.
struct TLockEntryResult
{
    bool Locked = false;
    TLockStep FailedStep = TLockStep::None;
    // The engine's LastError right after the failed step (0 when locked).
    int32_t ErrorCode = 0;
    // After a failed load that found no PDF: false when the data hold no
    // "%PDF-" header at all (not a PDF), true when a PDF is damaged.
    bool LoadFoundHeader = true;
    // The output path when saving was attempted (the file exists only when
    // Locked) or refused for a clash, else empty.
    std::u16string OutputPath;
    // For a clash: its kind and the source path of the entry it clashes with.
    TClashKind Clash = TClashKind::None;
    std::u16string ClashWith;
    // A dry run passed every check; nothing was written to OutputPath.
    bool Planned = false;
};

// How a locking run shows its progress. The desktop program implements it on
// its widgets, the command-line locker by printing lines.
class TLockReporter
{
public:
    virtual ~TLockReporter() = default;

    // Gives the list the keyboard focus unless the program was started with
    // a command-line argument.
    virtual void FocusList() = 0;
    // Selects the entry and scrolls it fully into view.
    virtual void SelectEntry(int index) = 0;
    virtual void SetEntryStatus(int index, const std::u16string& status) = 0;
    // Status-bar panel 0; shown (repainted) at once, the list too.
    virtual void SetStatusText(const std::u16string& text) = 0;
    // Shows the progress bar at position 0 of 0..maximum.
    virtual void ShowProgress(int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    // Resets the progress bar to 0 and hides it.
    virtual void HideProgress() = 0;
    virtual TMessageResult ShowMessage(const std::u16string& text, const std::u16string& caption,
                                       TMessageIcon icon, TMessageButtons buttons) = 0;
    // Lets pending user-interface events run.
    virtual void ProcessEvents() = 0;
    // Called once per entry after its status is final, with the failed step
    // and the engine's code, for reporters that explain failures.
    virtual void EntryFinished(int index, const TLockEntryResult& result)
    {
        (void)index;
        (void)result;
    }
};
