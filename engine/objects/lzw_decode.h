#pragma once

#include "engine/objects/decode_params.h"

#include <array>
#include <string>
#include <string_view>

// LZW decoding with variable code width (9 to 12 bits, most significant bit
// first) and the early-change rule, as used by the LZWDecode filter. With
// Predictor 2 the TIFF predictor is undone on the output.
std::string LzwDecode(std::string_view data, const TPDFDecodeParams& params);

// The state of one LZW decode.
class TPDFLZWDecompressor
{
public:
    TPDFLZWDecompressor(std::string_view data, bool earlyChange);

    std::string Decode();

private:
    static constexpr int ClearCode = 256;
    static constexpr int EndOfData = 257;
    static constexpr int FirstFreeCode = 258;
    static constexpr int InitialWidth = 9;
    static constexpr int MaxWidth = 12;
    static constexpr int TableSize = 4096;

    int ReadCode();
    void ResetWidth();
    void AddEntry(std::string entry);
    void StepWidth();
    void Emit(const std::string& bytes);

    std::string Input;
    std::size_t DataLength;
    std::size_t ReadPosition = 0;
    int BitPosition = 0;
    int Width = InitialWidth;
    bool EarlyChange;
    int NextCode = FirstFreeCode;
    int GrowCode = 0;
    bool TableFull = false;
    std::array<std::string, TableSize> Table;
    std::string Output;
};
