// davova-lock run as a child process on files whose shape, not whose size,
// costs memory or fails them: object numbers far above the object count,
// and damaged cross-reference data.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/document/pdf_fixture.h"
#include "run_davova_lock.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

class ChildLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder = ScratchFolder("davova-huge");
        fs::create_directories(Folder / "out");
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Folder / name, std::ios::binary) << bytes;
        return Folder / name;
    }

    // Locks file at level 2 into out/ in a child of its own, so that its
    // peak memory is its alone.
    TLockRun Lock(const fs::path& file) const
    {
        return RunDavovaLock(
            {.Arguments = {"--json", "--level", "2", "--user", "u", "--owner", "o", "--output",
                           (Folder / "out").string(), file.string()},
             .Environment = {{"HOME", Folder.string()}, {"XDG_CONFIG_HOME", Folder.string()}}});
    }

    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder / "out"))
            names.push_back(entry.path().filename());
        return names;
    }

    fs::path Folder;
};

// One page, and an information dictionary numbered `number`: the written
// table runs from 0 to number, whatever the file holds.
std::string FileNaming(std::int64_t number)
{
    TPdfFixture pdf = OnePageFixture();
    pdf.Object(4, "<< /Title (far away) >>");
    const std::int64_t info = pdf.OffsetOf(4);
    const std::string text = pdf.Bytes();
    const std::size_t at = text.rfind("4 0 obj");
    std::string bytes = text.substr(0, at) + std::to_string(number) + text.substr(at + 1);
    const std::int64_t table = static_cast<std::int64_t>(bytes.size());
    char line[24];
    bytes += "xref\n0 4\n0000000000 65535 f \n";
    for (int n = 1; n <= 3; ++n) {
        std::snprintf(line, sizeof line, "%010lld 00000 n \n",
                      static_cast<long long>(pdf.OffsetOf(n)));
        bytes += line;
    }
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(info));
    bytes += std::to_string(number) + " 1\n" + line;
    bytes += "trailer\n<< /Size " + std::to_string(number + 1) + " /Root 1 0 R /Info " +
             std::to_string(number) + " 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return bytes;
}

TEST_F(ChildLockTest, AHugeObjectNumberCostsTheTableOnDiskNotInMemory)
{
    // The table of 10^7 + 1 entries is 200 MB on disk; held whole, as it was,
    // it took another 240 MB of memory.
    if (Sanitized)
        GTEST_SKIP() << "the sanitizer's own memory hides the locker's; run in the Release build";
    const std::string bytes = FileNaming(10'000'000);
    const TLockRun run = Lock(Put("huge.pdf", bytes));
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // Entries 0 to 10^7 + 1, the encryption dictionary's number, 20 bytes each.
    EXPECT_GT(fs::file_size(Folder / "out" / "huge-Locked.pdf"), (10'000'000u + 2) * 20);
    const std::int64_t bound = 2 * static_cast<std::int64_t>(bytes.size()) + (30 << 20);
    EXPECT_LT(run.PeakBytes, bound);
}

TEST_F(ChildLockTest, ANumberWhoseTablePassesTheOutputLimitFailsWithAReason)
{
    // 2 * 10^8 entries are 4 GB of table; 2^31 - 2 leaves the encryption
    // dictionary the last number there is. 2^31 - 1 fails while loading:
    // page 1 has no contents, and making it an empty contents array takes a
    // number there is no more of.
    struct Case
    {
        std::int64_t Number;
        const char* Pages;
    };
    for (const auto& [number, pages] :
         {Case{200'000'000, "\"pages\":1"}, Case{2147483646, "\"pages\":1"},
          Case{2147483647, "\"pages\":null"}}) {
        const TLockRun run = Lock(Put("huge.pdf", FileNaming(number)));
        EXPECT_EQ(run.Status, 1) << number;
        EXPECT_NE(run.Out.find("\"status\":\"failed\""), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("\"reason_code\":\"output_too_large\""), std::string::npos)
            << run.Out;
        EXPECT_NE(run.Out.find(pages), std::string::npos) << run.Out;
        EXPECT_EQ(run.Err, "locked 0, skipped 0, failed 1 of 1 file\n") << number;
        EXPECT_TRUE(Outputs().empty()) << number;
        EXPECT_LT(run.PeakBytes, std::int64_t{300} << 20) << number;
    }
}

TEST_F(ChildLockTest, ARepairedFileLocksWithAWarning)
{
    const std::string intact = OnePageFixture().Table("/Root 1 0 R").Bytes();
    const TLockRun run = Lock(Put("cut.pdf", intact.substr(0, intact.rfind("trailer"))));
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("davova-lock: warning: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("cut.pdf: damaged"), std::string::npos) << run.Err;
    EXPECT_EQ(Outputs(), std::vector<std::string>{"cut-Locked.pdf"});
    EXPECT_NE(run.Out.find("\"file\":\"" + (Folder / "cut.pdf").string() + "\""), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\"repaired\":true"), std::string::npos) << run.Out;

    const TLockRun whole = Lock(Put("whole.pdf", intact));
    EXPECT_EQ(whole.Status, 0) << whole.Err;
    EXPECT_EQ(whole.Out.find("\"repaired\""), std::string::npos) << whole.Out;
}

} // namespace
