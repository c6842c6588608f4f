#include "engine/objects/ascii85_decode.h"

#include "engine/objects/decode_limit.h"

#include <cstdint>

namespace {

bool IsDigit85(unsigned char c)
{
    return c >= '!' && c <= 'u';
}

bool IsKept(unsigned char c)
{
    return IsDigit85(c) || c == 'z' || c == '~';
}

// Position just past the last kept byte, and whether the kept bytes end
// with "~>"; npos when they do not.
std::size_t EndOfGroups(std::string_view data)
{
    std::size_t last = data.size();
    while (last > 0 && !IsKept(static_cast<unsigned char>(data[last - 1])))
        --last;
    if (last == 0 || data[last - 1] != '>')
        return std::string_view::npos;
    std::size_t before = last - 1;
    while (before > 0 && !IsKept(static_cast<unsigned char>(data[before - 1])))
        --before;
    if (before == 0 || data[before - 1] != '~')
        return std::string_view::npos;
    return before - 1;
}

class TGroupDecoder
{
public:
    explicit TGroupDecoder(std::string& out) : Out(out) {}

    void Add(unsigned char c)
    {
        Value = Value * 85 + (c - 33);
        if (++Count == 5) {
            Put(Value > 0xFFFFFFFFu ? 0 : Value, 4);
            Value = 0;
            Count = 0;
        }
    }

    // A final group of k bytes is padded with "u" and gives k - 1 bytes.
    void Finish()
    {
        if (Count == 0)
            return;
        const int kept = Count - 1;
        while (Count < 5) {
            Value = Value * 85 + ('u' - 33);
            ++Count;
        }
        Put(Value >= 0xFFFFFFFFu ? 0 : Value, kept);
    }

private:
    void Put(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Out.push_back(static_cast<char>((value >> (24 - 8 * i)) & 0xFF));
    }

    std::string& Out;
    std::uint64_t Value = 0;
    int Count = 0;
};

std::size_t DecodedBound(std::string_view groups)
{
    std::size_t digits = 0;
    for (const char c : groups) {
        const auto b = static_cast<unsigned char>(c);
        digits += b == 'z' ? 5 : (IsKept(b) ? 1 : 0);
    }
    return digits / 5 * 4 + 3;
}

} // namespace

std::string Ascii85Decode(std::string_view data)
{
    const std::size_t end = EndOfGroups(data);
    if (end == std::string_view::npos)
        return {};
    const std::string_view groups = data.substr(0, end);
    std::string out;
    const std::size_t bound = DecodedBound(groups);
    CheckDecodedSize(bound - 3);
    out.reserve(bound);
    TGroupDecoder decoder(out);
    for (const char c : groups) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 'z') {
            for (int i = 0; i < 5; ++i)
                decoder.Add('!');
        } else if (IsKept(b)) {
            decoder.Add(b);
        }
    }
    decoder.Finish();
    CheckDecodedSize(out.size());
    return out;
}
