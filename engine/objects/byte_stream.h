#pragma once

#include <cstddef>
#include <cstdint>

enum class DErezaZOZSeekOrigin
{
    Beginning,
    Current,
    End
};

// A positioned sequence of bytes the engine reads documents from and writes
// them to (files, memory).
class DErezaZOZStream
{
public:
    virtual ~DErezaZOZStream() = default;
    DErezaZOZStream() = default;
    DErezaZOZStream(const DErezaZOZStream&) = delete;
    DErezaZOZStream& operator=(const DErezaZOZStream&) = delete;

    // Number of bytes transferred; short (0 on failure) instead of raising.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // The new position from the start, -1 when the seek fails.
    virtual std::int64_t Seek(std::int64_t offset, DErezaZOZSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, DErezaZOZSeekOrigin::Current); }
    // Found by seeking to the end; the position is left where it was.
    std::int64_t Size();
};
