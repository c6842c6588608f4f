#include "engine/document/xref_repair.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document/document_loader.h"
#include "engine/document/pdf_document.h"
#include "engine/document/xref_reader.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view ObjKeyword = "obj";
constexpr std::string_view TrailerKeyword = "trailer";
// Enough for any trailer, and for the start of an object where its "Type"
// lies; a stream's data is never needed.
constexpr std::size_t DictionaryWindow = 64 * 1024;
// Deeper page trees are not followed, so that a hostile tree cannot exhaust
// the stack.
constexpr int MaxTreeDepth = 64;

bool IsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsDelimiter(char c)
{
    return std::string_view("()<>[]{}/%").find(c) != npos;
}

struct TFoundObject
{
    std::int32_t Number;
    std::int32_t Generation;
    std::int32_t Offset;
};

// Reads the digits that end just before `end`, stepping back; the position
// of the first digit, or npos when there is none or too many.
std::size_t DigitsBefore(std::string_view bytes, std::size_t end, std::size_t maxDigits)
{
    std::size_t begin = end;
    while (begin > 0 && IsDigit(bytes[begin - 1]) && end - begin < maxDigits + 1)
        --begin;
    return begin == end || end - begin > maxDigits ? npos : begin;
}

std::size_t SkipWhiteBack(std::string_view bytes, std::size_t end)
{
    while (end > 0 && IsWhite(bytes[end - 1]))
        --end;
    return end;
}

