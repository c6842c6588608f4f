// Locking must never lose data: when an output cannot be written (read-only
// folder, a directory in the target's place, a full disk, even with the
// output path equal to the source), every source stays byte for byte as it
// was, no partial or temporary file is left behind, and davova-lock names
// the reason.

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "run_davova_lock.h"

namespace fs = std::filesystem;

namespace {

const fs::path Corpus = DAVOVA_CORPUS_DIR;
constexpr char NotWritten[] = "write_failed";
constexpr char NotPdf[] = "not_pdf";
// The uid and gid of "nobody", which read-only permissions apply to.
constexpr uid_t Nobody = 65534;

// How a run of davova-lock is constrained.
struct TRunLimits
{
    bool AsNobody = false;   // drop root, so that permissions apply
    rlim_t MaxFileBytes = 0; // RLIMIT_FSIZE when not 0 (a disk that fills up)
};

// Runs davova-lock with args within limits.
TLockRun RunLock(const std::vector<std::string>& args, const TRunLimits& limits)
{
    return RunDavovaLock({.Arguments = args, .BeforeStart = [&limits] {
                              if (limits.MaxFileBytes != 0) {
                                  // Writes past the limit then fail with EFBIG instead of
                                  // killing the process, as writes to a full disk fail with
                                  // ENOSPC.
                                  signal(SIGXFSZ, SIG_IGN);
                                  const rlimit limit{limits.MaxFileBytes, limits.MaxFileBytes};
                                  setrlimit(RLIMIT_FSIZE, &limit);
                              }
                              if (limits.AsNobody && (setgroups(0, nullptr) != 0 ||
                                                      setgid(Nobody) != 0 || setuid(Nobody) != 0))
                                  _exit(126);
                          }});
}

// The value of "key" in one JSON line of davova-lock (strings and null).
std::string JsonValue(const std::string& line, const std::string& key)
{
    const std::string prefix = "\"" + key + "\":";
    const std::size_t at = line.find(prefix);
    if (at == std::string::npos)
        return "<missing>";
    const std::size_t start = at + prefix.size();
    if (line.compare(start, 4, "null") == 0)
        return "null";
    const std::size_t end = line.find('"', start + 1);
    return line.substr(start + 1, end - start - 1);
}

// What one file record of davova-lock says: "Locked!", the reason of a
// clash (it names the files), or the reason code of another failure.
std::string Described(const std::string& line)
{
    if (JsonValue(line, "status") == "locked")
        return "Locked!";
    const std::string code = JsonValue(line, "reason_code");
    return code == "output_clash" ? JsonValue(line, "reason") : code;
}

bool IsFileRecord(const std::string& line)
{
    return JsonValue(line, "kind") == "file";
}

// What davova-lock reported for each source file name.
std::map<std::string, std::string> Outcomes(const std::string& output)
{
    std::map<std::string, std::string> outcomes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (IsFileRecord(line))
            outcomes[fs::path(JsonValue(line, "file")).filename().string()] = Described(line);
    }
    return outcomes;
}

std::set<std::string> FolderEntries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Adds to ThreadSanitizer's options for the programs started while it lives.
class TScopedTsanOptions
{
public:
    explicit TScopedTsanOptions(const std::string& options)
    {
        const char* const old = std::getenv("TSAN_OPTIONS");
        if (old)
            FOld = old;
        setenv("TSAN_OPTIONS", (FOld ? *FOld + ":" : std::string()).append(options).c_str(), 1);
    }
    ~TScopedTsanOptions()
    {
        if (FOld)
            setenv("TSAN_OPTIONS", FOld->c_str(), 1);
        else
            unsetenv("TSAN_OPTIONS");
    }
    TScopedTsanOptions(const TScopedTsanOptions&) = delete;
    TScopedTsanOptions& operator=(const TScopedTsanOptions&) = delete;

private:
    std::optional<std::string> FOld;
};

