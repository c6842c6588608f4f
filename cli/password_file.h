#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// The first line of a password file, without its line end ("\n" or "\r\n"),
// as UTF-16 text; "-" reads standard input (the given stream). Nothing when
// the file cannot be read.
std::optional<std::u16string> ReadPasswordFile(const std::string& path, std::istream& standardInput);
