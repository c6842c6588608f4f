/*
 * Drives the lock job through fakes and checks exactly what it asks of the PDF engine, what it
 * tells the reporter, and what it reads or writes in the settings store. Each test builds a
 * TLockList and runs it either through EncryptPDF in one call or step by step through TLockJob:
 * Start, then BeginEntry, LockEntry and EndEntry per entry, then SyncOutputs or Finish. It then
 * compares the ordered logs: the fake engine records one line per call and can be scripted per
 * path, the recording reporter records one line per event and returns a preset answer to
 * questions, and the logging store records opens, reads and writes. Default settings give level 2
 * with no permissions, so most expected ApplyProtection lines end in "2 0 0".
 */
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/fake_engine.h"
#include "app/ini_settings_store.h"
#include "app/lock_job.h"
#include "app/logging_store.h"
#include "app/memory_settings_store.h"
#include "app/recording_reporter.h"
#include "app/settings_mapping.h"
#include "app/unprivileged.h"
#include "engine/objects/text_conversions.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// One list entry to build; only the path must be given, so {u"/in/a.pdf"} gets the user password
// "user" and owner password "owner" that USER_HEX and OWNER_HEX expect.
struct TFile
{
    std::u16string Path;
    std::u16string User = u"user";
    std::u16string Owner = u"owner";
    // Found signed when added to the list.
    bool Signed = false;
};

// Turns the files into a lock list in their order; every entry gets the same name, page count "1"
// and status "Ready", so the clash tests tell entries apart only by path, and the signed-files
// question lists "name" once per signed entry.
TLockList MakeList(const std::vector<TFile>& files)
{
    TLockList list;
    for (const TFile& file : files)
        list.Add({u"name", file.User, file.Owner, u"1", file.Path, u"Ready", file.Signed});
    return list;
}

// Bundles one run's fakes; the store starts at its defaults and the sync step succeeds unless
// SyncSucceeds is cleared before the run.
struct TRun
{
    TLoggingStore Store;
    TFakeEngineScript Engine;
    TRecordingReporter Reporter;
    // Syncs the outputs by noting it among the reporter's events.
    TOutputSync Sync = [this](const std::u16string& folder) {
        Reporter.Events.push_back("sync " + TextToUtf8(folder));
        return SyncSucceeds;
    };
    // Read at each sync call, not when the lambda is made, so a test may change it any time before
    // Lock.
    bool SyncSucceeds = true;

    // The store as the main window leaves it: every value at its default.
    TRun() { ApplySettingsDefaults(Store); }

    // Runs the whole list through EncryptPDF into "/out" with the given suffix, so "/in/a.pdf" is
    // saved as "/out/a-Locked.pdf" by default.
    void Lock(const TLockList& list, const std::u16string& suffix = u"-Locked")
    {
        EncryptPDF(list, u"/out", suffix, Store, Engine.Factory(), Reporter, Sync);
    }
};

// The fake engine logs passwords as the hex of their bytes, so expected ApplyProtection lines are
// built from these.
const std::string OWNER_HEX = HexBytes("owner");
const std::string USER_HEX = HexBytes("user");

// Each entry gets its own engine, created before its load and released after its save, and the
// reporter sees select, status, panel, finished and progress for each entry; the output folder is
// synced once, after the last entry and before the completion panel and message.
TEST(LockJob, LocksEveryEntryInOrderWithOneEngineEach)
{
    TRun run;
    run.Lock(MakeList({{u"/in/a.pdf"}, {u"/in/b.pdf"}}));

    EXPECT_THAT(run.Engine.Calls,
                ElementsAre("create", "LoadDocumentFile /in/a.pdf ''", "IsSigned", "IsProtected",
                            "ApplyProtection " + OWNER_HEX + " " + USER_HEX + " 2 0 0",
                            "SaveDocumentFile /out/a-Locked.pdf", "release", "create",
                            "LoadDocumentFile /in/b.pdf ''", "IsSigned", "IsProtected",
                            "ApplyProtection " + OWNER_HEX + " " + USER_HEX + " 2 0 0",
                            "SaveDocumentFile /out/b-Locked.pdf", "release"));
    // Zero live instances shows that every created engine was released.
    EXPECT_EQ(run.Engine.LiveInstances, 0);
    EXPECT_THAT(run.Reporter.Events,
                ElementsAre("focus", "show progress 2", "events", "select 0", "status 0 Locking...",
                            "panel Locking 1/2 file(s)...", "status 0 Locked!", "finished 0 none 0",
                            "progress 1", "events", "events", "select 1", "status 1 Locking...",
                            "panel Locking 2/2 file(s)...", "status 1 Locked!", "finished 1 none 0",
                            "progress 2", "events", "sync /out", "panel Task Completed.",
                            "message Task Completed.|Completed!|information|ok", "hide progress"));
    ASSERT_EQ(run.Reporter.Results.size(), 2u);
    // Results hold one record per entry in list order, so index 1 is b.pdf with the suffix added
    // to its base name.
    EXPECT_EQ(run.Reporter.Results[1].OutputPath, u"/out/b-Locked.pdf");
    // The suffix is written to the store only by a run that gets past its checks.
    EXPECT_EQ(run.Store.Values().at(u"suffix"), u"-Locked");
}

