#include "cli/lock_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/file_name_display.h"
#include "app/file_outcome.h"
#include "app/lock_job.h"
#include "app/lock_list.h"
#include "app/lock_settings.h"
#include "app/memory_settings_store.h"
#include "app/output_path.h"
#include "app/settings_mapping.h"
#include "app/settings_names.h"
#include "app/text_trim.h"
#include "cli/allow_list.h"
#include "cli/info_command.h"
#include "cli/input_files.h"
#include "cli/interrupt_cleanup.h"
#include "cli/level_notes.h"
#include "cli/option_hints.h"
#include "cli/ordered_workers.h"
#include "cli/outcome_printer.h"
#include "cli/overlay_settings_store.h"
#include "cli/password_file.h"
#include "cli/protected_inputs.h"
#include "engine/objects/text_conversions.h"

namespace {

class EUsage
{
public:
    explicit EUsage(std::string message) : Message(std::move(message)) {}
    std::string Message;
};

std::u16string Decimal(int32_t value)
{
    return Utf8ToText(std::to_string(value));
}

std::u16string Password(const std::optional<std::u16string>& given,
                        const std::optional<std::string>& file, const std::u16string& fallback,
                        std::istream& in)
{
    if (given)
        return *given;
    if (!file)
        return fallback;
    TPasswordFileRead read = ReadPasswordFile(*file, in);
    if (!read.Error.empty())
        throw EUsage(read.Error);
    return read.Password;
}

bool PasswordOptionGiven(const TCliOptions& options)
{
    return options.UserPassword || options.UserPasswordFile || options.OwnerPassword ||
           options.OwnerPasswordFile;
}

TDefaultPasswords ReadPasswords(const TCliOptions& options, TSettingsStore& userSettings,
                                const TCliStreams& streams)
{
    std::istream& in = streams.In;
    const TDefaultPasswords defaults =
        options.FromSettings ? ReadDefaultPasswords(userSettings) : TDefaultPasswords{};
    TDefaultPasswords passwords;
    passwords.User = Password(options.UserPassword, options.UserPasswordFile, defaults.User, in);
    passwords.Owner =
        Password(options.OwnerPassword, options.OwnerPasswordFile, defaults.Owner, in);
    const bool none = Trim(passwords.User).empty() && Trim(passwords.Owner).empty();
    if (none && !PasswordOptionGiven(options) && streams.AskPasswords) {
        if (const std::optional<TTypedPasswords> typed = streams.AskPasswords()) {
            if (!typed->Error.empty())
                throw EUsage(typed->Error);
            passwords.User = typed->User;
            passwords.Owner = typed->Owner;
        }
    }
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
        for (const char16_t* name : {SETTING_CHANGING, SETTING_ASSEMBLY, SETTING_FORM_FILLING,
                                     SETTING_SIGNING, SETTING_COMMENTING})
            overrides[name] = mapped.Read(name);
    }
    if (options.Copy)
        overrides[SETTING_COPY] = u"Yes";
    if (options.CopyAccess)
        overrides[SETTING_COPY_ACCESS] = u"Yes";
    // The desktop program's default level stays as stored; the command line
    // defaults to the recommended level.
    if (options.Allow)
        overrides.merge(AllowOverrides(*options.Allow));
    if (options.Level || !options.FromSettings)
        overrides[SETTING_COMBO_LEVEL] = Decimal(options.Level.value_or(RECOMMENDED_LEVEL));
    return overrides;
}

// The settings the run locks with.
LockSettings CheckSettings(TSettingsStore& settings, bool fromSettings)
{
    TSettingsKey key(settings);
    if (!key.IsOpen())
        throw EUsage("the desktop program's settings cannot be read");
    const std::optional<LockSettings> read = ReadLockSettings(key);
    if (!read)
        throw EUsage(fromSettings
                         ? "the stored encryption level (ComboLevel) is not a number: give --level"
                         : "the encryption level is not a number");
    return *read;
}

// Holds the settings writes of the job's start until a file is accepted: a
// run in which every file is refused leaves the stored settings alone, as
// in the desktop program, where such files never reach the list.
class TDeferredWrites : public TSettingsStore
{
public:
    explicit TDeferredWrites(TSettingsStore& base) : FBase(base) {}

    bool Open() override { return FBase.Open(); }
    std::u16string Read(const std::u16string& name) override { return FBase.Read(name); }
    void Write(const std::u16string& name, const std::u16string& value) override
    {
        FWrites.emplace_back(name, value);
    }
    void Close() override { FBase.Close(); }

