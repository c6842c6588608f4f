// A replacement file in a folder where nothing is at the target yet: the new
// file has no name until it is complete, so a writer killed while writing
// leaves nothing behind, and a file that appears at the target meanwhile is
// replaced as a named temporary file would replace it.
#include "engine/writer/replacement_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"
#include "file_contents.h"

namespace fs = std::filesystem;

namespace {

class ReplacementFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() /
                 ("davova-replacement-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::u16string Target() const { return Utf8ToText((Folder / "out.pdf").string()); }

    fs::path Folder;
};

TEST_F(ReplacementFileTest, AWriterKilledWhileWritingLeavesNothing)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TReplacementFile file(Target());
        file.Stream().Write("%PDF-1.7 half", 13);
        [[maybe_unused]] const ssize_t told = write(ready[1], "w", 1);
        pause();
        _exit(0);
    }
    char written = 0;
    ASSERT_EQ(read(ready[0], &written, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(ReplacementFileTest, CommitGivesTheFileItsNameOnlyWhenComplete)
{
    TReplacementFile file(Target());
    file.Stream().Write("new", 3);
    EXPECT_EQ(Names(), std::vector<std::string>{});
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(FileContents(Folder / "out.pdf"), "new");
}

TEST_F(ReplacementFileTest, AFileThatAppearsAtTheTargetMeanwhileIsReplaced)
{
    TReplacementFile file(Target());
    file.Stream().Write("new", 3);
    std::ofstream(Folder / "out.pdf") << "appeared";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(FileContents(Folder / "out.pdf"), "new");
}

} // namespace
