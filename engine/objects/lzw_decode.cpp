#include "engine/objects/lzw_decode.h"

#include "engine/objects/decode_limit.h"
#include "engine/objects/predictors.h"

TPDFLZWDecompressor::TPDFLZWDecompressor(std::string_view data, bool earlyChange)
    : Input(data), DataLength(data.size()), EarlyChange(earlyChange)
{
    // Three zero bytes let a code straddle the end of the data; its missing
    // bits read as zeros.
    Input.append(3, '\0');
    for (int i = 0; i < ClearCode; ++i)
        Table[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>(i));
    ResetWidth();
}

void TPDFLZWDecompressor::ResetWidth()
{
    Width = InitialWidth;
    GrowCode = (1 << Width) - (EarlyChange ? 2 : 1);
}

// Once no bit of the data itself is left, the code stream has ended, with
// or without an end-of-data code.
int TPDFLZWDecompressor::ReadCode()
{
    if (ReadPosition >= DataLength)
        return EndOfData;
    int code = 0;
    for (int bit = 0; bit < Width; ++bit) {
        const auto byte = static_cast<unsigned char>(Input[ReadPosition]);
        code = (code << 1) | ((byte >> (7 - BitPosition)) & 1);
        if (++BitPosition == 8) {
            BitPosition = 0;
            ++ReadPosition;
        }
    }
    return code;
}

void TPDFLZWDecompressor::StepWidth()
{
    if (NextCode == GrowCode && Width < MaxWidth) {
        ++Width;
        GrowCode = (1 << Width) - (EarlyChange ? 2 : 1);
    }
    if (NextCode < TableSize - 1)
        ++NextCode;
}

// A full table takes no more entries until the next clear code, so no
// entry can grow without bound.
void TPDFLZWDecompressor::AddEntry(std::string entry)
{
    if (TableFull)
        return;
    if (NextCode == TableSize - 1)
        TableFull = true;
    Table[static_cast<std::size_t>(NextCode)] = std::move(entry);
}

void TPDFLZWDecompressor::Emit(const std::string& bytes)
{
    CheckDecodedSize(Output.size() + bytes.size());
    Output += bytes;
}

std::string TPDFLZWDecompressor::Decode()
{
    int code = ReadCode();
    if (code == ClearCode)
        code = ReadCode();
    if (code == EndOfData)
        return Output;
    Emit(Table[static_cast<std::size_t>(code)]);
    int previous = code;
    while ((code = ReadCode()) != EndOfData) {
        if (code == ClearCode) {
            ResetWidth();
            NextCode = EndOfData;
            TableFull = false;
            continue;
        }
        const std::string& prior = Table[static_cast<std::size_t>(previous)];
        if (code < NextCode || TableFull) {
            const std::string& entry = Table[static_cast<std::size_t>(code)];
            Emit(entry);
            if (!entry.empty())
                AddEntry(prior + entry[0]);
        } else {
            std::string pending = prior;
            if (!prior.empty())
                pending += prior[0];
            Emit(pending);
            AddEntry(std::move(pending));
        }
        StepWidth();
        previous = code;
    }
    return std::move(Output);
}

std::string LzwDecode(std::string_view data, const TPDFDecodeParams& params)
{
    TPDFLZWDecompressor decompressor(data, params.EarlyChange == 1);
    std::string out = decompressor.Decode();
    if (params.Predictor == 2)
        UndoTiffPredictor(out, params);
    return out;
}
