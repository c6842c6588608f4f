#include "engine/security/random_source.h"

#include <chrono>

#include <openssl/rand.h>

#include "engine/security/crypto_error.h"

namespace {

DErezaZOZSystemRandom SystemRandom;
DErezaZOZRandomSource* CurrentSource = &SystemRandom;

} // namespace

std::string DErezaZOZRandomSource::RandomWordBytes(int count)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t word = RandomWord();
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((word >> shift) & 0xFF));
    }
    return out;
}

void DErezaZOZSystemRandom::SeedRandom()
{
    // OpenSSL seeds its generator from the operating system by itself.
}

std::uint32_t DErezaZOZSystemRandom::NextRandom(std::uint32_t range)
{
    if (range <= 1)
        return 0;
    // Rejection sampling keeps every value in range equally likely.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;
    std::uint32_t value = RandomWord();
    while (value > limit)
        value = RandomWord();
    return value % range;
}

std::uint32_t DErezaZOZSystemRandom::RandomWord()
{
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ECryptoError("The system random generator failed");
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16
         | std::uint32_t{bytes[3]} << 24;
}

std::uint8_t DErezaZOZSystemRandom::RandomByte()
{
    unsigned char byte = 0;
    if (RAND_bytes(&byte, 1) != 1)
        throw ECryptoError("The system random generator failed");
    return byte;
}

std::string DErezaZOZSystemRandom::RandomWordBytes(int count)
{
    std::string out(static_cast<std::size_t>(count) * 4, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size())) != 1)
        throw ECryptoError("The system random generator failed");
    return out;
}

void DErezaZOZLcgRandom::SeedRandom()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    State = static_cast<std::uint32_t>(ticks);
}

std::uint32_t DErezaZOZLcgRandom::NextRandom(std::uint32_t range)
{
    State = State * 134775813u + 1u;
    return static_cast<std::uint32_t>((std::uint64_t{State} * range) >> 32);
}

std::uint32_t DErezaZOZLcgRandom::RandomWord()
{
    return NextRandom(0x7FFFFFFF);
}

std::uint8_t DErezaZOZLcgRandom::RandomByte()
{
    return static_cast<std::uint8_t>(NextRandom(255));
}

DErezaZOZRandomSource* SetRandomSource(DErezaZOZRandomSource* source)
{
    DErezaZOZRandomSource* previous = CurrentSource;
    CurrentSource = source != nullptr ? source : &SystemRandom;
    return previous;
}

void SeedRandom()
{
    CurrentSource->SeedRandom();
}

std::uint32_t NextRandom(std::uint32_t range)
{
    return CurrentSource->NextRandom(range);
}

std::uint32_t RandomWord()
{
    return CurrentSource->RandomWord();
}

std::uint8_t RandomByte()
{
    return CurrentSource->RandomByte();
}

std::string RandomBlock16()
{
    return CurrentSource->RandomWordBytes(4);
}

std::string RandomBlock32()
{
    return CurrentSource->RandomWordBytes(8);
}