    // Makes the writes held so far.
    void Commit()
    {
        if (FWrites.empty())
            return;
        TSettingsKey key(FBase);
        if (key.IsOpen()) {
            for (const auto& [name, value] : FWrites)
                key.Write(name, value);
        }
        FWrites.clear();
    }

private:
    TSettingsStore& FBase;
    std::vector<std::pair<std::u16string, std::u16string>> FWrites;
};

// Reports the job's entries (one per FILE, in the same order) as outcomes
// of their files and keeps the messages that stop a run.
class TCliReporter : public TLockReporter
{
public:
    // files[i]: the printer's index of entry i.
    TCliReporter(TOutcomePrinter& printer, const TLockList& list, std::vector<size_t> files,
                 bool unlocking)
        : Pages(static_cast<size_t>(list.Count())), Repaired(Pages.size()), FPrinter(printer),
          FList(list), FFiles(std::move(files)), FUnlocking(unlocking)
    {
    }

    size_t FileOf(int index) const { return FFiles.at(static_cast<size_t>(index)); }

    void FocusList() override {}
    void SelectEntry(int) override {}
    void SetEntryStatus(int, const std::u16string&) override {}
    void SetStatusText(const std::u16string& text) override
    {
        FPrinter.ShowProgress(TextToUtf8(text));
    }
    void ShowProgress(int) override {}
    void SetProgress(int) override {}
    void HideProgress() override {}
    void ProcessEvents() override {}
    TMessageResult ShowMessage(const std::u16string& text, const std::u16string&, TMessageIcon icon,
                               TMessageButtons) override
    {
        if (icon == TMessageIcon::Warning || icon == TMessageIcon::Error)
            StopMessage = TextToUtf8(text);
        // Questions were settled before the run, with warnings on stderr.
        return icon == TMessageIcon::Question ? TMessageResult::Yes : TMessageResult::Ok;
    }
    void EntryFinished(int index, const TLockEntryResult& result) override
    {
        const TLockEntry& entry = FList.Entry(index);
        TFileOutcome outcome;
        outcome.File = entry.Path;
        outcome.Locked = result.Locked && !FUnlocking;
        outcome.Unlocked = result.Locked && FUnlocking;
        outcome.Planned = result.Planned;
        outcome.Output = result.Locked || result.Planned ? result.OutputPath : std::u16string();
        outcome.Pages = Pages.at(static_cast<size_t>(index));
        outcome.Repaired = Repaired.at(static_cast<size_t>(index));
        outcome.Code = result.ErrorCode;
        DescribeJobFailure(outcome, result);
        AddOptionHint(outcome, result.Clash);
        FPrinter.Record(FileOf(index), std::move(outcome));
    }

    // The page count of each entry, and whether it was read by repair, set
    // before the entry ends.
    std::vector<int32_t> Pages;
    std::vector<bool> Repaired;
    std::string StopMessage;

private:
    TOutcomePrinter& FPrinter;
    const TLockList& FList;
    std::vector<size_t> FFiles;
    bool FUnlocking;
};

// Where entry i's output goes.
std::u16string EntryOutput(const TLockList& list, int i, const std::u16string& outputFolder,
                           const std::u16string& suffix)
{
    const TLockEntry& entry = list.Entry(i);
    return OutputPathFor(entry.OutputFolder.empty() ? outputFolder : entry.OutputFolder, entry.Path,
                         suffix);
}

// What became of one FILE: refused by the add-time check (the refusal has
// a reason), or the page count the check took and the locking job's result.
struct TFileResult
{
    TFileOutcome Refusal;
    int32_t Pages = 0;
    bool Repaired = false;
    TLockEntryResult Lock;

    bool Refused() const { return !Refusal.Reason.empty(); }
};

// The add-time check of a file after engine tried to load it, as the
// desktop program's file list makes it: files that do not load with an
// empty password or carry encryption already are refused, the others take
// their page count. true: the file may be locked.
bool CheckLoaded(TPDFEngine& engine, const std::u16string& file, bool loaded,
                 const TInputOpening& opening, TFileResult& checked)
{
    checked.Refusal.File = file;
    checked.Refusal.Code = engine.LastError();
    if (loaded && RefuseProtectedInput(engine, opening, checked.Refusal))
        return false;
    const int32_t protection = engine.IsProtected();
    DescribeRefusal(checked.Refusal, loaded, protection, engine.LastLoadFoundHeader());
    AddOptionHint(checked.Refusal, TClashKind::None);
    if (checked.Refused())
        return false;
    checked.Pages = engine.CountPages();
    checked.Repaired = engine.IsRepaired() == 1;
    if (checked.Repaired)
        std::cerr << "davova-lock: warning: " << ShownName(file)
                  << ": damaged; read from the objects found in it\n";
    return true;
}

