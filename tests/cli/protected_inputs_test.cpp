// Protected inputs: opened with their owner password to be locked again or
// written unprotected, and described by --info, checked from outside with
// qpdf and poppler.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document/signed_fixture.h"
#include "engine/engine_facade.h"
#include "engine/objects/text_conversions.h"
#include "engine/security/security_test_support.h"
#include "file_contents.h"
#include "run_davova_lock.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Protects one sample PDF, either through the engine at a numbered level or through the qpdf
// command with object streams, then runs davova-lock on the copies and checks the results from
// outside with qpdf, pdftotext and pdfinfo. Each test gets a fresh scratch folder whose work
// subfolder is the tool's working directory and whose root is its home, so relative names such as
// out/ and in.pdf resolve inside it. A parameter table drives the re-lock and unlock tests, and
// fixed tables drive refusals, option conflicts and --info records. The re-lock and unlock tests
// also check that the protected input's bytes come out unchanged.
const std::string Source = DAVOVA_CORPUS_DIR "/tcpdf-012.pdf";

// How an input is protected: by this program at a level, or by qpdf (with
// object streams and metadata left unencrypted) with the given options.
struct TProtectedInput
{
    // Test name and file stem: outputs are looked for as NAME-Locked.pdf or NAME-open.pdf under
    // out/.
    const char* Name;
    // Engine protection level, used only when QpdfOptions is empty; the tables use 0 to 4, which
    // --info reports as rc4-40 up to aes-256.
    int Level;
    // When not empty, qpdf builds the input and Level is ignored; the text goes after the two
    // passwords on the qpdf --encrypt command line.
    std::string QpdfOptions;
    // An empty Owner or User means the input has no password of that kind.
    std::string Owner;
    std::string User;
    // The password the input is opened with.
    std::string Opening;
};

class ProtectedInputsTest : public ::testing::Test
{
protected:
    // Each test starts from a new scratch folder; the work subfolder must exist before Lock runs
    // there.
    void SetUp() override
    {
        Folder = ScratchFolder("davova-protected");
        fs::create_directories(Folder / "work");
    }
    // Removes inputs and outputs alike, so no file carries over to the next test.
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Work() const { return Folder / "work"; }

    // Runs davova-lock in the work folder, with input on its standard input
    // and the scratch folder as its home.
    TLockRun Lock(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        // Both HOME and XDG_CONFIG_HOME point at the scratch folder, so the run sees it rather
        // than the real home.
        return RunDavovaLock(
            {.Arguments = arguments,
             .Input = input,
             .Folder = Work(),
             .Environment = {{"HOME", Folder.string()}, {"XDG_CONFIG_HOME", Folder.string()}}});
    }

    // Writes the input into the work folder as NAME.pdf; its path.
    std::string Protected(const TProtectedInput& input) const
    {
        // Placed in the work folder so the tool can also be given just the file name, as
        // InfoRecords does.
        std::string path = (Work() / (std::string(input.Name) + ".pdf")).string();
        if (!input.QpdfOptions.empty()) {
            // qpdf takes the user password before the owner password; both are shell-quoted
            // because they may be empty or hold spaces.
            EXPECT_EQ(RunTool("qpdf --allow-weak-crypto --object-streams=generate --encrypt " +
                              ShellQuote(input.User) + " " + ShellQuote(input.Owner) + " " +
                              input.QpdfOptions + " -- " + Source + " " + path)
                          .Status,
                      0);
            return path;
        }
        // Engine path: load with an empty password, protect, save, each call returning 1 on
        // success.
        DErezaZOZ0816 engine;
        EXPECT_EQ(engine.LoadDocumentFile(Utf8ToText(Source), u""), 1);
        // This permission set is what --info later reports: print-low and copy at levels 1 to 4,
        // while the level 0 record also lists print-high and copy-access.
        EXPECT_EQ(engine.ProtectDocument(Utf8ToText(input.Owner), Utf8ToText(input.User),
                                         input.Level,
                                         TPDFEngine::MakePermissionSet(1, 1, 0, 0, 0, 0, 0, 0)),
                  1);
        EXPECT_EQ(engine.SaveDocumentFile(Utf8ToText(path)), 1);
        return path;
    }

