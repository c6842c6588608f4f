// Undoes stream filters over arbitrary data. The first input bytes choose a
// chain of up to two filters and their decode parameters (negative and zero
// values included); the rest is the stream data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/objects/decode_limit.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

constexpr std::array<std::string_view, 8> FilterNames = {
    "FlateDecode", "Fl", "LZWDecode", "ASCII85Decode", "A85", "ASCIIHexDecode", "DCTDecode", ""};

// The decode parameters, each a signed 16-bit value from the input.
constexpr std::array<std::string_view, 5> ParamKeys = {"Predictor", "Colors", "BitsPerComponent",
                                                       "Columns", "EarlyChange"};
constexpr std::size_t HeaderSize = 1 + 2 * ParamKeys.size();

// A filter chain: name or array of names, with the parameters attached to
// one of the filters either directly or through an array.
void DescribeFilters(TPDFStructure& store, TPDFDictionary& dict, std::uint8_t choice,
                     TPDFDictionary* params)
{
    const std::string_view first = FilterNames[choice & 7];
    const std::string_view second = FilterNames[(choice >> 3) & 7];
    if (second.empty()) {
        dict.SetValue("Filter", store.NewName(std::string(first)));
        if (choice & 0x40)
            dict.SetValue("DecodeParms", params);
        return;
    }
    TPDFArray* names = store.NewArray();
    names->Append(store.NewName(std::string(first)));
    names->Append(store.NewName(std::string(second)));
    dict.SetValue("Filter", names);
    TPDFArray* paramList = store.NewArray();
    if (choice & 0x40)
        paramList->Append(store.NewNull());
    paramList->Append(params);
    dict.SetValue((choice & 0x80) ? "DP" : "DecodeParms", paramList);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Keeps one filter step well below the fuzzer's memory limit; the limit
    // itself is what stops a decompression bomb.
    SetDecodedSizeLimit(std::size_t{64} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeaderSize)
        return 0;
    TPDFStructure store;
    TPDFDictionary* params = store.NewDictionary();
    for (std::size_t i = 0; i < ParamKeys.size(); ++i) {
        const auto value = static_cast<std::int16_t>(data[1 + 2 * i] << 8 | data[2 + 2 * i]);
        params->SetValue(ParamKeys[i], store.NewNumber(value));
    }
    const std::string_view body(reinterpret_cast<const char*>(data) + HeaderSize,
                                size - HeaderSize);
    TPDFStream* stream = store.NewStream(std::string(body));
    DescribeFilters(store, *stream->StreamDict(), data[0], params);
    try {
        stream->DecodedData();
    } catch (const EPDFDecodeError&) {
        // The ordinary failure for data that cannot be decoded or would grow
        // past the limit.
    }
    return 0;
}
