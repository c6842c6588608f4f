#include "engine/document/indirect_objects.h"

#include <algorithm>
#include <optional>

#include "engine/document/object_stream.h"
#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"
#include "engine/security/object_encryption.h"

namespace {

// Legitimate files nest fetches two or three deep (a stream whose "Length"
// lives in an object stream); a chain of lengths and containers that each
// name the next could otherwise exhaust the stack.
constexpr int MaxFetchDepth = 32;

// Bytes after "stream" or the data that are skipped before the line end.
bool IsBlank(char c)
{
    return c == '\0' || c == '\t' || c == '\f' || c == ' ';
}
bool IsWhitespace(char c)
{
    return IsBlank(c) || c == '\n' || c == '\r';
}
bool IsNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// A compressed slot's text when its container cannot supply it: parses as
// null.
std::string NullObjectText(const TPDFIndObj& slot)
{
    return std::to_string(slot.ObjectNumber) + ' ' + std::to_string(slot.Generation) +
           " obj\rnull\rendobj";
}

std::string CompressedSource(TPDFDocument& document, const TPDFIndObj& slot)
{
    TPDFIndObj* container = document.FindObject(slot.Container);
    auto* stream = PDFCast<TPDFStream>(container ? container->FetchObject() : nullptr);
    if (!stream || stream->StreamDict()->TypeName() != "ObjStm") {
        return NullObjectText(slot);
    }
    std::string text = ObjectStreamText(DecodedObjectStream(document, *stream), slot.ObjectNumber,
                                        slot.Generation, slot.StreamIndex);
    return text.empty() ? NullObjectText(slot) : text;
}

// The slot's text without copying file bytes: a view of FileBytes, or of
// holder for an object kept in an object stream.
std::string_view SourceView(TPDFDocument& document, const TPDFIndObj& slot, std::string& holder)
{
    if (slot.Compressed) {
        holder = CompressedSource(document, slot);
        return holder;
    }
    const std::string_view file(document.FileBytes);
    if (slot.Offset <= 0 || static_cast<std::size_t>(slot.Offset) >= file.size()) {
        return {};
    }
    return file.substr(static_cast<std::size_t>(slot.Offset),
                       static_cast<std::size_t>(std::max(slot.Length, 0)));
}

// The stream's "Length", following a reference to its object.
std::optional<std::int64_t> DeclaredLength(TPDFDocument& document, const TPDFDictionary& dictionary)
{
    TPDFObject* value = dictionary.GetValue("Length", false);
    if (const auto* reference = PDFCast<TPDFIndRef>(value)) {
        TPDFIndObj* slot = document.FindObject(reference->RefNumber());
        value = slot ? slot->FetchObject() : nullptr;
    }
    const auto* number = PDFCast<TPDFNumeric>(value);
    if (!number) {
        return std::nullopt;
    }
    return number->IntegerValue();
}

// Where data whose declared length runs past the object's text really end:
// before the last "endstream" and the line end in front of it.
TStreamDataLocation DataUpToLastEndstream(std::string_view text, std::size_t start)
{
    std::size_t end = text.rfind("endstream");
    if (end == std::string_view::npos || end < start) {
        return {};
    }
    if (end > start && text[end - 1] == '\n')
        --end;
    if (end > start && text[end - 1] == '\r')
        --end;
    return {true, static_cast<std::int32_t>(start + 1), static_cast<std::int32_t>(end - start)};
}

// Whether the "stream" keyword is the next token after the dictionary.
bool StreamKeywordFollows(std::string_view text, std::size_t consumed)
{
    while (consumed < text.size() && IsWhitespace(text[consumed]))
        ++consumed;
    return text.substr(std::min(consumed, text.size())).starts_with("stream");
}

// text is a view of the file's bytes unless inFile is false; a stream found
// there refers to its data where they lie instead of copying them.
TPDFObject* ParseBody(TPDFDocument& document, std::int32_t number, std::string_view text,
                      bool inFile)
{
    TPDFStructure& store = document.ObjectStore;
    const ParsedObject parsed = store.ParseObject(text);
    auto* dictionary = PDFCast<TPDFDictionary>(parsed.Object);
    if (!dictionary) {
        return parsed.Object;
    }
    const TStreamDataLocation location =
        LocateStreamDataAfter(document, text, *dictionary, parsed.Consumed);
    if (!location.Found) {
        if (document.UndelimitedStream == 0 && StreamKeywordFollows(text, parsed.Consumed)) {
            document.UndelimitedStream = number;
        }
        return dictionary;
    }
    // The parsed dictionary becomes the stream's own, so that everything the
    // parse made is reachable from the slot's object.
    if (inFile) {
        return store.NewStreamOverView(dictionary,
                                       ViewBytes(text, location.Start, location.Length));
    }
    return store.NewStreamOver(dictionary, CopyBytes(text, location.Start, location.Length));
}

} // namespace

std::string ObjectSource(TPDFDocument& document, const TPDFIndObj& slot)
{
    std::string holder;
    const std::string_view view = SourceView(document, slot, holder);
    return slot.Compressed ? holder : std::string(view);
}

