#pragma once

#include <cstdint>
#include <string>

class TPDFArray;
class TPDFDocument;
class TPDFStream;

// The decoded form of one object stream, built the first time an object in it
// is needed; owned by the document, cached on the stream as its Attachment.
struct TPDFObjectStream {
  // The stream's data after its filters.
  std::string DecodedBytes;
  // The (object number, offset) pairs from the start of DecodedBytes, or
  // nullptr when they did not parse as an array; lives in the document's
  // object store.
  TPDFArray* Header = nullptr;
  // Where the first object's bytes start in DecodedBytes ("First").
  std::int32_t First = 0;
  // The number of objects in the stream ("N").
  std::int32_t Count = 0;
};

// The decoded object stream of stream: its Attachment, or a new one that is
// decoded now, attached and handed to the document's ObjectStreams.
TPDFObjectStream& DecodedObjectStream(TPDFDocument& document, TPDFStream& stream);

// "n g obj\r" followed by the bytes of object `objectNumber` at `index` of
// the object stream; empty when the header does not list that object there.
std::string ObjectStreamText(const TPDFObjectStream& objectStream, std::int32_t objectNumber,
                             std::int32_t generation, std::int32_t index);
