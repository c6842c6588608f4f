// Locking several files at a time: the ordered worker pool on its own, and
// davova-lock --jobs, whose lines, exit status and files must be those of a
// run one file after another.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/ordered_workers.h"
#include "run_davova_lock.h"

namespace fs = std::filesystem;

namespace {

TEST(OrderedWorkers, ResultsComeInIndexOrderWhateverFinishesFirst)
{
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        // Early indexes take longest, so with threads they finish last.
        TOrderedWorkers<int> workers(6, threads, [](int i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(6 - i));
            return i * i;
        });
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(workers.Take(i), i * i);
    }
}

TEST(OrderedWorkers, WorkWaitsForTheIndexesItMustFollow)
{
    std::mutex mutex;
    std::vector<std::string> log;
    auto note = [&](std::string event) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(event));
    };
    {
        // 0 is slow; 1 must follow it, 2 need not.
        TOrderedWorkers<int> workers(3, 3,
                                     [&](int i) {
                                         note("start " + std::to_string(i));
                                         if (i == 0)
                                             std::this_thread::sleep_for(
                                                 std::chrono::milliseconds(100));
                                         note("end " + std::to_string(i));
                                         return i;
                                     },
                                     {{}, {0}, {}});
        for (int i = 0; i < 3; ++i)
            workers.Take(i);
    }
    auto at = [&](const std::string& event) {
        return std::find(log.begin(), log.end(), event) - log.begin();
    };
    EXPECT_LT(at("end 0"), at("start 1"));
    EXPECT_LT(at("end 2"), at("end 0"))
        << "an index without a wait does not queue behind the slow one";
}

TEST(OrderedWorkers, AnExceptionReachesTheTakerOfItsIndexOnly)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        TOrderedWorkers<int> workers(3, threads, [](int i) {
            if (i == 1)
                throw std::runtime_error("broken");
            return i;
        });
        EXPECT_EQ(workers.Take(0), 0);
        EXPECT_THROW(workers.Take(1), std::runtime_error);
        EXPECT_EQ(workers.Take(2), 2);
    }
}

const fs::path Corpus = DAVOVA_CORPUS_DIR;
// The names of the files in the folder; their bytes differ between runs
// (modification date, document ID and so the encrypted strings).
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> files;
    for (const auto& item : fs::directory_iterator(folder))
        files.insert(item.path().filename().string());
    return files;
}

// A folder of inputs where running files side by side could change the
// outcome: one file listed twice (one output path), and "a.pdf" whose output
// "a-Locked.pdf" is itself an input further on, which the run locks and so
// must not be written over. Plus files that lock, and files that are refused.
class LockJobs : public testing::Test
{
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("davova-jobs-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        fs::copy_file(Corpus / "gv-spam.pdf", Folder / "a.pdf");
        fs::copy_file(Corpus / "r-plots.pdf", Folder / "a-Locked.pdf");
    }
    void TearDown() override { fs::remove_all(Folder); }

    TLockRun Lock(int jobs, const fs::path& output)
    {
        fs::create_directories(output);
        std::vector<std::string> args{
            "--json",  "--jobs", std::to_string(jobs), "--level",      "1", "--user", "u",
            "--owner", "o",      "--output",           output.string()};
        for (const char* name : {"tcpdf-012.pdf", "afl-small.pdf", "pdftex-fga.pdf",
                                 "enc-r3-owner.pdf", "tcpdf-012.pdf", "gropdf-mom.pdf"})
            args.push_back((Corpus / name).string());
        // The sources live in the output folder for this pair.
        fs::copy_file(Folder / "a.pdf", output / "a.pdf");
        fs::copy_file(Folder / "a-Locked.pdf", output / "a-Locked.pdf");
        args.push_back((output / "a.pdf").string());
        args.push_back((output / "a-Locked.pdf").string());
        return RunDavovaLock({.Arguments = args});
    }

    fs::path Folder;
};

TEST_F(LockJobs, SeveralAtATimeEndAsOneAfterAnother)
{
    const TLockRun one = Lock(1, Folder / "one");
    const TLockRun three = Lock(3, Folder / "three");
    ASSERT_EQ(one.Status, 1) << one.Out;
    EXPECT_EQ(three.Status, one.Status);
    std::string expected = one.Out;
    for (size_t at; (at = expected.find("/one/")) != std::string::npos;)
        expected.replace(at, 5, "/three/");
    EXPECT_EQ(three.Out, expected);
    EXPECT_EQ(Listing(Folder / "three"), Listing(Folder / "one"));
    // a.pdf was not written over a-Locked.pdf, which was locked as it was.
    EXPECT_NE(one.Out.find("\"status\":\"failed\",\"status_text\":\"Failed!\",\"file\":\"" +
                           (Folder / "one" / "a.pdf").string()),
              std::string::npos)
        << one.Out;
    EXPECT_NE(one.Out.find("\"status\":\"locked\",\"status_text\":\"Locked!\",\"file\":\"" +
                           (Folder / "one" / "a-Locked.pdf").string()),
              std::string::npos)
        << one.Out;
}

TEST(LockJobsOptions, JobsTakesAWholeNumberFromOne)
{
    for (const char* bad : {"0", "-1", "x", "", "1.5", "257", "99999"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunDavovaLock({.Arguments = {"--jobs", bad, "--user", "u",
                                               (Corpus / "gv-spam.pdf").string()}})
                      .Status,
                  2);
    }
}

} // namespace
