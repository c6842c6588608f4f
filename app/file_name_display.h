#pragma once

#include <string>

// File names inside the program are text whose lone surrogates U+DC80 to
// U+DCFF stand for bytes that are not valid UTF-8 (FileNameToText).

// The bytes to hand the file system.
std::string NativePath(const std::u16string& name);

// The name for people: UTF-8, each such byte shown as "\xe9".
std::string ShownName(const std::u16string& name);

// The name as a JSON string, quotes included: each such byte escaped as
// "\udce9", control characters escaped.
std::string JsonName(const std::u16string& name);

// UTF-8 text as a JSON string, quotes included, control characters escaped.
std::string JsonString(const std::string& text);
