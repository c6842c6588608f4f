#include "engine/security/random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Installs a source for one test and puts the previous one back.
class RandomSourceTest : public testing::Test
{
protected:
    void Use(DErezaZOZRandomSource* source) { Previous = SetRandomSource(source); }
    void TearDown() override { SetRandomSource(Previous); }

private:
    DErezaZOZRandomSource* Previous = nullptr;
};

TEST_F(RandomSourceTest, LcgFollowsItsRecurrence)
{
    // state := state * 134775813 + 1; the result is the high half of state * range.
    DErezaZOZLcgRandom lcg(0);
    EXPECT_EQ(lcg.NextRandom(0xFFFFFFFF), 0u);          // state 1
    EXPECT_EQ(lcg.NextRandom(0xFFFFFFFF), 0x08088405u); // state 134775814, times 2^32 - 1
    EXPECT_EQ(lcg.NextRandom(256), 0xDCu);              // state 0xDC6DAC1F
    DErezaZOZLcgRandom wrap(0xFFFFFFFF);
    EXPECT_EQ(wrap.NextRandom(16), 15u); // state 0xF7F77BFC
}

TEST_F(RandomSourceTest, LcgKeepsTheClassicValueRanges)
{
    DErezaZOZLcgRandom lcg(12345);
    Use(&lcg);
    for (int i = 0; i < 200; ++i) {
        const std::string block = RandomBlock16();
        for (int top : {3, 7, 11, 15})
            ASSERT_EQ(static_cast<unsigned char>(block[top]) & 0x80, 0) << "byte " << top;
        ASSERT_LE(RandomByte(), 254);
    }
}

TEST_F(RandomSourceTest, SameSeedRepeatsEveryDrawInOrder)
{
    auto draws = [this](std::uint32_t seed) {
        DErezaZOZLcgRandom lcg(seed);
        Use(&lcg);
        std::string all = RandomBlock32() + RandomBlock16();
        all.push_back(static_cast<char>(RandomByte()));
        all += std::to_string(NextRandom(1000));
        SetRandomSource(nullptr);
        return all;
    };
    EXPECT_EQ(draws(42), draws(42));
    EXPECT_NE(draws(42), draws(43));
}

// The production generator uses every bit: top bits of words get set and
// bytes reach 255. The chance of either failing by luck is below 1e-6.
TEST_F(RandomSourceTest, SystemSourceDrawsFullEntropyBytes)
{
    Use(nullptr);
    bool sawTopBit = false;
    bool saw255 = false;
    for (int i = 0; i < 64; ++i) {
        const std::string block = RandomBlock32();
        ASSERT_EQ(block.size(), 32u);
        sawTopBit = sawTopBit || (static_cast<unsigned char>(block[3]) & 0x80) != 0;
    }
    for (int i = 0; i < 8192 && !saw255; ++i)
        saw255 = RandomByte() == 255;
    EXPECT_TRUE(sawTopBit);
    EXPECT_TRUE(saw255);
    EXPECT_NE(RandomBlock32(), RandomBlock32());
}

TEST_F(RandomSourceTest, NextRandomStaysInRange)
{
    DErezaZOZSystemRandom system;
    DErezaZOZLcgRandom lcg(9);
    for (DErezaZOZRandomSource* source : std::vector<DErezaZOZRandomSource*>{&system, &lcg}) {
        for (std::uint32_t range : {1u, 2u, 3u, 255u, 0x7FFFFFFFu, 0xFFFFFFFFu})
            for (int i = 0; i < 100; ++i)
                ASSERT_LT(source->NextRandom(range), range) << "range " << range;
    }
}

} // namespace
