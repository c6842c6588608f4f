/*
 * Tests the document writer. WriteToStream turns a loaded TPDFDocument into one file with a single
 * classic cross-reference table, and WriteToFile puts that file on disk in place of a target path.
 * Each test builds a fixture file, loads it with LoadBytes and may protect it with SetSecurity. It
 * then writes, and checks the bytes with Dissect or by loading them again with a password. The
 * tests hold the writer to four rules: encryption exists only in the output, the document is left
 * plain after success or failure, objects loaded only for writing are released, and IVs are drawn
 * in file order. WriteToFileTest gives each test its own scratch folder and imitates a full disk
 * by forking children that run under a file size limit.
 */
#include "engine/writer/document_writer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/blank_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/objects/text_conversions.h"
#include "engine/security/protection.h"
#include "engine/security/random_source.h"
#include "engine/writer/writer_test_support.h"
#include "file_contents.h"

namespace {

namespace fs = std::filesystem;

// Writes into memory and returns the bytes even when writing fails: the failure is only a
// non-fatal EXPECT, so the caller's own checks still run.
std::string Written(TPDFDocument& document)
{
    DErezaZOZMemoryStream stream;
    EXPECT_TRUE(WriteToStream(document, stream));
    return stream.Bytes();
}

// A hybrid file: objects 1-3 in the table, 11 and 12 inside object stream 10
// (listed by the XRefStm stream 20), numbers 4-9 and 13-19 unused.
std::string HybridFile()
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    const TObjectStreamParts parts = MakeObjectStream({{11, "(eleven)"}, {12, "(twelve)"}});
    pdf.Stream(10, parts.Entries, parts.Data);
    // Objects 11 and 12 are listed as compressed entries of stream 10, at indexes 0 and 1 inside
    // it.
    pdf.XRefStream(20, {{11, 2, 10, 0}, {12, 2, 10, 1}}, "", false);
    // The offset of the cross-reference stream just added; the trailer names it under /XRefStm.
    const std::int64_t stream = pdf.LastXRef();
    std::vector<TPdfFixture::TRow> rows = {TPdfFixture::Free(), pdf.Row(1), pdf.Row(2), pdf.Row(3)};
    // Table rows cover 4-12 only, and only 10 among them is in use; 13-20 have no row at all, even
    // though /Size is 21.
    for (int n = 4; n <= 12; ++n)
        rows.push_back(n == 10 ? pdf.Row(10) : TPdfFixture::Free());
    pdf.Table({{0, rows}}, "/Size 21 /Root 1 0 R /XRefStm " + std::to_string(stream));
    return pdf.Bytes();
}

// The number of the object whose "n g obj" line starts at offset.
int ObjectAt(const std::string& bytes, std::int64_t offset)
{
    // stoi stops at the space after the object number, so "4 123456 obj" gives 4. Twelve
    // characters hold any number that fits in an int.
    return std::stoi(bytes.substr(static_cast<std::size_t>(offset), 12));
}

