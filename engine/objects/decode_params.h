#pragma once

// Decode parameters of one filter, as read from its parameter dictionary;
// each field keeps its default unless the dictionary holds a number for it.
struct TPDFDecodeParams
{
    int Predictor = 1;
    int Colors = 1;
    int BitsPerComponent = 8;
    int Columns = 1;
    int EarlyChange = 1;
};
