#pragma once

#include <string>

// Who is told of the temporary files the writer makes, so that a program can
// remove them when it is interrupted. The engine installs no signal handlers:
// that is the program's choice.
class TTemporaryFileWatcher
{
public:
    virtual ~TTemporaryFileWatcher() = default;
    // Before the file at path is created (it may fail to be); from any thread.
    virtual void Starting(const std::string& path) = 0;
    // Once the file is removed, or renamed to its final name (renamed true).
    virtual void Gone(const std::string& path, bool renamed) = 0;
};

// Installs watcher (nullptr: none). It must outlive every write that starts
// while it is installed.
void SetTemporaryFileWatcher(TTemporaryFileWatcher* watcher);

void TemporaryFileStarting(const std::string& path);
void TemporaryFileGone(const std::string& path, bool renamed);
