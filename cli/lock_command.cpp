#include "cli/lock_command.h"

#include <algorithm>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/lock_job.h"
#include "app/lock_list.h"
#include "app/lock_settings.h"
#include "app/memory_settings_store.h"
#include "app/output_path.h"
#include "app/settings_mapping.h"
#include "app/settings_names.h"
#include "app/text_trim.h"
#include "cli/file_outcome.h"
#include "cli/ordered_workers.h"
#include "cli/outcome_printer.h"
#include "cli/overlay_settings_store.h"
#include "cli/password_file.h"
#include "engine/objects/text_conversions.h"

namespace {

class EUsage {
public:
    explicit EUsage(std::string message) : Message(std::move(message)) {}
    std::string Message;
};

std::u16string Decimal(int32_t value)
{
    return Utf8ToText(std::to_string(value));
}

std::u16string Password(const std::optional<std::u16string>& given, const std::optional<std::string>& file,
                        const std::u16string& fallback, std::istream& in)
{
    if (given)
        return *given;
    if (!file)
        return fallback;
    std::optional<std::u16string> read = ReadPasswordFile(*file, in);
    if (!read)
        throw EUsage("cannot read the password file " + *file);
    return *read;
}

TDefaultPasswords ReadPasswords(const TCliOptions& options, TSettingsStore& userSettings, std::istream& in)
{
    const TDefaultPasswords defaults = options.FromSettings ? ReadDefaultPasswords(userSettings) : TDefaultPasswords{};
    TDefaultPasswords passwords;
    passwords.User = Password(options.UserPassword, options.UserPasswordFile, defaults.User, in);
    passwords.Owner = Password(options.OwnerPassword, options.OwnerPasswordFile, defaults.Owner, in);
    if (Trim(passwords.User).empty() && Trim(passwords.Owner).empty())
        throw EUsage("a password is required to lock PDF files: give --user and/or --owner "
                     "(or --user-file/--owner-file)");
    return passwords;
}

// The stored values the options stand for. The print and change positions
// are mapped exactly as the settings dialog stores them.
std::map<std::u16string, std::u16string> SettingOverrides(const TCliOptions& options)
{
    TSettingsDialogValues values;
    values.PrintPosition = options.PrintPosition.value_or(0);
    values.ChangePosition = options.ChangePosition.value_or(0);
    TMemorySettingsStore mapped;
    StoreSettingsDialogValues(mapped, values);
    mapped.Open();
    std::map<std::u16string, std::u16string> overrides;
    if (options.PrintPosition)
        overrides[SETTING_PRINTING] = mapped.Read(SETTING_PRINTING);
    if (options.ChangePosition) {
        for (const char16_t* name :
             {SETTING_CHANGING, SETTING_ASSEMBLY, SETTING_FORM_FILLING, SETTING_SIGNING, SETTING_COMMENTING})
            overrides[name] = mapped.Read(name);
    }
    if (options.Copy)
        overrides[SETTING_COPY] = u"Yes";
    if (options.CopyAccess)
        overrides[SETTING_COPY_ACCESS] = u"Yes";
    if (options.Level)
        overrides[SETTING_COMBO_LEVEL] = Decimal(*options.Level);
    return overrides;
}

void CheckSettings(TSettingsStore& settings, bool fromSettings)
{
    TSettingsKey key(settings);
    if (!key.IsOpen())
        throw EUsage("the desktop program's settings cannot be opened");
    if (!ReadLockSettings(key))
        throw EUsage(fromSettings ? "the stored encryption level (ComboLevel) is not a number: give --level"
                                  : "the encryption level is not a number");
}

// Which FILE a list entry came from, and its page count.
struct TEntryOrigin {
    size_t FileIndex;
    int32_t Pages;
};

// Reports the job's entries as outcomes of their files and keeps the
// messages that stop a run.
class TCliReporter : public TLockReporter {
public:
    TCliReporter(TOutcomePrinter& printer, const TLockList& list, const std::vector<TEntryOrigin>& origins)
        : FPrinter(printer), FList(list), FOrigins(origins)
    {
    }

    void FocusList() override {}
    void SelectEntry(int) override {}
    void SetEntryStatus(int, const std::u16string&) override {}
    void SetStatusText(const std::u16string& text) override { FPrinter.ShowProgress(TextToUtf8(text)); }
    void ShowProgress(int) override {}
    void SetProgress(int) override {}
    void HideProgress() override {}
    void ProcessEvents() override {}
    TMessageResult ShowMessage(const std::u16string& text, const std::u16string&, TMessageIcon icon,
                               TMessageButtons) override
    {
        if (icon == TMessageIcon::Warning || icon == TMessageIcon::Error)
            StopMessage = TextToUtf8(text);
        return TMessageResult::Ok;
    }
    void EntryFinished(int index, const TLockEntryResult& result) override
    {
        const TLockEntry& entry = FList.Entry(index);
        TFileOutcome outcome;
        outcome.File = entry.Path;
        outcome.Locked = result.Locked;
        outcome.Output = result.Locked ? result.OutputPath : std::u16string();
        outcome.Pages = FOrigins.at(static_cast<size_t>(index)).Pages;
        outcome.Code = result.ErrorCode;
        outcome.Reason = result.Locked ? std::string() : JobFailureReason(entry.Path, result);
        FPrinter.Record(FOrigins.at(static_cast<size_t>(index)).FileIndex, std::move(outcome));
    }

