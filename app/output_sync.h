#pragma once

#include <functional>
#include <string>

// Puts what a run wrote into folder on disk; false when that fails. Outputs
// are renamed into place without a flush each (that would dominate the time
// of a batch of small files), so a run flushes once before it says it is done.
using TOutputSync = std::function<bool(const std::u16string& folder)>;

// Flushes the whole file system that holds folder (one call for any number of
// files written there).
bool SyncFileSystemOf(const std::u16string& folder);
