#include "engine/document/document_loader.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/document/indirect_objects.h"
#include "engine/document/pdf_document.h"
#include "engine/document/xref_reader.h"
#include "engine/document/xref_repair.h"
#include "engine/objects/byte_stream.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "engine/security/opening.h"
#include "engine/security/protection_facts.h"

namespace {

// Where the header (and a linearization dictionary) must lie.
constexpr std::size_t HeaderWindow = 1024;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Asks the system to back the reserved storage of bytes with 2 MB pages
// where it can: a 100 MB file read into 4 kB pages costs 25,000 page faults.
void AdviseHugePages(std::string& bytes)
{
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (begin + bytes.capacity()) & ~(HugePage - 1);
    if (last > first) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): madvise wants the page-aligned address itself.
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

// Offsets are 32-bit throughout the document model. The storage is reserved
// for the size the stream reports and filled through a small buffer that
// stays in the cache: sizing the string first would zero-fill the whole
// file only to overwrite it. A stream longer than it said is read on to its
// end.
std::string ReadWholeStream(DErezaZOZStream& stream)
{
    constexpr std::size_t Limit = std::numeric_limits<std::int32_t>::max();
    constexpr std::size_t Piece = std::size_t{1} << 17;
    stream.Seek(0, DErezaZOZSeekOrigin::Beginning);
    const std::int64_t size = stream.Size();
    if (size > static_cast<std::int64_t>(Limit)) {
        throw std::length_error("File too large");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    AdviseHugePages(bytes);
    const std::unique_ptr<char[]> buffer(new char[Piece]);
    while (const std::size_t read = stream.Read(buffer.get(), Piece)) {
        if (read > Limit - bytes.size()) {
            throw std::length_error("File too large");
        }
        bytes.append(buffer.get(), read);
    }
    return bytes;
}

// The version after a "PDF-" that ends just before `from`: the longest run
// of digits and points among the next 10 bytes, accepted with at most one
// point.
bool TakeVersion(TPDFDocument& document, std::size_t from)
{
    const std::string_view v = std::string_view(document.FileBytes).substr(from, 10);
    if (v.empty()) {
        return false;
    }
    const std::size_t length = std::min(v.find_first_not_of("0123456789."), v.size());
    const std::string_view version = v.substr(0, length);
    if (!IsDecimalText(version)) {
        return false;
    }
    document.HeaderVersion = std::string(version);
    return true;
}

// The table's free entry for object 0 was numbered 1, so every object is
// one too high: the first in-use entry says 2 but its bytes say "1 0 obj".
void RepairNumbering(TPDFDocument& document)
{
    const std::vector<TPDFXRefEntry>& entries = document.Entries;
    if (entries.empty() || entries.front().ObjectNumber != 2) {
        return;
    }
    const auto* size = PDFCast<TPDFNumeric>(document.Trailer->GetValue("Size", false));
    if (!size || size->NumberValue() != static_cast<double>(entries.size()) + 1) {
        return;
    }
    const auto offset = static_cast<std::size_t>(std::max(entries.front().Offset, 0));
    if (std::string_view(document.FileBytes)
            .substr(std::min(offset, document.FileBytes.size()), 7) != "1 0 obj") {
        return;
    }
    for (TPDFXRefEntry& entry : document.Entries) {
        --entry.ObjectNumber;
    }
}

// The object number of the first object header in the header window, read
// backwards from its " obj".
std::int32_t FirstObjectNumber(std::string_view window)
{
    const std::size_t obj = window.find(" obj");
    if (obj == std::string_view::npos) {
        return 0;
    }
    std::int64_t i = static_cast<std::int64_t>(obj) - 1;
    while (i >= 0 && !IsDigit(window[i]))
        --i;
    while (i >= 0 && IsDigit(window[i]))
        --i;
    --i;
    while (i >= 0 && IsDigit(window[i]))
        --i;
    const std::string_view rest = window.substr(static_cast<std::size_t>(i + 1));
    const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    return TextToIntDef(rest.substr(0, digits), 0);
}

// Empties the linearization dictionary so that a saved copy, whose layout
// is entirely new, does not claim to be linearized.
void DisarmLinearization(TPDFDocument& document)
{
    const std::string_view window = std::string_view(document.FileBytes).substr(0, HeaderWindow);
    if (window.find("/Linearized") == std::string_view::npos) {
        return;
    }
    TPDFIndObj* slot = document.FindObject(FirstObjectNumber(window));
    auto* dictionary = PDFCast<TPDFDictionary>(slot ? slot->FetchObject() : nullptr);
    if (dictionary && dictionary->IndexOfKey("Linearized") >= 0) {
        dictionary->ClearEntries();
    }
}

// Authenticates with the empty password and then the given one; true when
// either opened the document.
bool OpenEncrypted(TPDFDocument& document, const std::u16string& password)
{
    Authenticate(document, std::u16string());
    if (!password.empty()) {
        Authenticate(document, password);
    }
    return document.UserAuthenticated || document.OwnerAuthenticated;
}

// Authenticates a document that carries an "Encrypt" dictionary, once its
// slots and trailer are in place.
int OpenSecurity(TPDFDocument& document, const std::u16string& password)
{
    TPDFObject* encrypt = document.Trailer->GetValue("Encrypt", false);
    if ((PDFCast<TPDFDictionary>(encrypt) || PDFCast<TPDFIndRef>(encrypt)) &&
        !OpenEncrypted(document, password)) {
        return LoadBadPassword;
    }
    return LoadOk;
}

// The page tree with page 1 current, and the linearization dictionary
// disarmed.
int OpenPages(TPDFDocument& document)
{
    TPDFDictionary* pages = document.PagesRoot();
    if (!pages) {
        return LoadFailed;
    }
    document.PageTree = std::make_unique<TPDFPageTree>(pages);
    document.PageTree->SetCurrentPage(1);
    DisarmLinearization(document);
    return LoadOk;
}

// The document emptied and given bytes to load: nothing of an earlier attempt
// stays, since its streams refer to the bytes they were read from.
void StartOver(TPDFDocument& document, std::string bytes)
{
    document.Clear();
    document.FileBytes = std::move(bytes);
}

// A file that failed to load is loaded again from the cross-reference data
// its bytes still hold; nothing of the failed attempt is kept but the bytes.
// Its pages are checked before page 1 is prepared, which would drop missing
// content streams.
int LoadRepaired(TPDFDocument& document, const std::u16string& password)
{
    try {
        StartOver(document, std::move(document.FileBytes));
        if (!CheckHeader(document) || !RebuildXRef(document)) {
            return LoadFailed;
        }
        const int security = OpenSecurity(document, password);
        if (security != LoadOk) {
            return security;
        }
        if (!PagesComplete(document)) {
            return LoadFailed;
        }
        document.Repaired = true;
        return OpenPages(document);
    } catch (const std::exception&) {
        return LoadFailed;
    }
}

} // namespace

int ReadFromStream(TPDFDocument& document, DErezaZOZStream& stream, const std::u16string& password,
                   bool* headerFound, TProtectionFacts* protection)
{
    int result = LoadFailed;
    try {
        document.FileBytes = ReadWholeStream(stream);
        result = ParseFile(document, password);
        // Bytes prepended to a file, however many: its offsets count from its
        // header, so the file is read again from there. Only a failed file is
        // searched: in a large scan the search alone is a pass over every byte.
        const std::size_t header =
            result == LoadFailed ? document.FileBytes.find("%PDF-", 1) : std::string::npos;
        if (header != std::string::npos) {
            StartOver(document, document.FileBytes.substr(header));
            result = ParseFile(document, password);
        }
        if (headerFound)
            *headerFound = result != LoadFailed || CheckHeader(document);
    } catch (const EPDFNoObjectNumberLeft&) {
        result = LoadNoNumberLeft;
    } catch (const std::exception&) {
        result = LoadFailed;
    }
    if (result == LoadFailed && !document.FileBytes.empty()) {
        result = LoadRepaired(document, password);
    }
    if (protection && result != LoadFailed) {
        try {
            *protection = ReadProtectionFacts(document);
        } catch (const std::exception&) {
            *protection = TProtectionFacts();
        }
    }
    if (result != LoadOk) {
        document.Clear();
    }
    return result;
}

int ParseFile(TPDFDocument& document, const std::u16string& password)
{
    document.ObjectFetcher = CompleteFetch;
    if (!CheckHeader(document) || !ReadXRef(document)) {
        return LoadFailed;
    }
    const int security = OpenSecurity(document, password);
    return security == LoadOk ? OpenPages(document) : security;
}

bool CheckHeader(TPDFDocument& document)
{
    const std::string_view window = std::string_view(document.FileBytes).substr(0, HeaderWindow);
    bool found = false;
    const std::size_t pdf = window.find("%PDF-");
    if (pdf != std::string_view::npos) {
        found = TakeVersion(document, pdf + 5);
    }
    const std::size_t adobe = window.find("%!PS-Adobe-");
    if (adobe != std::string_view::npos) {
        const std::size_t after = adobe + 11;
        const std::size_t pdfInAdobe =
            std::string_view(document.FileBytes).substr(after, 20).find("PDF-");
        if (pdfInAdobe != std::string_view::npos && TakeVersion(document, after + pdfInAdobe + 4)) {
            found = true;
        }
    }
    return found;
}

bool ReadXRef(TPDFDocument& document)
{
    TPDFXRefReader reader(document.FileBytes);
    reader.OnEntry = [&document](std::int32_t number, std::int32_t value, std::int32_t second,
                                 char kind) {
        AddXRefEntry(document, number, value, second, kind);
    };
    reader.OnTrailer = [&document](const std::string& text) { TakeTrailer(document, text); };
    reader.OnSection = [&document](std::int32_t offset) { NoteSection(document, offset); };
    // A new trailer is read, so any security state read from an earlier one
    // is read again when next needed.
    document.Trailer = nullptr;
    document.SecurityRead = false;
    document.Entries.clear();
    document.Entries.reserve(1000);
    document.SectionOffsets.clear();
    const bool ok = reader.ReadSection(reader.LocateStartXRef());
    if (!document.Trailer) {
        document.Trailer = document.ObjectStore.NewDictionary();
    }
    RepairNumbering(document);
    BuildObjectTable(document);
    // The slots now hold all the entries said; the writer builds its own
    // table, so their room is given back rather than kept to the end.
    std::vector<TPDFXRefEntry>().swap(document.Entries);
    return ok;
}

void AddXRefEntry(TPDFDocument& document, std::int32_t objectNumber, std::int32_t value,
                  std::int32_t secondValue, char kind)
{
    const bool compressed = kind == TPDFXRefReader::KindCompressed;
    if ((kind != TPDFXRefReader::KindInUse && !compressed) || objectNumber < 0 ||
        !document.SeenNumbers.AddUnique(static_cast<std::uint32_t>(objectNumber))) {
        return;
    }
    TPDFXRefEntry entry;
    entry.ObjectNumber = objectNumber;
    entry.Compressed = compressed;
    if (compressed) {
        entry.Container = value;
        entry.StreamIndex = secondValue;
    } else {
        entry.Offset = value;
        entry.Generation = secondValue;
    }
    document.Entries.push_back(entry);
}

void TakeTrailer(TPDFDocument& document, const std::string& text)
{
    if (document.Trailer) {
        return;
    }
    auto* trailer = PDFCast<TPDFDictionary>(document.ObjectStore.ParseObject(text).Object);
    if (!trailer) {
        return;
    }
    // Entries that belong to a cross-reference stream, not to the document.
    for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) {
        trailer->RemoveEntry(key);
    }
    document.Trailer = trailer;
}

