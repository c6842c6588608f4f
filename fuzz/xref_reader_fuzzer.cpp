// Reads the cross-reference data of arbitrary file bytes, as the loader
// does: locate "startxref", read the section chain, and parse every trailer
// it reports.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/document/xref_reader.h"
#include "engine/objects/decode_limit.h"
#include "engine/objects/pdf_structure.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDecodedSizeLimit(std::size_t{64} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    TPDFStructure store;
    TPDFXRefReader reader(file);
    reader.OnEntry = [](std::int32_t, std::int32_t, std::int32_t, char) {};
    reader.OnTrailer = [&store](const std::string& text) { store.ParseObject(text); };
    reader.OnSection = [](std::int32_t) {};
    try {
        reader.ReadSection(reader.LocateStartXRef());
    } catch (const EPDFDecodeError&) {
        // A cross-reference stream that cannot be decoded fails the load.
    }
    return 0;
}
