#include "engine/writer/buffered_output.h"

#include "engine/objects/byte_stream.h"

TBufferedOutput::TBufferedOutput(DErezaZOZStream& stream)
    : stream_(stream), position_(stream.Position())
{
    if (position_ < 0) {
        throw EPDFWriteError();
    }
    buffer_.reserve(Capacity);
}

// Large pieces (stream data) go straight to the stream once the bytes before
// them are out, instead of being copied through the buffer.
void TBufferedOutput::Write(std::string_view bytes)
{
    if (buffer_.size() + bytes.size() > Capacity) {
        Flush();
        if (bytes.size() >= Capacity) {
            WriteThrough(bytes);
            return;
        }
    }
    buffer_ += bytes;
    position_ += static_cast<std::int64_t>(bytes.size());
}

void TBufferedOutput::Flush()
{
    const std::string_view pending = buffer_;
    if (!pending.empty() && stream_.Write(pending.data(), pending.size()) != pending.size()) {
        throw EPDFWriteError();
    }
    buffer_.clear();
}

void TBufferedOutput::WriteThrough(std::string_view bytes)
{
    if (stream_.Write(bytes.data(), bytes.size()) != bytes.size()) {
        throw EPDFWriteError();
    }
    position_ += static_cast<std::int64_t>(bytes.size());
}
