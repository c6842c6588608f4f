#include "run_davova_lock.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A file holding text, read from its start.
int InputFile(const std::string& text)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return -1;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    const int descriptor = dup(fileno(file));
    std::fclose(file);
    lseek(descriptor, 0, SEEK_SET);
    return descriptor;
}

void Close(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// The child's ends of its standard streams, and the parent's.
struct TStreams
{
    int Input = -1;
    int Out[2] = {-1, -1};
    int Err[2] = {-1, -1};

    void CloseAll()
    {
        for (int* descriptor : {&Input, &Out[0], &Out[1], &Err[0], &Err[1]})
            Close(*descriptor);
    }
};

[[noreturn]] void StartProgram(const TLockRunSetup& setup, TStreams& streams)
{
    signal(SIGPIPE, SIG_DFL);
    dup2(streams.Input, STDIN_FILENO);
    dup2(streams.Out[1], STDOUT_FILENO);
    dup2(streams.Err[1], STDERR_FILENO);
    streams.CloseAll();
    for (const auto& [name, value] : setup.Environment)
        setenv(name.c_str(), value.c_str(), 1);
    if (!setup.Folder.empty() && chdir(setup.Folder.c_str()) != 0)
        _exit(127);
    if (setup.BeforeStart)
        setup.BeforeStart();
    std::vector<char*> argv{const_cast<char*>(DAVOVA_LOCK_PROGRAM)};
    for (const std::string& argument : setup.Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Leads a session on the terminal, as a shell does, and runs davova-lock in
// it: the end of a session's leader hangs its terminal up, which resets the
// terminal's settings, so the leader stays until the parent has looked at
// them (closed hold). It then ends as davova-lock did.
[[noreturn]] void LeadSession(const TLockRunSetup& setup, TStreams& streams, int terminal, int hold)
{
    if (ioctl(terminal, TIOCSCTTY, 0) != 0)
        _exit(127);
    // Ctrl+C is for davova-lock.
    signal(SIGINT, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
        signal(SIGINT, SIG_DFL);
        close(hold);
        close(terminal);
        StartProgram(setup, streams);
    }
    streams.CloseAll();
    int status = 0;
    waitpid(program, &status, 0);
    char ignored = 0;
    while (read(hold, &ignored, 1) > 0) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

} // namespace

TLockProcess::TLockProcess(const TLockRunSetup& setup)
{
    TStreams streams;
    streams.Input = InputFile(setup.Input);
    int terminal = -1;
    int hold[2] = {-1, -1};
    if (streams.Input < 0 || pipe(streams.Out) != 0 || pipe(streams.Err) != 0)
        return;
    // The terminal only becomes the child's controlling one: its standard
    // streams stay the pipes, so that only /dev/tty reaches the terminal.
    if (setup.OnTerminal &&
        (openpty(&Terminal, &terminal, nullptr, nullptr, nullptr) != 0 || pipe(hold) != 0))
        return;
    Pid = fork();
    if (Pid == 0) {
        // A session of its own, so that no terminal of this process reaches it.
        setsid();
        Close(Terminal);
        Close(hold[1]);
        if (setup.OnTerminal)
            LeadSession(setup, streams, terminal, hold[0]);
        StartProgram(setup, streams);
    }
    Close(terminal);
    Close(hold[0]);
    Hold = hold[1];
    Close(streams.Input);
    Close(streams.Out[1]);
    Close(streams.Err[1]);
    Out = streams.Out[0];
    Err = streams.Err[0];
}

TLockProcess::~TLockProcess()
{
    if (Pid > 0)
        Wait();
}

TLockRun TLockProcess::Wait()
{
    TLockRun run;
    std::string* texts[] = {&run.Out, &run.Err};
    int* ends[] = {&Out, &Err};
    while (Out >= 0 || Err >= 0) {
        pollfd polled[2] = {{Out, POLLIN, 0}, {Err, POLLIN, 0}};
        if (poll(polled, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (polled[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(*ends[i], buffer, sizeof buffer);
            if (got > 0)
                texts[i]->append(buffer, static_cast<size_t>(got));
            else
                Close(*ends[i]);
        }
    }
    termios settings{};
    run.TerminalEchoes =
        Terminal >= 0 && tcgetattr(Terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    Close(Hold);
    int status = 0;
    rusage usage{};
    if (Pid > 0)
        wait4(Pid, &status, 0, &usage);
    Pid = -1;
    Close(Terminal);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakBytes = std::int64_t{usage.ru_maxrss} * 1024;
    return run;
}

TLockRun RunDavovaLock(const TLockRunSetup& setup)
{
    return TLockProcess(setup).Wait();
}