TEST(LockJob, StatusTextCountsFromOneWithoutPadding)
{
    // Twelve entries give twelve "Locking i/12" panels plus the final "Task Completed.", hence 13;
    // panels[2] belongs to the third entry, so it reads 3/12, not 03/12 or 2/12.
    std::vector<TFile> files(12, TFile{u"/in/x.pdf"});
    TRun run;
    run.Lock(MakeList(files));

    const std::vector<std::string> panels = run.Reporter.Only("panel ");
    ASSERT_EQ(panels.size(), 13u);
    EXPECT_EQ(panels[2], "panel Locking 3/12 file(s)...");
    EXPECT_EQ(panels[11], "panel Locking 12/12 file(s)...");
    EXPECT_EQ(panels[12], "panel Task Completed.");
}

TEST(LockJob, EmptyListDoesNothingAtAll)
{
    TRun run;
    // Clearing the log drops the accesses made by the constructor's defaults, so only the run's
    // own accesses remain; an empty list must not even open the store or take focus.
    run.Store.Log.clear();
    run.Lock(TLockList());

    EXPECT_THAT(run.Reporter.Events, IsEmpty());
    EXPECT_THAT(run.Engine.Calls, IsEmpty());
    EXPECT_THAT(run.Store.Log, IsEmpty());
}

TEST(LockJob, EntryWithoutAnyPasswordStopsBeforeAnyFile)
{
    // Blanks and control characters count as empty; one password is enough.
    TRun run;
    // a.pdf and b.pdf each have one usable password, but c.pdf has only a blank and a
    // tab-and-blank, so entry 2 is selected and the run stops without touching the engine or
    // writing the suffix.
    run.Lock(MakeList(
        {{u"/in/a.pdf", u"", u"o"}, {u"/in/b.pdf", u"u", u" "}, {u"/in/c.pdf", u"  ", u"\t "}}));

    EXPECT_THAT(
        run.Reporter.Events,
        ElementsAre(
            "focus", "select 2",
            "message Password is required to lock Pdf. Double click the item or Go to Settings "
            "button to set password.|Completed!|warning|ok"));
    EXPECT_THAT(run.Engine.Calls, IsEmpty());
    EXPECT_FALSE(run.Store.Contains(u"suffix"));
}

