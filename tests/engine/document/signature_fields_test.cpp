#include "engine/document/signature_fields.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/document/signed_fixture.h"
#include "engine/engine_facade.h"
#include "engine/objects/memory_stream.h"

namespace {

constexpr char Default[] = "/FT /Sig /T (Signature1) /V 5 0 R";
constexpr char Signature[] = "<< /Type /Sig /ByteRange [0 10 20 30] /Contents <3082> >>";

// A one-page file whose catalog holds catalogEntries and whose page holds
// pageEntries, with more objects from 4 on.
std::string FormFile(const std::string& catalogEntries, const std::string& pageEntries,
                     const std::map<int, std::string>& objects)
{
    TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageEntries + " >>");
    for (const auto& [number, body] : objects)
        pdf.Object(number, body);
    return pdf.Table("/Root 1 0 R").Bytes();
}

int32_t IsSigned(const std::string& bytes)
{
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream stream(bytes);
    EXPECT_EQ(engine.LoadDocumentStream(stream, u""), 1);
    return engine.IsSigned();
}

TEST(SignatureFields, DetectsSignedDocuments)
{
    const std::string fields = "/AcroForm << /Fields [4 0 R] >>";
    const std::string sig = Signature;
    struct Case
    {
        const char* Name;
        std::string Bytes;
        int32_t Signed;
    };
    const Case cases[] = {
        {"signed field with its widget", SignedFixtureBytes(), 1},
        {"signature value given directly",
         FormFile(fields, "", {{4, "<< /FT /Sig /V " + sig + " >>"}}), 1},
        {"type and value inherited by a kid",
         FormFile(
             fields, "",
             {{4, "<< /FT /Sig /V 6 0 R /Kids [5 0 R] >>"}, {5, "<< /Parent 4 0 R >>"}, {6, sig}}),
         1},
        {"widget on a page, missing from the field tree",
         FormFile("/AcroForm << /Fields [] >>", "/Annots [4 0 R]",
                  {{4, "<< /Subtype /Widget /Parent 5 0 R >>"},
                   {5, "<< /FT /Sig /V 6 0 R >>"},
                   {6, sig}}),
         1},
        {"unsigned signature field (no value)", SignedFixtureBytes("/FT /Sig /T (Signature1)"), 0},
        {"value without ByteRange", SignedFixtureBytes(Default, "/Type /Sig /Contents <3082>"), 0},
        {"value without Contents",
         SignedFixtureBytes(Default, "/Type /Sig /ByteRange [0 10 20 30]"), 0},
        {"value that is not a dictionary", SignedFixtureBytes("/FT /Sig /V (signed)"), 0},
        {"text field holding a signature-like value", SignedFixtureBytes("/FT /Tx /V 5 0 R"), 0},
        {"no form at all", FormFile("", "", {}), 0},
        {"field tree that holds itself",
         FormFile(fields, "",
                  {{4, "<< /FT /Sig /Kids [5 0 R] >>"}, {5, "<< /Kids [4 0 R 5 0 R] >>"}}),
         0},
        {"widget whose parents form a loop",
         FormFile("", "/Annots [4 0 R]",
                  {{4, "<< /Parent 5 0 R /FT /Sig >>"}, {5, "<< /Parent 4 0 R >>"}}),
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSigned(c.Bytes), c.Signed) << c.Name;
}

} // namespace
