#pragma once

#include <memory>
#include <string>

class DErezaZOZWideFileStream;

// A new file that replaces a target file only when it is complete: it is
// created under a fresh hidden name (".davova-" and random characters) in the
// target's folder, and Commit flushes it to disk and renames it over the
// target in one step. A target that is a symbolic link is replaced where the
// link points, and an existing target's permission bits are kept. Until then the target is
// untouched; a file that is never committed is removed when this object
// goes away.
class TReplacementFile {
 public:
  // Creates the temporary file; raises EFCreateError when it cannot be made.
  explicit TReplacementFile(const std::u16string& target);
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // The temporary file, positioned at its start; valid until Commit.
  DErezaZOZWideFileStream& Stream() { return *stream_; }
  // Flushes, closes and renames the file over the target; false (the
  // temporary file removed, the target untouched) when any of it fails.
  bool Commit();

 private:
  std::string targetPath_;
  std::string temporaryPath_;
  int handle_ = -1;
  std::unique_ptr<DErezaZOZWideFileStream> stream_;
};
