#pragma once

#include "engine/objects/decode_params.h"

#include <string>

// Undoes the TIFF (Predictor 2) or PNG (Predictor 10 and up) predictor on
// inflated data. A trailing partial row is dropped. Raises EPDFDecodeError
// when the row stride comes out as zero; a negative stride gives empty data.
std::string UndoPredictor(std::string data, const TPDFDecodeParams& params);

// Undoes the byte-wise TIFF predictor of LZW data in place: rows of
// Columns x Colors bytes, each byte added to the one Colors bytes before it.
// A trailing partial row is left as it is. Raises EPDFDecodeError when
// Columns or Colors is 0; negative values leave the data unchanged.
void UndoTiffPredictor(std::string& data, const TPDFDecodeParams& params);
