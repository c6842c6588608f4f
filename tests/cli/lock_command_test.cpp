// The locker's command run in-process, with engines that count how often
// each file is loaded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/memory_settings_store.h"
#include "app/settings_mapping.h"
#include "cli/cli_options.h"
#include "cli/lock_command.h"
#include "engine/engine_facade.h"
#include "engine/objects/text_conversions.h"

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const fs::path Corpus = DAVOVA_CORPUS_DIR;

// LoadDocumentFile calls per file name, from every engine of a run.
struct TLoadCounts
{
    std::mutex Mutex;
    std::map<std::string, int> ByName;
};

class TCountingEngine : public DErezaZOZ0816
{
public:
    explicit TCountingEngine(TLoadCounts& counts) : FCounts(counts) {}

    int32_t LoadDocumentFile(const std::u16string& fileName,
                             const std::u16string& password) override
    {
        {
            std::lock_guard lock(FCounts.Mutex);
            ++FCounts.ByName[fs::path(TextToUtf8(fileName)).filename().string()];
        }
        return DErezaZOZ0816::LoadDocumentFile(fileName, password);
    }

private:
    TLoadCounts& FCounts;
};

struct TCommandRun
{
    int ExitStatus = -1;
    std::vector<std::string> Lines;
    std::map<std::string, int> Loads;
    // Each sync of the outputs: "folder after N lines".
    std::vector<std::string> Syncs;
    std::string Err;
};

// Runs the command on arguments with counting engines; every occurrence of
// folder in the output reads "F".
TCommandRun RunCommand(const std::vector<std::string>& arguments, const fs::path& folder,
                       TSettingsStore& userSettings, bool syncSucceeds = true)
{
    const TCliParse parse = ParseCliOptions(arguments);
    EXPECT_TRUE(parse.Ok()) << parse.Error;
    TLoadCounts counts;
    const TPDFEngineFactory createEngine = [&counts] {
        return std::unique_ptr<TPDFEngine>(std::make_unique<TCountingEngine>(counts));
    };
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    TCliStreams streams{in, out, err};
    TCommandRun run;
    const TOutputSync sync = [&](const std::u16string& synced) {
        const std::string printed = out.str();
        run.Syncs.push_back(TextToUtf8(synced) + " after " +
                            std::to_string(std::count(printed.begin(), printed.end(), '\n')) +
                            " lines");
        return syncSucceeds;
    };
    run.ExitStatus = RunLockCommand(parse.Options, userSettings, createEngine, streams, sync);
    run.Err = err.str();
    std::string text = out.str();
    // Erase and insert rather than replace: GCC 12 at -O3 reports a false
    // -Wrestrict for replace with a string literal.
    for (size_t at; (at = text.find(folder.string())) != std::string::npos;)
        text.erase(at, folder.string().size()).insert(at, 1, 'F');
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        run.Lines.push_back(line);
    run.Loads = counts.ByName;
    return run;
}

class LockCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() /
                 ("davova-command-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Fills folder with the inputs the batch below names.
    static void PutInputs(const fs::path& folder)
    {
        fs::create_directories(folder);
        const std::pair<const char*, const char*> copies[] = {
            {"gv-spam.pdf", "a.pdf"},          {"r-plots.pdf", "a-Locked.pdf"},
            {"tcpdf-012.pdf", "t.pdf"},        {"enc-r2-user.pdf", "user.pdf"},
            {"enc-r3-owner.pdf", "owner.pdf"},
        };
        for (const auto& [source, name] : copies)
            fs::copy_file(Corpus / source, folder / name);
        std::ofstream(folder / "text.pdf") << "plain text, no PDF\n";
    }

    std::vector<std::string> Arguments(const fs::path& folder, std::vector<std::string> options,
                                       const std::vector<std::string>& names) const
    {
        options.insert(options.end(),
                       {"--json", "--user", "u", "--owner", "o", "--output", folder.string()});
        for (const std::string& name : names)
            options.push_back((folder / name).string());
        return options;
    }

    fs::path Folder;
};

