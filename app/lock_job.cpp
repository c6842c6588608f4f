#include "app/lock_job.h"

#include <string>
#include <utility>
#include <vector>

#include "app/output_path.h"
#include "app/password_fit.h"
#include "app/settings_names.h"
#include "app/signed_files_question.h"
#include "app/text_trim.h"

namespace {

const char16_t MISSING_PASSWORD_MESSAGE[] = u"Password is required to lock Pdf. Double click the "
                                            u"item or Go to Settings button to set password.";
const char16_t INVALID_LEVEL_MESSAGE[] = u"Encryption level setting is invalid.";
const char16_t UNREADABLE_SETTINGS_MESSAGE[] =
    u"The settings cannot be read, so no file was locked: the encryption level and permissions to "
    u"use are "
    u"unknown. Check that the settings file exists and can be read.";
const char16_t TASK_COMPLETED[] = u"Task Completed.";
const char16_t NOT_ON_DISK_MESSAGE[] = u"The locked files could not be flushed to disk. Keep the "
                                       u"source files until the output folder's disk "
                                       u"is checked.";

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

TLockEntryResult Failed(TLockStep step, const TPDFEngine& engine)
{
    TLockEntryResult result;
    result.FailedStep = step;
    result.ErrorCode = engine.LastError();
    return result;
}

} // namespace

TLockJob::TLockJob(const TLockList& list, std::u16string outputFolder, std::u16string suffix)
    : FOutputFolder(std::move(outputFolder)), FSuffix(std::move(suffix))
{
    FEntries.reserve(list.Entries().size());
    for (const TLockEntry& entry : list.Entries())
        FEntries.push_back({entry.Path, entry.UserPassword, entry.OwnerPassword, entry.PdfName,
                            entry.Signed, entry.OutputFolder});
}

bool TLockJob::FindEntryWithoutPassword(int& index) const
{
    for (index = 0; index < Count(); ++index) {
        const TLockJobEntry& entry = FEntries[index];
        if (Trim(entry.OwnerPassword).empty() && Trim(entry.UserPassword).empty())
            return true;
    }
    return false;
}

// Asked before the first file, so that a run never stops halfway on a
// question.
bool TLockJob::ConfirmSignedEntries(TLockReporter& reporter)
{
    std::vector<std::u16string> names;
    for (const TLockJobEntry& entry : FEntries) {
        if (entry.Signed)
            names.push_back(entry.Name);
    }
    if (FAllowSigned || names.empty())
        return true;
    if (reporter.ShowMessage(SignedFilesQuestion(names), SIGNED_FILES_CAPTION,
                             TMessageIcon::Question, TMessageButtons::YesNo) != TMessageResult::Yes)
        return false;
    FAllowSigned = true;
    return true;
}

bool TLockJob::Start(TSettingsStore& store, TLockReporter& reporter)
{
    if (FEntries.empty())
        return false;
    reporter.FocusList();
    int missing = 0;
    if (!FUnlocking && FindEntryWithoutPassword(missing)) {
        reporter.SelectEntry(missing);
        reporter.ShowMessage(MISSING_PASSWORD_MESSAGE, u"Completed!", TMessageIcon::Warning,
                             TMessageButtons::Ok);
        return false;
    }
    TSettingsKey key(store);
    if (!key.IsOpen()) {
        reporter.ShowMessage(UNREADABLE_SETTINGS_MESSAGE, u"Stop!", TMessageIcon::Error,
                             TMessageButtons::Ok);
        return false;
    }
    const std::optional<LockSettings> settings = ReadLockSettings(key);
    if (!settings) {
        reporter.ShowMessage(INVALID_LEVEL_MESSAGE, u"Stop!", TMessageIcon::Error,
                             TMessageButtons::Ok);
        return false;
    }
    FSettings = *settings;
    if ((!FUnlocking && !PasswordsFitLevel(reporter)) || !ConfirmSignedEntries(reporter))
        return false;
    PlanOutputs({}, true);
    reporter.ShowProgress(Count());
    FProgress = 0;
    key.Write(SETTING_SUFFIX, FSuffix);
    return true;
}

bool TLockJob::PasswordsFitLevel(TLockReporter& reporter) const
{
    std::u16string unstorable, converted;
    int firstUnstorable = -1;
    for (int i = 0; i < Count(); ++i) {
        const TLockJobEntry& entry = FEntries[i];
        const TPasswordFit fit =
            PasswordPairFit(entry.UserPassword, entry.OwnerPassword, FSettings.Strength);
        std::u16string& names = fit == TPasswordFit::Unstorable ? unstorable : converted;
        if (fit == TPasswordFit::Exact)
            continue;
        if (fit == TPasswordFit::Unstorable && firstUnstorable < 0)
            firstUnstorable = i;
        if (!names.empty())
            names += u", ";
        names += FileNamePart(entry.Path);
    }
    if (firstUnstorable >= 0) {
        reporter.SelectEntry(firstUnstorable);
        reporter.ShowMessage(UnstorablePasswordsMessage(unstorable, FSettings.Strength), u"Stop!",
                             TMessageIcon::Warning, TMessageButtons::Ok);
        return false;
    }
    return converted.empty() ||
           reporter.ShowMessage(ConvertedPasswordsQuestion(converted, FSettings.Strength),
                                u"Confirm", TMessageIcon::Question,
                                TMessageButtons::YesNo) == TMessageResult::Yes;
}

