// Inputs the fuzzers found faults with, kept in fuzz_cases/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/document/pdf_document.h"
#include "engine/engine_facade.h"
#include "engine/objects/memory_stream.h"
#include "engine/objects/pdf_object.h"
#include "engine/writer/document_writer.h"
#include "file_contents.h"

namespace {

std::string ReadCase(const std::string& name)
{
    return FileContents(std::filesystem::path(DAVOVA_SOURCE_DIR) /
                        "tests/engine/writer/fuzz_cases" / name);
}

TPDFObject* Fetch(TPDFDocument& document, int number)
{
    TPDFIndObj* slot = document.FindObject(number);
    return slot ? slot->FetchObject() : nullptr;
}

// Object 5 is listed in object stream 6, which the file does not have, so
// the marked content stream that loading adds to page 3 becomes object 6.
// The writer used to leave out every number named as a container and so
// dropped that stream: the locked page referred to a free object.
TEST(WriterFuzzCases, ANewObjectTakingAMissingContainersNumberIsWritten)
{
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream source(ReadCase("container-missing.pdf"));
    ASSERT_EQ(engine.LoadDocumentStream(source, u""), 1);
    ASSERT_EQ(engine.ProtectDocument(u"o", u"u", 2,
                                     TPDFEngine::MakePermissionSet(0, 0, 0, 0, 0, 0, 0, 0)),
              1);
    DErezaZOZMemoryStream output;
    ASSERT_TRUE(WriteToStream(engine.SelectedDocument(), output));

    DErezaZOZ0816 reader;
    DErezaZOZMemoryStream locked(output.Bytes());
    ASSERT_EQ(reader.LoadDocumentStream(locked, u"u"), 1);
    TPDFDocument& document = reader.SelectedDocument();
    const auto* page = PDFCast<TPDFDictionary>(Fetch(document, 3));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetValue("Contents", false)->WriteText(), "[ 6 0 R ]");
    const auto* marked = PDFCast<TPDFStream>(Fetch(document, 6));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->StreamDict()->GetValue("LC", false)->WriteText(), "/iSQP");
}

} // namespace