// At levels 0-2 passwords are PDFDocEncoding bytes: a character it lacks
// would be stored as "?", so the run does not start and the message names
// every such entry. Characters it has beyond ASCII need a yes first.
TEST(LockJob, PasswordsTheLevelCannotStoreStopTheRunAndNamedEntriesAreAskedAbout)
{
    // At level 2 these sort into two cases: plain.pdf is ASCII and b.pdf's é exists in
    // PDFDocEncoding, while a.pdf's Cyrillic user password and c.pdf's CJK owner password do not.
    const std::u16string cyrillic = u"\u0441\u0435\u043A\u0440\u0435\u0442";
    const std::vector<TFile> files = {{u"/in/plain.pdf"},
                                      {u"/in/a.pdf", cyrillic, u"o"},
                                      {u"/in/b.pdf", u"caf\u00E9", u"o"},
                                      {u"/in/c.pdf", u"u", u"\u4E2D"}};
    {
        TRun run;
        run.Store.Set(u"ComboLevel", u"2");
        run.Lock(MakeList(files));
        // Only the unstorable entries are named in one message, and the first of them, index 1, is
        // selected.
        ASSERT_THAT(run.Reporter.Only("message "), ::testing::SizeIs(1));
        const std::string message = run.Reporter.Only("message ")[0];
        EXPECT_NE(message.find(": a.pdf, c.pdf."), std::string::npos) << message;
        EXPECT_NE(message.find("128 bit-AES cannot store"), std::string::npos) << message;
        EXPECT_NE(message.find("Acrobat X and later (256 bit-AES)"), std::string::npos) << message;
        EXPECT_NE(message.find("|Stop!|warning|ok"), std::string::npos) << message;
        EXPECT_THAT(run.Reporter.Only("select "), ElementsAre("select 1"));
        EXPECT_THAT(run.Engine.Calls, IsEmpty());
        EXPECT_FALSE(run.Store.Contains(u"suffix"));
    }
    // Only the storable entries, so at level 0 the sole question names b.pdf; a No leaves the
    // engine untouched and a Yes lets the run go on.
    const std::vector<TFile> storable = {files[0], files[2]};
    for (const TMessageResult answer : {TMessageResult::No, TMessageResult::Yes}) {
        TRun run;
        run.Store.Set(u"ComboLevel", u"0");
        run.Reporter.Answer = answer;
        run.Lock(MakeList(storable));
        const std::vector<std::string> messages = run.Reporter.Only("message ");
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].find("beyond plain ASCII letters and digits: b.pdf."),
                  std::string::npos);
        EXPECT_NE(messages[0].find("|Confirm|question|yes-no"), std::string::npos) << messages[0];
        EXPECT_EQ(run.Engine.Calls.empty(), answer == TMessageResult::No);
    }
    // Levels 3 and 4 accept the full list, including the CJK owner password of entry 3, which ends
    // Locked.
    for (const char16_t* level : {u"3", u"4"}) {
        TRun run;
        run.Store.Set(u"ComboLevel", level);
        run.Lock(MakeList(files));
        EXPECT_THAT(run.Reporter.Only("message "),
                    ElementsAre("message Task Completed.|Completed!|information|ok"))
            << "AES-256 stores every password as UTF-8";
        EXPECT_THAT(run.Reporter.Only("status 3 L"),
                    ElementsAre("status 3 Locking...", "status 3 Locked!"));
    }
}

TEST(LockJob, PasswordsReachTheEngineUntrimmedOwnerFirst)
{
    TRun run;
    // Leading and trailing blanks stay in the passwords sent to the engine, and the owner password
    // comes before the user password.
    run.Lock(MakeList({{u"/in/a.pdf", u" u1 ", u"o2 "}}));

    EXPECT_THAT(run.Engine.Calls, ::testing::Contains("ApplyProtection " + HexBytes("o2 ") + " " +
                                                      HexBytes(" u1 ") + " 2 0 0"));
}

// Each entry fails at its own step; none stops the run or adds a message.
TEST(LockJob, FailedEntriesEndFailedAndTheRunStillCompletes)
{
    TRun run;
    // Each path is scripted to fail at a different step: load, load again with a bad password,
    // protection, and save; good.pdf uses the fake's default and locks.
    run.Engine.Documents[u"/in/damaged.pdf"] = {0, PDF_ERROR_NOT_A_PDF, 0, 1, 1};
    run.Engine.Documents[u"/in/user-password.pdf"] = {0, PDF_ERROR_BAD_PASSWORD, 0, 1, 1};
    run.Engine.Documents[u"/in/owner-only.pdf"] = {1, 0, 1, 1, 1};
    run.Engine.Documents[u"/in/unwritable.pdf"] = {1, 0, 0, 1, 0};
    run.Lock(MakeList({{u"/in/damaged.pdf"},
                       {u"/in/user-password.pdf"},
                       {u"/in/owner-only.pdf"},
                       {u"/in/unwritable.pdf"},
                       {u"/in/good.pdf"}}));

    EXPECT_THAT(run.Reporter.Only("status "),
                ElementsAre("status 0 Locking...", "status 0 Failed!", "status 1 Locking...",
                            "status 1 Failed!", "status 2 Locking...", "status 2 Failed!",
                            "status 3 Locking...", "status 3 Failed!", "status 4 Locking...",
                            "status 4 Locked!"));
    // Each finished line names the entry, the step it failed at (none on success) and a code.
    EXPECT_THAT(run.Reporter.Only("finished "),
                ElementsAre("finished 0 load 401", "finished 1 load 404", "finished 2 protect 103",
                            "finished 3 save 0", "finished 4 none 0"));
    EXPECT_THAT(run.Reporter.Only("message "),
                ElementsAre("message Task Completed.|Completed!|information|ok"));
    // A failed load or a refused protection skips the save, while the unwritable file does reach
    // SaveDocumentFile and fails there.
    EXPECT_THAT(run.Engine.Calls,
                ::testing::Not(::testing::Contains("SaveDocumentFile /out/damaged-Locked.pdf")));
    EXPECT_THAT(run.Engine.Calls,
                ::testing::Not(::testing::Contains("SaveDocumentFile /out/owner-only-Locked.pdf")));
    EXPECT_THAT(run.Engine.Calls,
                ::testing::Contains("SaveDocumentFile /out/unwritable-Locked.pdf"));
    // Engines are released on every failure path too.
    EXPECT_EQ(run.Engine.LiveInstances, 0);
}

