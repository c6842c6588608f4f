/*
 * Forwards the writer's temporary-file notices to the watcher held in one process-wide atomic
 * pointer, and drops them when none is installed.
 */
#include "engine/writer/temporary_files.h"

#include <atomic>

namespace {

std::atomic<TTemporaryFileWatcher*> watcher{nullptr};

} // namespace

void SetTemporaryFileWatcher(TTemporaryFileWatcher* newWatcher)
{
    watcher = newWatcher;
}

void TemporaryFileStarting(const std::string& path)
{
    // Copying the pointer reads the atomic once, so the null check and the call always use the
    // same watcher even if another thread swaps it.
    if (TTemporaryFileWatcher* current = watcher) {
        current->Starting(path);
    }
}

void TemporaryFileGone(const std::string& path, bool renamed)
{
    if (TTemporaryFileWatcher* current = watcher) {
        current->Gone(path, renamed);
    }
}
