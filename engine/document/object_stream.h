#pragma once

#include <cstdint>
#include <string>

class TPDFArray;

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