// The desktop program never writes two entries to one output, nor over the
// source of another entry; its in-place save (empty suffix, output folder =
// source folder) stays as the user set it up.
TEST(LockJob, NoEntryWritesOverAnotherEntrysOutputOrSource)
{
    TRun run;
    // Worked through: /other/a.pdf would also write /out/a-Locked.pdf, so it clashes with the
    // earlier output of /in/a.pdf; /in/b.pdf would write /out/b-Locked.pdf, which is entry 3's
    // source, so it clashes too; entry 3 itself goes to /out/b-Locked-Locked.pdf. Clashing entries
    // are not saved.
    run.Lock(MakeList({{u"/in/a.pdf"}, {u"/other/a.pdf"}, {u"/in/b.pdf"}, {u"/out/b-Locked.pdf"}}));
    EXPECT_THAT(StartingWith(run.Engine.Calls, "Save"),
                ElementsAre("SaveDocumentFile /out/a-Locked.pdf",
                            "SaveDocumentFile /out/b-Locked-Locked.pdf"));
    EXPECT_THAT(run.Reporter.Only("finished "),
                ElementsAre("finished 0 none 0", "finished 1 clash 0", "finished 2 clash 0",
                            "finished 3 none 0"));
    EXPECT_EQ(run.Reporter.Results[1].Clash, TClashKind::EarlierOutput);
    EXPECT_EQ(run.Reporter.Results[1].ClashWith, u"/in/a.pdf");
    EXPECT_EQ(run.Reporter.Results[2].Clash, TClashKind::OtherSource);
    EXPECT_EQ(run.Reporter.Results[2].ClashWith, u"/out/b-Locked.pdf");

    TRun inPlace;
    // With an empty suffix and the output folder equal to the source folder, the entry's output is
    // its own source, and that is not counted as a clash.
    EncryptPDF(MakeList({{u"/in/a.pdf"}}), u"/in", u"", inPlace.Store, inPlace.Engine.Factory(),
               inPlace.Reporter, inPlace.Sync);
    EXPECT_THAT(StartingWith(inPlace.Engine.Calls, "Save"),
                ElementsAre("SaveDocumentFile /in/a.pdf"));
}

// "Task Completed." comes only once the outputs are on disk; a run that
// wrote nothing has nothing to flush, and one whose flush fails says so
// instead of "Task Completed.".
TEST(LockJob, OutputsAreOnDiskBeforeTheTaskIsCompleted)
{
    TRun failed;
    // A run whose every entry failed has written nothing, so no sync happens and it still reports
    // completion.
    failed.Engine.Documents[u"/in/damaged.pdf"] = {0, PDF_ERROR_NOT_A_PDF, 0, 1, 1};
    failed.Lock(MakeList({{u"/in/damaged.pdf"}}));
    EXPECT_THAT(failed.Reporter.Only("sync"), IsEmpty());
    EXPECT_THAT(failed.Reporter.Only("message "),
                ElementsAre("message Task Completed.|Completed!|information|ok"));

    TRun unsynced;
    // A failed sync replaces both the completion panel and the completion message with an error.
    unsynced.SyncSucceeds = false;
    unsynced.Lock(MakeList({{u"/in/a.pdf"}}));
    EXPECT_THAT(unsynced.Reporter.Only("sync"), ElementsAre("sync /out"));
    EXPECT_THAT(unsynced.Reporter.Only("panel Task"), IsEmpty());
    ASSERT_EQ(unsynced.Reporter.Only("message ").size(), 1u);
    EXPECT_THAT(unsynced.Reporter.Only("message ")[0], ::testing::EndsWith("|Stop!|error|ok"));

    // A caller that syncs on a worker thread first is not synced twice.
    TRun stepwise;
    // Driven step by step, SyncOutputs is called before Finish; the log then holds a single sync,
    // so Finish does not sync again.
    TLockJob job(MakeList({{u"/in/a.pdf"}}), u"/out", u"-L");
    job.SetOutputSync(stepwise.Sync);
    ASSERT_TRUE(job.Start(stepwise.Store, stepwise.Reporter));
    job.BeginEntry(0, stepwise.Reporter);
    job.EndEntry(0, job.LockEntry(0, stepwise.Engine.Factory()), stepwise.Reporter);
    EXPECT_TRUE(job.SyncOutputs());
    EXPECT_TRUE(job.Finish(stepwise.Reporter));
    EXPECT_THAT(stepwise.Reporter.Only("sync"), ElementsAre("sync /out"));
}