TEST(DocumentWriter, WritesOneClassicTableOverEveryNumber)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, HybridFile()), LoadOk);
    const std::string bytes = Written(document);

    EXPECT_EQ(bytes.substr(0, 15), "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    const TWrittenFile file = Dissect(bytes);
    EXPECT_EQ(bytes.compare(bytes.size() - 6, 6, "%%EOF\n"), 0);
    EXPECT_EQ(bytes.find("xref\n"), static_cast<std::size_t>(file.StartXRef))
        << "startxref names the table";
    // Every number up to the highest, 21: the empty content stream loading
    // gave page 1.
    ASSERT_EQ(file.Entries.size(), 22u);
    EXPECT_EQ(file.Entries[0], "0000000000 65535 f \n");
    for (std::size_t n = 1; n < file.Entries.size(); ++n) {
        const std::string& entry = file.Entries[n];
        // A classic entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, the type letter and a two-byte line end.
        ASSERT_EQ(entry.size(), 20u) << n;
        const bool used = entry.compare(17, 3, "n \n") == 0;
        if (used) {
            // A used entry's offset must land on the "n g obj" line of that same number, not just
            // on any object.
            EXPECT_EQ(ObjectAt(bytes, std::stoll(entry.substr(0, 10))), static_cast<int>(n))
                << entry;
        } else {
            // Free entries other than 0 all carry generation 0, whether the number was never used
            // or belonged to the object stream.
            EXPECT_EQ(entry, "0000000000 00000 f \n")
                << n << ": unused numbers and object streams are free";
        }
    }
    for (int free : {4, 9, 10, 13, 19})
        EXPECT_EQ(file.Entries[free].compare(17, 3, "f \n"), 0) << free;
    for (int used : {1, 2, 3, 11, 12})
        EXPECT_EQ(file.Entries[used].compare(17, 3, "n \n"), 0) << used;
    // No cross-reference stream is written, so the trailer must not keep the loaded XRefStm key.
    EXPECT_EQ(file.Trailer.find("XRefStm"), std::string::npos);
    EXPECT_NE(file.Trailer.find("/Root 1 0 R"), std::string::npos);
    EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos)
        << "the object stream itself is not written";

    // What was inside the object stream reads back as ordinary objects.
    TPDFDocument reread;
    ASSERT_EQ(LoadBytes(reread, bytes), LoadOk);
    EXPECT_EQ(StringAt(reread, 11), "eleven");
    EXPECT_EQ(StringAt(reread, 12), "twelve");
    // After the round trip, none of the objects are marked as compressed: 11 and 12 are now
    // top-level objects.
    for (const auto& slot : reread.Slots)
        EXPECT_FALSE(slot->Compressed) << slot->ObjectNumber;
}

TEST(DocumentWriter, ObjectBlocksAndLongGenerations)
{
    TPDFDocument document;
    ASSERT_EQ(
        LoadBytes(document, OnePageFixture().Object(4, "(four)").Table("/Root 1 0 R").Bytes()),
        LoadOk);
    ASSERT_NE(Fetch(document, 4), nullptr);
    // Six digits, one more than a table field's five; this checks that the generation is written
    // in full rather than cut.
    document.FindObject(4)->Generation = 123456;
    const std::string bytes = Written(document);

    // An object block is "n g obj", a line feed, the object's text, a line feed and "endobj".
    EXPECT_NE(bytes.find("\n4 123456 obj\n(four)\nendobj\n"), std::string::npos);
    // The object text of a dictionary ends with a line feed of its own: no second one.
    EXPECT_NE(bytes.find("\n1 0 obj\n<<\n"), std::string::npos);
    EXPECT_EQ(bytes.find(">>\n\nendobj"), std::string::npos);
    const TWrittenFile file = Dissect(bytes);
    ASSERT_GE(file.Entries.size(), 5u);
    // The entry grows to 21 bytes to hold the six-digit generation.
    EXPECT_EQ(file.Entries[4].size(), 21u);
    EXPECT_EQ(file.Entries[4].substr(10), " 123456 n \n");
}

TEST(DocumentWriter, ProtectedDocumentIsEncryptedOnlyInTheFile)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, HybridFile()), LoadOk);
    // Level 1 draws no random IV, which is why the two writes further down can be compared byte
    // for byte.
    SetSecurity(document, "owner", "user", 1, 0xF, 0xF);

    const std::string first = Written(document);
    EXPECT_EQ(first.find("(eleven)"), std::string::npos) << "strings are encrypted in the file";
    EXPECT_EQ(StringAt(document, 11), "eleven") << "and plain again in memory";
    // Every slot is back in plain form after writing, not only the ones that were changed.
    for (const auto& slot : document.Slots)
        EXPECT_TRUE(slot->Plain) << slot->ObjectNumber;
    EXPECT_EQ(Written(document), first) << "RC4 output is the same every time";

    // Either password opens the written file, and the string decrypts to its plain text.
    for (const std::u16string password : {u"user", u"owner"}) {
        TPDFDocument reread;
        ASSERT_EQ(LoadBytes(reread, first, password), LoadOk);
        EXPECT_EQ(StringAt(reread, 11), "eleven");
    }
    TPDFDocument locked;
    // With no password, loading is refused as a bad password, not as a broken file.
    EXPECT_EQ(LoadBytes(locked, first), LoadBadPassword);
}

