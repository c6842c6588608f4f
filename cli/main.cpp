#include <cstring>
#include <iostream>

#include "engine/engine_version.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "davova-lock " << DAVOVA_VERSION << " (" << EngineIdentification() << ")\n";
        return 0;
    }
    std::cout << "usage: davova-lock [--version]\n";
    return argc > 1 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
}
