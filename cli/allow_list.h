#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/lock_settings.h"

// The permission switches by the names PDF readers use: print-low,
// print-high, modify, copy, annotate, fill-forms, copy-access, assemble.

// The names of a comma-separated LIST, or nothing when one is unknown.
std::optional<std::vector<std::string>> ParseAllowList(const std::string& list);

// The stored permission values that grant exactly the named switches
// (print-high implies print-low).
std::map<std::u16string, std::u16string> AllowOverrides(const std::vector<std::string>& names);

// Level 0 stores only print, modify, copy and annotate; readers derive the
// other switches from them. A note naming what a file locked with settings
// will really allow, when that differs from what they grant; "" otherwise.
std::string LevelZeroNote(const LockSettings& settings);
