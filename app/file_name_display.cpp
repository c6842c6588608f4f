#include "app/file_name_display.h"

#include <cstdio>

#include "engine/objects/file_name_text.h"
#include "engine/objects/text_conversions.h"

namespace {

// Runs the text between escaped bytes through plain, each escaped byte
// through escaped.
template <typename Plain, typename Escaped>
std::string Rewrite(const std::u16string& name, Plain plain, Escaped escaped)
{
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsEscapedByte(name[i]))
            continue;
        out += plain(TextToUtf8(std::u16string_view(name).substr(start, i - start)));
        if (i < name.size())
            out += escaped(static_cast<unsigned>(name[i]));
        start = i + 1;
    }
    return out;
}

std::string Hex(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string JsonBody(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += Hex("\\u%04x", byte);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string NativePath(const std::u16string& name)
{
    return TextToFileName(name).value_or(TextToUtf8(name));
}

std::string ShownName(const std::u16string& name)
{
    return Rewrite(
        name, [](const std::string& text) { return text; },
        [](unsigned unit) { return Hex("\\x%02x", unit - 0xDC00); });
}

namespace {

// Quoted by appending: "\"" + text trips GCC 12's false -Wrestrict at -O3.
std::string Quoted(const std::string& body)
{
    std::string quoted(1, '"');
    quoted += body;
    quoted += '"';
    return quoted;
}

} // namespace

std::string JsonName(const std::u16string& name)
{
    return Quoted(Rewrite(name, JsonBody, [](unsigned unit) { return Hex("\\u%04x", unit); }));
}

std::string JsonString(const std::string& text)
{
    return Quoted(JsonBody(text));
}
