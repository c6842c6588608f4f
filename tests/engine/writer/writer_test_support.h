#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/memory_stream.h"

// The parts of a file the writer produced, found from its end the way a
// reader finds them: "startxref", the table it points at, the trailer.
struct TWrittenFile
{
    std::int64_t StartXRef = -1;
    // Entry lines with their line ends, in number order.
    std::vector<std::string> Entries;
    std::string Trailer;
};

inline TWrittenFile Dissect(const std::string& bytes)
{
    TWrittenFile file;
    const std::size_t start = bytes.rfind("startxref\n");
    if (start == std::string::npos)
        throw std::runtime_error("no startxref");
    file.StartXRef = std::stoll(bytes.substr(start + 10));
    std::size_t at = static_cast<std::size_t>(file.StartXRef);
    if (bytes.compare(at, 7, "xref\n0 ") != 0)
        throw std::runtime_error("no table at startxref");
    at += 7;
    const std::size_t count = std::stoul(bytes.substr(at));
    at = bytes.find('\n', at) + 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = bytes.find('\n', at) + 1;
        file.Entries.push_back(bytes.substr(at, end - at));
        at = end;
    }
    if (bytes.compare(at, 8, "trailer\n") != 0)
        throw std::runtime_error("no trailer after the table");
    file.Trailer = bytes.substr(at + 8, start - at - 8);
    return file;
}

// A memory stream that takes only the first Limit bytes, as a full disk does.
class TFailingStream : public DErezaZOZMemoryStream
{
public:
    explicit TFailingStream(std::size_t limit) : Limit(limit) {}
    std::size_t Write(const void* buffer, std::size_t count) override
    {
        if (Bytes().size() + count > Limit)
            return 0;
        ++Calls;
        return DErezaZOZMemoryStream::Write(buffer, count);
    }
    std::size_t Limit;
    int Calls = 0;
};

// A stream that counts what it is given and reports positions from Start on,
// as a file already holding that many bytes would.
class TFarStream : public DErezaZOZStream
{
public:
    explicit TFarStream(std::int64_t start) : Start(start) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override
    {
        Written += static_cast<std::int64_t>(count);
        return count;
    }
    std::int64_t Seek(std::int64_t offset, DErezaZOZSeekOrigin) override
    {
        return offset == 0 ? Start + Written : -1;
    }
    std::int64_t Start;
    std::int64_t Written = 0;
};