// A stream's data goes out encrypted, with "Length" giving the encrypted
// size, while the document keeps the plain data and its plain "Length".
TEST(DocumentWriter, ProtectedStreamsAreWrittenEncryptedAndStayPlain)
{
    const std::string data(1000, 'd');
    // Levels 0-3; the same 1000-byte stream is checked under each.
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        ASSERT_EQ(
            LoadBytes(document,
                      OnePageFixture().Stream(4, "/Note (n)", data).Table("/Root 1 0 R").Bytes()),
            LoadOk);
        SetSecurity(document, "owner", "user", level, 0xF, 0xF);
        const std::string bytes = Written(document);

        const auto* stream = PDFCast<TPDFStream>(Fetch(document, 4));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->StreamData(), data);
        EXPECT_EQ(stream->StreamDict()->GetInteger("Length", 0), 1000);
        EXPECT_TRUE(document.FindObject(4)->Plain);

        const std::size_t object = bytes.find("\n4 0 obj\n");
        ASSERT_NE(object, std::string::npos);
        // Adding 7 skips "stream" and its line feed, so start is the first data byte.
        const std::size_t start = bytes.find("stream\n", object) + 7;
        const std::size_t end = bytes.find("\nendstream", start);
        const std::string_view dictionary = std::string_view(bytes).substr(object, start - object);
        // Length must equal the bytes actually written between "stream" and "endstream", which is
        // the encrypted size, while the document still says 1000.
        EXPECT_NE(dictionary.find("/Length " + std::to_string(end - start) + "\n"),
                  std::string_view::npos);
        // The run of 1000 'd' never appears in the file.
        EXPECT_EQ(bytes.find(data), std::string::npos);

        TPDFDocument reread;
        ASSERT_EQ(LoadBytes(reread, bytes, u"user"), LoadOk);
        const auto* readBack = PDFCast<TPDFStream>(Fetch(reread, 4));
        ASSERT_NE(readBack, nullptr);
        EXPECT_EQ(readBack->StreamData(), data);
        // A string inside the stream's own dictionary is encrypted and decrypted as well.
        const auto* note = PDFCast<TPDFString>(readBack->StreamDict()->GetValue("Note", false));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->StringBytes(), "n");
    }
}

// Draws 0, 1, 2 and so on, so that an IV tells when it was drawn.
class TCountingRandom final : public DErezaZOZRandomSource
{
public:
    void SeedRandom() override {}
    // Each draw of any kind advances the one shared counter, so a later draw always gives a larger
    // value than an earlier one.
    std::uint32_t NextRandom(std::uint32_t range) override { return Next++ % range; }
    std::uint32_t RandomWord() override { return Next++; }
    std::uint8_t RandomByte() override { return static_cast<std::uint8_t>(Next++); }

private:
    std::uint32_t Next = 0;
};

// Streams 4 onwards, sized around the size from which the writer encrypts
// on its second thread and past the bytes it lets wait, each filled with a
// letter of its own.
std::vector<std::string> StreamsAroundTheBackgroundSize()
{
    // The sizes are 200 KiB, 10 bytes, 3 MiB, 128 KiB less one, 128 KiB, 9 MiB, empty and 300 KiB.
    // The two around 128 KiB straddle one boundary, and large and small streams alternate instead
    // of being sorted.
    const std::size_t sizes[] = {200 << 10, 10,      3 << 20, (128 << 10) - 1,
                                 128 << 10, 9 << 20, 0,       300 << 10};
    std::vector<std::string> data;
    for (const std::size_t size : sizes)
        data.emplace_back(size, static_cast<char>('a' + data.size()));
    return data;
}

std::string FileWithStreams(const std::vector<std::string>& data)
{
    TPdfFixture pdf = OnePageFixture();
    for (std::size_t i = 0; i < data.size(); ++i)
        pdf.Stream(static_cast<int>(4 + i), "/Note (n)", data[i]);
    return pdf.Table("/Root 1 0 R").Bytes();
}

