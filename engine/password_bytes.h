#pragma once

#include <cstdint>
#include <string>

// The bytes a password typed as UTF-16 text is used as by the security
// handler. Revisions 2 to 4 (levels 0 to 2) take PDFDocEncoding, where a
// character without a code becomes "?"; revisions 5 and 6 (level 3) take
// UTF-8, where an unpaired surrogate becomes U+FFFD. These are the bytes other
// readers derive from the same typed password, so the files open there too.
std::string PasswordBytesForRevision(const std::u16string& password, int32_t revision);
// Level 3 takes UTF-8; every other level PDFDocEncoding.
std::string PasswordBytesForLevel(const std::u16string& password, int32_t level);
