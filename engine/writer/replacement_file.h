#pragma once

#include <memory>
#include <string>

class DErezaZOZWideFileStream;

// A new file that replaces a target file only when it is complete. Where no
// file is at the target yet and the file system supports it, the new file
// has no name until Commit links it into place, so a writer killed at any
// moment (SIGKILL included) leaves nothing behind; should a file appear at
// the target meanwhile, it is replaced as below. Otherwise the new file is
// created under a fresh hidden name (".davova-" and random characters) in the
// target's folder, and Commit renames it over the target in one step. When
// it replaces an existing file, Commit first flushes it to disk, so that a
// crash leaves the old file or the new one, never a damaged one; a new file
// is not flushed (nothing existing is at stake, and a flush per file would
// dominate the time of a batch of small files: callers flush the file
// system once at the end). A target that is a symbolic link is itself
// replaced by the new file: the file it points to is never written, so a
// link planted in an output folder cannot redirect the write. The new
// file's permission bits are never wider than modeSource's (the file it is
// made from) nor, when it replaces a regular file, than that file's; the
// umask applies. Until then the target is untouched; a file that is never
// committed is removed when this object goes away. Every temporary file is
// announced to the temporary-file watcher (temporary_files.h).
class TReplacementFile
{
public:
    // Creates the temporary file; raises EFCreateError when it cannot be made.
    // An empty modeSource sets no limit beyond the umask.
    explicit TReplacementFile(const std::u16string& target, const std::u16string& modeSource = {});
    ~TReplacementFile();
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    // The new file, positioned at its start; valid until Commit.
    DErezaZOZWideFileStream& Stream() { return *stream_; }
    // Flushes (when replacing), closes and renames the file over the target;
    // false (the temporary file removed, the target untouched) when any of it
    // fails.
    bool Commit();

private:
    // Commit of a file made without a name.
    bool CommitUnnamed();

    std::string targetPath_;
    std::string temporaryPath_;
    int handle_ = -1;
    // A second descriptor of a file made without a name, which keeps it
    // alive from Close until it is linked into place; -1 for a named file.
    int unnamed_ = -1;
    bool replacesFile_ = false;
    std::unique_ptr<DErezaZOZWideFileStream> stream_;
};
