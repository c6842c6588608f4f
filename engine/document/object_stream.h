#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TPDFDocument;
class TPDFStream;

// The decoded form of one object stream, built when an object in it is
// needed and it is not at hand; cached on the stream as its Attachment
// while the document keeps it (see DecodedObjectStream).
struct TPDFObjectStream
{
    // The stream's data after its filters.
    std::string DecodedBytes;
    // The elements of the (object number, offset) pairs at the start of
    // DecodedBytes, read as an array: a number's value, nothing for an element
    // of another kind; empty when they did not read as an array.
    std::vector<std::optional<double>> Header;
    // Where the first object's bytes start in DecodedBytes ("First").
    std::int32_t First = 0;
    // The number of objects in the stream ("N").
    std::int32_t Count = 0;
    // The stream whose Attachment this is.
    TPDFStream* Stream = nullptr;
};

// The document keeps the decoded object streams it used last: at most this
// many decoded bytes beyond the stream in use, and at most this many streams
// (which bounds the searches of the list). Objects are mostly read in number
// order and the objects of one object stream are usually numbered near each
// other, so the last used serve nearly every object; any other is decoded
// again when needed.
constexpr std::size_t MaxKeptObjectStreams = 256;
constexpr std::size_t MaxKeptObjectStreamBytes = 2 * 1024 * 1024;

// The decoded object stream of stream: its Attachment, or a new one that is
// decoded now, attached and kept in the document's ObjectStreams, which lets
// go of the least recently used ones beyond the limits above.
TPDFObjectStream& DecodedObjectStream(TPDFDocument& document, TPDFStream& stream);

// "n g obj\r" followed by the bytes of object `objectNumber` at `index` of
// the object stream; empty when the header does not list that object there.
std::string ObjectStreamText(const TPDFObjectStream& objectStream, std::int32_t objectNumber,
                             std::int32_t generation, std::int32_t index);