// Refused, locked and colliding files in one batch: t.pdf is given twice
// (one output: the second is not written), and a.pdf would be locked into
// a-Locked.pdf, given later, which the run checks before anything is written
// (it has 1 page, so the run locks it): a.pdf is not written and a-Locked.pdf
// is locked as it was. Every file is loaded once per time it is given,
// except a-Locked.pdf: checked early, then locked.
TEST_F(LockCommand, EachFileIsLoadedOnceAndTheBatchKeepsItsLines)
{
    const std::string failed =
        R"({"version":1,"kind":"file","status":"failed","status_text":"Failed!",)";
    const std::string locked =
        R"({"version":1,"kind":"file","status":"locked","status_text":"Locked!",)";
    const std::vector<std::string> expected = {
        failed + R"("file":"F/missing.pdf","output":null,"pages":null,"code":0,)" +
            R"("reason_code":"not_found","reason":"file not found"})",
        failed + R"("file":"F/text.pdf","output":null,"pages":null,"code":401,)" +
            R"j("reason_code":"not_pdf","reason":"not a PDF file (no \"%PDF-\" header)"})j",
        locked + R"("file":"F/t.pdf","output":"F/t-Locked.pdf","pages":2,"code":0,)" +
            R"("reason_code":null,"reason":null})",
        failed + R"("file":"F/user.pdf","output":null,"pages":null,"code":404,)" +
            R"("reason_code":"password_required","reason":"password required to open it"})",
        failed +
            R"("file":"F/a.pdf","output":null,"pages":1,"code":0,"reason_code":"output_clash",)" +
            R"("reason":"not written: its output F/a-Locked.pdf would replace F/a-Locked.pdf, )" +
            R"(which this run locks"})",
        failed + R"("file":"F/owner.pdf","output":null,"pages":null,"code":0,)" +
            R"("reason_code":"encrypted","reason":"already encrypted"})",
        failed +
            R"("file":"F/t.pdf","output":null,"pages":2,"code":0,"reason_code":"output_clash",)" +
            R"("reason":"not written: its output F/t-Locked.pdf is also the output of F/t.pdf"})",
        locked + R"("file":"F/a-Locked.pdf","output":"F/a-Locked-Locked.pdf","pages":1,"code":0,)" +
            R"("reason_code":null,"reason":null})",
        std::string(
            R"({"version":1,"kind":"summary","files":8,"locked":2,"planned":0,"skipped":0,"failed":6,)") +
            R"("exit_status":1,"unlocked":0})",
    };
    const std::map<std::string, int> loads = {{"missing.pdf", 1}, {"text.pdf", 1}, {"t.pdf", 2},
                                              {"user.pdf", 1},    {"a.pdf", 1},    {"owner.pdf", 1},
                                              {"a-Locked.pdf", 2}};
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const fs::path folder = Folder / jobs;
        PutInputs(folder);
        TMemorySettingsStore userSettings;
        const TCommandRun run =
            RunCommand(Arguments(folder, {"--jobs", jobs},
                                 {"missing.pdf", "text.pdf", "t.pdf", "user.pdf", "a.pdf",
                                  "owner.pdf", "t.pdf", "a-Locked.pdf"}),
                       folder, userSettings);
        EXPECT_EQ(run.ExitStatus, EXIT_SOME_FAILED);
        EXPECT_EQ(run.Lines, expected);
        EXPECT_EQ(run.Loads, loads);
        EXPECT_TRUE(fs::exists(folder / "a-Locked-Locked.pdf"));
        EXPECT_EQ(fs::file_size(folder / "a-Locked.pdf"), fs::file_size(Corpus / "r-plots.pdf"))
            << "a-Locked.pdf was written over";
    }
}

// The exit status comes only once every output is on disk: one flush of the
// output folder's file system after the last line; none when nothing was
// written; a failed flush fails the run.
TEST_F(LockCommand, OutputsAreOnDiskBeforeTheExitStatus)
{
    PutInputs(Folder);
    TMemorySettingsStore userSettings;
    TCommandRun run =
        RunCommand(Arguments(Folder, {}, {"a.pdf", "t.pdf", "owner.pdf"}), Folder, userSettings);
    EXPECT_EQ(run.ExitStatus, EXIT_SOME_FAILED);
    EXPECT_THAT(run.Syncs, ElementsAre(Folder.string() + " after 3 lines"));

    run = RunCommand(Arguments(Folder, {}, {"owner.pdf"}), Folder, userSettings);
    EXPECT_THAT(run.Syncs, IsEmpty());

    run = RunCommand(Arguments(Folder, {}, {"t.pdf"}), Folder, userSettings, false);
    EXPECT_EQ(run.ExitStatus, EXIT_SOME_FAILED);
    EXPECT_THAT(run.Syncs, ElementsAre(Folder.string() + " after 1 lines"));
    EXPECT_THAT(run.Err, HasSubstr("could not be flushed to disk"));
}

// The suffix is stored as a locking run stores it, which needs at least one
// file that passes the check.
TEST_F(LockCommand, FromSettingsStoresTheSuffixOnlyWhenAFileIsAccepted)
{
    struct TCase
    {
        std::vector<std::string> Files;
        bool Stored;
    };
    const TCase cases[] = {
        {{"missing.pdf", "owner.pdf", "text.pdf"}, false},
        {{"missing.pdf", "a.pdf"}, true},
        {{"a-Locked.pdf", "owner.pdf"}, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Files.front() + " " + test.Files.back());
        fs::remove_all(Folder);
        PutInputs(Folder);
        TMemorySettingsStore userSettings;
        ApplySettingsDefaults(userSettings);
        RunCommand(Arguments(Folder, {"--from-settings", "--suffix", "-x"}, test.Files), Folder,
                   userSettings);
        const auto stored = userSettings.Values().find(u"suffix");
        EXPECT_EQ(stored != userSettings.Values().end() && stored->second == u"-x", test.Stored);
        EXPECT_EQ(userSettings.Contains(u"suffix"), test.Stored);
    }
}

} // namespace
