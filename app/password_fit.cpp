#include "app/password_fit.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "app/settings_mapping.h"

TPasswordFit PasswordPairFit(const std::u16string& user, const std::u16string& owner, int32_t level)
{
    // The enumerators run from best to worst.
    return std::max(PasswordFitForLevel(user, level), PasswordFitForLevel(owner, level));
}

bool PasswordPairLongerThanKept(const std::u16string& user, const std::u16string& owner,
                                int32_t level)
{
    const size_t kept = PasswordBytesKept(level);
    return PasswordBytesForLevel(user, level).size() > kept ||
           PasswordBytesForLevel(owner, level).size() > kept;
}

namespace {

// Joins the pieces by appending, one after the other.
std::u16string Joined(std::initializer_list<std::u16string_view> pieces)
{
    std::u16string text;
    for (const std::u16string_view piece : pieces)
        text += piece;
    return text;
}

std::u16string_view CipherOf(int32_t level)
{
    return level >= 0 && level < ENCRYPTION_LEVEL_COUNT ? LEVEL_CIPHER_TEXTS[level] : u"this level";
}

} // namespace

std::u16string UnstorablePasswordsMessage(const std::u16string& names, int32_t level)
{
    return Joined({u"The passwords of these files have characters that ", CipherOf(level),
                   u" cannot store, so the files would not open with them: ", names,
                   u".\n\nChoose \"", LEVEL_DISPLAY_NAMES[RECOMMENDED_LEVEL],
                   u"\" in Settings, or change these passwords."});
}

std::u16string ConvertedPasswordsQuestion(const std::u16string& names, int32_t level)
{
    return Joined(
        {u"The passwords of these files have characters beyond plain ASCII letters and digits: ",
         names, u".\n\nAt ", CipherOf(level),
         u" some PDF readers do not take such passwords as typed, so the files may not open ",
         u"there. \"", LEVEL_DISPLAY_NAMES[RECOMMENDED_LEVEL],
         u"\" stores passwords so that current readers take them as typed.\n\nLock these files ",
         u"anyway?"});
}
