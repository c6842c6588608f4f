/*
 * Routes every random draw through one installed source, which starts as a process-wide system
 * generator and can be swapped with SetRandomSource. The free functions forward to whatever source
 * is installed at the moment of each call. The system source takes its bytes from
 * SystemRandomBytes. The LCG source steps a 32-bit state and scales it into range. The base
 * RandomWordBytes builds blocks from successive RandomWord draws, so a source that does not
 * override it yields the same bytes as word-by-word calls.
 */
#include "engine/security/random_source.h"

#include <chrono>

#include "engine/security/crypto_primitives.h"

namespace {

// This is the default source and the one restored when SetRandomSource gets nullptr, so
// CurrentSource is never null.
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
    // The operating system's generator seeds itself.
}

std::uint32_t DErezaZOZSystemRandom::NextRandom(std::uint32_t range)
{
    // Ranges 0 and 1 have a single answer, 0, and need no draw.
    if (range <= 1)
        return 0;
    // Rejection sampling keeps every value in range equally likely.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;
    // Words above limit are drawn again. With range 3 the limit is UINT32_MAX - 1, leaving
    // 4294967295 accepted values, a multiple of 3. A range that divides 2^32, such as 4, gives
    // limit UINT32_MAX and never redraws.
    std::uint32_t value = RandomWord();
    while (value > limit)
        value = RandomWord();
    return value % range;
}

std::uint32_t DErezaZOZSystemRandom::RandomWord()
{
    const std::string bytes = SystemRandomBytes(4);
    auto byte = [&bytes](int i) { return std::uint32_t{static_cast<unsigned char>(bytes[i])}; };
    // The bytes assemble little-endian, so byte 0 gives the low eight bits.
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::uint8_t DErezaZOZSystemRandom::RandomByte()
{
    return static_cast<std::uint8_t>(SystemRandomBytes(1)[0]);
}

std::string DErezaZOZSystemRandom::RandomWordBytes(int count)
{
    return SystemRandomBytes(static_cast<std::size_t>(count) * 4);
}

void DErezaZOZLcgRandom::SeedRandom()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Only the low 32 bits of the tick count are kept.
    State = static_cast<std::uint32_t>(ticks);
}

std::uint32_t DErezaZOZLcgRandom::NextRandom(std::uint32_t range)
{
    State = State * 134775813u + 1u;
    // The high 32 bits of State times range are always below range. For example, State 0x80000000
    // with range 10 gives 5, and range 0 gives 0.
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
