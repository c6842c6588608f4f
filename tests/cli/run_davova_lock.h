#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// How a test runs davova-lock as a child process.
struct TLockRunSetup
{
    std::vector<std::string> Arguments{};
    // Its standard input.
    std::string Input{};
    // Its current folder; empty: this process's.
    std::filesystem::path Folder{};
    // Variables set for it (HOME, XDG_CONFIG_HOME, ...).
    std::map<std::string, std::string> Environment{};
    // Runs in the child just before davova-lock starts (limits, another user).
    std::function<void()> BeforeStart{};
    // A pseudo-terminal becomes its controlling terminal (/dev/tty), held by
    // a session leader that outlives it, as a shell would. Without it the
    // child has none, so that it never asks for a password.
    bool OnTerminal = false;
};

// What a run of davova-lock did.
struct TLockRun
{
    // -1 when a signal ended it.
    int Status = -1;
    std::string Out;
    std::string Err;
    // The child's peak resident memory.
    std::int64_t PeakBytes = 0;
    // OnTerminal: the terminal showed what is typed once davova-lock ended.
    bool TerminalEchoes = false;
};

// davova-lock started in the background; its standard output and error are
// pipes this process reads, Terminal the pseudo-terminal's other end (-1
// without one).
class TLockProcess
{
public:
    explicit TLockProcess(const TLockRunSetup& setup);
    ~TLockProcess();
    TLockProcess(const TLockProcess&) = delete;
    TLockProcess& operator=(const TLockProcess&) = delete;

    // Reads standard output and error to their end (Out may have been
    // closed and set to -1) and waits for the exit.
    TLockRun Wait();

    pid_t Pid = -1;
    int Out = -1;
    int Err = -1;
    int Terminal = -1;

private:
    // Closed once the terminal's settings were read at the end.
    int Hold = -1;
};

// Runs davova-lock to its end.
TLockRun RunDavovaLock(const TLockRunSetup& setup);
