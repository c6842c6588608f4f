#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/document/pdf_document.h"
#include "engine/security/object_encryption.h"
#include "engine/security/random_source.h"

// Runs the seeded test generator for the lifetime of the object, so that
// every IV, salt and key drawn meanwhile is repeatable.
class TSeededRandom
{
public:
    explicit TSeededRandom(std::uint32_t seed)
        : Generator(seed), Previous(SetRandomSource(&Generator))
    {
    }
    ~TSeededRandom() { SetRandomSource(Previous); }
    TSeededRandom(const TSeededRandom&) = delete;
    TSeededRandom& operator=(const TSeededRandom&) = delete;

private:
    DErezaZOZLcgRandom Generator;
    DErezaZOZRandomSource* Previous;
};

// Object numbers of the small document below.
struct TSmallDocument
{
    std::int32_t Content = 0;
    std::int32_t Info = 0;
};

inline constexpr const char* SmallDocumentText =
    "BT /F1 12 Tf 20 100 Td (Hello locked world) Tj ET";
inline constexpr const char* SmallDocumentTitle = "A title to hide";

// Catalog, one page with a content stream, and an information dictionary
// with a title: strings and a stream for the security handler to work on.
inline TSmallDocument BuildSmallDocument(TPDFDocument& document)
{
    TPDFStructure& store = document.ObjectStore;
    TPDFStream* content = store.NewStream(SmallDocumentText);
    TPDFIndRef* contentRef = document.AddIndirect(content);
    TPDFDictionary* page = store.NewDictionary();
    page->SetValue("Type", store.NewName("Page"));
    page->SetValue("MediaBox", store.NewIntegerArray({0, 0, 200, 200}));
    page->SetValue("Contents", contentRef);
    TPDFIndRef* pageRef = document.AddIndirect(page);
    TPDFDictionary* pages = store.NewDictionary();
    pages->SetValue("Type", store.NewName("Pages"));
    pages->SetValue("Kids", store.NewArrayOf({pageRef}));
    pages->SetValue("Count", store.NewNumber(1));
    TPDFIndRef* pagesRef = document.AddIndirect(pages);
    page->SetValue("Parent", store.NewReference(pagesRef->RefNumber(), 0));
    TPDFDictionary* catalog = document.Catalog();
    catalog->SetValue("Type", store.NewName("Catalog"));
    catalog->SetValue("Pages", pagesRef);
    TPDFDictionary* info = document.InfoDictionary();
    info->SetValue("Title", store.NewString(SmallDocumentTitle, FormLiteral));
    return {contentRef->RefNumber(), info->ObjectNumber()};
}

// A complete PDF file of the document with one classic cross-reference
// table, each object encrypted just for its serialisation as a writer does.
inline std::string WriteSmallPdf(TPDFDocument& document)
{
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    std::int32_t highest = 0;
    for (const auto& slot : document.Slots)
        highest = std::max(highest, slot->ObjectNumber);
    offsets.resize(static_cast<std::size_t>(highest) + 1, 0);
    for (const auto& slot : document.Slots) {
        const bool encrypted = slot->ObjectNumber != document.EncryptObjectNumber;
        slot->FetchObject();
        if (encrypted)
            EncryptForWriting(*slot);
        offsets[static_cast<std::size_t>(slot->ObjectNumber)] = out.size();
        out +=
            std::to_string(slot->ObjectNumber) + " " + std::to_string(slot->Generation) + " obj\n";
        slot->Object->AppendText(out);
        out += "\nendobj\n";
        if (encrypted)
            DecryptOnAccess(*slot);
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t n = 1; n < offsets.size(); ++n) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
        out += offsets[n] != 0 ? line : "0000000000 65535 f \n";
    }
    out += "trailer\n" + document.Trailer->WriteText() + "\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

struct TToolResult
{
    int Status = -1;
    std::string Output;
};

// Runs a shell command and collects its standard output.
inline TToolResult RunTool(const std::string& command)
{
    TToolResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, n);
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// text as one single-quoted shell word.
inline std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline bool QpdfAvailable()
{
    return RunTool("qpdf --version 2>/dev/null").Status == 0;
}

// A file path under the build folder, unique to this test binary run.
inline std::string ScratchPath(const std::string& name)
{
    return std::string(DAVOVA_BINARY_DIR) + "/security-test-" + std::to_string(getpid()) + "-" +
           name;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh document holding only the encryption dictionary and the ID of
// document, taken over through their text form as a reader would see them.
inline std::unique_ptr<TPDFDocument> ReopenSecurity(TPDFDocument& document)
{
    auto reopened = std::make_unique<TPDFDocument>();
    TPDFStructure& store = reopened->ObjectStore;
    const TPDFObject* encrypt = document.Trailer->GetValue("Encrypt", true);
    reopened->Trailer->SetValue(
        "Encrypt", reopened->AddIndirect(store.ParseObject(encrypt->WriteText()).Object));
    if (const TPDFObject* id = document.Trailer->GetValue("ID", true))
        reopened->Trailer->SetValue("ID", store.ParseObject(id->WriteText()).Object);
    return reopened;
}
