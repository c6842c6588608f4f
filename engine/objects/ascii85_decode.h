#pragma once

#include <string>
#include <string_view>

// Decodes ASCII base-85 text. Whitespace and other bytes outside "!".."u"
// are ignored, "z" stands for four zero bytes, and the text must end with
// "~>": text without that end marker decodes to empty data.
std::string Ascii85Decode(std::string_view data);
