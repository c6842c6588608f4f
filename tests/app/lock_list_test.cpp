/*
 * Checks how TLockList moves the selection on removal, selection and clearing, and that the column
 * captions and cell texts follow row order.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/lock_list.h"

namespace {

// Names the entries f0, f1 and so on by adding the index to the digit zero, which stays a digit
// only for counts up to ten; all entries share one path.
TLockList ListOf(int count)
{
    TLockList list;
    for (int i = 0; i < count; ++i)
        list.Add({u"f" + std::u16string(1, char16_t(u'0' + i)), u"u", u"o", u"1", u"/in/f.pdf",
                  u"Ready"});
    return list;
}

TEST(LockList, RemovingSelectsTheEntryThatTakesItsPlaceElseTheLast)
{
    struct TCase
    {
        int Count, Removed, Selected, Remaining;
    };
    const TCase cases[] = {
        {3, 2, 1, 2},  // the last of three: the new last
        {3, 0, 0, 2},  // the first: the one now first
        {3, 1, 1, 2},  // the middle: the one after it
        {1, 0, -1, 0}, // the only one: nothing
        {2, 5, 0, 2},  // outside the list: nothing removed, selection kept
    };
    // Each case selects entry 0 first, so a selection that is kept shows as 0.
    for (const TCase& test : cases) {
        TLockList list = ListOf(test.Count);
        list.Select(0);
        list.Remove(test.Removed);
        EXPECT_EQ(list.SelectedIndex(), test.Selected) << test.Count << "/" << test.Removed;
        EXPECT_EQ(list.Count(), test.Remaining) << test.Count << "/" << test.Removed;
    }
    // Removal shifts later entries down: after removing f0, index 0 holds f1.
    TLockList list = ListOf(3);
    list.Remove(0);
    EXPECT_EQ(list.Entry(0).PdfName, u"f1");
}

TEST(LockList, SelectionOutsideTheListMeansNone)
{
    TLockList list = ListOf(2);
    list.Select(1);
    EXPECT_EQ(list.SelectedIndex(), 1);
    // Selecting an index past the end clears the selection rather than keeping the last entry.
    list.Select(2);
    EXPECT_EQ(list.SelectedIndex(), -1);
    list.Select(0);
    list.Clear();
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LockList, ColumnsInRowOrder)
{
    const TLockEntry entry{u"a.pdf", u"user", u"owner", u"12", u"/in/a.pdf", u"Ready"};
    const char16_t* const expected[LOCK_COLUMN_COUNT][2] = {
        {u"Pdf Name", u"a.pdf"}, {u"User Password", u"user"}, {u"Owner Password", u"owner"},
        {u"Pages", u"12"},       {u"Path", u"/in/a.pdf"},     {u"Status", u"Ready"},
    };
    // Each column index is cast to TLockColumn, so the caption and cell order must follow the
    // enum.
    for (int column = 0; column < LOCK_COLUMN_COUNT; ++column) {
        EXPECT_EQ(std::u16string(LOCK_COLUMN_CAPTIONS[column]), expected[column][0]);
        EXPECT_EQ(ColumnText(entry, static_cast<TLockColumn>(column)), expected[column][1]);
    }
}

} // namespace