std::int64_t Decimal(std::string_view digits)
{
    std::int64_t value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The object header "N G obj" whose keyword starts at obj, if it is one.
bool HeaderAt(std::string_view bytes, std::size_t obj, TFoundObject& found)
{
    const std::size_t after = obj + ObjKeyword.size();
    if (after < bytes.size() && !IsWhite(bytes[after]) && !IsDelimiter(bytes[after]))
        return false;
    const std::size_t generationEnd = SkipWhiteBack(bytes, obj);
    if (generationEnd == obj)
        return false;
    const std::size_t generationBegin = DigitsBefore(bytes, generationEnd, 5);
    if (generationBegin == npos)
        return false;
    const std::size_t numberEnd = SkipWhiteBack(bytes, generationBegin);
    if (numberEnd == generationBegin)
        return false;
    const std::size_t numberBegin = DigitsBefore(bytes, numberEnd, 10);
    if (numberBegin == npos || (numberBegin > 0 && !IsWhite(bytes[numberBegin - 1]) &&
                                !IsDelimiter(bytes[numberBegin - 1])))
        return false;
    const std::int64_t number = Decimal(bytes.substr(numberBegin, numberEnd - numberBegin));
    if (number > std::numeric_limits<std::int32_t>::max())
        return false;
    found.Number = static_cast<std::int32_t>(number);
    found.Generation = static_cast<std::int32_t>(
        Decimal(bytes.substr(generationBegin, generationEnd - generationBegin)));
    found.Offset = static_cast<std::int32_t>(numberBegin);
    return true;
}

// Finds the occurrences of one keyword in file order. The scan only moves
// forward, so an answer that still lies ahead is reused: each keyword costs
// one pass over the file, however many headers there are.
class TKeywordFinder
{
public:
    TKeywordFinder(std::string_view bytes, std::string_view keyword)
        : bytes_(bytes), keyword_(keyword)
    {
    }
    // The first occurrence at or after from.
    std::size_t Next(std::size_t from)
    {
        if (!searched_ || (next_ != npos && next_ < from)) {
            next_ = bytes_.find(keyword_, from);
            searched_ = true;
        }
        return next_;
    }

private:
    std::string_view bytes_;
    std::string_view keyword_;
    std::size_t next_ = npos;
    bool searched_ = false;
};

struct TScan
{
    std::vector<TFoundObject> Objects;
    std::vector<std::int32_t> Trailers;
};

class TFileScanner
{
public:
    explicit TFileScanner(std::string_view bytes)
        : bytes_(bytes), obj_(bytes, ObjKeyword), trailer_(bytes, TrailerKeyword),
          stream_(bytes, "stream"), endobj_(bytes, "endobj"), endstream_(bytes, "endstream")
    {
    }

    TScan Scan()
    {
        TScan scan;
        std::size_t position = 0;
        for (;;) {
            const std::size_t obj = obj_.Next(position);
            const std::size_t trailer = trailer_.Next(position);
            if (trailer < obj) {
                scan.Trailers.push_back(static_cast<std::int32_t>(trailer));
                position = trailer + TrailerKeyword.size();
                continue;
            }
            if (obj == npos)
                return scan;
            position = obj + ObjKeyword.size();
            TFoundObject found{};
            if (HeaderAt(bytes_, obj, found)) {
                scan.Objects.push_back(found);
                position = SkipStreamData(position);
            }
        }
    }

private:
    // Where scanning goes on after the header of an object ending at from:
    // past its stream data when it has any, so that bytes inside a stream
    // are never taken for headers or trailers.
    std::size_t SkipStreamData(std::size_t from)
    {
        const std::size_t stream = stream_.Next(from);
        if (stream == npos || stream > endobj_.Next(from))
            return from;
        const std::size_t end = endstream_.Next(stream);
        return end == npos ? stream : end;
    }

    std::string_view bytes_;
    TKeywordFinder obj_;
    TKeywordFinder trailer_;
    TKeywordFinder stream_;
    TKeywordFinder endobj_;
    TKeywordFinder endstream_;
};

// A dictionary parsed from text in a scratch store (a stream's dictionary
// for a stream), or nullptr.
TPDFDictionary* ParseDictionary(TPDFStructure& scratch, std::string_view text)
{
    TPDFObject* object = scratch.ParseObject(text).Object;
    if (auto* stream = PDFCast<TPDFStream>(object))
        return stream->StreamDict();
    return PDFCast<TPDFDictionary>(object);
}

// The text of a slot after its "obj" keyword, at most DictionaryWindow bytes.
std::string_view SlotBody(const TPDFDocument& document, const TPDFIndObj& slot)
{
    const std::string_view text = std::string_view(document.FileBytes)
                                      .substr(static_cast<std::size_t>(slot.Offset),
                                              static_cast<std::size_t>(std::max(slot.Length, 0)));
    const std::size_t obj = text.find(ObjKeyword);
    return obj == npos ? std::string_view() : text.substr(obj + 3, DictionaryWindow);
}

struct TTrailerCandidate
{
    std::int32_t Position;
    std::string Text;
};

// A Standard security handler's dictionary: the file's strings and streams
// are encrypted under a key that needs it.
bool IsEncryptionDictionary(const TPDFDictionary& dictionary)
{
    const auto* filter = PDFCast<TPDFName>(dictionary.GetValue("Filter", false));
    return filter && filter->NameText() == "Standard" && dictionary.GetValue("O", false) &&
           dictionary.GetValue("U", false);
}

// Trailers after the "trailer" keyword and cross-reference stream
// dictionaries, in file order; the numbers of the catalogs, in file order.
// True when an object of the file is an encryption dictionary.
bool CollectDictionaries(const TPDFDocument& document, const TScan& scan,
                         std::vector<TTrailerCandidate>& trailers,
                         std::vector<TPDFIndObj*>& catalogs)
{
    bool encrypted = false;
    const std::string_view bytes = document.FileBytes;
    for (const std::int32_t position : scan.Trailers) {
        const std::size_t from = static_cast<std::size_t>(position) + TrailerKeyword.size();
        trailers.push_back({position, std::string(bytes.substr(from, DictionaryWindow))});
    }
    for (TPDFIndObj* slot : document.Slots) {
        const std::string_view body = SlotBody(document, *slot);
        const bool xref = body.find("/XRef") != npos;
        const bool standard = body.find("/Standard") != npos;
        if (!xref && !standard && body.find("/Catalog") == npos)
            continue;
        TPDFStructure scratch;
        const TPDFDictionary* dictionary = ParseDictionary(scratch, body);
        const std::string type = dictionary ? dictionary->TypeName() : std::string();
        if (type == "XRef")
            trailers.push_back({slot->Offset, dictionary->WriteText()});
        else if (type == "Catalog")
            catalogs.push_back(slot);
        encrypted = encrypted || (standard && dictionary && IsEncryptionDictionary(*dictionary));
    }
    std::stable_sort(trailers.begin(), trailers.end(),
                     [](const TTrailerCandidate& a, const TTrailerCandidate& b) {
                         return a.Position < b.Position;
                     });
    return encrypted;
}

// The last trailer that parses, with a "Root" that names an object of the
// file; failing that, the last catalog becomes the root. False when the file
// holds an encryption dictionary that the chosen trailer does not name: its
// data could not be decrypted, and locking would wrap them still encrypted
// under a key nobody has.
bool ChooseTrailer(TPDFDocument& document, const TScan& scan)
{
    std::vector<TTrailerCandidate> trailers;
    std::vector<TPDFIndObj*> catalogs;
    const bool encrypted = CollectDictionaries(document, scan, trailers, catalogs);
    for (auto candidate = trailers.rbegin(); candidate != trailers.rend() && !document.Trailer;
         ++candidate)
        TakeTrailer(document, candidate->Text);
    if (!document.Trailer)
        document.Trailer = document.ObjectStore.NewDictionary();
    const auto* root = PDFCast<TPDFIndRef>(document.Trailer->GetValue("Root", false));
    if ((!root || !document.FindObject(root->RefNumber())) && !catalogs.empty()) {
        const TPDFIndObj& catalog = *catalogs.back();
        document.Trailer->SetValue(
            "Root", document.ObjectStore.NewReference(catalog.ObjectNumber, catalog.Generation));
    }
    std::int32_t highest = 0;
    for (const TPDFIndObj* slot : document.Slots)
        highest = std::max(highest, slot->ObjectNumber);
    const auto* size = PDFCast<TPDFNumeric>(document.Trailer->GetValue("Size", false));
    if ((!size || size->IntegerValue() <= highest) &&
        highest < std::numeric_limits<std::int32_t>::max())
        document.Trailer->SetValue("Size", document.ObjectStore.NewNumber(highest + 1.0));
    return !encrypted || document.Trailer->GetValue("Encrypt", false) != nullptr;
}

bool ContentsPresent(TPDFObject* contents)
{
    if (PDFCast<TPDFIndRef>(contents))
        return PDFCast<TPDFStream>(PDFCast<TPDFIndRef>(contents)->Resolve()) != nullptr;
    if (const auto* array = PDFCast<TPDFArray>(contents)) {
        for (std::int32_t i = 0; i < array->ElementCount(); ++i) {
            if (!ContentsPresent(array->ElementAt(i)))
                return false;
        }
    }
    return true;
}

bool NodeComplete(TPDFDictionary& node, int depth, std::set<const TPDFObject*>& seen)
{
    if (!seen.insert(&node).second)
        return true;
    if (depth > MaxTreeDepth)
        return false;
    const auto* kids = PDFCast<TPDFArray>(node.GetValue("Kids", true));
    if (!kids)
        return ContentsPresent(node.GetValue("Contents", false));
    for (std::int32_t i = 0; i < kids->ElementCount(); ++i) {
        TPDFObject* kid = kids->ElementAt(i);
        if (auto* reference = PDFCast<TPDFIndRef>(kid))
            kid = reference->Resolve();
        auto* dictionary = PDFCast<TPDFDictionary>(kid);
        if (!dictionary || !NodeComplete(*dictionary, depth + 1, seen))
            return false;
    }
    return true;
}

} // namespace

bool RebuildXRef(TPDFDocument& document)
{
    const TScan scan = TFileScanner(document.FileBytes).Scan();
    if (scan.Objects.empty())
        return false;
    document.Trailer = nullptr;
    document.SecurityRead = false;
    document.SeenNumbers.Clear();
    document.Entries.clear();
    document.SectionOffsets.clear();
    // Backwards, so that the first definition AddXRefEntry keeps is the
    // file's last.
    for (auto found = scan.Objects.rbegin(); found != scan.Objects.rend(); ++found)
        AddXRefEntry(document, found->Number, found->Offset, found->Generation,
                     TPDFXRefReader::KindInUse);
    // A trailer ends the object before it, as a table's section would.
    for (const std::int32_t trailer : scan.Trailers)
        NoteSection(document, trailer);
    BuildObjectTable(document);
    std::vector<TPDFXRefEntry>().swap(document.Entries);
    return ChooseTrailer(document, scan);
}

bool PagesComplete(TPDFDocument& document)
{
    TPDFDictionary* root = document.PagesRoot();
    std::set<const TPDFObject*> seen;
    return root && NodeComplete(*root, 0, seen);
}