void TLockJob::BeginEntry(int index, TLockReporter& reporter)
{
    reporter.ProcessEvents();
    reporter.SelectEntry(index);
    reporter.SetEntryStatus(index, STATUS_LOCKING);
    reporter.SetStatusText(u"Locking " + Decimal(index + 1) + u"/" + Decimal(Count()) +
                           u" file(s)...");
}

int32_t TLockJob::Protect(int index, TPDFEngine& engine) const
{
    const TLockJobEntry& entry = FEntries.at(index);
    return engine.ProtectDocument(entry.OwnerPassword, entry.UserPassword, FSettings.Strength,
                                  PermissionSet(FSettings));
}

std::u16string TLockJob::OutputPath(int index) const
{
    const TLockJobEntry& entry = FEntries.at(static_cast<size_t>(index));
    return OutputPathFor(entry.OutputFolder.empty() ? FOutputFolder : entry.OutputFolder,
                         entry.Path, FSuffix);
}

void TLockJob::PlanOutputs(const std::vector<bool>& locked, bool inPlace)
{
    std::vector<TPlannedOutput> planned;
    for (int i = 0; i < Count(); ++i) {
        const bool refused =
            static_cast<size_t>(i) < locked.size() && !locked[static_cast<size_t>(i)];
        planned.push_back({FEntries[static_cast<size_t>(i)].Path, OutputPath(i), !refused});
    }
    FClashes = FindOutputClashes(planned, inPlace);
}

std::optional<TLockEntryResult> TLockJob::ClashFailure(int index) const
{
    const size_t at = static_cast<size_t>(index);
    if (at >= FClashes.size() || FClashes[at].Kind == TClashKind::None)
        return std::nullopt;
    const TOutputClash& clash = FClashes[at];
    TLockEntryResult result;
    result.FailedStep = TLockStep::Clash;
    result.OutputPath = OutputPath(index);
    result.Clash = clash.Kind;
    result.ClashWith = FEntries.at(static_cast<size_t>(clash.Other)).Path;
    return result;
}

TLockEntryResult TLockJob::LockEntry(int index, const TPDFEngineFactory& createEngine) const
{
    if (std::optional<TLockEntryResult> clash = ClashFailure(index))
        return *clash;
    const std::unique_ptr<TPDFEngine> engine = createEngine();
    if (!engine) {
        TLockEntryResult result;
        result.FailedStep = TLockStep::Load;
        return result;
    }
    if (engine->LoadDocumentFile(FEntries.at(index).Path, u"") == 1)
        return LockLoadedEntry(index, *engine);
    TLockEntryResult result = Failed(TLockStep::Load, *engine);
    result.LoadFoundHeader = engine->LastLoadFoundHeader();
    // Protection runs even after a failed load (on the blank document);
    // its result does not count.
    Protect(index, *engine);
    return result;
}

TLockEntryResult TLockJob::LockLoadedEntry(int index, TPDFEngine& engine) const
{
    if (std::optional<TLockEntryResult> clash = ClashFailure(index))
        return *clash;
    if (!FAllowSigned && engine.IsSigned() == 1)
        return Failed(TLockStep::Signed, engine);
    if (!FUnlocking && Protect(index, engine) == 0)
        return Failed(TLockStep::Protect, engine);
    const std::u16string outputPath = OutputPath(index);
    if (FDryRun) {
        TLockEntryResult result;
        result.Planned = true;
        result.OutputPath = outputPath;
        return result;
    }
    if (engine.SaveDocumentFile(outputPath) == 0) {
        TLockEntryResult result = Failed(TLockStep::Save, engine);
        result.OutputPath = outputPath;
        return result;
    }
    TLockEntryResult result;
    result.Locked = true;
    result.OutputPath = outputPath;
    return result;
}

void TLockJob::EndEntry(int index, const TLockEntryResult& result, TLockReporter& reporter)
{
    FWroteAny = FWroteAny || result.Locked;
    reporter.SetEntryStatus(index, result.Locked ? STATUS_LOCKED : STATUS_FAILED);
    reporter.EntryFinished(index, result);
    reporter.SetProgress(++FProgress);
    reporter.ProcessEvents();
}

bool TLockJob::SyncOutputs()
{
    if (!FSynced)
        FSynced = !FWroteAny || FSync(FOutputFolder);
    return *FSynced;
}

bool TLockJob::Finish(TLockReporter& reporter)
{
    const bool onDisk = SyncOutputs();
    if (onDisk) {
        reporter.SetStatusText(TASK_COMPLETED);
        reporter.ShowMessage(TASK_COMPLETED, u"Completed!", TMessageIcon::Information,
                             TMessageButtons::Ok);
    } else {
        reporter.SetStatusText(NOT_ON_DISK_MESSAGE);
        reporter.ShowMessage(NOT_ON_DISK_MESSAGE, u"Stop!", TMessageIcon::Error,
                             TMessageButtons::Ok);
    }
    reporter.HideProgress();
    return onDisk;
}

void EncryptPDF(const TLockList& list, const std::u16string& outputFolder,
                const std::u16string& suffix, TSettingsStore& store,
                const TPDFEngineFactory& createEngine, TLockReporter& reporter, TOutputSync sync)
{
    TLockJob job(list, outputFolder, suffix);
    job.SetOutputSync(std::move(sync));
    if (!job.Start(store, reporter))
        return;
    for (int i = 0; i < job.Count(); ++i) {
        job.BeginEntry(i, reporter);
        job.EndEntry(i, job.LockEntry(i, createEngine), reporter);
    }
    job.Finish(reporter);
}
