#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lock_list.h"
#include "app/lock_reporter.h"
#include "app/lock_settings.h"
#include "app/output_clash.h"
#include "app/output_sync.h"
#include "app/settings_store.h"
#include "engine/engine_interface.h"

// The parts of a list entry a run needs, taken when the run starts.
struct TLockJobEntry
{
    std::u16string Path;
    std::u16string UserPassword;
    std::u16string OwnerPassword;
    std::u16string Name;
    bool Signed = false;
    std::u16string OutputFolder;
};

// One locking run over a snapshot of the lock list. EncryptPDF runs it in one
// go; a caller that keeps its window responsive by running LockEntry on a
// worker thread drives the steps itself, in this order:
//   if (job.Start(...)) { for each i: BeginEntry(i), LockEntry(i), EndEntry(i); Finish(); }
// Every reporter call happens in Start, BeginEntry, EndEntry and Finish.
class TLockJob
{
public:
    // Copies what the run needs: later changes to the list do not reach it.
    TLockJob(const TLockList& list, std::u16string outputFolder, std::u16string suffix);

    int Count() const { return static_cast<int>(FEntries.size()); }
    const LockSettings& Settings() const { return FSettings; }

    // Locks documents that are digitally signed (the signatures become
    // invalid) instead of failing them. Off unless set, or unless Start asked.
    void AllowSigned(bool allow) { FAllowSigned = allow; }
    // Runs every check and the protection in memory but saves nothing: each
    // entry that would be written ends Planned.
    void SetDryRun(bool dryRun) { FDryRun = dryRun; }
    // Saves each document as loaded, without protecting it: for documents
    // whose protection was taken off when they were loaded. The entries then
    // need no passwords.
    void SetUnlocking(bool unlocking) { FUnlocking = unlocking; }

    // Everything before the first entry: refuses an empty list, an entry
    // without any password, settings that cannot be read or hold no
    // encryption level, and passwords the level cannot store; asks about
    // passwords readers may not take as typed, and once whether the entries
    // found signed when they were added may be locked ("No" ends the run);
    // reads the lock settings, stores the suffix and shows the progress bar.
    // false: the run ends here and Finish must not be called.
    bool Start(TSettingsStore& store, TLockReporter& reporter);
    // Selects the entry, marks it "Locking..." and shows "Locking i/n file(s)...".
    void BeginEntry(int index, TLockReporter& reporter);
    // Loads, protects and saves the entry with a fresh engine instance that
    // is released before returning. Touches no reporter, so it may run on
    // another thread. An engine factory that yields nothing fails the entry
    // at the load step.
    TLockEntryResult LockEntry(int index, const TPDFEngineFactory& createEngine) const;
    // Protects and saves the document selected in engine, which its caller
    // has loaded from the entry's path: LockEntry without the load, for a
    // caller that has just loaded the file to check it. Touches no reporter.
    TLockEntryResult LockLoadedEntry(int index, TPDFEngine& engine) const;
    // Decides which entries must not be written because their output would
    // replace an earlier entry's output or the source of an entry the run
    // locks (FindOutputClashes); locked[i] false for an entry whose source
    // the run refuses anyway (empty: none). Start plans with every source
    // locked and in-place saving allowed, as the desktop program's list
    // holds only files that passed its check; a caller that knows more
    // plans again before the first entry is locked.
    void PlanOutputs(const std::vector<bool>& locked, bool inPlace);
    // Sets the final status and advances the progress bar.
    void EndEntry(int index, const TLockEntryResult& result, TLockReporter& reporter);
    // How the outputs are put on disk before the run says it is done
    // (SyncFileSystemOf unless set).
    void SetOutputSync(TOutputSync sync) { FSync = std::move(sync); }
    // Puts every output written so far on disk, once (later calls return the
    // first result); true when nothing was written. Touches no reporter, so
    // it may run on another thread.
    bool SyncOutputs();
    // Syncs the outputs when the caller has not, then shows "Task Completed."
    // and hides the progress bar; false, with an error message instead of
    // "Task Completed.", when the outputs could not be put on disk.
    bool Finish(TLockReporter& reporter);

private:
    bool FindEntryWithoutPassword(int& index) const;
    // Refuses a run with passwords the level cannot store, naming their
    // entries, and asks before locking with passwords readers may take
    // differently. false: the run ends here.
    bool PasswordsFitLevel(TLockReporter& reporter) const;
    bool ConfirmSignedEntries(TLockReporter& reporter);
    int32_t Protect(int index, TPDFEngine& engine) const;
    std::u16string OutputPath(int index) const;
    // The failure of an entry whose output clashes with another file, if it does.
    std::optional<TLockEntryResult> ClashFailure(int index) const;

    std::vector<TLockJobEntry> FEntries;
    std::u16string FOutputFolder;
    std::u16string FSuffix;
    LockSettings FSettings;
    bool FAllowSigned = false;
    bool FDryRun = false;
    bool FUnlocking = false;
    std::vector<TOutputClash> FClashes;
    TOutputSync FSync = SyncFileSystemOf;
    std::optional<bool> FSynced;
    bool FWroteAny = false;
    int FProgress = 0;
};

// Locks every entry of the list into outputFolder, reporting as it goes, and
// puts the outputs on disk with sync before it says the task is completed.
void EncryptPDF(const TLockList& list, const std::u16string& outputFolder,
                const std::u16string& suffix, TSettingsStore& store,
                const TPDFEngineFactory& createEngine, TLockReporter& reporter,
                TOutputSync sync = SyncFileSystemOf);