// Large streams are encrypted on a second thread while the writer writes
// the ones before; the file must read as if each had been encrypted in turn:
// the right data under the right "Length", each IV drawn in file order
// (which keeps output repeatable under a repeatable source), and the
// document plain afterwards.
TEST(DocumentWriter, LargeStreamsEncryptedAlongsideTheWritingKeepFileOrder)
{
    const std::vector<std::string> data = StreamsAroundTheBackgroundSize();
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, FileWithStreams(data)), LoadOk);
        TCountingRandom counting;
        // SetRandomSource returns the source it replaces; it is put back right after writing,
        // before the reread.
        DErezaZOZRandomSource* const previous = SetRandomSource(&counting);
        SetSecurity(document, "owner", "user", level, 0xF, 0xF);
        const std::string bytes = Written(document);
        SetRandomSource(previous);

        TPDFDocument reread;
        ASSERT_EQ(LoadBytes(reread, bytes, u"user"), LoadOk);
        std::uint32_t lastIv = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const int number = static_cast<int>(4 + i);
            const auto* stream = PDFCast<TPDFStream>(Fetch(reread, number));
            ASSERT_NE(stream, nullptr) << number;
            EXPECT_TRUE(stream->StreamData() == data[i]) << number;
            EXPECT_TRUE(document.FindObject(number)->Plain) << number;
            // Levels 0 and 1 are skipped here: only from level 2 does the stream data begin with
            // an IV.
            if (level < 2)
                continue;
            std::string header = "\n";
            header.append(std::to_string(number)).append(" 0 obj\n");
            const std::size_t object = bytes.find(header);
            const std::size_t start = bytes.find("stream\n", object) + 7;
            std::uint32_t iv = 0;
            // Reads the first four IV bytes as a word. lastIv starts at 0, so even the first IV
            // must come from a draw later than the very first.
            std::memcpy(&iv, bytes.data() + start, sizeof iv);
            EXPECT_GT(iv, lastIv) << number << ": IV drawn out of file order";
            lastIv = iv;
        }
    }
}

TEST(DocumentWriter, AFailureWhileStreamsAreEncryptedAlongsideLeavesThemPlain)
{
    const std::vector<std::string> data = StreamsAroundTheBackgroundSize();
    // Limits of 100 bytes, 1 MiB and 5 MiB make writing fail at different points: before any
    // stream, and partway through the mix of large and small ones.
    for (const std::size_t limit : {std::size_t{100}, std::size_t{1} << 20, std::size_t{5} << 20}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, FileWithStreams(data)), LoadOk);
        SetSecurity(document, "owner", "user", 2, 0xF, 0xF);
        TFailingStream stream(limit);
        EXPECT_FALSE(WriteToStream(document, stream));
        for (std::size_t i = 0; i < data.size(); ++i) {
            const auto* plain = PDFCast<TPDFStream>(Fetch(document, static_cast<int>(4 + i)));
            ASSERT_NE(plain, nullptr);
            EXPECT_TRUE(plain->StreamData() == data[i]) << i;
            // Length is back at the plain size, even for a stream that was encrypted in the
            // background when the failure came.
            EXPECT_EQ(plain->StreamDict()->GetInteger("Length", -1),
                      static_cast<int>(data[i].size()));
        }
        for (const auto& slot : document.Slots)
            EXPECT_TRUE(slot->Plain) << slot->ObjectNumber;
    }
}

// Objects 1-5 in the table (4 a stream, 5 an array), 11 and 12 inside object
// stream 10.
std::string FileWithEveryKindOfSlot(const std::string& data)
{
    TPdfFixture pdf = OnePageFixture("%PDF-1.5\n");
    pdf.Stream(4, "/Note (n)", data).Object(5, "[(five) << /K /V >>]");
    const TObjectStreamParts parts =
        MakeObjectStream({{11, "(eleven)"}, {12, "<< /Twelve [12] >>"}});
    pdf.Stream(10, parts.Entries, parts.Data);
    pdf.XRefStream(20, {{11, 2, 10, 0}, {12, 2, 10, 1}}, "", false);
    const std::int64_t stream = pdf.LastXRef();
    std::vector<TPdfFixture::TRow> rows = {TPdfFixture::Free()};
    for (int n = 1; n <= 12; ++n)
        rows.push_back(n <= 5 || n == 10 ? pdf.Row(n) : TPdfFixture::Free());
    pdf.Table({{0, rows}}, "/Size 21 /Root 1 0 R /XRefStm " + std::to_string(stream));
    return pdf.Bytes();
}

// The text of every object of a written file, read back with the user
// password.
std::vector<std::string> ObjectTexts(const std::string& bytes)
{
    TPDFDocument reread;
    EXPECT_EQ(LoadBytes(reread, bytes, u"user"), LoadOk);
    std::vector<std::string> texts;
    for (const auto& slot : reread.Slots) {
        // FetchObject can give null; "-" stands for such a slot in the list.
        const TPDFObject* object = slot->FetchObject();
        texts.push_back(std::to_string(slot->ObjectNumber) + ": " +
                        (object ? object->WriteText() : "-"));
        if (const auto* stream = PDFCast<TPDFStream>(object))
            texts.back() += stream->StreamData();
    }
    return texts;
}

