#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/objects/byte_stream.h"

// Raised when a file cannot be opened or created, or the open mode is invalid.
class EFCreateError : public std::runtime_error
{
public:
    EFCreateError() : std::runtime_error("Error") {}
};

// Open mode that creates the file (truncating an existing one) for reading
// and writing. Every other mode opens an existing file: bits 0-1 the access
// (0 read, 1 write, 2 read and write), bits 4-7 the sharing (0-4).
inline constexpr std::uint16_t ModeCreate = 0xFFFF;

// A file opened by UTF-16 name; closes the file when destroyed.
class DErezaZOZWideFileStream : public DErezaZOZStream
{
public:
    // Takes ownership of an open file descriptor.
    explicit DErezaZOZWideFileStream(int handle) : Handle(handle) {}
    ~DErezaZOZWideFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, DErezaZOZSeekOrigin origin) override;
    // Closes the file now; false when the system reports an error (some file
    // systems report failed writes only here). Later reads and writes fail.
    bool Close();

private:
    void StartWriteBack();

    int Handle = -1;
    std::uint64_t Written = 0;
    std::uint64_t WrittenBack = 0;
};

// Raises EFCreateError when the file cannot be opened or created or the mode
// is invalid.
std::unique_ptr<DErezaZOZWideFileStream> OpenWideFileStream(const std::u16string& name,
                                                            std::uint16_t mode);
// True when the name (which may hold the wildcards * and ?) matches an entry
// that is not a directory; the first match decides.
bool WideFileExists(const std::u16string& name);
// True when the file was deleted.
bool WideDeleteFile(const std::u16string& name);