TEST(LockJob, ProtectionIsCalledEvenAfterAFailedLoad)
{
    TRun run;
    // Default applies to every path not in Documents, so the load of missing.pdf fails.
    run.Engine.Default = {0, PDF_ERROR_NOT_A_PDF, 0, 1, 1};
    run.Lock(MakeList({{u"/in/missing.pdf"}}));

    // After the failed load, IsSigned is skipped but IsProtected and ApplyProtection still run; no
    // save follows, and the engine is still released.
    EXPECT_THAT(run.Engine.Calls,
                ElementsAre("create", "LoadDocumentFile /in/missing.pdf ''", "IsProtected",
                            "ApplyProtection " + OWNER_HEX + " " + USER_HEX + " 2 0 0", "release"));
}

TEST(LockJob, EngineThatCannotBeCreatedFailsTheEntry)
{
    TRun run;
    TLockList list = MakeList({{u"/in/a.pdf"}});
    // A factory that returns an empty pointer gives no engine; that entry fails, but the run still
    // completes.
    EncryptPDF(
        list, u"/out", u"-Locked", run.Store, [] { return std::unique_ptr<TPDFEngine>(); },
        run.Reporter, run.Sync);

    EXPECT_THAT(run.Reporter.Only("status 0 F"), ElementsAre("status 0 Failed!"));
    EXPECT_THAT(run.Reporter.Only("message "),
                ElementsAre("message Task Completed.|Completed!|information|ok"));
}

TEST(LockJob, StrengthOutsideTheLevelsFailsEveryEntry)
{
    // These parse as integers but name no level, so the run starts and each entry fails at the
    // protect step with the same code instead of being stopped up front.
    for (const char16_t* level : {u"7", u"-1", u"5"}) {
        TRun run;
        run.Store.Set(u"ComboLevel", level);
        run.Lock(MakeList({{u"/in/a.pdf"}, {u"/in/b.pdf"}}));

        EXPECT_THAT(run.Reporter.Only("finished "),
                    ElementsAre("finished 0 protect 101", "finished 1 protect 101"))
            << Narrow(level);
        EXPECT_THAT(run.Reporter.Only("message "),
                    ElementsAre("message Task Completed.|Completed!|information|ok"));
    }
}

TEST(LockJob, LevelThatIsNotANumberStopsBeforeAnyEntry)
{
    // Leading or trailing blanks, decimals, non-digit prefixes, a lone minus, an empty string and
    // a value too large to parse are all refused before any entry: only focus and the error, no
    // engine call and no suffix written.
    for (const char16_t* level : {u"", u"abc", u" 2", u"2 ", u"2.0", u"$2", u"99999999999", u"-"}) {
        TRun run;
        run.Store.Set(u"ComboLevel", level);
        run.Lock(MakeList({{u"/in/a.pdf"}}));

        EXPECT_THAT(
            run.Reporter.Events,
            ElementsAre("focus", "message Encryption level setting is invalid.|Stop!|error|ok"))
            << Narrow(level);
        EXPECT_THAT(run.Engine.Calls, IsEmpty());
        EXPECT_FALSE(run.Store.Contains(u"suffix"));
    }
}

