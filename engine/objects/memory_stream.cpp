#include "engine/objects/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

std::size_t DErezaZOZMemoryStream::Read(void* buffer, std::size_t count)
{
    if (Offset >= Data.size()) {
        return 0;
    }
    const std::size_t n = std::min(count, Data.size() - Offset);
    std::memcpy(buffer, Data.data() + Offset, n);
    Offset += n;
    return n;
}

// Writing past the end fills the gap with zero bytes.
std::size_t DErezaZOZMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0 || count > Data.max_size() - Offset) {
        return 0;
    }
    if (Data.size() < Offset + count) {
        Data.resize(Offset + count);
    }
    std::memcpy(Data.data() + Offset, buffer, count);
    Offset += count;
    return count;
}

std::int64_t DErezaZOZMemoryStream::Seek(std::int64_t offset, DErezaZOZSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == DErezaZOZSeekOrigin::Current) {
        base = static_cast<std::int64_t>(Offset);
    } else if (origin == DErezaZOZSeekOrigin::End) {
        base = static_cast<std::int64_t>(Data.size());
    }
    if (offset < -base || offset > std::numeric_limits<std::int64_t>::max() - base) {
        return -1;
    }
    Offset = static_cast<std::size_t>(base + offset);
    return static_cast<std::int64_t>(Offset);
}