void LoadObject(TPDFIndObj& slot)
{
    TPDFDocument& document = *slot.Document;
    slot.Loaded = true;
    std::string holder;
    std::string_view text = SourceView(document, slot, holder);
    // The container was decrypted as a whole when it was fetched.
    if (slot.Compressed) {
        slot.Plain = true;
    }
    const std::int32_t number = TextToIntDef(ReadNumberToken(text), 0);
    const std::int32_t generation = TextToIntDef(ReadNumberToken(text), 0);
    TPDFObject* object = nullptr;
    if (number == slot.ObjectNumber && generation == slot.Generation &&
        ReadKeyword(text) == "obj") {
        object = ParseBody(document, number, text, !slot.Compressed);
    }
    if (!object) {
        object = document.ObjectStore.NewNull();
    }
    object->MarkIndirect(number, generation);
    slot.Object = object;
}

void CompleteFetch(TPDFIndObj& slot)
{
    static thread_local int depth = 0;
    if (depth >= MaxFetchDepth) {
        return;
    }
    struct TDepthGuard
    {
        TDepthGuard() { ++depth; }
        ~TDepthGuard() { --depth; }
    } guard;
    if (!slot.Loaded) {
        LoadObject(slot);
    }
    if (!slot.Plain) {
        DecryptOnAccess(slot);
    }
}

std::string_view ReadNumberToken(std::string_view& text)
{
    while (text.size() > 1 && !IsNumberByte(text.front())) {
        text.remove_prefix(1);
    }
    if (text.size() <= 1) {
        return {};
    }
    std::size_t taken = 0;
    while (taken + 1 < text.size() && IsNumberByte(text[taken])) {
        ++taken;
    }
    const std::string_view token = text.substr(0, taken);
    text.remove_prefix(taken);
    return token;
}

std::string_view ReadKeyword(std::string_view& text)
{
    const auto dropWhitespace = [&text] {
        while (text.size() > 1 && IsWhitespace(text.front())) {
            text.remove_prefix(1);
        }
    };
    if (text.size() <= 1) {
        return {};
    }
    dropWhitespace();
    if (text.size() <= 1) {
        return {};
    }
    std::string_view keyword;
    if (text.starts_with("obj(") || text.starts_with("obj<<") || text.starts_with("obj[") ||
        text.starts_with("obj/")) {
        keyword = text.substr(0, 3);
    } else {
        const auto white = std::find_if(text.begin(), text.end(), IsWhitespace);
        if (white != text.end()) {
            keyword = text.substr(0, static_cast<std::size_t>(white - text.begin()));
        }
    }
    text.remove_prefix(keyword.size());
    dropWhitespace();
    return keyword;
}

TStreamDataLocation LocateStreamData(TPDFDocument& document, std::string_view text)
{
    if (text.find("stream") == std::string_view::npos) {
        return {};
    }
    TPDFStructure scratch;
    const ParsedObject parsed = scratch.ParseObject(text);
    const auto* dictionary = PDFCast<TPDFDictionary>(parsed.Object);
    if (!dictionary) {
        return {};
    }
    return LocateStreamDataAfter(document, text, *dictionary, parsed.Consumed);
}

TStreamDataLocation LocateStreamDataAfter(TPDFDocument& document, std::string_view text,
                                          const TPDFDictionary& dictionary, std::size_t consumed)
{
    const std::size_t size = text.size();
    if (consumed > size || size - consumed < 13) {
        return {};
    }
    const std::size_t keyword = text.find("stream", consumed);
    if (keyword == std::string_view::npos) {
        return {};
    }
    std::size_t start = keyword + 6;
    while (start < size && IsBlank(text[start]))
        ++start;
    if (start < size && text[start] == '\r') {
        ++start;
        if (start < size && text[start] == '\n')
            ++start;
    } else if (start < size && text[start] == '\n') {
        ++start;
    } else {
        return {};
    }
    const std::optional<std::int64_t> declared = DeclaredLength(document, dictionary);
    if (!declared) {
        return {};
    }
    const std::int64_t length = std::max<std::int64_t>(*declared, 0);
    auto end = static_cast<std::int64_t>(start) + length;
    if (end > static_cast<std::int64_t>(size)) {
        return DataUpToLastEndstream(text, start);
    }
    // Step over the line end that should follow the data; a final "n" may be
    // the start of "endstream" directly after data one byte too short.
    const auto at = [&](std::int64_t i) {
        return i < static_cast<std::int64_t>(size) ? text[i] : '\x01';
    };
    if (IsBlank(at(end)))
        ++end;
    if (at(end) == 'n')
        --end;
    if (at(end) == '\r')
        ++end;
    if (at(end) == '\n')
        ++end;
    // A length too large by a little ends inside or past "endstream", but
    // still inside the object's text.
    const std::size_t endstream = text.find("endstream", static_cast<std::size_t>(end));
    const std::int64_t declaredEnd = static_cast<std::int64_t>(start) + length;
    if (endstream == std::string_view::npos || static_cast<std::int64_t>(endstream) < declaredEnd) {
        return DataUpToLastEndstream(text, start);
    }
    // Data that stop short of "endstream" are stretched to reach it.
    const std::int64_t stretch = static_cast<std::int64_t>(endstream) - end;
    return {true, static_cast<std::int32_t>(start + 1),
            static_cast<std::int32_t>(length + stretch)};
}
