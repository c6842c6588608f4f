#include "engine/writer/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/objects/file_name_text.h"
#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"
#include "engine/writer/temporary_files.h"

namespace {

// The native name of a file (FileNameToText's bytes). A name that has none
// (another unpaired surrogate, a NUL) is refused: a replacement character
// would silently name another file.
std::optional<std::string> NativePath(const std::u16string& name)
{
    std::optional<std::string> path = TextToFileName(name);
    if (path && path->empty()) {
        return std::nullopt;
    }
    return path;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char text[64];
    std::snprintf(text, sizeof text, "%lx-%llx-%x", static_cast<unsigned long>(getpid()), ticks,
                  counter.fetch_add(1));
    return text;
}

// The permission bits the new file may have at most: those of modeSource,
// so that a locked copy of a private file stays private; owner-only when
// modeSource is given but cannot be read.
mode_t PermissionLimit(const std::u16string& modeSource)
{
    if (modeSource.empty()) {
        return 07777;
    }
    const std::optional<std::string> path = NativePath(modeSource);
    struct stat source
    {};
    if (!path || stat(path->c_str(), &source) != 0) {
        return 0600;
    }
    return source.st_mode & 0777;
}

// Creates a file of a name nobody uses yet (mode as open takes it, so the
// umask applies); -1 when none can be made.
int CreateUnique(const std::string& folder, mode_t mode, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/.davova-" + UniqueSuffix() + ".tmp";
        TemporaryFileStarting(path);
        const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        const bool taken = handle < 0 && errno == EEXIST;
        if (handle < 0) {
            TemporaryFileGone(path, false);
        }
        if (!taken) {
            return handle;
        }
    }
    return -1;
}

} // namespace

TReplacementFile::TReplacementFile(const std::u16string& target, const std::u16string& modeSource)
{
    const std::optional<std::string> path = NativePath(target);
    if (!path) {
        throw EFCreateError();
    }
    targetPath_ = *path;
    const mode_t limit = PermissionLimit(modeSource);
    handle_ = CreateUnique(FolderOf(targetPath_), 0666 & limit, temporaryPath_);
    if (handle_ < 0) {
        throw EFCreateError();
    }
    stream_ = std::make_unique<DErezaZOZWideFileStream>(handle_);
    // lstat: a symbolic link is itself the entry replaced; the file it names
    // is neither written nor consulted.
    struct stat existing
    {};
    if (lstat(targetPath_.c_str(), &existing) == 0) {
        if (S_ISREG(existing.st_mode)) {
            fchmod(handle_, existing.st_mode & limit);
        }
        replacesFile_ = S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode);
    }
}

TReplacementFile::~TReplacementFile()
{
    stream_.reset();
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
        TemporaryFileGone(temporaryPath_, false);
    }
}

bool TReplacementFile::Commit()
{
    const bool flushed = !replacesFile_ || fsync(handle_) == 0;
    const bool closed = stream_->Close();
    stream_.reset();
    if (!flushed || !closed || rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        return false;
    }
    TemporaryFileGone(temporaryPath_, true);
    temporaryPath_.clear();
    if (!replacesFile_) {
        return true;
    }
    const int folder = open(FolderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}
