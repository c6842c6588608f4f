#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class DErezaZOZStream;

// Raised when the stream under a TBufferedOutput takes fewer bytes than it
// was given, or cannot tell its position.
class EPDFWriteError : public std::runtime_error
{
public:
    EPDFWriteError() : std::runtime_error("Write error") {}
};

// Collects small writes into large ones and keeps the position of the next
// byte, so that the writer neither issues one system call per table entry nor
// asks the stream where it is.
class TBufferedOutput
{
public:
    // Starts at the stream's current position.
    explicit TBufferedOutput(DErezaZOZStream& stream);
    TBufferedOutput(const TBufferedOutput&) = delete;
    TBufferedOutput& operator=(const TBufferedOutput&) = delete;

    void Write(std::string_view bytes);
    // Hands every collected byte to the stream.
    void Flush();
    // Stream position of the next byte written.
    std::int64_t Position() const { return position_; }

private:
    static constexpr std::size_t Capacity = 1 << 16;

    void WriteThrough(std::string_view bytes);

    DErezaZOZStream& stream_;
    std::string buffer_;
    std::int64_t position_;
};
