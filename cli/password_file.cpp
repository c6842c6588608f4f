#include "cli/password_file.h"

#include <filesystem>
#include <fstream>
#include <istream>

#include "engine/objects/text_conversions.h"

namespace {

std::u16string FirstLine(std::istream& input)
{
    std::string line;
    std::getline(input, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return Utf8ToText(line);
}

} // namespace

std::optional<std::u16string> ReadPasswordFile(const std::string& path, std::istream& standardInput)
{
    if (path == "-")
        return FirstLine(standardInput);
    // A folder opens like a file but reads as empty: it must not pass for an
    // empty password.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return FirstLine(file);
}