class NothingLost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        Root = fs::path(DAVOVA_BINARY_DIR) / "nothing-lost" / name;
        // A run that died mid-way may have left its small disk mounted.
        for (const char* folder : {"out", "disk"})
            umount((Root / folder).c_str());
        fs::remove_all(Root);
        fs::create_directories(Root / "src");
        fs::create_directories(Root / "out");
        for (const char* name :
             {"gv-spam.pdf", "camlpdf-hello.pdf", "gropdf-mom.pdf", "text.pdf"}) {
            AddSource(Root / "src", name);
        }
        // Readable by everyone, for the runs that drop root.
        fs::permissions(Root.parent_path(),
                        fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
        fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    void TearDown() override
    {
        for (const auto& [path, bytes] : Sources) {
            EXPECT_EQ(FileContents(path), bytes) << path << " changed";
        }
        Unmount();
        if (fs::exists(Root / "out"))
            fs::permissions(Root / "out", fs::perms::owner_all, fs::perm_options::add);
    }

    void AddSource(const fs::path& folder, const std::string& name)
    {
        fs::copy_file(Corpus / name, folder / name, fs::copy_options::overwrite_existing);
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
        Sources[folder / name] = FileContents(Corpus / name);
    }

    std::vector<std::string> SourceArgs(const fs::path& folder) const
    {
        std::vector<std::string> args;
        for (const auto& [path, bytes] : Sources) {
            if (path.parent_path() == folder)
                args.push_back(path.string());
        }
        return args;
    }

    TLockRun Lock(const fs::path& output, const std::vector<std::string>& extra,
                  const TRunLimits& limits)
    {
        std::vector<std::string> args{"--json",   "--user",       "u", "--owner", "o",
                                      "--output", output.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunLock(args, limits);
    }

    // A small tmpfs at folder when this process may mount one.
    bool MountSmallDisk(const fs::path& folder, const std::string& size)
    {
        const std::string options = "size=" + size + ",mode=0755";
        Mounted =
            mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0 ? folder : fs::path();
        return !Mounted.empty();
    }

    void Unmount()
    {
        if (!Mounted.empty())
            umount(Mounted.c_str());
        Mounted.clear();
    }

    fs::path Root;
    fs::path Mounted;
    std::map<fs::path, std::string> Sources;
};

TEST_F(NothingLost, ReadOnlyOutputFolder)
{
    const fs::path out = Root / "out";
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const TLockRun run = Lock(out, SourceArgs(Root / "src"), {.AsNobody = geteuid() == 0});
    EXPECT_EQ(run.Status, 1) << run.Out;
    const std::map<std::string, std::string> expected = {{"camlpdf-hello.pdf", NotWritten},
                                                         {"gropdf-mom.pdf", NotWritten},
                                                         {"gv-spam.pdf", NotWritten},
                                                         {"text.pdf", NotPdf}};
    EXPECT_EQ(Outcomes(run.Out), expected);
    EXPECT_TRUE(FolderEntries(out).empty());
}

TEST_F(NothingLost, DirectoryInTheTargetsPlace)
{
    const fs::path out = Root / "out";
    fs::create_directories(out / "gv-spam-Locked.pdf");
    std::ofstream(out / "gv-spam-Locked.pdf" / "kept.txt") << "kept";
    const TLockRun run = Lock(out, SourceArgs(Root / "src"), {});
    EXPECT_EQ(run.Status, 1) << run.Out;
    const std::map<std::string, std::string> expected = {{"camlpdf-hello.pdf", "Locked!"},
                                                         {"gropdf-mom.pdf", "Locked!"},
                                                         {"gv-spam.pdf", NotWritten},
                                                         {"text.pdf", NotPdf}};
    EXPECT_EQ(Outcomes(run.Out), expected);
    const std::set<std::string> written = {"camlpdf-hello-Locked.pdf", "gropdf-mom-Locked.pdf",
                                           "gv-spam-Locked.pdf"};
    EXPECT_EQ(FolderEntries(out), written);
    EXPECT_EQ(FolderEntries(out / "gv-spam-Locked.pdf"), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(FileContents(out / "gv-spam-Locked.pdf" / "kept.txt"), "kept");
}

// What davova-lock reported for each FILE in order.
std::vector<std::string> OutcomeList(const std::string& output)
{
    std::vector<std::string> outcomes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (IsFileRecord(line))
            outcomes.push_back(Described(line));
    }
    return outcomes;
}

// Within one run no output replaces an earlier output or a source the run
// locks; each such file fails and names the clash.
TEST_F(NothingLost, NoFileOfTheRunIsWrittenOverAnother)
{
    const fs::path src = Root / "src";
    const fs::path other = Root / "other";
    const fs::path out = Root / "out";
    fs::create_directories(other);
    AddSource(other, "gv-spam.pdf");
    fs::copy_file(Corpus / "camlpdf-hello.pdf", src / "hello.PDF");
    Sources[src / "hello.PDF"] = FileContents(src / "hello.PDF");
    fs::copy_file(Corpus / "camlpdf-hello.pdf", src / "hello.pdf");
    Sources[src / "hello.pdf"] = FileContents(src / "hello.pdf");
    fs::copy_file(Corpus / "gropdf-mom.pdf", src / "gv-spam-Locked.pdf");
    Sources[src / "gv-spam-Locked.pdf"] = FileContents(src / "gv-spam-Locked.pdf");
    const std::string spam = (src / "gv-spam.pdf").string();
    const std::string earlier = "not written: its output " + (out / "gv-spam-Locked.pdf").string() +
                                " is also the output of " + spam;
    struct TCase
    {
        const char* Name;
        std::vector<std::string> Args;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"one base name in two folders",
         {"--output", out.string(), spam, (other / "gv-spam.pdf").string()},
         {"Locked!", earlier}},
        {"names that differ in case",
         {"--output", out.string(), (src / "hello.pdf").string(), (src / "hello.PDF").string()},
         {"Locked!", "not written: its output " + (out / "hello-Locked.pdf").string() +
                         " is also the output of " + (src / "hello.pdf").string()}},
        {"x.pdf with x-Locked.pdf",
         {"--output", src.string(), spam, (src / "gv-spam-Locked.pdf").string()},
         {"not written: its output " + (src / "gv-spam-Locked.pdf").string() + " would replace " +
              (src / "gv-spam-Locked.pdf").string() + ", which this run locks",
          "Locked!"}},
        {"empty suffix into the source folder",
         {"--output", src.string(), "--suffix", "", spam},
         {"not written: its output " + spam +
          " would replace the file itself (give --in-place to allow it)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLockRun run = Lock(out, c.Args, {});
        EXPECT_EQ(run.Status, 1) << run.Out;
        EXPECT_EQ(OutcomeList(run.Out), c.Expected);
    }
}

// The same command twice in one folder: the second run refuses the first
// run's output (it needs the password), so locking its source again may replace it.
TEST_F(NothingLost, TheSameRunTwiceInOneFolder)
{
    const fs::path src = Root / "src";
    const std::vector<std::string> args = {"--output", src.string(),
                                           (src / "gv-spam.pdf").string()};
    ASSERT_EQ(Lock(src, args, {}).Status, 0);
    const TLockRun again = Lock(src,
                                {"--output", src.string(), (src / "gv-spam.pdf").string(),
                                 (src / "gv-spam-Locked.pdf").string()},
                                {});
    EXPECT_EQ(OutcomeList(again.Out), (std::vector<std::string>{"Locked!", "password_required"}));
}

// A symbolic link planted in the output folder (by anyone who may write
// there) is replaced by the output; the file it points to is not touched,
// even by a run as root.
TEST_F(NothingLost, ALinkInTheOutputFolderIsReplacedNotFollowed)
{
    const fs::path out = Root / "out";
    const fs::path victim = Root / "victim.conf";
    std::ofstream(victim) << "root's own file\n";
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(victim, out / "gv-spam-Locked.pdf");
    const TLockRun run = Lock(out, {(Root / "src" / "gv-spam.pdf").string()}, {});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(FileContents(victim), "root's own file\n");
    EXPECT_EQ(fs::status(victim).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::is_symlink(out / "gv-spam-Locked.pdf"));
    EXPECT_EQ(FileContents(out / "gv-spam-Locked.pdf").substr(0, 5), "%PDF-");
}

// A private source gives a private output, whatever the umask lets through.
TEST_F(NothingLost, OutputsAreNoMoreReadableThanTheirSources)
{
    const fs::path src = Root / "src";
    const fs::path out = Root / "out";
    fs::permissions(src / "gv-spam.pdf", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(src / "gropdf-mom.pdf",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const mode_t previousMask = umask(022);
    const TLockRun run = Lock(out,
                              {(src / "gv-spam.pdf").string(), (src / "gropdf-mom.pdf").string(),
                               (src / "camlpdf-hello.pdf").string()},
                              {});
    umask(previousMask);
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(fs::status(out / "gv-spam-Locked.pdf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(out / "gropdf-mom-Locked.pdf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::status(out / "camlpdf-hello-Locked.pdf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// A valid one-page PDF whose content stream is about `bytes` long, so that
// writing its locked copy takes a while.
void WriteLargePdf(const fs::path& path, std::size_t bytes)
{
    std::string content;
    content.reserve(bytes + 64);
    while (content.size() < bytes)
        content += "0 0 m 10 10 l S\n";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream");
    const std::size_t table = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
}

// The hidden temporary files of outputs in progress in folder.
int TemporaryFiles(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().rfind(".davova-", 0) == 0 ? 1 : 0;
    }
    return count;
}

// Polls until an output is being written in folder; false after a minute.
// Where the file system makes new files without a name until they are
// complete, the small first file's output shows that the large ones are
// under way; elsewhere their named temporary files do.
bool AwaitOutputInProgress(const fs::path& folder, const fs::path& firstOutput)
{
    for (int i = 0; i < 60000; ++i) {
        if (TemporaryFiles(folder) > 0 || fs::exists(firstOutput))
            return true;
        usleep(1000);
    }
    return false;
}

// The locked outputs of the large files in folder.
int LargeOutputs(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().rfind("large-", 0) == 0 ? 1 : 0;
    return count;
}

// Interrupted by a signal or a closed standard output, davova-lock removes
// the outputs in progress (every worker's), says how far it got, and exits
// with 128 + the signal.
TEST_F(NothingLost, AnInterruptedRunLeavesNoTemporaryFile)
{
    const fs::path src = Root / "src";
    const fs::path out = Root / "out";
    for (const char* name : {"large-1.pdf", "large-2.pdf", "large-3.pdf"})
        WriteLargePdf(src / name, 40 << 20);
    const std::vector<std::string> files = {
        (src / "gv-spam.pdf").string(), (src / "large-1.pdf").string(),
        (src / "large-2.pdf").string(), (src / "large-3.pdf").string()};
    std::vector<std::string> args = {"--user", "u", "--jobs", "2", "--output", out.string()};
    // The same files from a list: the message counts them too.
    std::vector<std::string> listed = args;
    listed.insert(listed.end(), {"--files-from", (Root / "list").string()});
    std::ofstream list(Root / "list", std::ios::binary);
    for (const std::string& file : files)
        list << file << "\n";
    list.close();
    args.insert(args.end(), files.begin(), files.end());
    // The interrupted program ends at once, its workers still running; under
    // ThreadSanitizer that would be reported as leaked threads and change the
    // exit status this test checks.
    const TScopedTsanOptions tsanOptions("report_thread_leaks=0");
    const std::pair<int, const std::vector<std::string>*> cases[] = {
        {SIGINT, &args}, {SIGTERM, &args}, {SIGINT, &listed}};
    for (const auto& [signalNumber, arguments] : cases) {
        SCOPED_TRACE(std::string(strsignal(signalNumber)) +
                     (arguments == &listed ? ", listed" : ""));
        fs::remove_all(out);
        fs::create_directories(out);
        TLockProcess child({.Arguments = *arguments});
        ASSERT_TRUE(AwaitOutputInProgress(out, out / "gv-spam-Locked.pdf"));
        kill(child.Pid, signalNumber);
        const TLockRun run = child.Wait();
        EXPECT_EQ(run.Status, 128 + signalNumber) << run.Err;
        EXPECT_NE(run.Err.find("interrupted after locking "), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(" of 4 files"), std::string::npos) << run.Err;
        EXPECT_EQ(TemporaryFiles(out), 0);
        EXPECT_LT(LargeOutputs(out), 3) << "the run was interrupted only once it had ended";
    }

    // As `davova-lock ... | head -1`: standard output closes after the first
    // line while the large files are being written.
    fs::remove_all(out);
    fs::create_directories(out);
    TLockProcess child({.Arguments = args});
    char first;
    ASSERT_EQ(read(child.Out, &first, 1), 1);
    close(child.Out);
    child.Out = -1;
    const TLockRun run = child.Wait();
    EXPECT_EQ(run.Status, 141) << run.Err;
    EXPECT_NE(run.Err.find("interrupted (output closed) after locking "), std::string::npos)
        << run.Err;
    EXPECT_EQ(TemporaryFiles(out), 0);
}

// How a full disk is simulated: a small tmpfs (ENOSPC; needs the right to
// mount, else the case is skipped) or a file-size limit (EFBIG).
enum class TDisk
{
    SmallTmpfs,
    FileSizeLimit
};

class FullDisk : public NothingLost, public ::testing::WithParamInterface<TDisk>
{
protected:
    // Limits for a run whose output folder has room for `bytes` more bytes.
    TRunLimits WithRoom(const fs::path& folder, std::size_t bytes)
    {
        if (GetParam() == TDisk::FileSizeLimit)
            return {.MaxFileBytes = bytes};
        if (!MountSmallDisk(folder, std::to_string(bytes / 1024) + "k")) {
            Skipped = true;
        }
        return {};
    }
    bool Skipped = false;
};

// 16 KiB of room: the two small files fit, the 70 KB one does not.
TEST_P(FullDisk, LocksWhatFitsAndLeavesNoPartialFile)
{
    const fs::path out = Root / "out";
    const TRunLimits limits = WithRoom(out, 16 * 1024);
    if (Skipped)
        GTEST_SKIP() << "no right to mount a tmpfs";
    // One file at a time: two written at once would share the room, and
    // which of them fills it would be down to timing.
    std::vector<std::string> args = SourceArgs(Root / "src");
    args.insert(args.begin(), {"--jobs", "1"});
    const TLockRun run = Lock(out, args, limits);
    EXPECT_EQ(run.Status, 1) << run.Out;
    const std::map<std::string, std::string> expected = {{"camlpdf-hello.pdf", "Locked!"},
                                                         {"gropdf-mom.pdf", NotWritten},
                                                         {"gv-spam.pdf", "Locked!"},
                                                         {"text.pdf", NotPdf}};
    EXPECT_EQ(Outcomes(run.Out), expected);
    const std::set<std::string> written = {"camlpdf-hello-Locked.pdf", "gv-spam-Locked.pdf"};
    EXPECT_EQ(FolderEntries(out), written);
}

// The output path equals the source path and the disk fills up while the
// locked copy (74 KB) is written: the source must survive whole.
TEST_P(FullDisk, ReplacingTheSourceItselfKeepsTheSource)
{
    const fs::path disk = Root / "disk";
    fs::create_directories(disk);
    const TRunLimits limits =
        WithRoom(disk, GetParam() == TDisk::SmallTmpfs ? 128 * 1024 : 64 * 1024);
    if (Skipped)
        GTEST_SKIP() << "no right to mount a tmpfs";
    AddSource(disk, "gropdf-mom.pdf");
    const TLockRun run =
        Lock(disk, {"--suffix", "", "--in-place", (disk / "gropdf-mom.pdf").string()}, limits);
    EXPECT_EQ(run.Status, 1) << run.Out;
    const std::map<std::string, std::string> expected = {{"gropdf-mom.pdf", NotWritten}};
    EXPECT_EQ(Outcomes(run.Out), expected);
    EXPECT_EQ(FolderEntries(disk), std::set<std::string>{"gropdf-mom.pdf"});
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(TDisk::SmallTmpfs, TDisk::FileSizeLimit),
                         [](const auto& info) {
                             return info.param == TDisk::SmallTmpfs ? "SmallTmpfs"
                                                                    : "FileSizeLimit";
                         });

} // namespace