// Loads file with a new engine and checks it; the engine, holding the
// loaded document, when the file may be locked.
std::unique_ptr<TPDFEngine> LoadAndCheck(const std::u16string& file,
                                         const TPDFEngineFactory& createEngine,
                                         const TInputOpening& opening, TFileResult& checked)
{
    std::unique_ptr<TPDFEngine> engine = createEngine();
    const bool loaded = LoadInput(*engine, file, opening);
    return CheckLoaded(*engine, file, loaded, opening, checked) ? std::move(engine) : nullptr;
}

// Loads the entry's file once, checks it and, when it passes, locks the
// document just loaded.
TFileResult CheckAndLock(const TLockJob& job, int index, const std::u16string& file,
                         const TPDFEngineFactory& createEngine, const TInputOpening& opening)
{
    TFileResult result;
    if (const std::unique_ptr<TPDFEngine> engine =
            LoadAndCheck(file, createEngine, opening, result))
        result.Lock = job.LockLoadedEntry(index, *engine);
    return result;
}

// Locks an entry whose file was checked before the run. A file opened with
// a password is loaded, and its protection taken off, again; should that
// fail now, the entry fails at the load step.
TLockEntryResult LockAgain(const TLockJob& job, int index, const std::u16string& file,
                           const TPDFEngineFactory& createEngine, const TInputOpening& opening)
{
    if (!opening.Password)
        return job.LockEntry(index, createEngine);
    TFileResult again = CheckAndLock(job, index, file, createEngine, opening);
    if (!again.Refused())
        return again.Lock;
    TLockEntryResult failed;
    failed.FailedStep = TLockStep::Load;
    failed.ErrorCode = again.Refusal.Code;
    return failed;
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
        const std::u16string output = FileNamePart(EntryOutput(list, i, outputFolder, suffix));
        std::vector<int>& waits = after[static_cast<size_t>(i)];
        for (const std::vector<int>* earlier :
             {&writers[source], &writers[output], &readers[output]})
            waits.insert(waits.end(), earlier->begin(), earlier->end());
        readers[source].push_back(i);
        writers[output].push_back(i);
    }
    return after;
}

// A file name as a file system that ignores case may see it.
std::u16string FoldedName(const std::u16string& path)
{
    std::u16string name = FileNamePart(path);
    for (char16_t& c : name) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return name;
}

// Every file is checked as it was before the run, as files are added to the
// desktop program's list before it locks them. The file of an entry that
// another entry may write (by file name, ignoring case) is therefore checked
// before anything is written: whether the run refuses it decides whether
// writing over it would destroy a file this run locks (PlanOutputs). It is
// loaded again to be locked in its turn; these are the only files loaded
// twice. A file written over only by its own entry with inPlace needs no
// early check. Their checks, up to jobs at a time; nullopt for every other
// entry.
std::vector<std::optional<TFileResult>> CheckOverwrittenFiles(
    const TLockList& list, const std::u16string& outputFolder, const std::u16string& suffix,
    bool inPlace, const TPDFEngineFactory& createEngine, const TInputOpening& opening, int jobs)
{
    std::map<std::u16string, std::vector<int>> writers;
    for (int i = 0; i < list.Count(); ++i)
        writers[FoldedName(EntryOutput(list, i, outputFolder, suffix))].push_back(i);
    std::vector<int> overwritten;
    for (int i = 0; i < list.Count(); ++i) {
        const auto found = writers.find(FoldedName(list.Entry(i).Path));
        if (found == writers.end())
            continue;
        const std::vector<int>& writing = found->second;
        if (std::any_of(writing.begin(), writing.end(), [&](int j) { return j != i || !inPlace; }))
            overwritten.push_back(i);
    }
    std::vector<std::optional<TFileResult>> checked(static_cast<size_t>(list.Count()));
    TOrderedWorkers<TFileResult> checks(static_cast<int>(overwritten.size()), jobs, [&](int k) {
        TFileResult result;
        LoadAndCheck(list.Entry(overwritten[static_cast<size_t>(k)]).Path, createEngine, opening,
                     result);
        return result;
    });
    for (size_t k = 0; k < overwritten.size(); ++k)
        checked[static_cast<size_t>(overwritten[k])] = checks.Take(static_cast<int>(k));
    return checked;
}

