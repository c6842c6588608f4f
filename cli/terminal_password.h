#pragma once

#include <optional>
#include <string>

// The passwords typed at the terminal for a lock, or why none were.
struct TTypedPasswords
{
    std::u16string User;
    std::u16string Owner;
    // Empty when the passwords were typed.
    std::string Error;
};

// Asks for the user and then the owner password on the controlling terminal
// (/dev/tty, never standard input, which may carry a file list), each typed
// twice with echo off. An empty answer is taken for one of them when the
// other is set. nullopt when the process has no terminal.
std::optional<TTypedPasswords> AskPasswordsOnTerminal();

// Turns echo back on when a signal ends the program during the question.
// Async-signal-safe; does nothing when no question is open.
void RestoreTerminalEcho();