// Writing frees what it alone brought into memory: the next save and every
// read parse it again and find the same, while objects loaded and changed
// before the save stay as they are.
TEST(DocumentWriter, ObjectsLoadedOnlyForWritingAreReadAgainWhenNeeded)
{
    const std::string data(1000, 'd');
    // Level -1 means no protection at all.
    for (int level = -1; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, FileWithEveryKindOfSlot(data)), LoadOk);
        if (level >= 0)
            SetSecurity(document, "owner", "user", level, 0xF, 0xF);
        auto* five = PDFCast<TPDFArray>(Fetch(document, 5));
        ASSERT_NE(five, nullptr);
        // Changing 5 before the save makes it an object loaded and changed beforehand, which must
        // survive the save.
        five->Append(document.ObjectStore.NewString("added", FormLiteral));

        const std::string first = Written(document);
        // 4, 11 and 12 were loaded only by writing and are released; 5 is kept in memory because
        // of the change made to it.
        for (int released : {4, 11, 12})
            EXPECT_FALSE(document.FindObject(released)->Loaded) << released;
        EXPECT_TRUE(document.FindObject(5)->Loaded);
        if (level >= 0) {
            for (const auto& slot : document.Slots)
                EXPECT_TRUE(slot->Plain) << slot->ObjectNumber;
        }
        const std::string second = Written(document);
        // Only levels up to 1 give identical bytes on a second save; at 2 and 3 new IVs differ, so
        // only the decrypted texts are compared.
        if (level <= 1) {
            EXPECT_EQ(second, first) << "no random draws: the same bytes";
        }
        const std::vector<std::string> texts = ObjectTexts(first);
        EXPECT_EQ(ObjectTexts(second), texts);
        // The reread file contains 5 with the appended "added" string.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "5: " + five->WriteText()), texts.end());

        // The same pointer, not a re-parsed copy, so changes held in memory are not lost.
        EXPECT_EQ(Fetch(document, 5), five);
        EXPECT_EQ(five->ElementCount(), 3);
        EXPECT_EQ(StringAt(document, 11), "eleven");
        const auto* stream = PDFCast<TPDFStream>(Fetch(document, 4));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->StreamData(), data);
        EXPECT_EQ(stream->StreamDict()->GetInteger("Length", 0), 1000);
        // 12 is parsed again from its object stream and gives the writer's dictionary text form.
        EXPECT_EQ(Fetch(document, 12)->WriteText(), "<<\n/Twelve [ 12 ]\n>>\n");
    }
}