    std::string StopMessage;

private:
    TOutcomePrinter& FPrinter;
    const TLockList& FList;
    const std::vector<TEntryOrigin>& FOrigins;
};

// The add-time check of one file: an entry when it can be locked, otherwise
// its outcome is recorded at once.
std::optional<TLockEntry> CheckFile(const std::u16string& file, const TDefaultPasswords& passwords,
                                    const TPDFEngineFactory& createEngine, TFileOutcome& refusal, int32_t& pages)
{
    const std::unique_ptr<TPDFEngine> engine = createEngine();
    const bool loaded = engine->LoadDocumentFile(file, u"") == 1;
    const int32_t protection = engine->IsProtected();
    refusal.File = file;
    refusal.Code = engine->LastError();
    refusal.Reason = AddRefusalReason(file, loaded, protection, refusal.Code);
    if (!refusal.Reason.empty())
        return std::nullopt;
    pages = engine->CountPages();
    engine->DiscardDocument(engine->CurrentDocument());
    return TLockEntry{FileNamePart(file), passwords.User, passwords.Owner, Decimal(pages), file, STATUS_READY};
}

// What the add-time check of one file found.
struct TCheckedFile {
    std::optional<TLockEntry> Entry;
    TFileOutcome Refusal;
    int32_t Pages = 0;
};

// Checks every file, up to jobs at a time, and adds the lockable ones to the
// list in command-line order; refusals are recorded at once.
void FillList(const TCliOptions& options, const TDefaultPasswords& passwords, const TPDFEngineFactory& createEngine,
              int jobs, TOutcomePrinter& printer, TLockList& list, std::vector<TEntryOrigin>& origins)
{
    TOrderedWorkers<TCheckedFile> checks(static_cast<int>(options.Files.size()), jobs, [&](int i) {
        TCheckedFile checked;
        checked.Entry = CheckFile(options.Files[static_cast<size_t>(i)], passwords, createEngine, checked.Refusal,
                                  checked.Pages);
        return checked;
    });
    for (size_t i = 0; i < options.Files.size(); ++i) {
        TCheckedFile checked = checks.Take(static_cast<int>(i));
        if (checked.Entry) {
            list.Add(std::move(*checked.Entry));
            origins.push_back({i, checked.Pages});
        } else {
            printer.Record(i, std::move(checked.Refusal));
        }
    }
}

// For each entry, the earlier entries it must not overlap with: those that
// write the file it reads, or read or write the file it writes. Run after
// them, the entries end exactly as one after another would. Paths are
// compared by file name, so an entry may wait without need, never the other
// way round.
std::vector<std::vector<int>> SharedFiles(const TLockList& list, const std::u16string& outputFolder,
                                          const std::u16string& suffix)
{
    std::map<std::u16string, std::vector<int>> readers;
    std::map<std::u16string, std::vector<int>> writers;
    std::vector<std::vector<int>> after(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const std::u16string& path = list.Entry(i).Path;
        const std::u16string source = FileNamePart(path);
        const std::u16string output = FileNamePart(OutputPathFor(outputFolder, path, suffix));
        std::vector<int>& waits = after[static_cast<size_t>(i)];
        for (const std::vector<int>* earlier : {&writers[source], &writers[output], &readers[output]})
            waits.insert(waits.end(), earlier->begin(), earlier->end());
        readers[source].push_back(i);
        writers[output].push_back(i);
    }
    return after;
}

// The locking job as EncryptPDF runs it, with up to jobs entries locked at a
// time on worker threads: the reporter gets the same calls in the same order
// on this thread, each entry's result once it and those before it are done.
void LockEntries(const TLockList& list, const std::u16string& outputFolder, const std::u16string& suffix,
                 TSettingsStore& settings, const TPDFEngineFactory& createEngine, int jobs, TLockReporter& reporter)
{
    TLockJob job(list, outputFolder, suffix);
    if (!job.Start(settings, reporter))
        return;
    TOrderedWorkers<TLockEntryResult> locks(
        job.Count(), jobs, [&](int i) { return job.LockEntry(i, createEngine); },
        SharedFiles(list, outputFolder, suffix));
    for (int i = 0; i < job.Count(); ++i) {
        job.BeginEntry(i, reporter);
        job.EndEntry(i, locks.Take(i), reporter);
    }
    job.Finish(reporter);
}

int DefaultJobs()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int Run(const TCliOptions& options, TSettingsStore& userSettings, const TPDFEngineFactory& createEngine,
        TCliStreams& streams)
{
    TMemorySettingsStore defaults;
    ApplySettingsDefaults(defaults);
    TSettingsStore& base = options.FromSettings ? userSettings : static_cast<TSettingsStore&>(defaults);
    TOverlaySettingsStore settings(base, SettingOverrides(options));
    CheckSettings(settings, options.FromSettings);
    const TDefaultPasswords passwords = ReadPasswords(options, userSettings, streams.In);
    const int jobs = options.Jobs.value_or(DefaultJobs());

    TOutcomePrinter printer(options.Files.size(), options.Json, streams.Progress, streams.Out, streams.Err);
    TLockList list;
    std::vector<TEntryOrigin> origins;
    FillList(options, passwords, createEngine, jobs, printer, list, origins);
    TCliReporter reporter(printer, list, origins);
    const std::u16string outputFolder = options.OutputFolder.value_or(u".");
    LockEntries(list, outputFolder, options.Suffix.value_or(DEFAULT_SUFFIX), settings, createEngine, jobs, reporter);
    printer.Finish();
    if (!reporter.StopMessage.empty())
        throw EUsage(reporter.StopMessage);
    return printer.AllLocked() ? EXIT_ALL_LOCKED : EXIT_SOME_FAILED;
}

} // namespace

int RunLockCommand(const TCliOptions& options, TSettingsStore& userSettings, const TPDFEngineFactory& createEngine,
                   TCliStreams& streams)
{
    try {
        return Run(options, userSettings, createEngine, streams);
    } catch (const EUsage& usage) {
        streams.Err << "davova-lock: " << usage.Message << "\n";
        return EXIT_USAGE;
    }
}
