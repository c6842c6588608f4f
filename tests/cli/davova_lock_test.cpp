/*
 * Runs the davova-lock program end to end and checks its exit status, stdout, stderr and the files
 * it leaves behind. Each test gets a scratch folder whose work subfolder holds a one-page
 * sample.pdf and serves as the program's current folder. HOME and XDG_CONFIG_HOME point into the
 * same scratch folder, so the settings file lands there too. Locked outputs are reopened through
 * the engine with TOpened to check their passwords, revision and permission bits. The statuses
 * seen are 0 when every file locked or was skipped, 1 when any file failed, and 2 for usage
 * errors, which write no output file.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document/pdf_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/document/signed_fixture.h"
#include "engine/engine_facade.h"
#include "engine/objects/text_conversions.h"
#include "file_contents.h"
#include "run_davova_lock.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using TRun = TLockRun;

// Binary mode keeps bytes such as NUL and CR exactly as given; the file is created or truncated.
void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Splits text at each '\n' and drops any text after the last newline, so "a\nb\n" and "a\nb\nc"
// both give {"a","b"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Runs davova-lock in a scratch folder of its own. The per-user settings
// live below that folder too (HOME and XDG_CONFIG_HOME), so no test touches
// the real ones.
class DavovaLockTest : public ::testing::Test
{
protected:
    // Adds an Info dictionary as object 4, and a trailer naming it, to the one-page fixture.
    void SetUp() override
    {
        Folder = ScratchFolder("davova-cli");
        fs::create_directories(Folder / "work");
        fs::create_directories(Folder / "config");
        Put(Work() / "sample.pdf", OnePageFixture()
                                       .Object(4, "<< /Title (Sample) >>")
                                       .Table("/Root 1 0 R /Info 4 0 R")
                                       .Bytes());
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Work() const { return Folder / "work"; }
    fs::path SettingsFile() const { return Folder / "config" / "QorvelPdfLock.ini"; }

    // Runs the program in the work folder, so relative names in the arguments, and output such as
    // "./sample-Locked.pdf", resolve there. input is fed to standard input.
    TRun Lock(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        return RunDavovaLock({.Arguments = arguments,
                              .Input = input,
                              .Folder = Work(),
                              .Environment = {{"HOME", Folder.string()},
                                              {"XDG_CONFIG_HOME", (Folder / "config").string()}}});
    }

    // Every file below the work folder, as paths relative to it.
    std::vector<std::string> TreeFiles() const
    {
        // Folders are left out and the names are sorted, so the result does not depend on the
        // order the iterator visits entries.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Work())) {
            if (!entry.is_directory())
                names.push_back(entry.path().lexically_relative(Work()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Unlike TreeFiles, this lists only the top level and includes folders, which is why
    // "folder.pdf" appears in one expectation.
    std::vector<std::string> WorkFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Work()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Locks sample.pdf into name with the engine, for inputs that are
    // encrypted already.
    void LockedInput(const std::string& name, const std::u16string& user) const
    {
        // Protects the source with owner password "o" and the given user password, then saves it
        // under name. With an empty user password the file opens without a password but is still
        // encrypted.
        DErezaZOZ0816 engine;
        ASSERT_EQ(engine.LoadDocumentFile(Utf8ToText((Work() / "sample.pdf").string()), u""), 1);
        ASSERT_EQ(engine.ProtectDocument(u"o", user, 1,
                                         TPDFEngine::MakePermissionSet(0, 0, 0, 0, 0, 0, 0, 0)),
                  1);
        ASSERT_EQ(engine.SaveDocumentFile(Utf8ToText((Work() / name).string())), 1);
    }

    fs::path Folder;
};

// The document of a locked file opened with password, for its security state.
struct TOpened
{
    // Declared before Loaded, so the engine is constructed before Loaded's initializer uses it to
    // load the file.
    DErezaZOZ0816 Engine;
    bool Loaded;
    TOpened(const fs::path& path, const std::u16string& password)
        : Loaded(Engine.LoadDocumentFile(Utf8ToText(path.string()), password) == 1)
    {
    }
    TPDFDocument& Document() { return Engine.SelectedDocument(); }
};

// A default run writes the output into the current folder with the suffix -Locked and leaves the
// source unchanged. Both passwords open the result at revision 6, and no settings file appears.
TEST_F(DavovaLockTest, LocksIntoTheCurrentFolderWithTheDefaultSuffix)
{
    const std::string source = FileContents(Work() / "sample.pdf");
    const TRun run = Lock({"--user", "u", "--owner", "o", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Locked! sample.pdf -> ./sample-Locked.pdf\n");
    EXPECT_EQ(FileContents(Work() / "sample.pdf"), source);
    for (const std::u16string password : {u"u", u"o"}) {
        TOpened locked(Work() / "sample-Locked.pdf", password);
        ASSERT_TRUE(locked.Loaded);
        EXPECT_EQ(locked.Engine.IsProtected(), 1);
        EXPECT_EQ(locked.Document().Revision, 6) << "level 4 by default: AES-256 revision 6";
    }
    // Opening with an empty password fails because a user password was set.
    EXPECT_FALSE(TOpened(Work() / "sample-Locked.pdf", u"").Loaded);
    EXPECT_FALSE(fs::exists(SettingsFile())) << "the user's settings are not touched";
}

// Produces one record per operand in command-line order, each failure with its own reason_code and
// engine code, followed by a summary record. Any failure makes the exit status 1.
TEST_F(DavovaLockTest, EveryFileGetsItsLineInCommandLineOrder)
{
    LockedInput("needs-password.pdf", u"u");
    LockedInput("owner-only.pdf", u"");
    Put(Work() / "text.pdf", "plain text, no PDF\n");
    // Cut off after its catalog: not even a scan for objects finds its pages.
    Put(Work() / "cut.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    // A folder whose name ends in .pdf; without -r it must fail as is_folder.
    fs::create_directories(Work() / "folder.pdf");
    const TRun run =
        Lock({"--json", "--user", "u", "--owner", "o", "--level", "3", "missing.pdf", "sample.pdf",
              "text.pdf", "cut.pdf", "folder.pdf", "needs-password.pdf", "owner-only.pdf"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::string failed =
        R"("version":1,"kind":"file","status":"failed","status_text":"Failed!")";
    // Every failure record shares the "failed" prefix. "pages" is null for files that never
    // loaded. "code" is 0 for the missing file, the folder and the already encrypted file, 401 for
    // the non-PDF and the damaged file, and 404 where a password is needed.
    const std::vector<std::string> expected = {
        "{" + failed + R"(,"file":"missing.pdf","output":null,"pages":null,"code":0,)" +
            R"("reason_code":"not_found","reason":"file not found"})",
        std::string(
            R"({"version":1,"kind":"file","status":"locked","status_text":"Locked!","file":"sample.pdf",)") +
            R"("output":"./sample-Locked.pdf","pages":1,"code":0,"reason_code":null,"reason":null})",
        "{" + failed + R"(,"file":"text.pdf","output":null,"pages":null,"code":401,)" +
            R"j("reason_code":"not_pdf","reason":"not a PDF file (no \"%PDF-\" header)"})j",
        "{" + failed + R"(,"file":"cut.pdf","output":null,"pages":null,"code":401,)" +
            R"("reason_code":"damaged","reason":"PDF file damaged beyond repair"})",
        "{" + failed + R"(,"file":"folder.pdf","output":null,"pages":null,"code":0,)" +
            R"("reason_code":"is_folder",)" +
            R"j("reason":"is a folder (give -r to lock the PDF files in it)"})j",
        "{" + failed + R"(,"file":"needs-password.pdf","output":null,"pages":null,"code":404,)" +
            R"("reason_code":"password_required","reason":"password required to open it"})",
        "{" + failed + R"(,"file":"owner-only.pdf","output":null,"pages":null,"code":0,)" +
            R"("reason_code":"encrypted","reason":"already encrypted"})",
        std::string(
            R"({"version":1,"kind":"summary","files":7,"locked":1,"planned":0,"skipped":0,"failed":6,)") +
            R"("exit_status":1,"unlocked":0})",
    };
    EXPECT_EQ(Lines(run.Out), expected);
    // Stderr carries only the summary, because with --json the per-file results go to stdout as
    // records.
    EXPECT_EQ(run.Err, "locked 1, skipped 0, failed 6 of 7 files\n");
    // Only sample.pdf got an output; the failed files leave nothing behind.
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"cut.pdf", "folder.pdf", "needs-password.pdf",
                                                     "owner-only.pdf", "sample-Locked.pdf",
                                                     "sample.pdf", "text.pdf"}));
    TOpened locked(Work() / "sample-Locked.pdf", u"u");
    ASSERT_TRUE(locked.Loaded);
    // --level 3 gives revision 5.
    EXPECT_EQ(locked.Document().Revision, 5) << "level 3: AES-256";
}

// Each usage error exits with 2, names the problem on stderr, writes nothing to stdout and creates
// no file. "04" shows the level must be written exactly. A user password made of a space and a
// tab, with an empty owner password, still counts as no password.
TEST_F(DavovaLockTest, UsageErrorsWriteNothing)
{
    struct Case
    {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    const Case cases[] = {
        {{}, "no FILE given"},
        {{"--user", "u", "--bogus", "sample.pdf"}, "unknown option --bogus"},
        {{"--user", "u", "--level", "5", "sample.pdf"}, "--level takes 0-4 or rc4-40"},
        {{"--user", "u", "--level", "aes", "sample.pdf"}, "--level takes 0-4 or rc4-40"},
        {{"--user", "u", "--level", "04", "sample.pdf"}, "--level takes 0-4 or rc4-40"},
        {{"--user", "u", "--print", "medium", "sample.pdf"}, "--print takes"},
        {{"--user", "u", "--change", "some", "sample.pdf"}, "--change takes"},
        {{"--user", "u", "--copy=yes", "sample.pdf"}, "--copy takes no value"},
        {{"sample.pdf", "--user"}, "--user needs a value"},
        {{"--user", "u", "--user-file", "pw.txt", "sample.pdf"}, "--user or --user-file"},
        {{"--user-file", "-", "--owner-file", "-", "sample.pdf"}, "standard input"},
        {{"--user-file", "missing.txt", "sample.pdf"}, "cannot read the password file missing.txt"},
        {{"--user-file", ".", "sample.pdf"}, "cannot read the password file ."},
        {{"sample.pdf"}, "a password is required"},
        {{"--user", " \t", "--owner", "", "sample.pdf"}, "a password is required"},
    };
    for (const Case& c : cases) {
        const TRun run = Lock(c.Arguments);
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "") << c.Message;
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{"sample.pdf"}) << c.Message;
    }
}

// Passwords the level cannot store fail every file, as files of the run,
// before any is touched: one line says why, and --json gives each file its
// record.
TEST_F(DavovaLockTest, PasswordsTheLevelCannotStoreFailEveryFile)
{
    // The list file names sample.pdf, so the first case mixes a listed file with one given
    // directly.
    Put(Work() / "list.txt", "sample.pdf\n");
    fs::copy_file(Work() / "sample.pdf", Work() / "other.pdf");
    // Each case pairs a level with a password that level cannot encode: first a non-ASCII user
    // password at level 2, then a non-ASCII owner password at level 0, given by name.
    const std::vector<std::vector<std::string>> cases = {
        // PDFDocEncoding has no Cyrillic: the password would become "??????".
        {"--level", "2", "--user", "\xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82",
         "--files-from", "list.txt", "other.pdf"},
        {"--level", "rc4-40", "--user", "u", "--owner", "\xE5\xAF\x86", "other.pdf", "sample.pdf"},
    };
    // The reason is printed as one line for the whole run, not once per file.
    const std::string line = "davova-lock: a password has characters that level ";
    for (const std::vector<std::string>& arguments : cases) {
        std::vector<std::string> json = arguments;
        json.insert(json.begin(), "--json");
        const TRun run = Lock(json);
        EXPECT_EQ(run.Status, 1) << run.Err;
        const std::vector<std::string> records = Lines(run.Out);
        // Two file records and the summary, even though no file was opened.
        ASSERT_EQ(records.size(), 3U) << run.Out;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NE(records[i].find("\"kind\":\"file\",\"status\":\"failed\""), std::string::npos)
                << records[i];
            EXPECT_NE(records[i].find("\"reason_code\":\"password_not_encodable\","
                                      "\"reason\":\"a password has characters that level"),
                      std::string::npos)
                << records[i];
        }
        // In the first case the file given directly is reported before the one read from list.txt;
        // in the second the order follows the command line.
        EXPECT_NE(records[0].find("\"file\":\"other.pdf\""), std::string::npos) << records[0];
        EXPECT_NE(records[1].find("\"file\":\"sample.pdf\""), std::string::npos) << records[1];
        EXPECT_NE(records[2].find("\"kind\":\"summary\",\"files\":2,\"locked\":0,"
                                  "\"planned\":0,\"skipped\":0,\"failed\":2,\"exit_status\":1"),
                  std::string::npos)
            << records[2];
        // With --json the reason line still goes to stderr, as its first text.
        EXPECT_EQ(run.Err.find(line), 0U) << run.Err;

        // The same arguments without --json leave stdout empty. Stderr then holds just the reason
        // and the summary, with no per-file line.
        const TRun text = Lock(arguments);
        EXPECT_EQ(text.Status, 1) << text.Err;
        EXPECT_EQ(text.Out, "");
        const std::vector<std::string> lines = Lines(text.Err);
        ASSERT_EQ(lines.size(), 2U) << text.Err;
        EXPECT_EQ(lines[0].find(line), 0U) << lines[0];
        EXPECT_NE(lines[0].find("choose level 4 (aes-256)"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "locked 0, skipped 0, failed 2 of 2 files");
        // Neither case creates an output file.
        EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"list.txt", "other.pdf", "sample.pdf"}));
    }
}

// Each option grants exactly its permissions (P of the encryption
// dictionary, revision 3 so that every bit counts).
TEST_F(DavovaLockTest, PermissionOptions)
{
    // The bit values of the permission flags in P. Together they form the mask 0xF3C used below.
    constexpr std::uint32_t print = 0x4, change = 0x8, copy = 0x10, comment = 0x20, fill = 0x100,
                            access = 0x200, assemble = 0x400, printHigh = 0x800;
    struct Case
    {
        std::vector<std::string> Options;
        std::uint32_t Granted;
    };
    // --print full is another name for high, and --change comments also grants form filling.
    // --change all grants every change bit but not copy or access.
    const Case cases[] = {
        {{}, 0},
        {{"--print", "low"}, print},
        {{"--print", "high"}, print | printHigh},
        {{"--change", "assembly"}, assemble},
        {{"--change", "forms"}, fill},
        {{"--change", "comments"}, fill | comment},
        {{"--change", "all"}, change | assemble | fill | comment},
        {{"--copy"}, copy},
        {{"--copy-access"}, access},
        {{"--print", "none", "--change=none", "--copy", "--copy-access"}, copy | access},
        {{"--print", "full"}, print | printHigh},
        {{"--allow", "print-low"}, print},
        {{"--allow", "print-high"}, print | printHigh},
        {{"--allow", "fill-forms"}, fill},
        {{"--allow=modify,copy,annotate,fill-forms,copy-access,assemble"},
         change | copy | comment | fill | access | assemble},
    };
    for (const Case& c : cases) {
        // Level 1 gives revision 3, where every permission bit is stored. Only the owner password
        // is given.
        std::vector<std::string> arguments = {"--level", "1", "--owner", "o"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.push_back("sample.pdf");
        const TRun run = Lock(arguments);
        ASSERT_EQ(run.Status, 0) << run.Err;
        TOpened locked(Work() / "sample-Locked.pdf", u"o");
        ASSERT_TRUE(locked.Loaded);
        EXPECT_EQ(locked.Document().Revision, 3);
        // Starts from 0xFFFFFFFC, clears every permission bit (0xF3C) and adds the granted ones.
        // For --copy that is 0xFFFFF0C0 | 0x10 = 0xFFFFF0D0.
        const std::uint32_t expected = (0xFFFFFFFCu & ~0xF3Cu) | c.Granted;
        EXPECT_EQ(static_cast<std::uint32_t>(locked.Document().PValue), expected) << run.Out;
    }
}

// Every level by number and by name, and what the run says about it and
// its passwords on stderr.
TEST_F(DavovaLockTest, LevelsByNumberOrNameWithTheirWarnings)
{
    // "café" as UTF-8 bytes; OpenWith gives the same text in UTF-16 to open the result with.
    const std::string eAcute = "caf\xC3\xA9";
    // 40 bytes is over the 32-byte limit the level-2 note names, and 130 is over the 127 bytes
    // level 4 keeps.
    const std::string long40(40, 'p');
    const std::string long130(130, 'p');
    struct Case
    {
        std::vector<std::string> Level;
        std::string User;
        std::u16string OpenWith;
        std::int32_t Revision;
        std::vector<std::string> Warnings; // parts of stderr, in order; empty: stderr is empty
    };
    // Levels map to revisions. 0 or rc4-40 gives 2, 1 or rc4-128 gives 3, 2 or aes-128 gives 4, 3
    // or aes-256-r5 gives 5, and 4, aes-256 or no --level gives 6. A non-ASCII password warns at
    // levels 1 and 2 but not at 4. A 40-byte password gets a note at level 2 but none at level 3.
    const Case cases[] = {
        {{"--level", "0"}, "u", u"u", 2, {"warning: level 0 uses RC4", "readers older than 2005"}},
        {{"--level", "rc4-40"}, "u", u"u", 2, {"warning: level 0 uses RC4"}},
        {{"--level", "rc4-128"},
         "u",
         u"u",
         3,
         {"warning: level 1 uses RC4", "readers older than 2005"}},
        {{"--level", "aes-128"}, "u", u"u", 4, {}},
        {{"--level", "aes-256-r5"}, "u", u"u", 5, {}},
        {{"--level", "aes-256"}, "u", u"u", 6, {}},
        {{"--level=4"}, "u", u"u", 6, {}},
        {{}, "u", u"u", 6, {}},
        {{"--level", "2"},
         eAcute,
         u"caf\u00E9",
         4,
         {"warning: a password has characters beyond ASCII", "Level 4 (aes-256)"}},
        {{"--level", "1"}, eAcute, u"caf\u00E9", 3, {"beyond ASCII", "uses RC4"}},
        {{"--level", "4"}, eAcute, u"caf\u00E9", 6, {}},
        {{"--level", "2"},
         long40,
         Utf8ToText(long40),
         4,
         {"note: a password is longer than the 32 bytes", "still works"}},
        {{"--level", "3"}, long40, Utf8ToText(long40), 5, {}},
        {{"--level", "4"},
         long130,
         Utf8ToText(long130),
         6,
         {"longer than the 127 bytes level 4 keeps"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.Level;
        arguments.insert(arguments.end(), {"--user", c.User, "--owner", "o", "sample.pdf"});
        // A label for failure messages, e.g. "2 u" or "default u".
        const std::string name = (c.Level.empty() ? "default" : c.Level.back()) + " " + c.User;
        const TRun run = Lock(arguments);
        ASSERT_EQ(run.Status, 0) << name << run.Err;
        // Each warning is searched for from where the previous one was found, so the expected
        // parts must appear in the listed order.
        size_t at = 0;
        for (const std::string& warning : c.Warnings) {
            at = run.Err.find(warning, at);
            EXPECT_NE(at, std::string::npos) << name << ": " << warning << " in " << run.Err;
        }
        // With no warnings, stderr holds only the summary line.
        if (c.Warnings.empty()) {
            EXPECT_EQ(run.Err, "locked 1, skipped 0, failed 0 of 1 file\n") << name;
        }
        TOpened locked(Work() / "sample-Locked.pdf", c.OpenWith);
        ASSERT_TRUE(locked.Loaded) << name;
        EXPECT_EQ(locked.Document().Revision, c.Revision) << name;
    }
}

// A level-2 file locked with "e acute" opens in qpdf with the same typed
// password: it stores PDFDocEncoding, which qpdf converts typed passwords to.
TEST_F(DavovaLockTest, PdfDocEncodingPasswordOpensInQpdf)
{
    // std::system returns nonzero when qpdf is missing or fails to run, and then the test is
    // skipped rather than failed.
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    const TRun run = Lock({"--level", "2", "--user", "caf\xC3\xA9", "--owner", "o", "sample.pdf"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Single quotes keep the shell from splitting or expanding the password and the path.
    const std::string check = "qpdf --check --password='caf\xC3\xA9' '" +
                              (Work() / "sample-Locked.pdf").string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0);
    const std::string wrong = "qpdf --check --password='cafe' '" +
                              (Work() / "sample-Locked.pdf").string() + "' > /dev/null 2>&1";
    // A close but different password must be rejected, which shows the check above does not
    // succeed with just any password.
    EXPECT_NE(std::system(wrong.c_str()), 0);
}

TEST_F(DavovaLockTest, PasswordsFromFilesAndStandardInput)
{
    // Only the first line of a password file is used; the second line is ignored.
    Put(Work() / "owner.txt", "file-owner\nignored second line\n");
    // Standard input supplies the user password. Its trailing "\r\n" is removed, giving "typed
    // user".
    const TRun run = Lock({"--user-file", "-", "--owner-file", "owner.txt", "sample.pdf"},
                          "typed user\r\nmore\n");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(TOpened(Work() / "sample-Locked.pdf", u"typed user").Loaded);
    TOpened owner(Work() / "sample-Locked.pdf", u"file-owner");
    ASSERT_TRUE(owner.Loaded);
    // The owner password authenticates as the owner, not only as a reader.
    EXPECT_TRUE(owner.Document().OwnerAuthenticated);
}

// A password file that gives no password would lock with an empty one,
// which opens the file without a word: that is a usage error, not a choice.
TEST_F(DavovaLockTest, PasswordFileWithoutAPasswordIsAUsageError)
{
    struct Case
    {
        const char* Content;
        std::vector<std::string> Arguments;
        const char* Input;
        const char* Message;
    };
    // The first line alone decides. A file that is empty, holds only a newline, or starts with an
    // empty CRLF line followed by text holds no password. The same goes for empty or blank
    // standard input.
    const Case cases[] = {
        {"",
         {"--owner", "o", "--user-file", "pw.txt", "sample.pdf"},
         "",
         "the password file pw.txt holds no password"},
        {"\n",
         {"--user", "u", "--owner-file", "pw.txt", "sample.pdf"},
         "",
         "the password file pw.txt holds no password"},
        {"\r\nsecond line\n",
         {"--owner", "o", "--user-file", "pw.txt", "sample.pdf"},
         "",
         "the password file pw.txt holds no password"},
        {"",
         {"--owner", "o", "--user-file", "-", "sample.pdf"},
         "",
         "standard input holds no password"},
        {"",
         {"--user", "u", "--owner-file", "-", "sample.pdf"},
         "\n",
         "standard input holds no password"},
    };
    for (const Case& c : cases) {
        Put(Work() / "pw.txt", c.Content);
        const TRun run = Lock(c.Arguments, c.Input);
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        // The usage error stops the run before any output is written.
        EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"pw.txt", "sample.pdf"})) << c.Message;
    }
    // An empty password given directly with --user is accepted, and the result opens with no
    // password.
    const TRun typed = Lock({"--user", "", "--owner", "o", "sample.pdf"});
    ASSERT_EQ(typed.Status, 0) << typed.Err;
    EXPECT_TRUE(TOpened(Work() / "sample-Locked.pdf", u"").Loaded)
        << "an empty password typed on purpose";
}

// Locking invalidates a file's digital signatures, so a signed file fails
// unless the user allows that; the other files lock either way.
TEST_F(DavovaLockTest, SignedFilesFailUnlessAllowed)
{
    Put(Work() / "signed.pdf", SignedFixtureBytes());
    // Without --allow-signed the signed file fails and the run exits with 1, while sample.pdf
    // still locks. The failure line goes to stderr before the summary.
    TRun run = Lock({"--user", "u", "signed.pdf", "sample.pdf"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "Locked! sample.pdf -> ./sample-Locked.pdf\n");
    EXPECT_EQ(run.Err,
              "Failed! signed.pdf: digitally signed: locking would invalidate its signatures "
              "(--allow-signed locks it anyway)\n"
              "locked 1, skipped 0, failed 1 of 2 files\n");
    EXPECT_EQ(WorkFiles(),
              (std::vector<std::string>{"sample-Locked.pdf", "sample.pdf", "signed.pdf"}));

    // With --allow-signed the same file locks.
    run = Lock({"--user", "u", "--allow-signed", "signed.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Locked! signed.pdf -> ./signed-Locked.pdf\n");
    EXPECT_TRUE(TOpened(Work() / "signed-Locked.pdf", u"u").Loaded);
}

TEST_F(DavovaLockTest, OutputFolderAndSuffix)
{
    fs::create_directories(Work() / "out");
    // The suffix is trimmed to "(locked)" before it is used, and the output path is printed
    // relative to the current folder.
    TRun run = Lock({"--user", "u", "--output", "out", "--suffix", "  (locked) ", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Locked! sample.pdf -> out/sample(locked).pdf\n");
    EXPECT_TRUE(fs::exists(Work() / "out" / "sample(locked).pdf"));

    // Missing output folders are created, several levels deep.
    run = Lock({"--user", "u", "--output", "new/deeper", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(Work() / "new" / "deeper" / "sample-Locked.pdf"))
        << "a missing output folder is created";

    // An output folder below a regular file fails that file with the system's error text, and
    // stdout stays empty.
    run = Lock({"--user", "u", "--output", "sample.pdf/sub", "sample.pdf"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err,
              "Failed! sample.pdf: cannot write sample.pdf/sub/sample-Locked.pdf: Not a directory\n"
              "locked 0, skipped 0, failed 1 of 1 file\n");
}

// A content stream whose data cannot be found would be written as an empty
// dictionary, a blank page that says "Locked!": the file fails instead.
TEST_F(DavovaLockTest, AStreamWithoutDataFailsTheFile)
{
    // Object 4's Length claims 999 bytes, far more than follow, and its body has no endstream.
    Put(Work() / "damaged.pdf", OnePageFixture()
                                    .Object(4, "<< /Length 999 >>\nstream\nBT (page text) Tj ET\n")
                                    .Table("/Root 1 0 R")
                                    .Bytes());
    const TRun run = Lock({"--user", "u", "damaged.pdf"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "Failed! damaged.pdf: PDF file damaged beyond repair: the data of a stream "
                       "cannot be found, and locking would lose it\n"
                       "locked 0, skipped 0, failed 1 of 1 file\n");
    // No output file is left behind.
    EXPECT_FALSE(fs::exists(Work() / "damaged-Locked.pdf"));
}

// With an empty suffix into its own folder a file is replaced by its locked
// version only when --in-place asks for it.
TEST_F(DavovaLockTest, LockingAFileIntoItself)
{
    const std::string original = FileContents(Work() / "sample.pdf");
    // An empty suffix with output "." makes the output the source itself. That fails with exit 1,
    // and the source keeps its bytes.
    TRun run = Lock({"--user", "u", "--suffix", "", "--output", ".", "sample.pdf"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(
        Lines(run.Err).at(0) + "\n",
        "Failed! sample.pdf: not written: its output ./sample.pdf would replace the file itself "
        "(give --in-place to allow it)\n");
    EXPECT_EQ(FileContents(Work() / "sample.pdf"), original);

    // With --in-place the source is replaced: only sample.pdf remains, and it now needs the user
    // password.
    run = Lock({"--user", "u", "--suffix", "", "--output", ".", "--in-place", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"sample.pdf"});
    EXPECT_FALSE(TOpened(Work() / "sample.pdf", u"").Loaded);
    EXPECT_TRUE(TOpened(Work() / "sample.pdf", u"u").Loaded);
}

class DavovaLockSettingsTest : public DavovaLockTest
{
protected:
    // Writes the settings file under a [General] header, replacing any earlier content.
    void Settings(const std::string& values) const { Put(SettingsFile(), "[General]\n" + values); }
};

// --from-settings reads permissions, level and default passwords as the
// desktop program stores them, lets options override them, and stores the
// suffix as a locking run does.
TEST_F(DavovaLockSettingsTest, FromSettings)
{
    // Stored level 0 gives revision 2. Printing=YesLow and Copy=Yes set the print (0x4) and copy
    // (0x10) bits, so P & 0x3C is 0x14. The stored passwords open the file.
    Settings("Printing=YesLow\nCopy=Yes\nComboLevel=0\nUserPasswordValue=stored-"
             "user\nOwnerPasswordValue=stored-owner\n");
    TRun run = Lock({"--from-settings", "sample.pdf"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TOpened level0(Work() / "sample-Locked.pdf", u"stored-user");
    ASSERT_TRUE(level0.Loaded);
    EXPECT_EQ(level0.Document().Revision, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(level0.Document().PValue) & 0x3C, 0x14u)
        << "print and copy";
    EXPECT_TRUE(TOpened(Work() / "sample-Locked.pdf", u"stored-owner").Loaded);
    // The default suffix is written back to the settings even though no suffix was given.
    EXPECT_NE(FileContents(SettingsFile()).find("suffix=-Locked"), std::string::npos);

    // --level and --user override the stored values, while the stored owner password still
    // applies; the new suffix is stored.
    run = Lock(
        {"--from-settings", "--level", "1", "--user", "given", "--suffix", "-x", "sample.pdf"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TOpened level1(Work() / "sample-x.pdf", u"given");
    ASSERT_TRUE(level1.Loaded);
    EXPECT_EQ(level1.Document().Revision, 3);
    EXPECT_TRUE(TOpened(Work() / "sample-x.pdf", u"stored-owner").Loaded);
    EXPECT_NE(FileContents(SettingsFile()).find("suffix=-x"), std::string::npos);

    // Without --from-settings the stored values play no part and stay as they are.
    const std::string stored = FileContents(SettingsFile());
    // Without --from-settings the command line's own defaults apply, and the settings file keeps
    // its bytes.
    run = Lock({"--user", "u", "--suffix", "-y", "sample.pdf"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TOpened defaults(Work() / "sample-y.pdf", u"u");
    ASSERT_TRUE(defaults.Loaded);
    EXPECT_EQ(defaults.Document().Revision, 6) << "the command line's own default, level 4";
    EXPECT_EQ(FileContents(SettingsFile()), stored);
}

TEST_F(DavovaLockSettingsTest, StoredLevelsThatCannotBeUsed)
{
    // A stored level that is not a number is a usage error (exit 2) that writes nothing, not even
    // to the settings file. An explicit --level makes the stored value irrelevant.
    Settings("ComboLevel=high\n");
    const std::string stored = FileContents(SettingsFile());
    TRun run = Lock({"--from-settings", "--user", "u", "sample.pdf"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("ComboLevel"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"sample.pdf"});
    EXPECT_EQ(FileContents(SettingsFile()), stored);
    run = Lock({"--from-settings", "--user", "u", "--level", "0", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << "an explicit level overrides the stored one";

    // A stored number that is out of range is handled differently. The file loads ("pages":1),
    // then fails with code 101 and reason_code bad_level, the run exits with 1, and no output is
    // written.
    Settings("ComboLevel=7\n");
    run = Lock({"--from-settings", "--json", "--user", "u", "--suffix", "-z", "sample.pdf"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(
        run.Out,
        R"j({"version":1,"kind":"file","status":"failed","status_text":"Failed!",)j"
        R"j("file":"sample.pdf","output":null,"pages":1,"code":101,)j"
        R"j("reason_code":"bad_level","reason":"encryption level not supported (0 to 4)"})j"
        "\n"
        R"j({"version":1,"kind":"summary","files":1,"locked":0,"planned":0,"skipped":0,"failed":1,)j"
        R"j("exit_status":1,"unlocked":0})j"
        "\n");
    EXPECT_FALSE(fs::exists(Work() / "sample-z.pdf"));
}

// Where the inputs come from and where their outputs go: folders with -r,
// lists with --files-from, outputs beside their sources, and a dry run that
// writes nothing.
TEST_F(DavovaLockTest, InputsAndOutputs)
{
    // The tree holds copies of sample.pdf, one of them with no extension, plus a text file and a
    // symlink to a file outside the tree.
    const std::string sample = FileContents(Work() / "sample.pdf");
    fs::create_directories(Work() / "tree" / "a");
    fs::create_directories(Work() / "tree" / "b" / "c");
    Put(Work() / "tree" / "a" / "x.pdf", sample);
    Put(Work() / "tree" / "b" / "x.PDF", sample);
    Put(Work() / "tree" / "b" / "c" / "scan", sample);
    Put(Work() / "tree" / "b" / "notes.txt", "no PDF");
    // None of the expected outputs comes from this link, so -r passes over it.
    fs::create_symlink(Work() / "sample.pdf", Work() / "tree" / "a" / "outside.pdf");
    const std::vector<std::string> tree = {
        "sample.pdf",    "tree/a/outside.pdf", "tree/a/x.pdf",
        "tree/b/c/scan", "tree/b/notes.txt",   "tree/b/x.PDF",
    };
    // Adds the outputs a case writes to the starting tree and sorts the result the way TreeFiles
    // does.
    const auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> files = tree;
        files.insert(files.end(), extra.begin(), extra.end());
        std::sort(files.begin(), files.end());
        return files;
    };
    struct TCase
    {
        const char* Name;
        std::vector<std::string> Args;
        std::string Input;
        std::string Out;
        std::vector<std::string> Files;
    };
    // With -r, "scan", which has no extension, locks while notes.txt does not, and "x.PDF" gets
    // the output "x-Locked.pdf". The list on standard input gives its length, 26 (two 12-character
    // names, each followed by a NUL), so the embedded NULs are kept.
    const TCase cases[] = {
        {"a tree keeps its folders, so equal names never meet",
         {"-r", "tree", "--output", "out"},
         "",
         "Locked! tree/a/x.pdf -> out/a/x-Locked.pdf\n"
         "Locked! tree/b/c/scan -> out/b/c/scan-Locked.pdf\n"
         "Locked! tree/b/x.PDF -> out/b/x-Locked.pdf\n",
         with({"out/a/x-Locked.pdf", "out/b/c/scan-Locked.pdf", "out/b/x-Locked.pdf"})},
        {"a list on standard input, NUL-separated, outputs beside their sources",
         {"--files-from", "-", "-0", "--next-to-source"},
         std::string("tree/a/x.pdf\0tree/b/x.PDF\0", 26),
         "Locked! tree/a/x.pdf -> tree/a/x-Locked.pdf\n"
         "Locked! tree/b/x.PDF -> tree/b/x-Locked.pdf\n",
         with({"tree/a/x-Locked.pdf", "tree/b/x-Locked.pdf"})},
        {"a dry run writes nothing",
         {"--dry-run", "-r", "tree", "--output", "out"},
         "",
         "Planned: tree/a/x.pdf -> out/a/x-Locked.pdf\n"
         "Planned: tree/b/c/scan -> out/b/c/scan-Locked.pdf\n"
         "Planned: tree/b/x.PDF -> out/b/x-Locked.pdf\n",
         tree},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> arguments = {"--user", "u"};
        arguments.insert(arguments.end(), c.Args.begin(), c.Args.end());
        const TRun run = Lock(arguments, c.Input);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(TreeFiles(), c.Files);
        // The cases share the work folder, so one case's outputs are removed before the next; the
        // dry run leaves nothing to remove.
        fs::remove_all(Work() / "out");
        for (const char* written : {"tree/a/x-Locked.pdf", "tree/b/x-Locked.pdf"})
            fs::remove(Work() / written);
    }
}

// A second run with --skip-existing reports the existing output as skipped, locks the other file
// and exits with 0. The first run's output stays byte for byte.
TEST_F(DavovaLockTest, SkipExistingLeavesTheFirstRunsOutputs)
{
    Put(Work() / "other.pdf", FileContents(Work() / "sample.pdf"));
    TRun run = Lock({"--user", "u", "--output", "out", "sample.pdf"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string first = FileContents(Work() / "out" / "sample-Locked.pdf");
    run = Lock(
        {"--user", "u", "--json", "--skip-existing", "--output", "out", "sample.pdf", "other.pdf"});
    EXPECT_EQ(run.Status, 0) << "a skipped file is no failure";
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 3U) << run.Out;
    EXPECT_NE(lines[0].find(R"("status":"skipped")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("status":"locked")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(R"("locked":1,"planned":0,"skipped":1,"failed":0,"exit_status":0)"),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(FileContents(Work() / "out" / "sample-Locked.pdf"), first);
    EXPECT_EQ(run.Err, "locked 1, skipped 1, failed 0 of 2 files\n");
}

// A usage error is one line and a pointer to --help, never the whole help.
TEST_F(DavovaLockTest, UsageErrorsAreOneLine)
{
    // Each case is a different usage error: an unknown option, no file, conflicting output
    // options, standard input claimed twice, --allow mixed with --print, an --allow list holding
    // "print", and an unknown print level.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "sample.pdf"},
        {"--user", "u"},
        {"--user", "u", "--output", "o", "--next-to-source", "sample.pdf"},
        {"--user-file", "-", "--files-from", "-"},
        {"--owner", "o", "--owner-file", "-", "--files-from", "-"},
        {"--user", "u", "--allow", "copy", "--print", "low", "sample.pdf"},
        {"--user", "u", "--allow", "print,copy", "sample.pdf"},
        {"--user", "u", "--print", "form", "sample.pdf"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const TRun run = Lock(arguments);
        EXPECT_EQ(run.Status, 2) << arguments.front();
        const std::vector<std::string> lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 2U) << run.Err;
        // rfind(prefix, 0) only matches at position 0, so this checks that the line starts with
        // the prefix.
        EXPECT_EQ(lines[0].rfind("davova-lock: ", 0), 0U) << lines[0];
        EXPECT_EQ(lines[1], "Try 'davova-lock --help' for more information.");
        EXPECT_EQ(run.Out, "");
    }
    // Help and version go to stdout, each starting with its fixed text.
    for (const char* help : {"-h", "--help"})
        EXPECT_EQ(Lock({help}).Out.rfind("usage: davova-lock", 0), 0U) << help;
    for (const char* version : {"-V", "--version"})
        EXPECT_EQ(Lock({version}).Out.rfind("davova-lock ", 0), 0U) << version;
}

// A dry run stores nothing either, not even the suffix a real run with
// --from-settings stores for the desktop program.
TEST_F(DavovaLockSettingsTest, DryRunLeavesTheSettingsAlone)
{
    // A dry run with --from-settings leaves both the settings bytes and the work folder unchanged,
    // while the same run for real changes the settings.
    Settings("ComboLevel=4\n");
    const std::string stored = FileContents(SettingsFile());
    TRun run =
        Lock({"--dry-run", "--from-settings", "--user", "u", "--suffix", "-z", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(FileContents(SettingsFile()), stored);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"sample.pdf"});
    run = Lock({"--from-settings", "--user", "u", "--suffix", "-z", "sample.pdf"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(FileContents(SettingsFile()), stored) << "a real run stores its suffix";
}

// Level 0 keeps four switches; readers derive the others from them, so the
// run says what a file will really allow when that differs from the grant.
TEST_F(DavovaLockTest, LevelZeroSaysWhatReadersWillAllow)
{
    // Each case gives a grant and, when they differ, what a reader will allow. The last grant is
    // one level 0 keeps as given, so no note appears.
    const std::string note = "note: level 0 cannot store every permission switch";
    struct TCase
    {
        const char* Allow;
        std::string Allowed;
    };
    const TCase cases[] = {
        {"print-low", "a reader will allow: print-low,print-high (granted: print-low)"},
        {"fill-forms", "a reader will allow: nothing (granted: fill-forms)"},
        {"print-high,modify,fill-forms,assemble", ""},
    };
    for (const TCase& c : cases) {
        const TRun run = Lock({"--level", "0", "--owner", "o", "--allow", c.Allow, "sample.pdf"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        if (c.Allowed.empty())
            EXPECT_EQ(run.Err.find(note), std::string::npos) << c.Allow << ": " << run.Err;
        else
            EXPECT_NE(run.Err.find(note + "; " + c.Allowed), std::string::npos)
                << c.Allow << ": " << run.Err;
    }
}

// A file name is bytes: one that is not valid UTF-8 locks, and its output
// keeps the byte. Text shows it as \xe9, JSON as the lone surrogate \udce9.
TEST_F(DavovaLockTest, NamesThatAreNotUtf8)
{
    // The byte 0xE9 on its own is not valid UTF-8, so the name reaches the program as raw bytes.
    const std::string name = "caf\xE9.pdf";
    Put(Work() / name, FileContents(Work() / "sample.pdf"));
    TRun run = Lock({"--user", "u", "--output", "out", name});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Text output writes the byte as the escape \xe9, while the file on disk keeps the raw byte.
    EXPECT_EQ(run.Out, "Locked! caf\\xe9.pdf -> out/caf\\xe9-Locked.pdf\n");
    // The output is copied to an ASCII name before opening, so TOpened's UTF-8 path conversion
    // never sees the lone byte.
    Put(Work() / "copy.pdf", FileContents(Work() / "out" / "caf\xE9-Locked.pdf"));
    EXPECT_TRUE(TOpened(Work() / "copy.pdf", u"u").Loaded);
    run = Lock({"--user", "u", "--json", "--output", "json", name});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(R"("file":"caf\udce9.pdf","output":"json/caf\udce9-Locked.pdf")"),
              std::string::npos)
        << run.Out;
    EXPECT_TRUE(fs::exists(Work() / "json" / "caf\xE9-Locked.pdf"));
}

} // namespace
