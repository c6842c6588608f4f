#pragma once

#include <string>
#include <string_view>

// Decodes hexadecimal text. Only letters and digits count (case-folded); an
// odd count gets a "0" appended; a pair holding a letter past "F" decodes
// to 0. The ">" end marker is ignored like any other byte, so text after it
// is decoded too.
std::string AsciiHexDecode(std::string_view data);
