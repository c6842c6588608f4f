#pragma once

#include <cstdint>
#include <string>

// The engine's one source of random material: AES initialisation vectors,
// AES-256 salts, file keys and the filler bytes of the Perms block.
// Production code draws from the operating system's cryptographic generator;
// tests may install a seeded generator to make every draw repeatable.
class DErezaZOZRandomSource
{
public:
    virtual ~DErezaZOZRandomSource() = default;
    virtual void SeedRandom() = 0;
    // A value in 0 .. range - 1; range must be at least 1.
    virtual std::uint32_t NextRandom(std::uint32_t range) = 0;
    virtual std::uint32_t RandomWord() = 0;
    virtual std::uint8_t RandomByte() = 0;
    // count RandomWord draws in order, each stored little-endian.
    virtual std::string RandomWordBytes(int count);
};

// Full-entropy draws from the operating system's cryptographic generator:
// words use all 32 bits and bytes all 256 values.
class DErezaZOZSystemRandom final : public DErezaZOZRandomSource
{
public:
    void SeedRandom() override;
    std::uint32_t NextRandom(std::uint32_t range) override;
    std::uint32_t RandomWord() override;
    std::uint8_t RandomByte() override;
    // One call to the generator for all the words: every AES string needs
    // an IV, and the generator's cost is mostly per call.
    std::string RandomWordBytes(int count) override;
};

// The classic 32-bit linear congruential generator (state * 134775813 + 1).
// Predictable by design: for repeatable tests only, never for real keys.
class DErezaZOZLcgRandom final : public DErezaZOZRandomSource
{
public:
    explicit DErezaZOZLcgRandom(std::uint32_t seed) : State(seed) {}
    // Reseeds from the clock.
    void SeedRandom() override;
    std::uint32_t NextRandom(std::uint32_t range) override;
    // NextRandom(0x7FFFFFFF): the top bit is always clear.
    std::uint32_t RandomWord() override;
    // NextRandom(255): never 255.
    std::uint8_t RandomByte() override;

private:
    std::uint32_t State;
};

// Installs the source every draw below uses and returns the previous one;
// nullptr reinstalls the system generator. The source is not owned.
DErezaZOZRandomSource* SetRandomSource(DErezaZOZRandomSource* source);

void SeedRandom();
std::uint32_t NextRandom(std::uint32_t range);
std::uint32_t RandomWord();
std::uint8_t RandomByte();
// Four (eight) random words in order, each stored little-endian.
std::string RandomBlock16();
std::string RandomBlock32();
