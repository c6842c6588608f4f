#pragma once

#include "engine/engine_interface.h"

// The one place where the desktop program chooses its PDF engine.
TPDFEngineFactory ProgramEngineFactory();