    // Exit status of qpdf --check, 0 only when the password opens the file and the check passes;
    // all output is discarded.
    static int QpdfCheck(const std::string& path, const std::string& password)
    {
        return RunTool("qpdf --password=" + ShellQuote(password) + " --check " + path +
                       " >/dev/null 2>&1")
            .Status;
    }
    // The text of every page, as poppler reads it with the owner password.
    static std::string Text(const std::string& path, const std::string& ownerPassword)
    {
        // Errors are merged into the returned text, so a failed read shows up in any comparison
        // made with it.
        return RunTool("pdftotext -opw " + ShellQuote(ownerPassword) + " " + path + " - 2>&1")
            .Output;
    }

    // Set anew by SetUp for each test.
    fs::path Folder;
};

class ProtectedInputTable : public ProtectedInputsTest,
                            public ::testing::WithParamInterface<TProtectedInput>
{};

// Re-locking with new passwords must leave a revision 6 file that the old passwords no longer
// open, with the same text and the input untouched.
TEST_P(ProtectedInputTable, ReLockingCarriesTheNewPasswordsOnly)
{
    if (!QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    const TProtectedInput& input = GetParam();
    const std::string path = Protected(input);
    const std::string before = FileContents(path);
    // The old password comes from standard input, as scripts give it.
    const TLockRun run = Lock({"--password-file", "-", "--user", "New user", "--owner", "New owner",
                               "--output", "out", path},
                              input.Opening + "\n");
    // Stops here because every later check reads the output file.
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string output =
        (Work() / "out" / (std::string(input.Name) + "-Locked.pdf")).string();
    // The input path is echoed as passed, the output relative to the work folder as --output names
    // it.
    EXPECT_EQ(run.Out, "Locked! " + path + " -> out/" + input.Name + "-Locked.pdf\n");
    EXPECT_EQ(QpdfCheck(output, "New user"), 0);
    EXPECT_EQ(QpdfCheck(output, "New owner"), 0);
    // For the user-only inputs Owner is empty, so this also proves the output no longer opens
    // without any password.
    for (const std::string& old : {input.Owner, input.User})
        EXPECT_NE(QpdfCheck(output, old), 0) << "opens with " << old;
    // No --level is given, yet the output must be revision 6 whatever the input's level was.
    EXPECT_NE(
        RunTool("qpdf --password='New owner' --show-encryption " + output).Output.find("R = 6"),
        std::string::npos);
    EXPECT_EQ(Text(output, "New owner"), Text(path, input.Opening));
    // Metadata a source kept in clear text is encrypted like everything else.
    EXPECT_EQ(FileContents(output).find("xmpmeta"), std::string::npos);
    EXPECT_EQ(FileContents(path), before);
}

TEST_P(ProtectedInputTable, UnlockingGivesAFileThatOpensWithoutPassword)
{
    if (!QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    const TProtectedInput& input = GetParam();
    const std::string path = Protected(input);
    const std::string before = FileContents(path);
    // --suffix -open replaces the default -Locked, and --json makes stdout carry records instead
    // of the text line.
    const TLockRun run = Lock({"--unlock", "--password", input.Opening, "--suffix", "-open",
                               "--json", "--output", "out", path});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(R"("status":"unlocked","status_text":"Unlocked!")"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find(R"("exit_status":0,"unlocked":1})"), std::string::npos) << run.Out;
    const std::string output = (Work() / "out" / (std::string(input.Name) + "-open.pdf")).string();
    // The check runs with no password at all, which only an unencrypted file passes.
    EXPECT_EQ(RunTool("qpdf --check " + output + " >/dev/null 2>&1").Status, 0);
    EXPECT_NE(RunTool("qpdf --show-encryption " + output).Output.find("File is not encrypted"),
              std::string::npos);
    // Compares the Pages line of pdfinfo for the unlocked output and for the input opened with its
    // password.
    EXPECT_EQ(
        RunTool("pdfinfo " + output + " | grep Pages").Output,
        RunTool("pdfinfo -opw " + ShellQuote(input.Opening) + " " + path + " | grep Pages").Output);
    // An empty owner password is enough to read the now unprotected output.
    EXPECT_EQ(Text(output, ""), Text(path, input.Opening));
    // The metadata comes out readable too.
    EXPECT_NE(RunTool("pdfinfo -meta " + output).Output.find("xmpmeta"), std::string::npos);
    EXPECT_EQ(FileContents(path), before);
}

// Opening is the owner password where there is one; with only a user password, that password is
// also what opens the file as owner.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ProtectedInputTable,
    ::testing::Values(TProtectedInput{"rc4_40", 0, "", "0wner", "Secr3t", "0wner"},
                      TProtectedInput{"rc4_128", 1, "", "0wner", "Secr3t", "0wner"},
                      TProtectedInput{"aes_128", 2, "", "0wner", "Secr3t", "0wner"},
                      TProtectedInput{"aes_256_r5", 3, "", "0wner", "Secr3t", "0wner"},
                      TProtectedInput{"aes_256", 4, "", "0wner", "Secr3t", "0wner"},
                      // Locked with a user password alone: it opens as owner.
                      TProtectedInput{"user_only_rc4", 1, "", "", "Secr3t", "Secr3t"},
                      TProtectedInput{"user_only_aes", 4, "", "", "Secr3t", "Secr3t"},
                      TProtectedInput{"owner_only", 4, "", "0wner", "", "0wner"},
                      TProtectedInput{"qpdf_objstm_aes128", 0,
                                      "128 --use-aes=y --cleartext-metadata", "0wner", "Secr3t",
                                      "0wner"},
                      TProtectedInput{"qpdf_objstm_r6", 0, "256 --cleartext-metadata", "0wner",
                                      "Secr3t", "0wner"}),
    [](const ::testing::TestParamInfo<TProtectedInput>& info) { return info.param.Name; });

// Status is the expected exit status and Record a substring the JSON output must contain.
struct TRefusalCase
{
    const char* Name;
    std::string User;
    std::vector<std::string> Options;
    int Status;
    std::string Record;
};

TEST_F(ProtectedInputsTest, RefusedProtectedInputsSayWhy)
{
    // Every input is level 4 with owner 0wner. The first case shows a correct user password is not
    // enough to re-lock (405), while a wrong password gives 404 even when the file needs no user
    // password to be read.
    const TRefusalCase cases[] = {
        {"user password of an owned file",
         "Secr3t",
         {"--password", "Secr3t", "--user", "n"},
         1,
         R"("status":"failed","status_text":"Failed!")"
         R"(,"file":"in.pdf","output":null,"pages":null,"code":405)"
         R"(,"reason_code":"owner_password_required")"},
        {"wrong password",
         "Secr3t",
         {"--password", "wrong", "--user", "n"},
         1,
         R"("code":404,"reason_code":"password_required")"},
        {"wrong password, empty user password",
         "",
         {"--password", "wrong", "--user", "n"},
         1,
         R"("code":404,"reason_code":"password_required")"},
        {"no password, empty user password",
         "",
         {"--user", "n"},
         1,
         R"("reason_code":"encrypted")"},
        {"unlocking with the user password",
         "Secr3t",
         {"--unlock", "--password", "Secr3t"},
         1,
         R"("reason_code":"owner_password_required")"},
    };
    // Each case writes in.pdf anew with its own user password, replacing the previous case's file.
    for (const TRefusalCase& test : cases) {
        SCOPED_TRACE(test.Name);
        Protected({"in", 4, "", "0wner", test.User, ""});
        std::vector<std::string> arguments = test.Options;
        // The common tail: JSON records, the out folder, and the input by its name inside the work
        // folder.
        arguments.insert(arguments.end(), {"--json", "--output", "out", "in.pdf"});
        const TLockRun run = Lock(arguments);
        EXPECT_EQ(run.Status, test.Status) << run.Err;
        EXPECT_NE(run.Out.find(test.Record), std::string::npos) << run.Out;
        // A refusal never produces an output file.
        EXPECT_FALSE(fs::exists(Work() / "out" / "in-Locked.pdf"));
    }
}

// --unlock skips a file with no protection, exiting 0 and writing nothing, while an ordinary lock
// of the same file succeeds even though its --password is not needed to open it.
TEST_F(ProtectedInputsTest, UnlockingPassesOverUnprotectedFilesAndLockingStillLocksThem)
{
    fs::copy_file(Source, Work() / "plain.pdf");
    const TLockRun unlock = Lock({"--unlock", "--password", "x", "--output", "out", "plain.pdf"});
    EXPECT_EQ(unlock.Status, 0) << unlock.Err;
    EXPECT_EQ(unlock.Out, "Skipped: plain.pdf: not protected: nothing to unlock\n");
    EXPECT_FALSE(fs::exists(Work() / "out" / "plain-Locked.pdf"));
    const TLockRun lock =
        Lock({"--password", "x", "--user", "u", "--output", "out", "--json", "plain.pdf"});
    EXPECT_EQ(lock.Status, 0) << lock.Err;
    EXPECT_NE(lock.Out.find(R"("status":"locked")"), std::string::npos) << lock.Out;
}

// A protected input that another entry's output would replace is checked
// before the run and opened with the password again when its turn comes.
TEST_F(ProtectedInputsTest, AProtectedInputCheckedEarlyIsOpenedAgainToBeLocked)
{
    if (!QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fs::create_directories(Work() / "out");
    fs::create_directories(Work() / "sub");
    // The input is protected at level 4, then moved into out/ and copied to sub/, giving two
    // identical entries.
    const std::string inOut = Protected({"in", 4, "", "0wner", "Secr3t", ""});
    fs::rename(inOut, Work() / "out" / "in.pdf");
    fs::copy_file(Work() / "out" / "in.pdf", Work() / "sub" / "in.pdf");
    // With an empty suffix, sub/in.pdf would be written to out/in.pdf, the same path as the second
    // entry. The run fails the first entry and locks the second where it lies.
    const TLockRun run = Lock({"--password", "0wner", "--user", "new", "--suffix", "", "--in-place",
                               "--output", "out", "sub/in.pdf", "out/in.pdf"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Err.find("Failed! sub/in.pdf"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "Locked! out/in.pdf -> out/in.pdf\n");
    // The locked file opens with the new user password, and the old owner password no longer opens
    // it.
    EXPECT_EQ(QpdfCheck((Work() / "out" / "in.pdf").string(), "new"), 0);
    EXPECT_NE(QpdfCheck((Work() / "out" / "in.pdf").string(), "0wner"), 0);
}

TEST_F(ProtectedInputsTest, OptionsThatDoNotFitTogether)
{
    // Each list pairs options that cannot be used together or lacks a required one: --unlock
    // without a password or with --user or --level, two password sources, two readers of standard
    // input, and --info with unlock, user or output options.
    const std::vector<std::string> cases[] = {
        {"--unlock", "in.pdf"},
        {"--unlock", "--password", "p", "--user", "u", "in.pdf"},
        {"--unlock", "--password", "p", "--level", "2", "in.pdf"},
        {"--password", "p", "--password-file", "f", "--user", "u", "in.pdf"},
        {"--password-file", "-", "--user-file", "-", "in.pdf"},
        {"--password-file", "-", "--user", "u", "--files-from", "-"},
        {"--info", "--unlock", "--password", "p", "in.pdf"},
        {"--info", "--user", "u", "in.pdf"},
        {"--info", "--output", "out", "in.pdf"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const TLockRun run = Lock(arguments);
        // Only the first two arguments are printed, enough to tell which case failed.
        EXPECT_EQ(run.Status, 2) << arguments.front() << " " << arguments.at(1);
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(ProtectedInputsTest, InfoRecords)
{
    fs::copy_file(Source, Work() / "plain.pdf");
    // A signed file is written from fixture bytes so --info can report signed as true.
    std::ofstream(Work() / "signed.pdf", std::ios::binary) << SignedFixtureBytes();
    struct TInfoCase
    {
        TProtectedInput Input;
        std::string Record;
    };
    // Inputs with an empty user password open without --password, so their records say opened
    // true; only closed, which has a user password, is not opened and reports 404.
    const TInfoCase cases[] = {
        {{"level0", 0, "", "0wner", "", ""},
         R"("protected":true,"level":"rc4-40","revision":2,"cipher":"RC4","key_length":40,)"
         R"("allowed":["print-low","print-high","copy","copy-access"],)"
         R"("metadata_encrypted":true,"opened":true,"signed":false,"pages":2,)"
         R"j("producer":"TCPDF 6.0.015 (http://www.tcpdf.org)","code":0,"reason_code":null)j"},
        {{"level1", 1, "", "0wner", "", ""},
         R"("level":"rc4-128","revision":3,"cipher":"RC4","key_length":128,)"
         R"("allowed":["print-low","copy"],)"},
        {{"level2", 2, "", "0wner", "", ""},
         R"("level":"aes-128","revision":4,"cipher":"AES","key_length":128,)"},
        {{"level3", 3, "", "0wner", "", ""},
         R"("level":"aes-256-r5","revision":5,"cipher":"AES","key_length":256,)"},
        {{"level4", 4, "", "0wner", "", ""},
         R"("level":"aes-256","revision":6,"cipher":"AES","key_length":256,)"},
        {{"closed", 4, "", "0wner", "Secr3t", ""},
         R"("protected":true,"level":"aes-256","revision":6,"cipher":"AES","key_length":256,)"
         R"("allowed":["print-low","copy"],"metadata_encrypted":true,"opened":false,)"
         R"("signed":null,"pages":null,"producer":null,"code":404,)"
         R"("reason_code":"password_required")"},
    };
    std::vector<std::string> arguments = {"--info", "--json", "plain.pdf", "signed.pdf"};
    for (const TInfoCase& test : cases)
        arguments.push_back(fs::path(Protected(test.Input)).filename());
    // A name with no file behind it adds a failure, which makes the exit status 1.
    arguments.emplace_back("missing.pdf");
    const TLockRun run = Lock(arguments);
    EXPECT_EQ(run.Status, 1) << run.Err;
    // Splits on newlines; any text after the last newline would be dropped, and each record ends
    // with one.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        for (size_t start = 0, end; (end = run.Out.find('\n', start)) != std::string::npos;
             start = end + 1)
            split.push_back(run.Out.substr(start, end - start));
        return split;
    }();
    // Nine records plus the summary: plain, signed, six protected inputs and the missing file, so
    // cases plus four lines.
    ASSERT_EQ(lines.size(), std::size(cases) + 4) << run.Out;
    EXPECT_EQ(lines[0], R"({"version":1,"kind":"info","file":"plain.pdf","protected":false,)"
                        R"("level":null,"revision":null,"cipher":null,"key_length":null,)"
                        R"("allowed":["print-low","print-high","modify","copy","annotate",)"
                        R"("fill-forms","copy-access","assemble"],"metadata_encrypted":false,)"
                        R"("opened":true,"signed":false,"pages":2,)"
                        R"j("producer":"TCPDF 6.0.015 (http://www.tcpdf.org)","code":0,)j"
                        R"("reason_code":null,"reason":null})");
    EXPECT_NE(lines[1].find(R"("opened":true,"signed":true,"pages":1,)"), std::string::npos)
        << lines[1];
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NE(lines[i + 2].find(cases[i].Record), std::string::npos) << lines[i + 2];
    // The missing file's record comes right after the protected inputs.
    EXPECT_NE(lines[std::size(cases) + 2].find(R"("reason_code":"not_found")"), std::string::npos);
    EXPECT_NE(lines.back().find(R"("kind":"summary","files":9,)"), std::string::npos);
    EXPECT_NE(lines.back().find(R"("failed":1,"exit_status":1,"unlocked":0})"), std::string::npos);
    // The work folder must hold exactly plain, signed and the six inputs, 8 entries, so --info
    // created no out folder or other file.
    const auto files = std::distance(fs::directory_iterator(Work()), fs::directory_iterator());
    EXPECT_EQ(static_cast<size_t>(files), std::size(cases) + 2) << "--info wrote a file";
}

// In text mode an input that cannot be opened still exits 0, and the user password alone lets
// --info open it.
TEST_F(ProtectedInputsTest, InfoTextWithAndWithoutThePassword)
{
    Protected({"closed", 4, "", "0wner", "Secr3t", ""});
    const std::string closedHead = "closed.pdf\n"
                                   "  protected:            yes (aes-256: revision 6, 256-bit "
                                   "AES)\n"
                                   "  user password allows: print-low, copy\n"
                                   "  metadata encrypted:   yes\n";
    const TLockRun without = Lock({"--info", "closed.pdf"});
    EXPECT_EQ(without.Status, 0) << without.Err;
    EXPECT_EQ(without.Out, closedHead + "  not opened:           password required to open it\n");
    const TLockRun with = Lock({"--info", "--password", "Secr3t", "closed.pdf"});
    EXPECT_EQ(with.Status, 0) << with.Err;
    EXPECT_EQ(with.Out, closedHead +
                            "  signed:               no\n"
                            "  pages:                2\n"
                            "  producer:             TCPDF 6.0.015 (http://www.tcpdf.org)\n");
    // The summary goes to standard error, keeping standard output to the description itself.
    EXPECT_EQ(with.Err, "described 1, failed 0 of 1 file\n");
}

} // namespace
