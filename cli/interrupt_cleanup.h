#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/writer/temporary_files.h"

// Makes an interrupted run leave nothing behind: on SIGINT, SIGTERM or
// SIGPIPE (standard output closed, as by `davova-lock ... | head -1`) it
// turns the terminal's echo back on when a password was being typed,
// removes the temporary file of every output in progress, says on standard
// error that the run was interrupted and how many files were locked, and
// exits with 128 + the signal's number (130, 143, 141). The engine only
// reports its temporary files; the handlers are this program's own. One at
// a time; the handlers are installed while it lives.
class TInterruptCleanup : public TTemporaryFileWatcher
{
public:
    // fileCount: the FILEs of the command line (SetFileCount gives the
    // run's once -r and --files-from are read); slots: how many outputs may be in
    // progress at once; clearLine: erase a progress line before the message.
    TInterruptCleanup(size_t fileCount, int slots, bool clearLine);
    ~TInterruptCleanup() override;
    TInterruptCleanup(const TInterruptCleanup&) = delete;
    TInterruptCleanup& operator=(const TInterruptCleanup&) = delete;

    // The files of the run, for the message: those found below folders and
    // in lists too. Does nothing when no cleanup is installed.
    static void SetFileCount(size_t fileCount);

    void Starting(const std::string& path) override;
    void Gone(const std::string& path, bool renamed) override;

    // What the handler does: removes the files in progress and writes the
    // message. Only async-signal-safe calls.
    void Clean(int signal) const;

private:
    enum : int
    {
        Free,
        Filling,
        InUse
    };
    struct TSlot
    {
        std::atomic<int> State{Free};
        char Path[4096];
    };

    std::unique_ptr<TSlot[]> FSlots;
    int FSlotCount;
    std::atomic<size_t> FFileCount;
    bool FClearLine;
    std::atomic<size_t> FLocked{0};
};