// Every way writing can fail part-way gives false, and a protected document
// is left in plain form.
TEST(DocumentWriter, FailuresPartWayReturnFalse)
{
    struct Case
    {
        const char* Name;
        std::function<bool(TPDFDocument&)> Write;
    };
    const Case cases[] = {
        {"the stream stops taking bytes",
         [](TPDFDocument& document) {
             TFailingStream stream(100);
             return WriteToStream(document, stream);
         }},
        {"an offset would pass 2 GiB",
         [](TPDFDocument& document) {
             // Built with a value 100 below the largest int32, so offsets go past the 2 GiB limit
             // almost at once.
             TFarStream stream(std::numeric_limits<std::int32_t>::max() - 100);
             return WriteToStream(document, stream);
         }},
        {"the table itself would pass 2 GiB",
         [](TPDFDocument& document) {
             // Renumbering 4 to just under the largest int32, then rebuilding the index, makes the
             // table need about 2^31 entries.
             document.FindObject(4)->ObjectNumber = std::numeric_limits<std::int32_t>::max() - 1;
             document.RebuildIndex();
             DErezaZOZMemoryStream stream;
             return WriteToStream(document, stream);
         }},
        {"an object cannot be serialised",
         [](TPDFDocument& document) {
             TPDFStructure& store = document.ObjectStore;
             TPDFArray* outer = store.NewArray();
             TPDFArray* inner = outer;
             // Nests MaxTextDepth + 1 arrays below the outer one, one level deeper than object
             // text is allowed to go.
             for (int depth = 0; depth <= TPDFObject::MaxTextDepth; ++depth) {
                 TPDFArray* next = store.NewArray();
                 inner->Append(next);
                 inner = next;
             }
             inner->Append(store.NewString("deep", FormLiteral));
             document.AddIndirect(outer);
             DErezaZOZMemoryStream stream;
             return WriteToStream(document, stream);
         }},
    };
    for (const Case& c : cases) {
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document,
                            OnePageFixture().Object(4, "[(four)]").Table("/Root 1 0 R").Bytes()),
                  LoadOk);
        // Protection at level 2 means each failure must also undo the encryption it began.
        SetSecurity(document, "owner", "user", 2, 0, 0);
        TPDFIndObj* four = document.FindObject(4);
        // Loading 4 before the write makes it an object held by the caller, so its array can be
        // examined after the failure.
        ASSERT_NE(four->FetchObject(), nullptr);
        EXPECT_FALSE(c.Write(document)) << c.Name;
        const auto* array = PDFCast<TPDFArray>(four->Object);
        ASSERT_NE(array, nullptr) << c.Name;
        // The string inside 4 reads "four" again, not its encrypted bytes.
        EXPECT_EQ(PDFCast<TPDFString>(array->ElementAt(0))->StringBytes(), "four") << c.Name;
        for (const auto& slot : document.Slots)
            EXPECT_TRUE(slot->Plain) << c.Name << ' ' << slot->ObjectNumber;
    }
}

TEST(DocumentWriter, TheTableGoesOutInLargeWrites)
{
    TPDFDocument document;
    InitBlank(document);
    // 3000 extra objects make the table about 3000 lines long.
    for (int i = 0; i < 3000; ++i)
        document.AddIndirect(document.ObjectStore.NewNumber(i));
    // With the largest possible limit the stream never fails; it is used here only to count Calls.
    TFailingStream stream(std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(WriteToStream(document, stream));
    EXPECT_EQ(Dissect(stream.Bytes()).Entries.size(),
              static_cast<std::size_t>(document.Slots.back()->ObjectNumber) + 1);
    // Fewer than 10 write calls in total means table entries are gathered in a buffer rather than
    // written one at a time.
    EXPECT_LT(stream.Calls, 10) << "not one write per entry";
}

// A scratch folder per test, removed afterwards.
class WriteToFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test name in the folder keeps tests apart; remove_all clears anything left by an
        // earlier run with the same process id.
        Folder = fs::temp_directory_path() /
                 ("davova-writer-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    static void Put(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // WriteToFile in a child process whose files may not grow beyond limit
    // bytes, so that the write fails the way it does on a full disk.
    static bool WriteWithFileSizeLimit(TPDFDocument& document, const fs::path& target, rlim_t limit)
    {
        // fork keeps the file size limit and the signal setting inside the child; the child works
        // on its own copy of the document.
        const pid_t child = fork();
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
            // child, as a full disk would.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            setrlimit(RLIMIT_FSIZE, &small);
            // Exits 1 when WriteToFile succeeds; _exit leaves out the exit handlers of the test
            // runner inherited by the child.
            _exit(WriteToFile(document, Utf8ToText(target.string())) ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // True if the child crashed or the write succeeded, so a false result means WriteToFile
        // reported the failure.
        return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }

    fs::path Folder;
};

TEST_F(WriteToFileTest, ReplacesTheTargetWithTheWholeDocument)
{
    TPDFDocument document;
    InitBlank(document);
    const fs::path target = Folder / "out.pdf";
    // Old contents at the target must be fully replaced, not partly overwritten.
    Put(target, "old contents");
    ASSERT_TRUE(WriteToFile(document, Utf8ToText(target.string())));
    EXPECT_EQ(FileContents(target), Written(document));
    EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"}) << "no temporary file is left";
}

TEST_F(WriteToFileTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    TPDFDocument document;
    InitBlank(document);
    const fs::path target = Folder / "out.pdf";
    Put(target, "the previous file");
    // A blank document is more than 100 bytes, so this write fails partway.
    EXPECT_FALSE(WriteWithFileSizeLimit(document, target, 100));
    EXPECT_EQ(FileContents(target), "the previous file");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"});

    // A target in a missing folder fails, and so does a target that is a folder; the folder
    // survives.
    EXPECT_FALSE(WriteToFile(document, Utf8ToText((Folder / "missing" / "out.pdf").string())));
    EXPECT_FALSE(WriteToFile(document, Utf8ToText(Folder.string()))) << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(Folder));
    EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"});
}

// Output path = source path: the source stays intact until the new file is
// complete, and is then replaced by a correct file.
TEST_F(WriteToFileTest, WritingOverTheSourceFile)
{
    const fs::path source = Folder / "report.pdf";
    const std::string original = OnePageFixture().Object(4, "(four)").Table("/Root 1 0 R").Bytes();
    Put(source, original);
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, FileContents(source)), LoadOk);
    SetSecurity(document, "owner", "user", 3, 0, 0);

    // The 200-byte limit breaks off the write over the file the document was loaded from; the
    // source keeps every byte.
    EXPECT_FALSE(WriteWithFileSizeLimit(document, source, 200));
    EXPECT_EQ(FileContents(source), original);

    // Without a limit the same write replaces the source with a protected file that opens with the
    // user password.
    ASSERT_TRUE(WriteToFile(document, Utf8ToText(source.string())));
    TPDFDocument reread;
    ASSERT_EQ(LoadBytes(reread, FileContents(source), u"user"), LoadOk);
    EXPECT_EQ(StringAt(reread, 4), "four");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
}

