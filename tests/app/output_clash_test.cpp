/*
 * Exercises FindOutputClashes on real files in a scratch folder, because sameness is judged
 * against the file system: hard links, symlinks and spellings such as "out/../out" must all
 * resolve. Each case is a list of compact entries that Find turns into TPlannedOutput records with
 * absolute paths. The result must hold one TOutputClash per entry, in entry order. Each clash
 * gives a kind and the index of the other entry involved, or TClashKind::None with -1. SetUp
 * builds the folder before each test and TearDown removes it.
 */
#include "app/output_clash.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Entries are written as "source>output", "!" before the source for one the
// run refuses; paths are relative to a scratch folder with a few files.
class OutputClashes : public testing::Test
{
protected:
    void SetUp() override
    {
        // Naming the folder after the process id keeps two test processes running at the same time
        // from sharing it.
        Folder = fs::temp_directory_path() / ("davova-clash-" + std::to_string(getpid()));
        // Clears whatever an interrupted run with the same id left behind, so every test starts
        // from the same files.
        fs::remove_all(Folder);
        for (const char* folder : {"a", "b", "out"})
            fs::create_directories(Folder / folder);
        // a/report.pdf and a/report.PDF are created as two separate files, which holds only on a
        // case-sensitive file system.
        for (const char* file :
             {"a/x.pdf", "a/x-L.pdf", "b/x.pdf", "a/report.pdf", "a/report.PDF", "a/c.pdf"})
            std::ofstream(Folder / file) << file;
        // Another name for a/c.pdf, as a file system that ignores case gives.
        fs::create_hard_link(Folder / "a/c.pdf", Folder / "a/C.pdf");
        // The link sits in out/ and points at a/x.pdf. The case that writes out/link-L.pdf expects
        // no clash, so a link at an output counts as the link itself and is not followed to the
        // source it names.
        fs::create_symlink(Folder / "a/x.pdf", Folder / "out/link-L.pdf");
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Turns each "source>output" entry into a TPlannedOutput. The text before '>' becomes the
    // source, the rest becomes the output, both below Folder. The third field is true unless the
    // entry began with '!'. For example "!a/x.pdf>out/x-L.pdf" gives Folder/a/x.pdf,
    // Folder/out/x-L.pdf and false.
    std::vector<TOutputClash> Find(const std::vector<std::string>& entries,
                                   bool inPlace = false) const
    {
        std::vector<TPlannedOutput> planned;
        for (std::string entry : entries) {
            const bool refused = entry.front() == '!';
            if (refused)
                entry.erase(0, 1);
            const size_t arrow = entry.find('>');
            planned.push_back({(Folder / entry.substr(0, arrow)).u16string(),
                               (Folder / entry.substr(arrow + 1)).u16string(), !refused});
        }
        // inPlace is passed through unchanged; only the two "in place" cases set it.
        return FindOutputClashes(planned, inPlace);
    }

    fs::path Folder;
};

// One expected clash. Other is the index of the entry it clashes with, and -1 when Kind is None.
struct TExpected
{
    TClashKind Kind;
    int Other;
};

TEST_F(OutputClashes, AnOutputNeverReplacesAnotherOutputOrALockedSource)
{
    struct TCase
    {
        const char* Name;
        std::vector<std::string> Entries;
        bool InPlace;
        std::vector<TExpected> Expected;
    };
    const TExpected none{TClashKind::None, -1};
    // The cases show the rule for Other. An output that repeats an earlier output is charged to
    // the later entry and points back at the earlier index. An output that lands on a source
    // points at that source's entry, whether it comes before or after. Entries marked '!' count
    // neither as sources nor as outputs.
    const TCase cases[] = {
        {"same base name in two folders",
         {"a/x.pdf>out/x-L.pdf", "b/x.pdf>out/x-L.pdf"},
         false,
         {none, {TClashKind::EarlierOutput, 0}}},
        {"names that differ in the extension's case",
         {"a/report.pdf>out/report-L.pdf", "a/report.PDF>out/report-L.pdf"},
         false,
         {none, {TClashKind::EarlierOutput, 0}}},
        {"the same output spelt another way",
         {"a/x.pdf>out/x-L.pdf", "b/x.pdf>out/../out/./x-L.pdf"},
         false,
         {none, {TClashKind::EarlierOutput, 0}}},
        {"an output that is a later source",
         {"a/x.pdf>a/x-L.pdf", "a/x-L.pdf>a/x-L-L.pdf"},
         false,
         {{TClashKind::OtherSource, 1}, none}},
        {"an output that is an earlier source",
         {"a/x-L.pdf>out/x-L.pdf", "a/report.pdf>a/x-L.pdf"},
         false,
         {none, {TClashKind::OtherSource, 0}}},
        {"a source the run refuses anyway",
         {"a/x.pdf>a/x-L.pdf", "!a/x-L.pdf>a/x-L-L.pdf"},
         false,
         {none, none}},
        {"an output that is its own source",
         {"a/x.pdf>a/x.pdf"},
         false,
         {{TClashKind::OwnSource, 0}}},
        {"in place, allowed", {"a/x.pdf>a/x.pdf", "b/x.pdf>b/x.pdf"}, true, {none, none}},
        {"in place never over another source",
         {"a/x.pdf>b/x.pdf", "b/x.pdf>b/x.pdf"},
         true,
         {{TClashKind::OtherSource, 1}, none}},
        {"the same file under another name",
         {"a/C.pdf>out/c.pdf", "a/x.pdf>a/c.pdf"},
         false,
         {none, {TClashKind::OtherSource, 0}}},
        {"a link at the output is replaced, not its file",
         {"a/x.pdf>out/link-L.pdf"},
         false,
         {none}},
        {"a refused entry writes nothing",
         {"!a/x.pdf>out/x-L.pdf", "b/x.pdf>out/x-L.pdf"},
         false,
         {none, none}},
    };
    // SCOPED_TRACE adds the case name to every failure message raised inside this iteration.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TOutputClash> clashes = Find(c.Entries, c.InPlace);
        // ASSERT rather than EXPECT: after a size mismatch the indexed loop below would read past
        // the end of one vector.
        ASSERT_EQ(clashes.size(), c.Expected.size());
        for (size_t i = 0; i < clashes.size(); ++i) {
            EXPECT_EQ(clashes[i].Kind, c.Expected[i].Kind) << "entry " << i;
            EXPECT_EQ(clashes[i].Other, c.Expected[i].Other) << "entry " << i;
        }
    }
}

} // namespace
