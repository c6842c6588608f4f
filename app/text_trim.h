#pragma once

#include <string>

// The text without its leading and trailing characters at or below the
// space (blanks and control characters).
std::u16string Trim(const std::u16string& text);