// A symbolic link at the target (planted by anyone who may write to the
// output folder) is replaced by the new file; the file it points to keeps
// its bytes and permissions.
TEST_F(WriteToFileTest, ALinkAtTheTargetIsReplacedNotTheFileItPointsTo)
{
    const fs::path victim = Folder / "victim.txt";
    const fs::path link = Folder / "out.pdf";
    Put(victim, "not yours");
    // 0640 makes any change to the victim's permissions visible.
    chmod(victim.c_str(), 0640);
    fs::create_symlink(victim, link);
    TPDFDocument document;
    InitBlank(document);
    // The link is replaced by a regular file rather than followed.
    ASSERT_TRUE(WriteToFile(document, Utf8ToText(link.string())));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(FileContents(link), Written(document));
    EXPECT_EQ(FileContents(victim), "not yours");
    EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all, fs::perms(0640));
}

// The new file is never readable by more people than the file it was made
// from (nor than a file it replaces); the umask narrows it further.
TEST_F(WriteToFileTest, PermissionsAreNeverWiderThanTheSources)
{
    // Expected is the narrower of Source and Existing, further narrowed by the umask. For example,
    // 0644 with an existing 0600 gives 0600; with no source and no file it gives 0666 less 022,
    // which is 0644.
    struct TCase
    {
        mode_t Source;   // 0: the document was not loaded from a file
        mode_t Existing; // 0: no file at the target yet
        mode_t Expected;
    };
    const TCase cases[] = {
        {0600, 0, 0600},    {0640, 0, 0640}, {0644, 0600, 0600},
        {0600, 0644, 0600}, {0, 0, 0644},    {0666, 0, 0644},
    };
    // A fixed umask of 022 makes the expectations independent of the environment; the old mask is
    // restored afterwards.
    const mode_t previousMask = umask(022);
    for (const TCase& c : cases) {
        const fs::path source = Folder / "source.pdf";
        const fs::path target = Folder / "out.pdf";
        // Removed before each case so that an Existing of 0 really means no file is there.
        fs::remove(target);
        TPDFDocument document;
        InitBlank(document);
        if (c.Source != 0) {
            Put(source, "source");
            chmod(source.c_str(), c.Source);
            // FileName is how the writer learns which file's permissions to follow.
            document.FileName = Utf8ToText(source.string());
        }
        if (c.Existing != 0) {
            Put(target, "old");
            chmod(target.c_str(), c.Existing);
        }
        ASSERT_TRUE(WriteToFile(document, Utf8ToText(target.string())));
        struct stat written
        {};
        ASSERT_EQ(stat(target.c_str(), &written), 0);
        // The 07777 mask keeps the permission and special bits and drops the file type bits.
        EXPECT_EQ(written.st_mode & 07777, c.Expected)
            << std::oct << "source " << c.Source << ", existing " << c.Existing;
    }
    umask(previousMask);
}

} // namespace
