/*
 * Parses the arguments and answers --help and --version before any settings store or engine
 * exists. Otherwise it builds the settings store, an engine factory and the terminal streams, and
 * hands them to RunLockCommand, whose status becomes the exit status.
 */
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "app/qsettings_store.h"
#else
#include "app/ini_settings_store.h"
#endif
#include "cli/cli_options.h"
#include "cli/interrupt_cleanup.h"
#include "cli/lock_command.h"
#include "cli/terminal_password.h"
#include "engine/engine_facade.h"
#include "engine/engine_version.h"

int main(int argc, char** argv)
{
    // argv[0], the program name, is left out of the parsed list.
    const TCliParse parse = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.Ok()) {
        std::cerr << "davova-lock: " << parse.Error << "\n" << CLI_TRY_HELP << "\n";
        return EXIT_USAGE;
    }
    if (parse.Options.Help) {
        std::cout << CLI_USAGE;
        return EXIT_ALL_LOCKED;
    }
    if (parse.Options.Version) {
        std::cout << "davova-lock " << DAVOVA_VERSION << " (" << EngineIdentification() << ")\n";
        return EXIT_ALL_LOCKED;
    }
    // Outside Windows the desktop program's INI file is read without Qt, which
    // would otherwise be loaded on every start.
#ifdef _WIN32
    TQSettingsStore userSettings;
#else
    TIniSettingsStore userSettings(UserIniSettingsPath());
#endif
    const TPDFEngineFactory createEngine = [] {
        return std::unique_ptr<TPDFEngine>(std::make_unique<DErezaZOZ0816>());
    };
    // Progress lines are shown only when isatty reports standard error as a terminal.
    TCliStreams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                        AskPasswordsOnTerminal};
    // Jobs, or the hardware thread count when Jobs is unset, plus one: Jobs 4 gives 5, and a
    // hardware count of 0 (not computable) with no Jobs gives 1.
    const int outputsAtOnce =
        parse.Options.Jobs.value_or(static_cast<int>(std::thread::hardware_concurrency())) + 1;
    TInterruptCleanup cleanup(parse.Options.Files.size(), outputsAtOnce, streams.Progress);
    return RunLockCommand(parse.Options, userSettings, createEngine, streams);
}
