#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_interface.h"

// What the add-time check found out about a file.
struct TPdfFileCheck
{
    // Loaded with an empty password and carries no encryption.
    bool Accepted = false;
    int32_t Pages = 0;
    // Digitally signed: locking will invalidate its signatures.
    bool Signed = false;
};

// Loads the file with a fresh engine instance and an empty password, refuses
// it when it does not load or is already protected, and otherwise counts its
// pages and notes whether it is signed. The instance is released before
// returning.
TPdfFileCheck CheckPdfFile(const TPDFEngineFactory& createEngine, const std::u16string& path);