// Settings that cannot be read leave the level and permissions unknown: the
// run must not lock at some fallback level.
TEST(LockJob, SettingsThatCannotBeReadStopBeforeAnyEntry)
{
    TRun run;
    // Set before the store is made unopenable, so a value exists but cannot be reached; the run
    // must stop rather than lock with defaults.
    run.Store.Set(u"Printing", u"YesHigh");
    run.Store.SetOpenable(false);
    run.Lock(MakeList({{u"/in/a.pdf"}}));

    EXPECT_THAT(
        run.Reporter.Events,
        ElementsAre("focus",
                    "message The settings cannot be read, so no file was locked: the encryption "
                    "level and permissions to use are unknown. Check that the settings file exists "
                    "and can be read.|Stop!|error|ok"));
    EXPECT_THAT(run.Engine.Calls, IsEmpty());
}

// A settings file that can be read but not written holds the level and
// permissions the settings dialog shows: those are the ones the files get.
TEST(LockJob, ReadOnlySettingsFileGivesItsLevelAndPermissions)
{
    // The folder is opened to other users and the file made read-only for everyone, so for a
    // process subject to permission checks the store can read the file but not write the suffix
    // back.
    QTemporaryDir folder;
    chmod(folder.path().toLocal8Bit().constData(), 0755);
    const std::string path = folder.filePath(QStringLiteral("QorvelPdfLock.ini")).toStdString();
    std::ofstream(path) << "[General]\nComboLevel=3\nPrinting=YesHigh\nCopy=Yes\nFormFilling=Yes\n";
    chmod(path.c_str(), 0444);

    // Only the ApplyProtection and finished lines come back, joined into one string, so the
    // comparison below covers the level, both permission groups and the entry's success together.
    const std::string seen = RunUnprivileged([&] {
        TIniSettingsStore store(path);
        TFakeEngineScript engine;
        TRecordingReporter reporter;
        EncryptPDF(MakeList({{u"/in/a.pdf"}}), u"/out", u"-Locked", store, engine.Factory(),
                   reporter);
        std::string lines;
        for (const std::string& line : StartingWith(engine.Calls, "ApplyProtection"))
            lines += line + "\n";
        for (const std::string& line : reporter.Only("finished"))
            lines += line + "\n";
        return lines;
    });
    // Print 1 + copy 2; form filling 1 + high-quality printing 8.
    EXPECT_EQ(seen,
              "ApplyProtection " + OWNER_HEX + " " + USER_HEX + " 3 3 9\nfinished 0 none 0\n");
}

TEST(LockJob, SuffixIsStoredAsTypedAndTrimmedInTheName)
{
    TRun run;
    // The suffix keeps its blanks in the store but is trimmed in the file name, and only the last
    // extension is replaced, so report.v2.pdf becomes report.v2-Locked.pdf.
    run.Lock(MakeList({{u"/in/report.v2.pdf"}}), u"  -Locked  ");

    EXPECT_EQ(run.Store.Values().at(u"suffix"), u"  -Locked  ");
    EXPECT_THAT(run.Engine.Calls,
                ::testing::Contains("SaveDocumentFile /out/report.v2-Locked.pdf"));
}

// The settings a run reads: its reads in their order, then the suffix.
TEST(LockJob, ReadsThePermissionValuesThenWritesTheSuffix)
{
    TRun run;
    // Cleared after the defaults, so the log shows one open, seven permission reads, the level
    // read last, the suffix write and one close.
    run.Store.Log.clear();
    run.Lock(MakeList({{u"/in/a.pdf"}}), u"-X");

    EXPECT_THAT(run.Store.Log,
                ElementsAre("open", "read Printing", "read Changing", "read Assembly",
                            "read FormFilling", "read Copy", "read CopyAccess", "read Commenting",
                            "read ComboLevel", "write suffix=-X", "close"));
}

