#pragma once

#include <functional>
#include <iosfwd>
#include <optional>

#include "app/output_sync.h"
#include "app/settings_store.h"
#include "cli/cli_options.h"
#include "cli/terminal_password.h"
#include "engine/engine_interface.h"

// Where the locker reads and writes its text.
struct TCliStreams
{
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    // Show a progress line on Err (it is a terminal).
    bool Progress = false;
    // Asks for the passwords when no option gives one; nullopt when it
    // cannot ask. Not set: never asked.
    std::function<std::optional<TTypedPasswords>()> AskPasswords{};
};

// Exit statuses.
constexpr int EXIT_ALL_LOCKED = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Runs the locking job over options.Files. Each file is loaded once, checked
// the way the desktop program's file list checks the files added to it
// (files that do not load with an empty password or carry encryption
// already are refused, the others take their page count) and, when it
// passes, locked from that same load. userSettings is opened only with
// --from-settings. The outputs are put on disk with sync before the exit
// status is decided (a failed sync: EXIT_SOME_FAILED). Returns one of the
// exit statuses.
int RunLockCommand(const TCliOptions& options, TSettingsStore& userSettings,
                   const TPDFEngineFactory& createEngine, TCliStreams& streams,
                   const TOutputSync& sync = SyncFileSystemOf);
