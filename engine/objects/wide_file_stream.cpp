#include "engine/objects/wide_file_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/objects/file_name_text.h"
#include "engine/objects/text_conversions.h"

namespace {

// The native form of a file name: UTF-8, with the bytes that are not valid
// UTF-8 carried as lone surrogates (FileNameToText). A name the file system
// cannot hold as given (another unpaired surrogate, a NUL unit) has none:
// replacing the unit would silently name a different file.
std::optional<std::string> NativeName(const std::u16string& name)
{
    return TextToFileName(name);
}

// open(2) flags for a mode, nothing when the mode is invalid. Sharing has no
// POSIX counterpart: it is checked for validity and otherwise ignored.
std::optional<int> OpenFlags(std::uint16_t mode)
{
    if (mode == ModeCreate) {
        return O_RDWR | O_CREAT | O_TRUNC;
    }
    const int access = mode & 0x3;
    const int sharing = (mode >> 4) & 0xF;
    if (access == 3 || sharing > 4) {
        return std::nullopt;
    }
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
    return kAccess[access];
}

bool IsDirectory(int fd)
{
    struct stat info
    {};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// Matches a file name against a pattern of literal bytes, "*" (any run) and
// "?" (any one byte).
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool IsRegularEntry(const std::string& path)
{
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The first entry of the folder (in byte order of the names) matching the
// last component of path, as a full path.
std::optional<std::string> FirstWildcardMatch(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.find('/') != std::string::npos || folder.find_first_of("*?") != std::string::npos) {
        return std::nullopt;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != ".." && WildcardMatch(pattern, entryName)) {
            matches.emplace_back(entryName);
        }
    }
    closedir(dir);
    if (matches.empty()) {
        return std::nullopt;
    }
    const std::string& first = *std::min_element(matches.begin(), matches.end());
    return slash == std::string::npos ? first : folder + first;
}

} // namespace

DErezaZOZWideFileStream::~DErezaZOZWideFileStream()
{
    Close();
}

bool DErezaZOZWideFileStream::Close()
{
    if (Handle < 0) {
        return true;
    }
    const int handle = Handle;
    Handle = -1;
    return close(handle) == 0;
}

// Regular files may still deliver fewer bytes than asked per call (signals,
// very large counts): keep going until everything is moved, the end is
// reached or the call fails.
std::size_t DErezaZOZWideFileStream::Read(void* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, 1u << 30);
        const ssize_t n = read(Handle, static_cast<char*>(buffer) + done, chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t DErezaZOZWideFileStream::Write(const void* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, 1u << 30);
        const ssize_t n = write(Handle, static_cast<const char*>(buffer) + done, chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    Written += done;
    StartWriteBack();
    return done;
}

// A large file is handed to the disk piece by piece while it is written, so
// that a flush at the end waits for its last piece rather than for all of it.
// Only a hint: where the system cannot, the flush does all the work.
void DErezaZOZWideFileStream::StartWriteBack()
{
#ifdef __linux__
    constexpr std::uint64_t Piece = std::uint64_t{8} << 20;
    if (Written - WrittenBack < Piece) {
        return;
    }
    const off_t position = lseek(Handle, 0, SEEK_CUR);
    if (position >= 0) {
        sync_file_range(Handle, 0, position, SYNC_FILE_RANGE_WRITE);
    }
    WrittenBack = Written;
#endif
}

std::int64_t DErezaZOZWideFileStream::Seek(std::int64_t offset, DErezaZOZSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == DErezaZOZSeekOrigin::Current) {
        whence = SEEK_CUR;
    } else if (origin == DErezaZOZSeekOrigin::End) {
        whence = SEEK_END;
    }
    return lseek(Handle, static_cast<off_t>(offset), whence);
}

std::unique_ptr<DErezaZOZWideFileStream> OpenWideFileStream(const std::u16string& name,
                                                            std::uint16_t mode)
{
    const std::optional<int> flags = OpenFlags(mode);
    const std::optional<std::string> path = NativeName(name);
    if (!flags || !path) {
        throw EFCreateError();
    }
    const int fd = open(path->c_str(), *flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw EFCreateError();
    }
    auto stream = std::make_unique<DErezaZOZWideFileStream>(fd);
    if (IsDirectory(fd)) {
        throw EFCreateError();
    }
    return stream;
}

bool WideFileExists(const std::u16string& name)
{
    const std::optional<std::string> path = NativeName(name);
    if (!path || path->empty()) {
        return false;
    }
    struct stat info
    {};
    if (stat(path->c_str(), &info) == 0) {
        return !S_ISDIR(info.st_mode);
    }
    if (path->find_first_of("*?") == std::string::npos) {
        return false;
    }
    const std::optional<std::string> match = FirstWildcardMatch(*path);
    return match && IsRegularEntry(*match);
}

bool WideDeleteFile(const std::u16string& name)
{
    const std::optional<std::string> path = NativeName(name);
    return path && unlink(path->c_str()) == 0;
}