// Which entries' sources the run locks, as far as the early checks know.
std::vector<bool> LockedSources(const std::vector<std::optional<TFileResult>>& checked)
{
    std::vector<bool> locked;
    for (const std::optional<TFileResult>& check : checked)
        locked.push_back(!check || !check->Refused());
    return locked;
}

// The locking job as EncryptPDF runs it over one entry per FILE, with each
// file checked and locked in one go on up to jobs worker threads: the
// reporter gets the job's calls in entry order on this thread, each entry's
// result once it and those before it are done; a refused file gets its
// refusal instead of the job's result. false when the outputs could not be
// put on disk at the end.
bool LockFiles(const TLockList& list, const std::u16string& outputFolder,
               const std::u16string& suffix, bool inPlace, TSettingsStore& settings,
               const TPDFEngineFactory& createEngine, const TInputOpening& opening,
               const TOutputSync& sync, int jobs, bool allowSigned, bool dryRun,
               TOutcomePrinter& printer, TCliReporter& reporter)
{
    TDeferredWrites startWrites(settings);
    TLockJob job(list, outputFolder, suffix);
    job.SetOutputSync(sync);
    job.AllowSigned(allowSigned);
    job.SetDryRun(dryRun);
    job.SetUnlocking(opening.Unlock);
    if (!job.Start(startWrites, reporter))
        return true;
    std::vector<std::optional<TFileResult>> checked =
        CheckOverwrittenFiles(list, outputFolder, suffix, inPlace, createEngine, opening, jobs);
    job.PlanOutputs(LockedSources(checked), inPlace);
    TOrderedWorkers<TFileResult> files(
        job.Count(), jobs,
        [&](int i) {
            std::optional<TFileResult>& before = checked[static_cast<size_t>(i)];
            if (!before)
                return CheckAndLock(job, i, list.Entry(i).Path, createEngine, opening);
            if (!before->Refused())
                before->Lock = LockAgain(job, i, list.Entry(i).Path, createEngine, opening);
            return std::move(*before);
        },
        SharedFiles(list, outputFolder, suffix));
    for (int i = 0; i < job.Count(); ++i) {
        job.BeginEntry(i, reporter);
        TFileResult result = files.Take(i);
        if (result.Refused()) {
            printer.Record(reporter.FileOf(i), std::move(result.Refusal));
            continue;
        }
        if (!dryRun)
            startWrites.Commit();
        reporter.Pages[static_cast<size_t>(i)] = result.Pages;
        reporter.Repaired[static_cast<size_t>(i)] = result.Repaired;
        job.EndEntry(i, result.Lock, reporter);
    }
    return job.Finish(reporter);
}

int DefaultJobs()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The FILEs of the command line, then those of --files-from.
std::vector<std::u16string> AllFiles(const TCliOptions& options, std::istream& in)
{
    std::vector<std::u16string> files = options.Files;
    if (!options.FilesFrom)
        return files;
    std::string text;
    if (*options.FilesFrom == "-") {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        std::ifstream list(*options.FilesFrom, std::ios::binary);
        if (!list)
            throw EUsage("cannot read " + *options.FilesFrom + ": " + std::strerror(errno));
        text.assign(std::istreambuf_iterator<char>(list), {});
    }
    const std::vector<std::u16string> listed = ListedPaths(text, options.NulSeparated);
    files.insert(files.end(), listed.begin(), listed.end());
    return files;
}

// Records the input as skipped when its output exists (a dangling link
// counts: it is a name the run would replace). true: skipped.
bool SkipExisting(const TInputFile& input, const std::u16string& suffix, TOutcomePrinter& printer,
                  size_t index)
{
    const std::u16string output = OutputPathFor(input.OutputFolder, input.Path, suffix);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(NativePath(output), error)))
        return false;
    TFileOutcome outcome;
    outcome.File = input.Path;
    outcome.Skipped = true;
    outcome.Output = output;
    outcome.Reason = "its output " + ShownName(output) + " exists (--skip-existing)";
    printer.Record(index, std::move(outcome));
    return true;
}

// A missing output folder is made; when that fails, the write names the cause.
void CreateFolder(const std::u16string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(NativePath(folder), error);
}

// Passwords the level cannot store fail every file before any is touched:
// one line says why, and under --json each file has its record.
int FailEveryFile(const std::vector<TInputFile>& inputs, const std::string& reason, bool json,
                  TCliStreams& streams)
{
    streams.Err << "davova-lock: " << reason << "\n";
    TOutcomePrinter printer(inputs.size(), json, false, streams.Out, streams.Err);
    for (size_t i = 0; json && i < inputs.size(); ++i) {
        TFileOutcome outcome;
        outcome.File = inputs[i].Path;
        outcome.Failure = TFailure::PasswordNotEncodable;
        outcome.Reason = reason;
        printer.Record(i, std::move(outcome));
    }
    // Without --json the line above says it for every file, which the
    // summary counts as failed.
    printer.Summarize(EXIT_SOME_FAILED);
    return EXIT_SOME_FAILED;
}

