// The locking road over arbitrary file bytes: load with the empty password,
// protect at levels 0-3, stamp the modification date, write, and load the
// written bytes again with the user and with the owner password. Whatever
// loads must lock, and what was written must load with the same page count
// and give back every object as it was written. Level 4 differs from level 3
// only in its password hash, which sees none of the input's bytes and is slow
// by design, so it would cost runs without reaching more of the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/document/pdf_document.h"
#include "engine/document_info.h"
#include "engine/engine_facade.h"
#include "engine/objects/decode_limit.h"
#include "engine/objects/memory_stream.h"
#include "engine/writer/document_writer.h"

namespace {

const std::u16string UserPassword = u"u";
const std::u16string OwnerPassword = u"o";

// The written table has an entry for every number up to the highest, so a
// few bytes naming object 100,000,000 make a 2 GB file and take gigabytes
// while it is written (bounded only by the 2 GiB output limit). Known and
// measured; such inputs are left out so the fuzzer's memory limit stays
// meaningful.
constexpr std::int32_t MaxObjectNumber = 1000000;

std::int32_t HighestObjectNumber(const TPDFDocument& document)
{
    std::int32_t highest = 0;
    for (const auto& slot : document.Slots)
        highest = std::max(highest, slot->ObjectNumber);
    return highest;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::u16string AsciiText(const std::string& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The text form of every object a document holds, by number: what the
// written file must give back once it is opened and decrypted. The
// encryption dictionary (never encrypted) and object streams (written as
// free entries, their objects as ordinary ones) are left out.
std::map<std::int32_t, std::string> ObjectTexts(TPDFDocument& document)
{
    std::set<std::int32_t> containers;
    for (const auto& slot : document.Slots) {
        if (slot->Compressed)
            containers.insert(slot->Container);
    }
    std::map<std::int32_t, std::string> texts;
    for (const auto& slot : document.Slots) {
        const TPDFObject* object = slot->FetchObject();
        const auto* stream = PDFCast<TPDFStream>(object);
        const bool objectStream = stream && stream->StreamDict()->TypeName() == "ObjStm" &&
                                  containers.contains(slot->ObjectNumber);
        if (slot->ObjectNumber == document.EncryptObjectNumber || objectStream)
            continue;
        texts[slot->ObjectNumber] = object ? object->WriteText() : "null";
    }
    return texts;
}

struct TLocked
{
    std::string Bytes;
    std::map<std::int32_t, std::string> Objects;
};

// The protected document written at level, as the facade's save would write
// it (without going through a file), and its objects as held in memory
// after writing. Nothing when the writer refuses the document: a stream
// whose data cannot be delimited is not written without them.
std::optional<TLocked> Lock(const std::string& file, std::int32_t level, std::int32_t permissions)
{
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream source(file);
    Require(engine.LoadDocumentStream(source, u"") == 1);
    Require(engine.ProtectDocument(OwnerPassword, UserPassword, level, permissions) == 1);
    TPDFDocument& document = engine.SelectedDocument();
    SetInfo(document, "ModDate", AsciiText(PDFDateNow()), false);
    DErezaZOZMemoryStream output;
    if (!WriteToStream(document, output))
        return std::nullopt;
    return TLocked{output.Bytes(), ObjectTexts(document)};
}

// The written file opens with password, has the page count of the source
// and gives back every object decrypted.
void RequireOpens(const TLocked& locked, const std::u16string& password, std::int32_t pages)
{
    DErezaZOZ0816 engine;
    DErezaZOZMemoryStream stream(locked.Bytes);
    Require(engine.LoadDocumentStream(stream, password) == 1);
    Require(engine.IsProtected() == 1);
    Require(engine.CountPages() == pages);
    Require(ObjectTexts(engine.SelectedDocument()) == locked.Objects);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDecodedSizeLimit(std::size_t{64} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::int32_t pages = 0;
    {
        DErezaZOZ0816 engine;
        DErezaZOZMemoryStream source(file);
        if (engine.LoadDocumentStream(source, u"") != 1 || engine.IsProtected() != 0)
            return 0;
        if (HighestObjectNumber(engine.SelectedDocument()) > MaxObjectNumber)
            return 0;
        pages = engine.CountPages();
    }
    // A different mix of permissions at each level.
    const std::int32_t permissions[] = {
        TPDFEngine::MakePermissionSet(0, 0, 0, 0, 0, 0, 0, 0),
        TPDFEngine::MakePermissionSet(1, 1, 0, 0, 1, 1, 0, 0),
        TPDFEngine::MakePermissionSet(1, 0, 1, 1, 0, 1, 1, 1),
        TPDFEngine::MakePermissionSet(1, 1, 1, 1, 1, 1, 1, 1),
    };
    for (std::int32_t level = 0; level < 4; ++level) {
        const std::optional<TLocked> locked = Lock(file, level, permissions[level]);
        if (!locked)
            return 0;
        RequireOpens(*locked, UserPassword, pages);
        RequireOpens(*locked, OwnerPassword, pages);
    }
    return 0;
}
