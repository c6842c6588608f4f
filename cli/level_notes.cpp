/*
 * Checks the chosen level against the run's two passwords before anything is locked. A password
 * the level cannot store ends the check with a reason that fails every file. Otherwise, the
 * warnings and notes that apply go to err in a fixed order. The encoding fit and the kept length
 * come from the password-fit helpers.
 */
#include "cli/level_notes.h"

#include "app/password_fit.h"
#include "app/settings_mapping.h"

namespace {

const char RECOMMENDATION[] = "level 4 (aes-256)";

} // namespace

std::optional<std::string> ReviewLevelAndPasswords(int32_t level, const std::u16string& user,
                                                   const std::u16string& owner, std::ostream& err)
{
    // A level outside the list fails every file anyway, with its own reason.
    if (level < 0 || level >= ENCRYPTION_LEVEL_COUNT)
        return std::nullopt;
    const std::string levelText = "level " + std::to_string(level);
    // Unstorable returns before any warning is written, so a failing run prints only its reason.
    switch (PasswordPairFit(user, owner, level)) {
    case TPasswordFit::Unstorable:
        return "a password has characters that " + levelText +
               " cannot store (it keeps passwords in PDFDocEncoding), so the file would not open "
               "with it: choose " +
               RECOMMENDATION + ", which keeps them as typed (UTF-8)";
    case TPasswordFit::Converted:
        err << "davova-lock: warning: a password has characters beyond ASCII; " << levelText
            << " stores them in PDFDocEncoding, and some readers do not convert typed passwords "
               "the same way, "
               "so the file may not open there with it. "
            << "Level 4 (aes-256) keeps passwords as typed (UTF-8), which current readers "
               "handle.\n";
        break;
    case TPasswordFit::Exact:
        break;
    }
    // The RC4 warning depends only on the level and follows any encoding warning.
    if (level == 0 || level == 1)
        err << "davova-lock: warning: " << levelText
            << " uses RC4, which is weak and easily broken: use it only for readers older than "
               "2005; "
            << RECOMMENDATION << " is recommended.\n";
    // A password longer than PasswordBytesKept(level) bytes gets this note only; the result stays
    // nullopt.
    if (PasswordPairLongerThanKept(user, owner, level))
        err << "davova-lock: note: a password is longer than the " << PasswordBytesKept(level)
            << " bytes " << levelText
            << " keeps; only those count, and every reader cuts it the same way, so it still "
               "works.\n";
    return std::nullopt;
}
