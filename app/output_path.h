#pragma once

#include <string>

// The file-name part of a path: everything after the last separator ("/" on
// POSIX; "\" or ":" on Windows).
std::u16string FileNamePart(const std::u16string& path);

// The file-name part without its last extension: everything from the last
// "." on is dropped, so "report.v2.pdf" gives "report.v2" and ".hidden" gives
// an empty base.
std::u16string BaseNameWithoutExtension(const std::u16string& path);

// folder + native separator + base name + Trim(suffix) + ".pdf". The folder
// is used verbatim (not trimmed, a trailing separator kept).
std::u16string OutputPathFor(const std::u16string& folder, const std::u16string& sourcePath,
                             const std::u16string& suffix);
