#pragma once

// Identification of the PDF engine, as it appears in "Producer" entries and
// in the command-line locker's --version output.
const char* EngineIdentification();
