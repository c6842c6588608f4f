#include "app/signed_files_question.h"

namespace {

// More names would make a message box taller than the screen.
constexpr std::size_t LISTED_NAMES = 10;

} // namespace

std::u16string SignedFilesQuestion(const std::vector<std::u16string>& names)
{
    std::u16string text = names.size() == 1 ? u"This file is digitally signed:\n\n"
                                            : u"These files are digitally signed:\n\n";
    for (std::size_t i = 0; i < names.size() && i < LISTED_NAMES; ++i)
        text += names[i] + u"\n";
    if (names.size() > LISTED_NAMES) {
        const std::string more = std::to_string(names.size() - LISTED_NAMES);
        text += u"and " + std::u16string(more.begin(), more.end()) + u" more\n";
    }
    text += u"\nLocking rewrites a file, so its signatures will no longer be valid.\n"
            u"Lock anyway? \"No\" cancels the run: no file is locked.";
    return text;
}
