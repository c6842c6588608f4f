#include "engine/writer/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/objects/text_conversions.h"
#include "engine/objects/wide_file_stream.h"

namespace {

// The UTF-8 name of a file. A name that does not survive the round trip (an
// unpaired surrogate, a NUL) has none: a replacement character would silently
// name another file.
std::optional<std::string> NativePath(const std::u16string& name) {
  std::string path = TextToUtf8(name);
  if (path.empty() || path.find('\0') != std::string::npos || Utf8ToText(path) != name) {
    return std::nullopt;
  }
  return path;
}

// Where the new file must end up: the file a symbolic link names, so that
// replacing a linked file keeps the link.
std::string ResolvedTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved)) {
    return resolved;
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  char text[64];
  std::snprintf(text, sizeof text, "%lx-%llx-%x", static_cast<unsigned long>(getpid()), ticks,
                counter.fetch_add(1));
  return text;
}

// Creates a file of a name nobody uses yet; -1 when none can be made.
int CreateUnique(const std::string& folder, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + "/.davova-" + UniqueSuffix() + ".tmp";
    const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0 || errno != EEXIST) {
      return handle;
    }
  }
  return -1;
}

}  // namespace

TReplacementFile::TReplacementFile(const std::u16string& target) {
  const std::optional<std::string> path = NativePath(target);
  if (!path) {
    throw EFCreateError();
  }
  targetPath_ = ResolvedTarget(*path);
  handle_ = CreateUnique(FolderOf(targetPath_), temporaryPath_);
  if (handle_ < 0) {
    throw EFCreateError();
  }
  stream_ = std::make_unique<DErezaZOZWideFileStream>(handle_);
  struct stat existing {};
  if (stat(targetPath_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    fchmod(handle_, existing.st_mode & 07777);
    replacesFile_ = true;
  }
}

TReplacementFile::~TReplacementFile() {
  stream_.reset();
  if (!temporaryPath_.empty()) {
    unlink(temporaryPath_.c_str());
  }
}

bool TReplacementFile::Commit() {
  const bool flushed = !replacesFile_ || fsync(handle_) == 0;
  const bool closed = stream_->Close();
  stream_.reset();
  if (!flushed || !closed || rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
    return false;
  }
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
