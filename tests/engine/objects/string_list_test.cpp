/*
 * Checks the string list: splitting text into lines, sorting strings with their tags, comparing
 * with and without case folding, tag access outside the range, and capacity growth. Every test
 * builds a fresh list, fills it through Add, AddTagged or SetText, and reads it back through
 * Count, StringAt and TagAt. The sort tests pin the exact order of equal strings as well as the
 * sorted result.
 */
#include "engine/objects/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies every string of the list in index order so a whole list compares against one expected
// vector.
std::vector<std::string> Lines(const DErezaZOZStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        out.push_back(list.StringAt(i));
    }
    return out;
}

TEST(StringListTest, SetTextSplitsAtEveryLineEnd)
{
    struct Case
    {
        std::string Text;
        std::vector<std::string> Lines;
    };
    // A lone CR, a CRLF pair, LF and NUL each end one line; a final line end adds no empty line,
    // so CRLF alone gives one empty line and the empty text also gives one.
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"ab\nc", {"ab", "c"}},
        {"ab\r\n", {"ab"}},
        {std::string("a\0b", 3), {"a", "b"}},
        {"\n5", {"", "5"}},
        {"a\rb\r\r\nc\n\n", {"a", "b", "", "c", ""}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        DErezaZOZStringList list;
        // The tagged item seeded first must be gone after SetText, and the new lines must all
        // carry tag 0.
        list.AddTagged("old", 9);
        list.SetText(c.Text);
        EXPECT_EQ(Lines(list), c.Lines) << "text of " << c.Text.size() << " bytes: " << c.Text;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.TagAt(i), 0);
        }
    }
}

TEST(StringListTest, SortOrdersDigitStringsAndMovesTagsAlong)
{
    // Tag -1 checks that negative tags move with their strings like any other.
    DErezaZOZStringList list;
    list.AddTagged("0000000020", 20);
    list.AddTagged("0000000003", 3);
    list.AddTagged("0000000100", -1);
    list.Sort();
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"0000000003", "0000000020", "0000000100"}));
    EXPECT_EQ(list.TagAt(0), 3);
    EXPECT_EQ(list.TagAt(1), 20);
    EXPECT_EQ(list.TagAt(2), -1);
}

TEST(StringListTest, SortOfManyOffsetsMatchesNumericOrder)
{
    // A fixed seed keeps the 3000 values, and so the duplicates among them, the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(0, 5000);
    DErezaZOZStringList list;
    std::vector<int> expected;
    for (int i = 0; i < 3000; ++i) {
        const int value = offset(random);
        std::string text = std::to_string(value);
        // Zero-padding to ten digits makes byte order of the strings equal numeric order, so the
        // sorted tags must match std::sort of the plain values.
        list.AddTagged(std::string(10 - text.size(), '0') + text, value);
        expected.push_back(value);
    }
    list.Sort();
    std::sort(expected.begin(), expected.end());
    for (int i = 0; i < list.Count(); ++i) {
        // ASSERT stops at the first misplaced item instead of reporting thousands.
        ASSERT_EQ(list.TagAt(i), expected[static_cast<std::size_t>(i)]) << "at " << i;
        ASSERT_EQ(std::stoi(list.StringAt(i)), expected[static_cast<std::size_t>(i)]);
    }
}

// The quicksort is not stable and callers see where equal strings end up:
// three equal items come out reversed, equal items around a smaller one keep
// the exchanges of the middle pivot.
TEST(StringListTest, SortLeavesEqualStringsInQuicksortOrder)
{
    struct Case
    {
        std::vector<std::string> Strings;
        std::vector<std::intptr_t> TagsAfter;
    };
    // Tags record each item's starting index, so the expected tags show where each equal string
    // ended up; for example three "5"s come out with tags 2, 1, 0.
    const Case cases[] = {
        {{"5", "5", "5"}, {2, 1, 0}},
        {{"7", "7"}, {1, 0}},
        {{"2", "1", "2", "2"}, {1, 3, 2, 0}},
    };
    for (const Case& c : cases) {
        DErezaZOZStringList list;
        for (std::size_t i = 0; i < c.Strings.size(); ++i) {
            list.AddTagged(c.Strings[i], static_cast<std::intptr_t>(i));
        }
        list.Sort();
        std::vector<std::intptr_t> tags;
        for (int i = 0; i < list.Count(); ++i) {
            tags.push_back(list.TagAt(i));
        }
        EXPECT_EQ(tags, c.TagsAfter);
    }
}

