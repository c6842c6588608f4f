#include "app/gui/engine_factory.h"

#include "engine/engine_facade.h"

TPDFEngineFactory ProgramEngineFactory()
{
    return [] { return std::unique_ptr<TPDFEngine>(std::make_unique<DErezaZOZ0816>()); };
}