// Stored permission values and the permission groups the engine receives.
TEST(LockJob, StoredPermissionsBecomeTheEnginesPermissionGroups)
{
    struct TCase
    {
        std::vector<std::pair<std::u16string, std::u16string>> Values;
        std::string Groups; // group A (print 1, copy 2, change 4, comment 8), group B (fill 1,
                            // access 2, assemble 4, high 8)
    };
    // Values are matched case-sensitively and by exact name: "yeslow", a bare "Yes" for Printing
    // and a lowercase "yes" give nothing, and Signing sets no bit. YesHigh adds the high-quality
    // bit 8 in group B on top of print 1 in group A, and all seven together give 1+2+4+8 = 15 in
    // each group.
    const TCase cases[] = {
        {{}, "0 0"},
        {{{u"Printing", u"YesLow"}}, "1 0"},
        {{{u"Printing", u"YesHigh"}}, "1 8"},
        {{{u"Printing", u"yeslow"}}, "0 0"},
        {{{u"Printing", u"Yes"}}, "0 0"},
        {{{u"Changing", u"yes"}}, "0 0"},
        {{{u"Changing", u"Yes"}}, "4 0"},
        {{{u"Commenting", u"Yes"}}, "8 0"},
        {{{u"Copy", u"Yes"}}, "2 0"},
        {{{u"FormFilling", u"Yes"}, {u"Signing", u"Yes"}}, "0 1"},
        {{{u"CopyAccess", u"Yes"}}, "0 2"},
        {{{u"Assembly", u"Yes"}}, "0 4"},
        {{{u"Printing", u"YesHigh"},
          {u"Changing", u"Yes"},
          {u"Assembly", u"Yes"},
          {u"FormFilling", u"Yes"},
          {u"Commenting", u"Yes"},
          {u"Copy", u"Yes"},
          {u"CopyAccess", u"Yes"}},
         "15 15"},
    };
    for (const TCase& test : cases) {
        TRun run;
        for (const auto& [name, value] : test.Values)
            run.Store.Set(name, value);
        run.Lock(MakeList({{u"/in/a.pdf"}}));

        EXPECT_THAT(run.Engine.Calls, ::testing::Contains("ApplyProtection " + OWNER_HEX + " " +
                                                          USER_HEX + " 2 " + test.Groups))
            << test.Groups;
    }
}

// A caller that has loaded the entry's file itself (to check it) has it
// protected and saved without a second engine or load; a refused protection
// fails the entry at its step.
TEST(LockJob, LockLoadedEntryLocksTheCallersDocument)
{
    TRun run;
    run.Engine.Documents[u"/in/owner-only.pdf"] = {1, 0, 1, 1, 1};
    // The second file is scripted so that its protection is refused.
    TLockJob job(MakeList({{u"/in/a.pdf"}, {u"/in/owner-only.pdf"}}), u"/out", u"-L");
    ASSERT_TRUE(job.Start(run.Store, run.Reporter));
    // The test owns this engine and loads each file itself; clearing the calls afterwards leaves
    // only what LockLoadedEntry does.
    const std::unique_ptr<TPDFEngine> engine = run.Engine.Factory()();

    engine->LoadDocumentFile(u"/in/a.pdf", u"");
    run.Engine.Calls.clear();
    const TLockEntryResult locked = job.LockLoadedEntry(0, *engine);
    EXPECT_TRUE(locked.Locked);
    EXPECT_EQ(locked.OutputPath, u"/out/a-L.pdf");
    // No create, load or release appears: the job works on the caller's loaded document.
    EXPECT_THAT(run.Engine.Calls,
                ElementsAre("IsSigned", "IsProtected",
                            "ApplyProtection " + OWNER_HEX + " " + USER_HEX + " 2 0 0",
                            "SaveDocumentFile /out/a-L.pdf"));

    engine->LoadDocumentFile(u"/in/owner-only.pdf", u"");
    run.Engine.Calls.clear();
    const TLockEntryResult refused = job.LockLoadedEntry(1, *engine);
    EXPECT_FALSE(refused.Locked);
    EXPECT_EQ(refused.FailedStep, TLockStep::Protect);
    EXPECT_EQ(refused.ErrorCode, PDF_ERROR_ALREADY_ENCRYPTED);
    // The refusal comes right after IsProtected, with no ApplyProtection or save, and the caller's
    // engine stays alive.
    EXPECT_THAT(run.Engine.Calls, ElementsAre("IsSigned", "IsProtected"));
    EXPECT_EQ(run.Engine.LiveInstances, 1);
}

