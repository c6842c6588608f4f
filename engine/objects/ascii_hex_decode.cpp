#include "engine/objects/ascii_hex_decode.h"

#include "engine/objects/decode_limit.h"

namespace {

bool IsAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Value of an upper-cased digit or letter; -1 for letters past "F".
int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

unsigned char Upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

} // namespace

std::string AsciiHexDecode(std::string_view data)
{
    std::string out;
    out.reserve(data.size() / 2 + 1);
    int pending = -2; // -2: no first digit held
    for (const char c : data) {
        const auto b = static_cast<unsigned char>(c);
        if (!IsAlnum(b))
            continue;
        const int value = HexValue(Upper(b));
        if (pending == -2) {
            pending = value;
            continue;
        }
        out.push_back(static_cast<char>(pending >= 0 && value >= 0 ? pending * 16 + value : 0));
        pending = -2;
    }
    if (pending != -2)
        out.push_back(static_cast<char>(pending >= 0 ? pending * 16 : 0));
    CheckDecodedSize(out.size());
    return out;
}