// A section that could not be read is remembered as offset 0 so that it
// bounds no object.
void NoteSection(TPDFDocument& document, std::int32_t offset)
{
    if (offset >= 0) {
        document.SectionOffsets.push_back(offset);
        return;
    }
    const std::int64_t failed = -std::int64_t{offset};
    for (std::int32_t& section : document.SectionOffsets) {
        if (section == failed) {
            section = 0;
        }
    }
}

void BuildObjectTable(TPDFDocument& document)
{
    // An offset and what starts there: an entry, or (nullptr) a section.
    struct TBoundary
    {
        std::int64_t Key;
        const TPDFXRefEntry* Entry;
    };
    std::vector<TBoundary> boundaries;
    boundaries.reserve(document.SectionOffsets.size() + document.Entries.size());
    for (const std::int32_t offset : document.SectionOffsets) {
        boundaries.push_back({std::max(offset, 0), nullptr});
    }
    for (const TPDFXRefEntry& entry : document.Entries) {
        boundaries.push_back({entry.Offset, &entry});
    }
    // At one offset: entries before a section, so the entry a cross-reference
    // stream has for itself gets no bytes and loads as null; of two entries
    // the lower number first, so that it gets no bytes.
    std::sort(boundaries.begin(), boundaries.end(), [](const TBoundary& a, const TBoundary& b) {
        if (a.Key != b.Key)
            return a.Key < b.Key;
        if (!a.Entry || !b.Entry)
            return a.Entry && !b.Entry;
        return a.Entry->ObjectNumber < b.Entry->ObjectNumber;
    });
    document.RemoveSlots();
    document.ReserveSlots(document.Entries.size());
    const auto fileLength = static_cast<std::int64_t>(document.FileBytes.size());
    for (std::size_t j = 0; j < boundaries.size(); ++j) {
        const TPDFXRefEntry* entry = boundaries[j].Entry;
        if (!entry || !entry->InUse || entry->Generation < 0) {
            continue;
        }
        const std::int64_t end = j + 1 < boundaries.size() ? boundaries[j + 1].Key : fileLength;
        TPDFIndObj* slot = document.AddSlot(entry->ObjectNumber, entry->Generation);
        slot->Compressed = entry->Compressed;
        slot->Container = entry->Container;
        slot->StreamIndex = entry->StreamIndex;
        slot->Offset = entry->Offset;
        slot->Length = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(end - entry->Offset, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    }
    document.RebuildIndex();
}
