#pragma once

#include <iosfwd>
#include <string>

// A password read from a file: the password, or why the file gives none.
struct TPasswordFileRead
{
    std::u16string Password;
    // Empty when Password holds what the file gave.
    std::string Error;
};

// The first line of a password file, without its line end ("\n" or "\r\n"),
// as UTF-16 text; "-" reads standard input (the given stream). A file that
// cannot be read, or whose first line is empty (an empty file, a file that
// holds only a line break, standard input at its end) gives no password: an
// empty password must be typed on purpose, never come from a file by
// accident. A line of blanks is a password like any other.
TPasswordFileRead ReadPasswordFile(const std::string& path, std::istream& standardInput);
