#pragma once

#include <cstdint>
#include <optional>

#include "app/settings_store.h"

// The lock parameters a run reads once before its first file: eight
// permission switches (0 or 1) and the strength (0 to 4 are meaningful).
struct LockSettings
{
    int32_t Print = 0;
    int32_t Copy = 0;
    int32_t Change = 0;
    int32_t Comment = 0;
    int32_t FormFill = 0;
    int32_t CopyAccess = 0;
    int32_t Assemble = 0;
    int32_t PrintHigh = 0;
    int32_t Strength = 0;
};

// Reads the switches from the permission values (an unknown text means off)
// and the strength from "ComboLevel". Nothing when the key is not open or
// "ComboLevel" is not a decimal number: a run must not guess its encryption
// level or permissions.
std::optional<LockSettings> ReadLockSettings(TSettingsKey& key);

// The engine's permission set for the eight switches.
int32_t PermissionSet(const LockSettings& settings);