int Run(const TCliOptions& options, TSettingsStore& userSettings,
        const TPDFEngineFactory& createEngine, const TOutputSync& sync, TCliStreams& streams)
{
    TMemorySettingsStore defaults;
    ApplySettingsDefaults(defaults);
    TSettingsStore& base =
        options.FromSettings ? userSettings : static_cast<TSettingsStore&>(defaults);
    TOverlaySettingsStore settings(base, SettingOverrides(options));
    const LockSettings lockSettings = CheckSettings(settings, options.FromSettings);
    const int32_t level = lockSettings.Strength;
    const TInputOpeningRead opening = ReadInputOpening(options, streams.In);
    if (!opening.Error.empty())
        throw EUsage(opening.Error);
    const TDefaultPasswords passwords =
        options.Unlock ? TDefaultPasswords{} : ReadPasswords(options, userSettings, streams);
    const std::optional<std::string> unstorable =
        options.Unlock
            ? std::nullopt
            : ReviewLevelAndPasswords(level, passwords.User, passwords.Owner, streams.Err);
    const int jobs = options.Jobs.value_or(DefaultJobs());
    if (const std::string note = level == 0 && !options.Unlock ? LevelZeroNote(lockSettings) : "";
        !note.empty())
        streams.Err << note << "\n";

    const std::u16string outputFolder = options.OutputFolder.value_or(u".");
    const std::u16string suffix = options.Suffix.value_or(DEFAULT_SUFFIX);
    const std::vector<TInputFile> inputs = ExpandInputs(
        AllFiles(options, streams.In), options.Recursive, outputFolder, options.NextToSource);
    TInterruptCleanup::SetFileCount(inputs.size());
    if (unstorable)
        return FailEveryFile(inputs, *unstorable, options.Json, streams);
    TOutcomePrinter printer(inputs.size(), options.Json, streams.Progress, streams.Out,
                            streams.Err);
    TLockList list;
    std::vector<size_t> entryFiles;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TInputFile& input = inputs[i];
        if (options.SkipExisting && SkipExisting(input, suffix, printer, i))
            continue;
        if (!options.DryRun)
            CreateFolder(input.OutputFolder);
        TLockEntry entry{FileNamePart(input.Path), passwords.User, passwords.Owner,
                         std::u16string(),         input.Path,     STATUS_READY};
        entry.OutputFolder = input.OutputFolder;
        list.Add(entry);
        entryFiles.push_back(i);
    }
    TCliReporter reporter(printer, list, entryFiles, options.Unlock);
    const bool onDisk =
        list.Count() == 0 || LockFiles(list, outputFolder, suffix, options.InPlace, settings,
                                       createEngine, opening.Opening, sync, jobs,
                                       options.AllowSigned, options.DryRun, printer, reporter);
    printer.Finish();
    if (onDisk && !reporter.StopMessage.empty())
        throw EUsage(reporter.StopMessage);
    if (!onDisk)
        streams.Err << "davova-lock: " << reporter.StopMessage << "\n";
    const int status = onDisk && printer.Counts().Failed == 0 ? EXIT_ALL_LOCKED : EXIT_SOME_FAILED;
    printer.Summarize(status);
    return status;
}

int RunInfo(const TCliOptions& options, const TPDFEngineFactory& createEngine, TCliStreams& streams)
{
    const TInputOpeningRead opening = ReadInputOpening(options, streams.In);
    if (!opening.Error.empty())
        throw EUsage(opening.Error);
    const std::vector<TInputFile> inputs =
        ExpandInputs(AllFiles(options, streams.In), options.Recursive, u".", false);
    return RunInfoCommand(inputs, opening.Opening.Password.value_or(u""), options.Json,
                          createEngine, streams);
}

} // namespace

int RunLockCommand(const TCliOptions& options, TSettingsStore& userSettings,
                   const TPDFEngineFactory& createEngine, TCliStreams& streams,
                   const TOutputSync& sync)
{
    try {
        if (options.Info)
            return RunInfo(options, createEngine, streams);
        return Run(options, userSettings, createEngine, sync, streams);
    } catch (const EUsage& usage) {
        streams.Err << "davova-lock: " << usage.Message << "\n" << CLI_TRY_HELP << "\n";
        return EXIT_USAGE;
    }
}
