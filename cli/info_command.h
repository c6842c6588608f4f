#pragma once

#include <string>
#include <vector>

#include "cli/input_files.h"
#include "cli/lock_command.h"

// "davova-lock --info": the facts of each input, opened with password where
// it does not open without one, as text on the output stream (a file that
// cannot be read at all: "Failed! FILE: REASON" on the error stream) or as
// JSON records, then the summary. Writes no file. Returns EXIT_ALL_LOCKED
// when every file was read, else EXIT_SOME_FAILED.
int RunInfoCommand(const std::vector<TInputFile>& inputs, const std::u16string& password, bool json,
                   const TPDFEngineFactory& createEngine, TCliStreams& streams);