// A caller driving the steps itself (a worker thread per entry) gets the
// same run, and the list may change under it without effect.
TEST(LockJob, StepwiseRunWorksOnTheListAsItWasAtTheStart)
{
    TLockList list = MakeList({{u"/in/a.pdf"}, {u"/in/b.pdf"}});
    TRun run;
    // Start takes the list as it is, so clearing and refilling it below leaves Count at 2 and the
    // original paths; the folder's trailing slash is joined as given, which yields
    // "/out//a-L.pdf".
    TLockJob job(list, u"/out/", u"-L");
    job.SetOutputSync(run.Sync);
    ASSERT_TRUE(job.Start(run.Store, run.Reporter));
    list.Clear();
    list.Add({u"name", u"u", u"o", u"1", u"/in/other.pdf", u"Ready"});
    for (int i = 0; i < job.Count(); ++i) {
        job.BeginEntry(i, run.Reporter);
        job.EndEntry(i, job.LockEntry(i, run.Engine.Factory()), run.Reporter);
    }
    job.Finish(run.Reporter);

    EXPECT_EQ(job.Count(), 2);
    EXPECT_THAT(StartingWith(run.Engine.Calls, "Save"),
                ElementsAre("SaveDocumentFile /out//a-L.pdf", "SaveDocumentFile /out//b-L.pdf"));
    EXPECT_THAT(run.Reporter.Only("progress"), ElementsAre("progress 1", "progress 2"));
}

// Files found signed when they were added are asked about once, before the
// first file, naming them; "No" ends the run before anything is written.
TEST(LockJob, SignedEntriesAreAskedAboutOnceBeforeTheFirstFile)
{
    // Entries a and c were marked signed when added, and the engine below also reports them
    // signed.
    const TLockList list = MakeList(
        {{u"/in/a.pdf", u"u", u"o", true}, {u"/in/b.pdf"}, {u"/in/c.pdf", u"u", u"o", true}});
    const std::string question =
        "message These files are digitally signed:\n\nname\nname\n\nLocking rewrites a file, so "
        "its signatures will "
        "no longer be valid.\nLock anyway? \"No\" cancels the run: no file is locked.|Signed "
        "documents|question|"
        "yes-no";
    for (const TMessageResult answer : {TMessageResult::No, TMessageResult::Yes}) {
        TRun run;
        run.Engine.Documents[u"/in/a.pdf"].Signed = 1;
        run.Engine.Documents[u"/in/c.pdf"].Signed = 1;
        run.Reporter.Answer = answer;
        run.Lock(list);

        const bool locks = answer == TMessageResult::Yes;
        ASSERT_GE(run.Reporter.Events.size(), 2u);
        // The question comes right after focus, before any file is loaded, and lists both signed
        // entries under their shared name "name".
        EXPECT_EQ(run.Reporter.Events[1], question);
        // Yes gives the question plus the completion message and three saves; No gives only the
        // question, with no save and no suffix written.
        EXPECT_EQ(run.Reporter.Only("message ").size(), locks ? 2u : 1u);
        EXPECT_EQ(StartingWith(run.Engine.Calls, "SaveDocumentFile").size(), locks ? 3u : 0u);
        EXPECT_EQ(run.Store.Contains(u"suffix"), locks);
    }
}

// A file signed since it was added is not asked about halfway: it fails, the
// others lock. A caller that allows signed files (the command line's
// --allow-signed) has them locked without a question.
TEST(LockJob, SignedFileFailsUnlessAllowed)
{
    // The entry was added unsigned, but the engine now reports it signed; without AllowSigned it
    // ends at a "signed" step and is not saved, while the next entry still locks and no question
    // is asked.
    for (const bool allowed : {false, true}) {
        TRun run;
        run.Engine.Documents[u"/in/signed.pdf"].Signed = 1;
        TLockJob job(MakeList({{u"/in/signed.pdf"}, {u"/in/plain.pdf"}}), u"/out", u"-L");
        job.SetOutputSync(run.Sync);
        job.AllowSigned(allowed);
        ASSERT_TRUE(job.Start(run.Store, run.Reporter));
        for (int i = 0; i < job.Count(); ++i) {
            job.BeginEntry(i, run.Reporter);
            job.EndEntry(i, job.LockEntry(i, run.Engine.Factory()), run.Reporter);
        }
        job.Finish(run.Reporter);

        EXPECT_THAT(run.Reporter.Only("finished "),
                    ElementsAre(allowed ? "finished 0 none 0" : "finished 0 signed 0",
                                "finished 1 none 0"));
        std::vector<std::string> saved = {"SaveDocumentFile /out/plain-L.pdf"};
        if (allowed)
            saved.insert(saved.begin(), "SaveDocumentFile /out/signed-L.pdf");
        // With AllowSigned the signed file is saved too, first, in list order.
        EXPECT_EQ(StartingWith(run.Engine.Calls, "SaveDocumentFile"), saved);
        EXPECT_THAT(run.Reporter.Only("message "),
                    ElementsAre("message Task Completed.|Completed!|information|ok"));
    }
}

} // namespace