TEST(StringListTest, SortSurvivesLargeOrderedAndEqualInputs)
{
    // Both an already ordered list and a list of 200000 equal strings must sort to completion and
    // keep every item.
    DErezaZOZStringList ascending;
    DErezaZOZStringList equal;
    for (int i = 0; i < 200000; ++i) {
        std::string text = std::to_string(i);
        ascending.Add(std::string(10 - text.size(), '0') + text);
        equal.Add("0000000042");
    }
    ascending.Sort();
    equal.Sort();
    EXPECT_EQ(ascending.StringAt(0), "0000000000");
    EXPECT_EQ(ascending.StringAt(199999), "0000199999");
    EXPECT_EQ(equal.Count(), 200000);
}

TEST(StringListTest, CompareFoldsCaseOnlyWhenNotCaseSensitive)
{
    struct Case
    {
        std::string A, B;
        int Folded, Sensitive;
    };
    // Results are only -1, 0 or 1; without case folding uppercase sorts before lowercase, so "Z"
    // is below "a", while a byte above 0x7F sorts above "a" either way.
    const Case cases[] = {
        {"abc", "ABC", 0, 1},  {"a", "B", -1, 1},      {"0000000009", "0000000010", -1, -1},
        {"ab", "abc", -1, -1}, {"", "", 0, 0},         {"\xE9", "a", 1, 1},
        {"Z", "a", 1, -1},     {"same", "same", 0, 0},
    };
    DErezaZOZStringList folded;
    DErezaZOZCaseSensitiveStringList sensitive;
    EXPECT_FALSE(folded.CaseSensitive);
    EXPECT_TRUE(sensitive.CaseSensitive);
    for (const Case& c : cases) {
        EXPECT_EQ(folded.CompareItems(c.A, c.B), c.Folded) << c.A << " vs " << c.B;
        // Swapping the arguments must negate the folded result, keeping the comparison
        // antisymmetric.
        EXPECT_EQ(folded.CompareItems(c.B, c.A), -c.Folded) << c.B << " vs " << c.A;
        EXPECT_EQ(sensitive.CompareItems(c.A, c.B), c.Sensitive) << c.A << " vs " << c.B;
    }
}

TEST(StringListTest, TagsOutsideTheRangeReadAsZeroAndAreNotWritten)
{
    DErezaZOZStringList list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.AddTagged("b", -1), 1);
    // Writing a tag at -1, at Count or far past it changes nothing and reading there gives 0, so
    // neither call needs a range check by the caller.
    for (const int index : {-1, 2, 1000}) {
        list.SetTagAt(index, 77);
        EXPECT_EQ(list.TagAt(index), 0) << index;
    }
    EXPECT_EQ(list.TagAt(0), 0);
    EXPECT_EQ(list.TagAt(1), -1);
    list.SetTagAt(0, 5);
    EXPECT_EQ(list.TagAt(0), 5);
    // Unlike tags, strings outside the range raise std::out_of_range.
    EXPECT_THROW(list.StringAt(2), std::out_of_range);
    EXPECT_THROW(list.StringAt(-1), std::out_of_range);
}

TEST(StringListTest, CapacityGrowsInStepsAndClearReleasesIt)
{
    DErezaZOZStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 120; ++i) {
        list.Add("x");
        if (capacities.empty() || capacities.back() != list.Capacity()) {
            capacities.push_back(list.Capacity());
        }
    }
    // The steps fit growth by 4 up to a capacity of 8, by 16 up to 64, then by a quarter: 76 plus
    // 19 is 95, 95 plus 23 is 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
    // Clear frees the storage as well as the items, and the next Add starts again at index 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Add("again"), 0);
}

} // namespace
