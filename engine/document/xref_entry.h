#pragma once

#include <cstdint>

// One cross-reference entry recorded while loading a document; the writer
// reuses the same records for the table it writes.
struct TPDFXRefEntry
{
    std::int32_t ObjectNumber = 0;
    // 0 for an object stored in an object stream.
    std::int32_t Generation = 0;
    // Byte offset in the file; 0 for an object stored in an object stream.
    std::int32_t Offset = 0;
    // Object number of the containing object stream (compressed entries).
    std::int32_t Container = 0;
    // Index within that object stream (compressed entries).
    std::int32_t StreamIndex = 0;
    // The flags side by side keep the record at 24 bytes; a cross-reference
    // stream may hold hundreds of thousands.
    bool InUse = true;
    bool Compressed = false;
};
