/*
 * Checks the wide-name file functions on real files in a fresh temporary folder: opening streams
 * in each mode, seeking, reading and writing, the failures that must raise EFCreateError, mapping
 * of non-ASCII and non-UTF-8 names, and the existence and delete helpers. The fixture creates the
 * folder before each test and removes it with everything in it afterwards. Names are built as
 * UTF-16 through Name, while the tests write and read files directly by their UTF-8 paths.
 */
#include "engine/objects/wide_file_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/objects/file_name_text.h"
#include "engine/objects/text_conversions.h"
#include "file_contents.h"

namespace {

class WideFileStreamTest : public ::testing::Test
{
protected:
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string
    // whose buffer is passed.
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "davova-stream-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // Builds the UTF-16 name the stream functions take; an empty leaf gives the folder path with a
    // trailing separator, to which tests append raw units.
    std::u16string Name(const std::string& leaf) const
    {
        return Utf8ToText((Folder / leaf).string());
    }
    void WriteFile(const std::string& leaf, const std::string& bytes) const
    {
        // The temporary ofstream is destroyed at the end of the statement, so the bytes are on
        // disk before the next line.
        std::ofstream(Folder / leaf, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& leaf) const { return FileContents(Folder / leaf); }

    std::filesystem::path Folder;
};

TEST_F(WideFileStreamTest, CreateWritesSeeksAndReadsBack)
{
    // The longer old content checks that ModeCreate truncates an existing file.
    WriteFile("out.pdf", "previous longer content");
    {
        auto stream = OpenWideFileStream(Name("out.pdf"), ModeCreate);
        EXPECT_EQ(stream->Size(), 0);
        EXPECT_EQ(stream->Write("%PDF-1.7\n", 9), 9u);
        EXPECT_EQ(stream->Seek(1, DErezaZOZSeekOrigin::Beginning), 1);
        char buffer[16] = {};
        EXPECT_EQ(stream->Read(buffer, sizeof buffer), 8u);
        EXPECT_EQ(std::string(buffer, 8), "PDF-1.7\n");
        // From End, -4 on nine bytes lands at 5, and Current then adds 2 for 7; Seek returns the
        // new position and never grows the file.
        EXPECT_EQ(stream->Seek(-4, DErezaZOZSeekOrigin::End), 5);
        EXPECT_EQ(stream->Seek(2, DErezaZOZSeekOrigin::Current), 7);
        EXPECT_EQ(stream->Size(), 9);
        EXPECT_EQ(stream->Position(), 7);
    }
    EXPECT_EQ(ReadFile("out.pdf"), "%PDF-1.7\n");
}

TEST_F(WideFileStreamTest, OpenModesGiveTheirAccess)
{
    struct Case
    {
        std::uint16_t Mode;
        bool CanRead;
        std::string After;
    };
    // The first row reads and leaves the file as it was; 0x01 and 0x31 cannot read and write over
    // the start, giving "xyc"; 0x02 and 0x12 read all three bytes, so the write lands at the end.
    const Case cases[] = {
        {0x20, true, "abc"},  {0x00, true, "abc"},  {0x40, true, "abc"},   {0x0F20, true, "abc"},
        {0x01, false, "xyc"}, {0x31, false, "xyc"}, {0x02, true, "abcxy"}, {0x12, true, "abcxy"},
    };
    for (const Case& c : cases) {
        // The file is rewritten before each mode so one case's write cannot leak into the next.
        WriteFile("in.pdf", "abc");
        {
            auto stream = OpenWideFileStream(Name("in.pdf"), c.Mode);
            char buffer[3] = {};
            EXPECT_EQ(stream->Read(buffer, 3), c.CanRead ? 3u : 0u) << std::hex << c.Mode;
            stream->Write("xy", 2);
        }
        EXPECT_EQ(ReadFile("in.pdf"), c.After) << std::hex << c.Mode;
    }
}

TEST_F(WideFileStreamTest, FailuresToOpenRaiseError)
{
    WriteFile("in.pdf", "abc");
    std::filesystem::create_directory(Folder / "folder.pdf");
    struct Case
    {
        std::u16string Name;
        std::uint16_t Mode;
    };
    // Covers modes no opening accepts, a missing file, a folder, a missing parent folder, an
    // embedded NUL, and lone surrogates outside U+DC80 to U+DCFF.
    const Case cases[] = {
        {Name("in.pdf"), 0x03},
        {Name("in.pdf"), 0x50},
        {Name("in.pdf"), 0xF0},
        {Name("missing.pdf"), 0x20},
        {Name("folder.pdf"), 0x20},
        {Name("no/such/folder.pdf"), ModeCreate},
        {Name("folder.pdf"), ModeCreate},
        {Name("in.pdf") + std::u16string(1, u'\0') + u"x", 0x20},
        {Name("") + u"\xD800" + u"x.pdf", ModeCreate},
        {Name("") + u"\xDC00.pdf", ModeCreate},
    };
    for (const Case& c : cases) {
        try {
            OpenWideFileStream(c.Name, c.Mode);
            ADD_FAILURE() << "opened " << TextToUtf8(c.Name) << " with mode " << std::hex << c.Mode;
        } catch (const EFCreateError& e) {
            // Every failure carries the same text, so callers cannot tell the cases apart by
            // message.
            EXPECT_STREQ(e.what(), "Error");
        }
    }
    // No failed open may leave a file behind or change in.pdf.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"folder.pdf", "in.pdf"}));
    EXPECT_EQ(ReadFile("in.pdf"), "abc");
}

TEST_F(WideFileStreamTest, NonAsciiNamesReachTheFileSystemAsUtf8)
{
    const std::u16string name = Name("") + u"R\u00E9sum\u00E9 \u6587\u4EF6 \U0001F600.pdf";
    // The stream is a temporary, so the file is closed before ReadFile runs.
    OpenWideFileStream(name, ModeCreate)->Write("x", 1);
    EXPECT_EQ(ReadFile("R\xC3\xA9sum\xC3\xA9 \xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x98\x80.pdf"), "x");
    EXPECT_TRUE(WideFileExists(name));
    EXPECT_TRUE(WideDeleteFile(name));
    EXPECT_FALSE(WideFileExists(name));
}

// A name that is not valid UTF-8 carries each such byte as a lone surrogate
// U+DC80 to U+DCFF, and reaches the file system as the same bytes.
TEST_F(WideFileStreamTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::u16string name = Name("") + u"caf\xDCE9 \xDCFF\xDC80.pdf";
    OpenWideFileStream(name, ModeCreate)->Write("x", 1);
    EXPECT_EQ(ReadFile("caf\xE9 \xFF\x80.pdf"), "x");
    EXPECT_TRUE(WideFileExists(name));
    EXPECT_TRUE(WideDeleteFile(name));
    // Each byte that does not form valid UTF-8 becomes U+DC00 plus the byte, so 0xE9 gives U+DCE9,
    // while valid sequences decode normally; TextToFileName restores the exact bytes.
    const std::string bytes = "caf\xE9 \xC3\xA9 \xED\xA0\x80 \xF0\x9F\x98\x80 \xC3.pdf";
    const std::u16string text = FileNameToText(bytes);
    EXPECT_EQ(text, u"caf\xDCE9 \u00E9 \xDCED\xDCA0\xDC80 \U0001F600 \xDCC3.pdf");
    EXPECT_EQ(TextToFileName(text), bytes);
}

TEST_F(WideFileStreamTest, ExistsFindsFilesButNotFolders)
{
    WriteFile("a.pdf", "");
    WriteFile("b[1].txt", "");
    std::filesystem::create_directory(Folder / "sub.dir");
    struct Case
    {
        std::string Leaf;
        bool Exists;
    };
    // The wildcards * and ? match, brackets are literal, and a pattern that matches only folders,
    // or a folder with no files, gives false.
    const Case cases[] = {
        {"a.pdf", true}, {"b[1].txt", true},   {"missing.pdf", false}, {"sub.dir", false},
        {"*.pdf", true}, {"?.pdf", true},      {"*.dir", false},       {"*.png", false},
        {"b[1]*", true}, {"sub.dir/*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideFileExists(Name(c.Leaf)), c.Exists) << c.Leaf;
    }
    // Neither the folder itself nor the empty name counts as a file.
    EXPECT_FALSE(WideFileExists(Utf8ToText(Folder.string())));
    EXPECT_FALSE(WideFileExists(u""));
}

TEST_F(WideFileStreamTest, DeleteRemovesFilesOnly)
{
    WriteFile("a.pdf", "x");
    std::filesystem::create_directory(Folder / "sub");
    EXPECT_TRUE(WideDeleteFile(Name("a.pdf")));
    EXPECT_FALSE(std::filesystem::exists(Folder / "a.pdf"));
    // Delete reports false both for a file already gone and for a folder, which is left in place.
    EXPECT_FALSE(WideDeleteFile(Name("a.pdf")));
    EXPECT_FALSE(WideDeleteFile(Name("sub")));
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "sub"));
}

} // namespace
