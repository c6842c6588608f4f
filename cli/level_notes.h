#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// What davova-lock says about the chosen level and the run's passwords
// before it locks anything. Returns why the passwords cannot be used when the
// level cannot store them (every file then fails, none is touched); otherwise writes to err the
// warnings that apply: RC4 levels, passwords that readers may not take as typed, and passwords
// longer than the level keeps.
std::optional<std::string> ReviewLevelAndPasswords(int32_t level, const std::u16string& user,
                                                   const std::u16string& owner, std::ostream& err);
