#pragma once

#include <cstdint>
#include <string>

#include "engine/password_bytes.h"

// How an entry's two passwords fare at an encryption level: the worse of the
// two (engine/password_bytes.h). Levels 0-2 store PDFDocEncoding bytes, so a
// character it lacks makes the pair unstorable; levels 3 and 4 store UTF-8.
TPasswordFit PasswordPairFit(const std::u16string& user, const std::u16string& owner,
                             int32_t level);

// Whether either password has more bytes than the level keeps.
bool PasswordPairLongerThanKept(const std::u16string& user, const std::u16string& owner,
                                int32_t level);

// The desktop program's words for a run whose entries (named by names, comma
// separated) have passwords the level cannot store, and the question asked
// before locking entries whose passwords readers may not all take as typed.
std::u16string UnstorablePasswordsMessage(const std::u16string& names, int32_t level);
std::u16string ConvertedPasswordsQuestion(const std::u16string& names, int32_t level);
