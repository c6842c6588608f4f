#include "engine/objects/ascii85_decode.h"
#include "engine/objects/ascii_hex_decode.h"
#include "engine/objects/decode_params.h"
#include "engine/objects/flate_decode.h"
#include "engine/objects/lzw_decode.h"
#include "engine/objects/pdf_object.h"
#include "engine/objects/predictors.h"

#include <algorithm>
#include <vector>

namespace {

// One filter of a decode chain: its name and its parameter dictionary.
struct TDecodeStep
{
    std::string Name;
    const TPDFDictionary* Params = nullptr;
};

// The filters named by "Filter", in the order they apply. Array elements
// are not resolved; those that are not names are skipped.
std::vector<TDecodeStep> FilterChain(const TPDFDictionary& dict)
{
    std::vector<TDecodeStep> chain;
    TPDFObject* filter = dict.GetValue("Filter", true);
    if (const auto* name = PDFCast<TPDFName>(filter)) {
        chain.push_back({name->NameText()});
    } else if (const auto* list = PDFCast<TPDFArray>(filter)) {
        for (std::int32_t i = 0; i < list->ElementCount(); ++i)
            if (const auto* element = PDFCast<TPDFName>(list->ElementAt(i)))
                chain.push_back({element->NameText()});
    }
    return chain;
}

// "DecodeParms" (or "DP" when that gives nothing): one dictionary for the
// first filter, or an array whose dictionaries belong to the filters at
// the same positions.
void AttachParams(const TPDFDictionary& dict, std::vector<TDecodeStep>& chain)
{
    TPDFObject* parms = dict.GetValue("DecodeParms", true);
    if (!parms)
        parms = dict.GetValue("DP", true);
    if (const auto* single = PDFCast<TPDFDictionary>(parms)) {
        chain.front().Params = single;
    } else if (const auto* list = PDFCast<TPDFArray>(parms)) {
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(list->ElementCount()), chain.size());
        for (std::size_t i = 0; i < count; ++i)
            chain[i].Params =
                PDFCast<TPDFDictionary>(list->ElementAt(static_cast<std::int32_t>(i)));
    }
}

void ReadParam(const TPDFDictionary& params, std::string_view key, int& field)
{
    if (const auto* number = PDFCast<TPDFNumeric>(params.GetValue(key, true)))
        field = number->IntegerValue();
}

TPDFDecodeParams ReadParams(const TPDFDictionary* dict)
{
    TPDFDecodeParams params;
    if (!dict)
        return params;
    ReadParam(*dict, "Predictor", params.Predictor);
    ReadParam(*dict, "Colors", params.Colors);
    ReadParam(*dict, "BitsPerComponent", params.BitsPerComponent);
    ReadParam(*dict, "Columns", params.Columns);
    ReadParam(*dict, "EarlyChange", params.EarlyChange);
    return params;
}

// Filters the engine does not decode (image filters among them) pass the
// data on unchanged.
std::string ApplyFilter(const TDecodeStep& step, std::string data)
{
    const std::string& name = step.Name;
    if (name == "FlateDecode" || name == "Fl") {
        const TPDFDecodeParams params = ReadParams(step.Params);
        std::string inflated = FlateInflate(data);
        if (step.Params && params.Predictor >= 2)
            return UndoPredictor(std::move(inflated), params);
        return inflated;
    }
    if (name == "ASCII85Decode" || name == "A85")
        return Ascii85Decode(data);
    if (name == "ASCIIHexDecode")
        return AsciiHexDecode(data);
    if (name == "LZWDecode")
        return LzwDecode(data, ReadParams(step.Params));
    return data;
}

} // namespace

std::string TPDFStream::DecodedData() const
{
    std::string result(StreamData());
    const TPDFDictionary* dict = StreamDict();
    if (!dict)
        return result;
    std::vector<TDecodeStep> chain = FilterChain(*dict);
    if (chain.empty())
        return result;
    AttachParams(*dict, chain);
    for (const TDecodeStep& step : chain)
        result = ApplyFilter(step, std::move(result));
    return result;
}
