#include "cli/terminal_password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>

#include "app/text_trim.h"
#include "engine/objects/text_conversions.h"

namespace {

// How often a password is asked for before the run gives up.
constexpr int TRIES = 3;

// The terminal whose echo is off, and its settings before; -1 when none. The
// signal handler reads both.
std::atomic<int> quietTerminal{-1};
termios echoSettings{};

// Turns echo off on the terminal while it lives. The line end still shows, so
// that every question starts on a line of its own.
class TEchoOff
{
public:
    explicit TEchoOff(int terminal) : FTerminal(terminal)
    {
        termios quiet = echoSettings;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        quietTerminal = terminal;
        tcsetattr(terminal, TCSAFLUSH, &quiet);
    }
    ~TEchoOff()
    {
        tcsetattr(FTerminal, TCSAFLUSH, &echoSettings);
        quietTerminal = -1;
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int FTerminal;
};

void Say(int terminal, const std::string& text)
{
    [[maybe_unused]] const ssize_t written = write(terminal, text.data(), text.size());
}

// One line typed at the terminal, without its end; nullopt when the input
// ends (Ctrl+D) before the line does.
std::optional<std::string> ReadLine(int terminal)
{
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t got = read(terminal, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Asks for one password until it is typed the same way twice. optional:
// an empty answer is taken (and not asked again). The password, or nullopt
// with error set.
std::optional<std::u16string> AskOne(int terminal, const std::string& name, bool optional,
                                     std::string& error)
{
    std::string question = name + " password" + (optional ? " (Enter for none): " : ": ");
    question[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(question[0])));
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        Say(terminal, question);
        const std::optional<std::string> first = ReadLine(terminal);
        if (!first) {
            error = "no " + name + " password typed";
            return std::nullopt;
        }
        const std::u16string password = Utf8ToText(*first);
        if (Trim(password).empty()) {
            if (optional)
                return password;
            Say(terminal, "A password is required: the user password is empty.\n");
            error = "no password typed: a user or an owner password is required";
            continue;
        }
        Say(terminal, "Repeat the " + name + " password: ");
        const std::optional<std::string> second = ReadLine(terminal);
        if (second == first)
            return password;
        Say(terminal, "The passwords do not match; try again.\n");
        error = "the " + name + " passwords typed did not match";
    }
    return std::nullopt;
}

TTypedPasswords AskBoth(int terminal)
{
    TTypedPasswords typed;
    const TEchoOff quiet(terminal);
    const std::optional<std::u16string> user = AskOne(terminal, "user", true, typed.Error);
    if (!user)
        return typed;
    typed.User = *user;
    const std::optional<std::u16string> owner =
        AskOne(terminal, "owner", !Trim(typed.User).empty(), typed.Error);
    if (!owner)
        return typed;
    typed.Owner = *owner;
    typed.Error.clear();
    return typed;
}

} // namespace

std::optional<TTypedPasswords> AskPasswordsOnTerminal()
{
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt;
    if (tcgetattr(terminal, &echoSettings) != 0) {
        close(terminal);
        return std::nullopt;
    }
    TTypedPasswords typed = AskBoth(terminal);
    close(terminal);
    return typed;
}

void RestoreTerminalEcho()
{
    const int terminal = quietTerminal.exchange(-1);
    if (terminal < 0)
        return;
    tcsetattr(terminal, TCSANOW, &echoSettings);
    // The question's line was not ended.
    [[maybe_unused]] const ssize_t written = write(terminal, "\n", 1);
}
