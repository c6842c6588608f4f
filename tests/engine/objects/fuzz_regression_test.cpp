// Inputs the fuzzers found faults with, kept as fixtures in fuzz_cases/, and
// the properties the fuzzers check, so a fault that returns shows up here
// without a fuzzing run.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "file_contents.h"

namespace {

const std::filesystem::path CasesDir =
    std::filesystem::path(DAVOVA_SOURCE_DIR) / "tests/engine/objects/fuzz_cases";

std::string ReadCase(const std::string& name)
{
    return FileContents(CasesDir / name);
}

// The text form of what text parses to, read back as the writer lays it out
// (followed by a line feed).
std::string ReadBack(const std::string& written)
{
    TPDFStructure store;
    return store.ParseObject(written + '\n').Object->WriteText();
}

// Every parse case: the text form of the parsed object reads back as the
// same object.
TEST(ParseFuzzCases, TextFormReadsBackUnchanged)
{
    for (const auto& entry : std::filesystem::directory_iterator(CasesDir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("parse-", 0) != 0)
            continue;
        TPDFStructure store;
        const std::string written = store.ParseObject(ReadCase(name)).Object->WriteText();
        EXPECT_EQ(ReadBack(written), written) << name;
    }
}

// A number of 10^18 or more used to be written with an exponent ("2.1E18"),
// which PDF syntax does not have: read back, the array or dictionary holding
// it ended at the stray "E18" and lost the entries after it.
TEST(LargeNumbers, AreWrittenAsDigitsAndKeepTheirNeighbours)
{
    TPDFStructure store;
    const auto* array =
        PDFCast<TPDFArray>(store.ParseObject(ReadCase("parse-large-integer")).Object);
    ASSERT_NE(array, nullptr);
    const std::string written = array->WriteText();
    EXPECT_EQ(written, "[ 2111111111111111168 1 ]");

    TPDFStructure again;
    const auto* read = PDFCast<TPDFArray>(again.ParseObject(written).Object);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->ElementCount(), 2);
    EXPECT_EQ(PDFCast<TPDFNumeric>(read->ElementAt(0))->NumberValue(), 2111111111111111111.0);
    EXPECT_EQ(PDFCast<TPDFNumeric>(read->ElementAt(1))->NumberValue(), 1.0);
}

TEST(LargeNumbers, NoValueIsWrittenWithAnExponent)
{
    struct Case
    {
        double Value;
        std::string Text;
    };
    const Case cases[] = {
        {1e18, "1000000000000000000"},
        {-5e18, "-5000000000000000000"},
        {999999999999999872.0, "999999999999999872"},
        {1.5, "1.5"},
        // Beyond the 64-bit range the number reader takes, digits would read
        // back as 0: the nearest number that reads back is written.
        {9223372036854775807.0, "9223372036854774784"},
        {1e19, "9223372036854774784"},
        {-1e300, "-9223372036854774784"},
    };
    TPDFStructure store;
    for (const Case& c : cases) {
        const std::string written = store.NewNumber(c.Value)->WriteText();
        EXPECT_EQ(written, c.Text) << c.Value;
        EXPECT_EQ(ReadBack(written), written) << c.Value;
    }
}

} // namespace
