/*
 * These tests cover TQPLSortedUniqueIntegerList over the full 32-bit range. AddUnique reports
 * whether a value is new, Contains tests membership, and both create storage pages lazily. Clear
 * drops every page and value.
 */
#include "engine/objects/sorted_integer_list.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SortedUniqueIntegerListTest, AddUniqueReportsFirstInsertionOnly)
{
    struct Step
    {
        std::uint32_t Value;
        bool Added;
    };
    const Step steps[] = {
        {5, true},          {5, false},         {4, true},           {65535, true},
        {65536, true},      {65535, false},     {65536, false},      {0, true},
        {0xFFFFFFFF, true}, {0xFFFF0000, true}, {0xFFFFFFFF, false},
    };
    TQPLSortedUniqueIntegerList list;
    for (const Step& s : steps) {
        EXPECT_EQ(list.AddUnique(s.Value), s.Added) << s.Value;
        EXPECT_TRUE(list.Contains(s.Value)) << s.Value;
    }
    for (const std::uint32_t absent : {1u, 6u, 65534u, 65537u, 131072u, 0xFFFFFFFEu}) {
        EXPECT_FALSE(list.Contains(absent)) << absent;
    }
}

TEST(SortedUniqueIntegerListTest, QueriesCreatePagesUpToTheOneTouched)
{
    TQPLSortedUniqueIntegerList list;
    EXPECT_EQ(list.PageCount(), 0u);
    EXPECT_FALSE(list.Contains(70000));
    // Pages hold 65536 values each. 70000 lies in page 1, so pages 0 and 1 exist. 4294967295 lies
    // in page 65535, which makes 65536 pages.
    EXPECT_EQ(list.PageCount(), 2u);
    EXPECT_FALSE(list.Contains(4294967295u));
    EXPECT_EQ(list.PageCount(), 65536u);
    EXPECT_TRUE(list.AddUnique(4294967295u));
    EXPECT_TRUE(list.Contains(4294967295u));
}

TEST(SortedUniqueIntegerListTest, ClearForgetsEveryValue)
{
    TQPLSortedUniqueIntegerList list;
    list.AddUnique(3);
    list.AddUnique(300000);
    list.Clear();
    EXPECT_EQ(list.PageCount(), 0u);
    EXPECT_FALSE(list.Contains(3));
    // After Clear the same value counts as new again.
    EXPECT_TRUE(list.AddUnique(300000));
}

} // namespace
