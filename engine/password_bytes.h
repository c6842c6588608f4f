#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes a password typed as UTF-16 text is used as by the security
// handler. Revisions 2 to 4 (levels 0 to 2) take PDFDocEncoding, where a
// character without a code becomes "?"; revisions 5 and 6 (level 3) take
// UTF-8, where an unpaired surrogate becomes U+FFFD. These are the bytes other
// readers derive from the same typed password, so the files open there too.
std::string PasswordBytesForRevision(const std::u16string& password, int32_t revision);
// Levels 3 and 4 (AES-256) take UTF-8; every other level PDFDocEncoding.
std::string PasswordBytesForLevel(const std::u16string& password, int32_t level);
bool LevelTakesUtf8(int32_t level);

// How a typed password survives the bytes of a level. Exact: every reader
// derives the same bytes from it. Converted: PDFDocEncoding holds it, but with
// characters beyond ASCII, which readers do not all convert from what the user
// types. Unstorable: a character PDFDocEncoding lacks (or an unpaired
// surrogate) would be stored as "?", so the file would open with other
// passwords and not with this one; such a password must be refused.
enum class TPasswordFit
{
    Exact,
    Converted,
    Unstorable
};
TPasswordFit PasswordFitForLevel(const std::u16string& password, int32_t level);

// How many of a password's bytes the level keeps (32 at levels 0-2, 127 at
// 3 and 4); readers cut longer ones the same way, so they still work.
size_t PasswordBytesKept(int32_t level);
