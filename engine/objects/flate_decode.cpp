#include "engine/objects/flate_decode.h"

#include "engine/objects/decode_limit.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace {

// Ends the inflate stream whatever way the decoding is left.
class TInflateStream
{
public:
    TInflateStream() { Ok = inflateInit(&Stream) == Z_OK; }
    ~TInflateStream()
    {
        if (Ok)
            inflateEnd(&Stream);
    }
    TInflateStream(const TInflateStream&) = delete;
    TInflateStream& operator=(const TInflateStream&) = delete;

    z_stream Stream{};
    bool Ok = false;
};

// The first buffer holds the input size rounded up to 256 bytes; later
// growth doubles, capped one byte past the limit so that an oversized
// output is noticed without ever allocating more than the limit allows.
std::size_t NextCapacity(std::size_t current, std::size_t inputSize)
{
    const std::size_t limit = DecodedSizeLimit();
    const std::size_t cap = limit < SIZE_MAX ? limit + 1 : limit;
    std::size_t wanted = current == 0 ? (inputSize + 255) / 256 * 256 : current * 2;
    if (wanted < current)
        wanted = SIZE_MAX;
    return std::min(wanted, cap);
}

bool EndsDecoding(int result)
{
    return result == Z_STREAM_END || result == Z_DATA_ERROR || result == Z_NEED_DICT;
}

} // namespace

std::string FlateInflate(std::string_view data)
{
    if (data.empty())
        return {};
    TInflateStream inflater;
    if (!inflater.Ok)
        return {};
    z_stream& z = inflater.Stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    std::size_t inputLeft = data.size();
    std::string out;
    std::size_t produced = 0;
    int result = Z_OK;
    while (!EndsDecoding(result)) {
        if (produced == out.size()) {
            CheckDecodedSize(produced);
            out.resize(NextCapacity(out.size(), data.size()));
        }
        // zlib counts in uInt; feed very large inputs in slices.
        const uInt inSlice = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT32_MAX));
        const uInt outSlice =
            static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT32_MAX));
        z.avail_in = inSlice;
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = outSlice;
        result = inflate(&z, Z_NO_FLUSH);
        const std::size_t consumed = inSlice - z.avail_in;
        const std::size_t yielded = outSlice - z.avail_out;
        inputLeft -= consumed;
        produced += yielded;
        if (result == Z_OK || result == Z_BUF_ERROR) {
            // Input used up with output space to spare: a truncated stream
            // keeps everything it yielded.
            if ((inputLeft == 0 && z.avail_out > 0) || (consumed == 0 && yielded == 0))
                break;
        } else if (!EndsDecoding(result)) {
            return {};
        }
    }
    out.resize(produced);
    CheckDecodedSize(produced);
    return out;
}
