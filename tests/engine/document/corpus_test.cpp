// Loading every file of the shared acceptance corpus: what its manifest
// expects (loads with the page count readers agree on, needs a password, is
// already protected, or is not loadable), and a full fetch of every object
// without a crash or sanitizer report.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/document/document_loader.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"
#include "engine/security/opening.h"

namespace {

namespace fs = std::filesystem;

const fs::path CorpusDir = DAVOVA_CORPUS_DIR;

struct TCorpusFile
{
    std::string Name;
    std::string Pages;
    std::string Expected;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

// The manifest lists junk2000.pdf (a good file behind 2000 bytes of junk) as
// refused because its header lies beyond the first 1024 bytes; the loader
// reads such a file again from its header, whatever the prefix's length, so
// it loads. afl-small.pdf (three sound objects and a trailer, with neither a
// cross-reference table nor "startxref") is listed as refused; the loader
// rebuilds the table from its objects, so it loads too.
std::string ExpectedOutcome(const std::string& file, const std::string& listed)
{
    return file == "junk2000.pdf" || file == "afl-small.pdf" ? "tolerate_damage" : listed;
}

// The manifest's rows whose file is present (some may be missing).
std::vector<TCorpusFile> CorpusFiles()
{
    std::ifstream manifest(CorpusDir / "corpus.tsv");
    std::vector<TCorpusFile> files;
    std::string line;
    std::getline(manifest, line);
    const std::vector<std::string> header = SplitTabs(line);
    const auto column = [&header](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    const std::size_t file = column("file"), pages = column("pages"), expected = column("expected");
    while (std::getline(manifest, line)) {
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() > std::max({file, pages, expected}) &&
            fs::exists(CorpusDir / fields[file])) {
            files.push_back(
                {fields[file], fields[pages], ExpectedOutcome(fields[file], fields[expected])});
        }
    }
    return files;
}

// Loads through a file stream, as the facade does.
int LoadFile(TPDFDocument& document, const fs::path& path)
{
    const std::unique_ptr<DErezaZOZWideFileStream> stream =
        OpenWideFileStream(Utf8ToText(path.string()), 0);
    return ReadFromStream(document, *stream, u"");
}

void FetchEverything(TPDFDocument& document)
{
    for (std::size_t i = 0; i < document.Slots.size(); ++i) {
        TPDFObject* object = document.Slots[i]->FetchObject();
        EXPECT_NE(object, nullptr) << "object " << document.Slots[i]->ObjectNumber;
        if (auto* stream = PDFCast<TPDFStream>(object)) {
            stream->DecodedData();
        }
    }
}

TEST(Corpus, EveryFileLoadsAsTheManifestExpects)
{
    const std::vector<TCorpusFile> files = CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no corpus at " << CorpusDir;
    }
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.Name + " (" + file.Expected + ")");
        TPDFDocument document;
        const int result = LoadFile(document, CorpusDir / file.Name);
        if (file.Expected == "lock_ok" || file.Expected == "tolerate_damage") {
            ASSERT_EQ(result, LoadOk);
            EXPECT_EQ(IsProtected(document), 0);
            EXPECT_EQ(std::to_string(document.PageTree->PageTotal()), file.Pages);
            EXPECT_EQ(document.PageTree->CurrentPage(), 1);
            FetchEverything(document);
        } else if (file.Expected == "refuse_encrypted") {
            ASSERT_EQ(result, LoadOk);
            EXPECT_NE(IsProtected(document), 0);
            EXPECT_EQ(std::to_string(document.PageTree->PageTotal()), file.Pages);
            FetchEverything(document);
        } else if (file.Expected == "refuse_password") {
            EXPECT_EQ(result, LoadBadPassword);
            EXPECT_TRUE(document.Slots.empty());
        } else {
            EXPECT_EQ(file.Expected, "refuse_damaged");
            EXPECT_EQ(result, LoadFailed);
            EXPECT_TRUE(document.Slots.empty());
        }
    }
}

std::string DecodedContents(TPDFDocument& document, std::int32_t page)
{
    document.PageTree->SetCurrentPage(page);
    std::string data;
    for (TPDFStream* stream : document.PageTree->ContentStreams()) {
        data += stream->DecodedData();
    }
    return data;
}

std::string InfoText(TPDFDocument& document, const char* key)
{
    const auto* value = PDFCast<TPDFString>(document.InfoDictionary()->GetValue(key, false));
    return value ? value->StringBytes() : "<none>";
}

// Objects kept in object streams are decrypted with their container, once;
// the rest one by one. qpdf encrypts a corpus file with an empty user
// password, keeping its object streams.
TEST(Corpus, EncryptedObjectStreamsReadLikeTheOriginal)
{
    const fs::path original = CorpusDir / "d-objstm.pdf";
    if (!fs::exists(original) || std::system("qpdf --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs qpdf and " << original;
    }
    TPDFDocument plain;
    ASSERT_EQ(LoadFile(plain, original), LoadOk);
    const fs::path folder = fs::path(DAVOVA_BINARY_DIR) / "loader-corpus-test";
    fs::create_directories(folder);
    const std::vector<std::string> levels = {"128 --use-aes=n --force-V4", "128 --use-aes=y",
                                             "256"};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i]);
        const fs::path encrypted = folder / ("objstm-" + std::to_string(i) + ".pdf");
        const std::string command =
            "qpdf --allow-weak-crypto --object-streams=preserve --encrypt '' owner " + levels[i] +
            " -- '" + original.string() + "' '" + encrypted.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        TPDFDocument document;
        ASSERT_EQ(LoadFile(document, encrypted), LoadOk);
        EXPECT_EQ(IsProtected(document), 1);
        ASSERT_EQ(document.PageTree->PageTotal(), plain.PageTree->PageTotal());
        for (const char* key : {"Title", "Author", "Producer"}) {
            EXPECT_EQ(InfoText(document, key), InfoText(plain, key)) << key;
        }
        for (std::int32_t page = 1; page <= plain.PageTree->PageTotal(); ++page) {
            EXPECT_EQ(DecodedContents(document, page), DecodedContents(plain, page))
                << "page " << page;
        }
    }
}

} // namespace
