#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/qsettings_store.h"
#include "cli/cli_options.h"
#include "cli/lock_command.h"
#include "engine/engine_facade.h"
#include "engine/engine_version.h"

int main(int argc, char** argv)
{
    const TCliParse parse = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.Ok()) {
        std::cerr << "davova-lock: " << parse.Error << "\n" << CLI_USAGE;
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
    TQSettingsStore userSettings;
    const TPDFEngineFactory createEngine = [] { return std::unique_ptr<TPDFEngine>(std::make_unique<DErezaZOZ0816>()); };
    TCliStreams streams{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    return RunLockCommand(parse.Options, userSettings, createEngine, streams);
}
