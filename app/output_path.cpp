#include "app/output_path.h"

#include "app/text_trim.h"

namespace {

#ifdef _WIN32
constexpr char16_t NATIVE_SEPARATOR = u'\\';
constexpr char16_t PATH_DELIMITERS[] = u"\\:";
#else
constexpr char16_t NATIVE_SEPARATOR = u'/';
constexpr char16_t PATH_DELIMITERS[] = u"/";
#endif

} // namespace

std::u16string FileNamePart(const std::u16string& path)
{
    const size_t delimiter = path.find_last_of(PATH_DELIMITERS);
    return delimiter == std::u16string::npos ? path : path.substr(delimiter + 1);
}

std::u16string BaseNameWithoutExtension(const std::u16string& path)
{
    std::u16string name = FileNamePart(path);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    return name;
}

std::u16string OutputPathFor(const std::u16string& folder, const std::u16string& sourcePath,
                             const std::u16string& suffix)
{
    return folder + NATIVE_SEPARATOR + BaseNameWithoutExtension(sourcePath) + Trim(suffix) +
           u".pdf";
}
