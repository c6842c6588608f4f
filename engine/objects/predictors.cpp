#include "engine/objects/predictors.h"

#include "engine/objects/decode_limit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

enum TRowType : int
{
    RowNone = 0,
    RowSub = 1,
    RowUp = 2,
    RowAverage = 3,
    RowPaeth = 4
};

struct TRowLayout
{
    std::int64_t BytesPerPixel;
    std::int64_t RowBytes;
    std::int64_t Stride;
    // The row size does not fit in 64 bits: no row fits in any data.
    bool Oversized;
};

TRowLayout LayoutOf(const TPDFDecodeParams& params)
{
    const std::int64_t bits = std::int64_t{params.BitsPerComponent};
    const std::int64_t colors = std::int64_t{params.Colors};
    const bool png = params.Predictor >= 10;
    std::int64_t bpp = bits * colors / 8;
    if (bpp < 1)
        bpp = 1;
    if (png && bits == 4 && colors == 3)
        bpp = 2;
    std::int64_t rowBits = 0;
    if (__builtin_mul_overflow(bits * colors, std::int64_t{params.Columns}, &rowBits))
        return {bpp, 0, 0, true};
    // Round up towards positive infinity, also for negative products.
    const std::int64_t rowBytes = rowBits / 8 + (rowBits % 8 > 0 ? 1 : 0);
    return {bpp, rowBytes, png ? rowBytes + 1 : rowBytes, false};
}

std::uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Decodes one row in place; above is the previous decoded row or null.
void UndoRow(int type, std::uint8_t* row, const std::uint8_t* above, std::int64_t length,
             std::int64_t bpp)
{
    for (std::int64_t i = 0; i < length; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = above ? above[i] : 0;
        const int upperLeft = above && i >= bpp ? above[i - bpp] : 0;
        switch (type) {
        case RowSub:
            if (i >= bpp)
                row[i] = static_cast<std::uint8_t>(row[i] + left);
            break;
        case RowUp:
            row[i] = static_cast<std::uint8_t>(row[i] + up);
            break;
        case RowAverage:
            row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
            break;
        case RowPaeth:
            row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, up, upperLeft));
            break;
        default:
            return;
        }
    }
}

} // namespace

std::string UndoPredictor(std::string data, const TPDFDecodeParams& params)
{
    const TRowLayout layout = LayoutOf(params);
    if (layout.Oversized)
        return {};
    if (layout.Stride == 0)
        throw EPDFDecodeError("Predictor row stride is zero");
    if (layout.Stride < 0)
        return {};
    const bool png = params.Predictor >= 10;
    const std::int64_t rows = static_cast<std::int64_t>(data.size()) / layout.Stride;
    std::string out(static_cast<std::size_t>(rows * layout.RowBytes), '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* in = reinterpret_cast<const std::uint8_t*>(data.data());
    const int fixedType = params.Predictor == 2 ? RowSub : RowNone;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::uint8_t* source = in + r * layout.Stride;
        const int type = png ? source[0] : fixedType;
        std::uint8_t* row = bytes + r * layout.RowBytes;
        std::copy(source + (png ? 1 : 0), source + layout.Stride, row);
        UndoRow(type, row, r > 0 ? row - layout.RowBytes : nullptr, layout.RowBytes,
                layout.BytesPerPixel);
    }
    return out;
}

void UndoTiffPredictor(std::string& data, const TPDFDecodeParams& params)
{
    if (params.Columns == 0 || params.Colors == 0)
        throw EPDFDecodeError("Predictor with zero columns or colors");
    if (params.Columns < 0 || params.Colors < 0)
        return;
    const std::int64_t colors = params.Colors;
    const std::int64_t rowBytes = std::int64_t{params.Columns} * colors;
    const std::int64_t rows = static_cast<std::int64_t>(data.size()) / rowBytes;
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    for (std::int64_t r = 0; r < rows; ++r) {
        std::uint8_t* row = bytes + r * rowBytes;
        for (std::int64_t i = colors; i < rowBytes; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
    }
}
