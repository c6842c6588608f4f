#include "engine/engine_version.h"

const char* EngineIdentification()
{
    return "Davova PDF engine " DAVOVA_VERSION;
}
