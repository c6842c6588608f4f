#include "engine/document/object_stream.h"

#include <memory>

#include "engine/document/pdf_document.h"
#include "engine/objects/number_conversions.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

// A direct number entry of the stream dictionary, else 0.
std::int32_t DirectInteger(const TPDFDictionary& dictionary, std::string_view key) {
  const auto* number = PDFCast<TPDFNumeric>(dictionary.GetValue(key, false));
  return number ? number->IntegerValue() : 0;
}

const TPDFNumeric* NumberAt(const TPDFArray& array, std::int64_t i) {
  return PDFCast<TPDFNumeric>(array.ElementAt(static_cast<std::int32_t>(i)));
}

}  // namespace

TPDFObjectStream& DecodedObjectStream(TPDFDocument& document, TPDFStream& stream) {
  if (TPDFObjectStream* cached = stream.Attachment()) {
    return *cached;
  }
  auto objectStream = std::make_unique<TPDFObjectStream>();
  const TPDFDictionary& dictionary = *stream.StreamDict();
  objectStream->First = DirectInteger(dictionary, "First");
  objectStream->Count = DirectInteger(dictionary, "N");
  objectStream->DecodedBytes = stream.DecodedData();
  const std::string_view decoded(objectStream->DecodedBytes);
  const std::size_t headerLength = static_cast<std::size_t>(std::max(objectStream->First, 0));
  std::string headerText = "[ ";
  headerText += decoded.substr(0, std::min(headerLength, decoded.size()));
  headerText += " ]";
  objectStream->Header = PDFCast<TPDFArray>(document.ObjectStore.ParseObject(headerText).Object);
  stream.SetAttachment(objectStream.get());
  document.ObjectStreams.push_back(std::move(objectStream));
  return *document.ObjectStreams.back();
}

std::string ObjectStreamText(const TPDFObjectStream& objectStream, std::int32_t objectNumber,
                             std::int32_t generation, std::int32_t index) {
  const std::int64_t count = objectStream.Count;
  const TPDFArray* header = objectStream.Header;
  if (objectStream.First <= 0 || count <= 0 || index < 0 || index >= count || !header ||
      header->ElementCount() < 2 * count) {
    return {};
  }
  const TPDFNumeric* listed = NumberAt(*header, 2 * std::int64_t{index});
  const TPDFNumeric* start = NumberAt(*header, 2 * std::int64_t{index} + 1);
  if (!listed || listed->NumberValue() != objectNumber || !start) {
    return {};
  }
  const std::string& decoded = objectStream.DecodedBytes;
  std::int64_t end = static_cast<std::int64_t>(decoded.size());
  if (index < count - 1) {
    if (const TPDFNumeric* next = NumberAt(*header, 2 * std::int64_t{index} + 3)) {
      end = next->IntegerValue();
    }
  }
  const std::int64_t from = std::int64_t{objectStream.First} + start->IntegerValue();
  return std::to_string(objectNumber) + ' ' + std::to_string(generation) + " obj\r" +
         CopyBytes(decoded, from + 1, end - start->IntegerValue());
}
