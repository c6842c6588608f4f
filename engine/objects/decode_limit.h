#pragma once

#include <cstddef>
#include <stdexcept>

// Raised while undoing stream filters when the data cannot be decoded at all
// (a predictor row stride of zero) or when decoded output would grow past
// the decoded-size limit. Damaged data that can be partly decoded do not
// raise it; they yield what could be decoded.
class EPDFDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Upper bound, in bytes, on the output of any one filter step. Every decoder
// checks it while its output grows, so hostile input (a small Flate "bomb",
// chained Flate filters, a runaway LZW table) stops with EPDFDecodeError
// instead of exhausting memory. Process-wide; the default is 1 GiB.
constexpr std::size_t DefaultDecodedSizeLimit = std::size_t{1} << 30;

std::size_t DecodedSizeLimit();
void SetDecodedSizeLimit(std::size_t limit);

// Throws EPDFDecodeError when size exceeds DecodedSizeLimit().
void CheckDecodedSize(std::size_t size);
