#include "engine/objects/byte_stream.h"

std::int64_t DErezaZOZStream::Size()
{
    const std::int64_t position = Seek(0, DErezaZOZSeekOrigin::Current);
    const std::int64_t size = Seek(0, DErezaZOZSeekOrigin::End);
    Seek(position, DErezaZOZSeekOrigin::Beginning);
    return size;
}
