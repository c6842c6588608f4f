#pragma once

#include <string>
#include <utility>

#include "engine/objects/byte_stream.h"

// A stream over bytes held in memory; writing past the end extends them.
class DErezaZOZMemoryStream : public DErezaZOZStream
{
public:
    DErezaZOZMemoryStream() = default;
    explicit DErezaZOZMemoryStream(std::string bytes) : Data(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, DErezaZOZSeekOrigin origin) override;

    const std::string& Bytes() const { return Data; }

private:
    std::string Data;
    std::size_t Offset = 0;
};
