#include "cli/password_file.h"

#include <filesystem>
#include <fstream>
#include <istream>

#include "engine/objects/text_conversions.h"

namespace {

std::string FirstLine(std::istream& input)
{
    std::string line;
    std::getline(input, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

TPasswordFileRead FromFirstLine(std::istream& input, const std::string& name)
{
    const std::string line = FirstLine(input);
    if (line.empty())
        return {u"", name + " holds no password (its first line is empty); "
                            "give --user '' or --owner '' for an empty password"};
    return {Utf8ToText(line), ""};
}

} // namespace

TPasswordFileRead ReadPasswordFile(const std::string& path, std::istream& standardInput)
{
    if (path == "-")
        return FromFirstLine(standardInput, "standard input");
    TPasswordFileRead unreadable = {u"", "cannot read the password file " + path};
    // A folder opens like a file but reads as empty: it must not pass for an
    // empty password.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return unreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return unreadable;
    return FromFirstLine(file, "the password file " + path);
}
