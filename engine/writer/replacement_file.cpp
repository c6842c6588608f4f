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

// A file without a name in folder (mode as open takes it); -1 where the
// system or the file system cannot make one.
int CreateUnnamed(const std::string& folder, mode_t mode)
{
#ifdef O_TMPFILE
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)mode;
    return -1;
#endif
}

// Gives the unnamed file open as handle the name path; false (nothing
// linked) when path exists already or the link fails.
bool LinkUnnamed(int handle, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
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
    // lstat: a symbolic link is itself the entry replaced; the file it names
    // is neither written nor consulted.
    struct stat existing
    {};
    const bool targetExists = lstat(targetPath_.c_str(), &existing) == 0;
    if (!targetExists) {
        handle_ = CreateUnnamed(FolderOf(targetPath_), 0666 & limit);
        unnamed_ = handle_ < 0 ? -1 : fcntl(handle_, F_DUPFD_CLOEXEC, 0);
        if (handle_ >= 0 && unnamed_ < 0) {
            close(handle_);
            handle_ = -1;
        }
    }
    if (handle_ < 0) {
        handle_ = CreateUnique(FolderOf(targetPath_), 0666 & limit, temporaryPath_);
    }
    if (handle_ < 0) {
        throw EFCreateError();
    }
    stream_ = std::make_unique<DErezaZOZWideFileStream>(handle_);
    if (targetExists) {
        if (S_ISREG(existing.st_mode)) {
            fchmod(handle_, existing.st_mode & limit);
        }
        replacesFile_ = S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode);
    }
}

TReplacementFile::~TReplacementFile()
{
    stream_.reset();
    if (unnamed_ >= 0) {
        close(unnamed_);
    }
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
    if (!flushed || !closed) {
        return false;
    }
    if (unnamed_ >= 0) {
        return CommitUnnamed();
    }
    if (rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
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

bool TReplacementFile::CommitUnnamed()
{
    const bool linked = LinkUnnamed(unnamed_, targetPath_);
    if (linked || errno != EEXIST) {
        close(unnamed_);
        unnamed_ = -1;
        if (linked) {
            TemporaryFileGone(targetPath_, true);
        }
        return linked;
    }
    // A file appeared at the target since the start: it is replaced, as a
    // named temporary file would have replaced it, by way of a name of ours.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath_ = FolderOf(targetPath_) + "/.davova-" + UniqueSuffix() + ".tmp";
        TemporaryFileStarting(temporaryPath_);
        if (LinkUnnamed(unnamed_, temporaryPath_)) {
            break;
        }
        TemporaryFileGone(temporaryPath_, false);
        temporaryPath_.clear();
        if (errno != EEXIST) {
            break;
        }
    }
    close(unnamed_);
    unnamed_ = -1;
    if (temporaryPath_.empty() || rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
        return false;
    }
    TemporaryFileGone(temporaryPath_, true);
    temporaryPath_.clear();
    return true;
}
