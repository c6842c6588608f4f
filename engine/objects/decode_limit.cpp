#include "engine/objects/decode_limit.h"

namespace {
std::size_t CurrentLimit = DefaultDecodedSizeLimit;
}

std::size_t DecodedSizeLimit()
{
    return CurrentLimit;
}

void SetDecodedSizeLimit(std::size_t limit)
{
    CurrentLimit = limit;
}

void CheckDecodedSize(std::size_t size)
{
    if (size > CurrentLimit)
        throw EPDFDecodeError("Decoded stream exceeds the size limit");
}
