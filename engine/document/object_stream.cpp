#include "engine/document/object_stream.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

// A direct number entry of the stream dictionary, else 0.
std::int32_t DirectInteger(const TPDFDictionary& dictionary, std::string_view key)
{
    const auto* number = PDFCast<TPDFNumeric>(dictionary.GetValue(key, false));
    return number ? number->IntegerValue() : 0;
}

// The header read as the array "[ " + its bytes + " ]", in a store of its
// own: only the numbers' values are kept, so the objects of the parse need
// not live as long as the document.
std::vector<std::optional<double>> ReadHeader(std::string_view decoded, std::int32_t first)
{
    const std::size_t headerLength = static_cast<std::size_t>(std::max(first, 0));
    std::string headerText = "[ ";
    headerText += decoded.substr(0, std::min(headerLength, decoded.size()));
    headerText += " ]";
    TPDFStructure scratch;
    const auto* array = PDFCast<TPDFArray>(scratch.ParseObject(headerText).Object);
    std::vector<std::optional<double>> header;
    if (!array) {
        return header;
    }
    header.reserve(static_cast<std::size_t>(array->ElementCount()));
    for (std::int32_t i = 0; i < array->ElementCount(); ++i) {
        const auto* number = PDFCast<TPDFNumeric>(array->ElementAt(i));
        header.push_back(number ? std::optional<double>(number->NumberValue()) : std::nullopt);
    }
    return header;
}

// Makes the kept object stream at position i the most recently used one.
void MarkUsed(std::vector<std::unique_ptr<TPDFObjectStream>>& kept, std::size_t i)
{
    std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i),
                kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
}

// Lets go of the least recently used object streams until `adding` more
// decoded bytes and one more stream fit the limits.
void MakeRoom(std::vector<std::unique_ptr<TPDFObjectStream>>& kept, std::size_t adding)
{
    std::size_t bytes = adding;
    for (const auto& objectStream : kept) {
        bytes += objectStream->DecodedBytes.size();
    }
    std::size_t drop = 0;
    while (drop < kept.size() &&
           (kept.size() - drop >= MaxKeptObjectStreams || bytes > MaxKeptObjectStreamBytes)) {
        bytes -= kept[drop]->DecodedBytes.size();
        kept[drop]->Stream->SetAttachment(nullptr);
        ++drop;
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(drop));
}

} // namespace

TPDFObjectStream& DecodedObjectStream(TPDFDocument& document, TPDFStream& stream)
{
    auto& kept = document.ObjectStreams;
    if (TPDFObjectStream* cached = stream.Attachment()) {
        // Searched from the most recently used end, where it nearly always is.
        const auto found = std::find_if(kept.rbegin(), kept.rend(), [cached](const auto& entry) {
            return entry.get() == cached;
        });
        if (found != kept.rend()) {
            MarkUsed(kept, kept.size() - 1 - static_cast<std::size_t>(found - kept.rbegin()));
        }
        return *cached;
    }
    auto objectStream = std::make_unique<TPDFObjectStream>();
    const TPDFDictionary& dictionary = *stream.StreamDict();
    objectStream->First = DirectInteger(dictionary, "First");
    objectStream->Count = DirectInteger(dictionary, "N");
    objectStream->DecodedBytes = stream.DecodedData();
    objectStream->Header = ReadHeader(objectStream->DecodedBytes, objectStream->First);
    objectStream->Stream = &stream;
    MakeRoom(kept, objectStream->DecodedBytes.size());
    kept.push_back(std::move(objectStream));
    stream.SetAttachment(kept.back().get());
    return *kept.back();
}

std::string ObjectStreamText(const TPDFObjectStream& objectStream, std::int32_t objectNumber,
                             std::int32_t generation, std::int32_t index)
{
    const std::int64_t count = objectStream.Count;
    const auto& header = objectStream.Header;
    if (objectStream.First <= 0 || count <= 0 || index < 0 || index >= count ||
        static_cast<std::int64_t>(header.size()) < 2 * count) {
        return {};
    }
    const std::size_t at = 2 * static_cast<std::size_t>(index);
    const std::optional<double>& listed = header[at];
    const std::optional<double>& start = header[at + 1];
    if (!listed || *listed != objectNumber || !start) {
        return {};
    }
    const std::string& decoded = objectStream.DecodedBytes;
    const std::int32_t startOffset = TPDFNumeric::RoundToInteger(*start);
    std::int64_t end = static_cast<std::int64_t>(decoded.size());
    if (index < count - 1 && header[at + 3]) {
        end = TPDFNumeric::RoundToInteger(*header[at + 3]);
    }
    const std::int64_t from = std::int64_t{objectStream.First} + startOffset;
    return std::to_string(objectNumber) + ' ' + std::to_string(generation) + " obj\r" +
           CopyBytes(decoded, from + 1, end - startOffset);
}
