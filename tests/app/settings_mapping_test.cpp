/*
 * Drives the settings mapping functions against TLoggingStore, whose Log records each open, read,
 * write and close. Tests can therefore check both the stored values and the order of store calls.
 * ApplySettingsDefaults fills in first-start defaults, StoreSettingsDialogValues and
 * LoadSettingsDialogValues translate between dialog positions and stored strings, and the
 * output-settings helpers restore the folder and suffix. Set seeds values without adding anything
 * to Log. Most functions are also run against a store that refuses to open.
 */
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/logging_store.h"
#include "app/settings_mapping.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using TValues = std::map<std::u16string, std::u16string>;

// The fifteen keys and values a first start leaves in an empty store. There is no Output or suffix
// entry, and ComboLevel 2 is the level the status texts fall back to.
const TValues FIRST_START_VALUES = {
    {u"UserPassword", u"False"},
    {u"UserPasswordValue", u""},
    {u"OwnerPassword", u"False"},
    {u"OwnerPasswordValue", u""},
    {u"Printing", u"No"},
    {u"Changing", u"No"},
    {u"Assembly", u"No"},
    {u"FormFilling", u"No"},
    {u"Signing", u"No"},
    {u"Commenting", u"No"},
    {u"Copy", u"No"},
    {u"CopyAccess", u"No"},
    {u"ComboPrint", u"0"},
    {u"ComboChange", u"0"},
    {u"ComboLevel", u"2"},
};

// The log is checked at its ends and at its first step: the store is opened first, UserPassword is
// read and then written, and the store is closed last.
TEST(SettingsDefaults, FirstStartWritesTheFifteenDefaultsAndNoFolderOrSuffix)
{
    TLoggingStore store;
    const std::optional<std::u16string> panel = ApplySettingsDefaults(store);

    EXPECT_EQ(store.Values(), FIRST_START_VALUES);
    EXPECT_EQ(panel, u"Encryption Method: Acrobat 7.0 and later (128 bit-AES)");
    EXPECT_EQ(store.Log.front(), "open");
    EXPECT_EQ(store.Log.back(), "close");
    EXPECT_EQ(store.Log[1], "read UserPassword");
    EXPECT_EQ(store.Log[2], "write UserPassword=False");
}

// Only empty values are replaced. Copy, set to "", becomes "No", while "YesLow", "0" and even the
// unusable "whatever" stay as they were set.
TEST(SettingsDefaults, RewritesOnlyEmptyValues)
{
    TLoggingStore store;
    store.Set(u"Printing", u"YesLow");
    store.Set(u"ComboLevel", u"0");
    store.Set(u"Copy", u"");
    store.Set(u"Signing", u"whatever");
    ApplySettingsDefaults(store);

    TValues expected = FIRST_START_VALUES;
    expected[u"Printing"] = u"YesLow";
    expected[u"ComboLevel"] = u"0";
    expected[u"Signing"] = u"whatever";
    EXPECT_EQ(store.Values(), expected);
}

// When the store cannot open, both calls return nullopt and nothing is written.
TEST(SettingsDefaults, KeyThatCannotBeOpenedIsLeftAlone)
{
    TLoggingStore store;
    store.SetOpenable(false);
    EXPECT_EQ(ApplySettingsDefaults(store), std::nullopt);
    EXPECT_EQ(ReadEncryptionMethodText(store), std::nullopt);
    EXPECT_THAT(store.Values(), IsEmpty());
}

// Levels 0 to 4 name their own method. Anything else, whether out of range like "7" or not a
// number like "x", shows the text of level 2.
TEST(SettingsDefaults, StatusTextNamesTheStoredLevel)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"0", u"Encryption Method: Acrobat 3.0 and later (40 bit-RC4)"},
        {u"1", u"Encryption Method: Acrobat 5.0 and later (128 bit-RC4)"},
        {u"2", u"Encryption Method: Acrobat 7.0 and later (128 bit-AES)"},
        {u"3", u"Encryption Method: Acrobat 9.0 and later (256 bit-AES)"},
        {u"4", u"Encryption Method: Acrobat X and later (256 bit-AES)"},
        // Unreadable levels show as the dialog shows them: the default.
        {u"7", u"Encryption Method: Acrobat 7.0 and later (128 bit-AES)"},
        {u"x", u"Encryption Method: Acrobat 7.0 and later (128 bit-AES)"},
    };
    for (const auto& [level, text] : cases) {
        TLoggingStore store;
        store.Set(u"ComboLevel", level);
        EXPECT_EQ(ApplySettingsDefaults(store), text) << Narrow(level);
        EXPECT_EQ(ReadEncryptionMethodText(store), text) << Narrow(level);
    }
}

// The parse is strict: one optional '+' or '-', then ASCII decimal digits only, with no spaces,
// and a result that fits in int32_t. "2147483648" overflows, and an Arabic-Indic digit is
// rejected.
TEST(StoredNumber, AcceptsOnlyASignAndDecimalDigitsWithin32Bits)
{
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int, so -2147483648 would not have type int.
    const std::pair<std::u16string, std::optional<int32_t>> cases[] = {
        {u"0", 0},
        {u"3", 3},
        {u"-1", -1},
        {u"+2", 2},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u" 1", std::nullopt},
        {u"1 ", std::nullopt},
        {u"1.0", std::nullopt},
        {u"$1", std::nullopt},
        {u"\u0661", std::nullopt}, // Arabic-Indic digit one
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseStoredNumber(text), expected) << Narrow(text);
}

// Sets only the three list positions; every other field keeps the default that
// TSettingsDialogValues gives it.
TSettingsDialogValues Dialog(int level, int print, int change)
{
    TSettingsDialogValues values;
    values.LevelPosition = level;
    values.PrintPosition = print;
    values.ChangePosition = change;
    return values;
}

// Level 3, print 1 and change 3 give the writes below. The user password is written untrimmed. The
// owner password is written empty, with OwnerPassword=False, because its box is not ticked. Print
// 1 becomes YesLow. Change 3 sets FormFilling, Signing and Commenting but not Changing or
// Assembly.
TEST(SettingsDialogMapping, OkWritesEveryValueInItsOrder)
{
    TLoggingStore store;
    TSettingsDialogValues values = Dialog(3, 1, 3);
    values.UserPasswordTicked = true;
    values.UserPassword = u" user ";
    values.OwnerPassword = u"typed but not ticked";
    values.Copy = true;
    values.CopyAccess = true;
    ASSERT_TRUE(StoreSettingsDialogValues(store, values));

    EXPECT_THAT(store.Log,
                ElementsAre("open", "write UserPassword=True", "write UserPasswordValue= user ",
                            "write OwnerPassword=False", "write OwnerPasswordValue=",
                            "write Printing=YesLow", "write Changing=No", "write Assembly=No",
                            "write FormFilling=Yes", "write Signing=Yes", "write Commenting=Yes",
                            "write Copy=Yes", "write CopyAccess=Yes", "write ComboLevel=3",
                            "write ComboPrint=1", "write ComboChange=3", "close"));
}

// The cases give the mapping. Print 0, 1 and 2 become No, YesLow and YesHigh. Change 1 grants
// Assembly, 2 grants FormFilling and Signing, 3 adds Commenting, and 4 grants everything.
TEST(SettingsDialogMapping, ListPositionsBecomePermissionValues)
{
    struct TCase
    {
        int Print, Change;
        std::vector<std::string> Permissions; // the writes between the passwords and "Copy"
    };
    const TCase cases[] = {
        {0,
         0,
         {"Printing=No", "Changing=No", "Assembly=No", "FormFilling=No", "Signing=No",
          "Commenting=No"}},
        {2,
         1,
         {"Printing=YesHigh", "Changing=No", "Assembly=Yes", "FormFilling=No", "Signing=No",
          "Commenting=No"}},
        {1,
         2,
         {"Printing=YesLow", "Changing=No", "Assembly=No", "FormFilling=Yes", "Signing=Yes",
          "Commenting=No"}},
        {0,
         4,
         {"Printing=No", "Changing=Yes", "Assembly=Yes", "FormFilling=Yes", "Signing=Yes",
          "Commenting=Yes"}},
        // Positions outside their lists write nothing of their group.
        {3, 5, {}},
        {-1, -1, {}},
    };
    for (const TCase& test : cases) {
        TLoggingStore store;
        StoreSettingsDialogValues(store, Dialog(2, test.Print, test.Change));
        // Drops the first five log lines (open and the four password writes) and the last six
        // (Copy, CopyAccess, the three Combo writes and close), which leaves only the permission
        // writes.
        const std::vector<std::string> written(store.Log.begin() + 5, store.Log.end() - 6);
        std::vector<std::string> expected;
        for (const std::string& write : test.Permissions)
            expected.push_back("write " + write);
        EXPECT_EQ(written, expected) << test.Print << "/" << test.Change;
        // The slice assumes the tail is always six lines long. This check pins Copy at the start
        // of that tail even when a group writes nothing.
        EXPECT_EQ(store.Log[store.Log.size() - 6], "write Copy=No");
    }
}

// Boxes are ticked only by the exact text "True" or "Yes". "true" leaves the owner box clear and
// "yes" leaves CopyAccess off, yet the typed owner password is still loaded.
TEST(SettingsDialogMapping, OpeningShowsTheStoredValues)
{
    TLoggingStore store;
    store.Set(u"ComboLevel", u"0");
    store.Set(u"ComboPrint", u"2");
    store.Set(u"ComboChange", u"4");
    store.Set(u"UserPassword", u"True");
    store.Set(u"UserPasswordValue", u"u1");
    store.Set(u"OwnerPassword", u"true");
    store.Set(u"OwnerPasswordValue", u"o1");
    store.Set(u"Copy", u"Yes");
    store.Set(u"CopyAccess", u"yes");
    // The lists come from their positions, not from the permission values.
    store.Set(u"Printing", u"No");
    TSettingsDialogValues values;
    ASSERT_TRUE(LoadSettingsDialogValues(store, values));

    EXPECT_EQ(values.LevelPosition, 0);
    EXPECT_EQ(values.PrintPosition, 2);
    EXPECT_EQ(values.ChangePosition, 4);
    EXPECT_TRUE(values.UserPasswordTicked);
    EXPECT_EQ(values.UserPassword, u"u1");
    EXPECT_FALSE(values.OwnerPasswordTicked);
    EXPECT_EQ(values.OwnerPassword, u"o1");
    EXPECT_TRUE(values.Copy);
    EXPECT_FALSE(values.CopyAccess);
}

// Valid positions are 0 to 4 for level and change, and 0 to 2 for print. A value outside its list,
// or one that cannot be parsed, opens at level 2, print 0 and change 0. For "3", level and change
// take the value, while print, whose list ends at 2, falls back to 0.
TEST(SettingsDialogMapping, UnreadablePositionsOpenAtTheirDefaults)
{
    struct TCase
    {
        std::u16string Stored;
        int Level, Print, Change;
    };
    const TCase cases[] = {
        {u"1", 1, 1, 1},  {u"3", 3, 0, 3}, {u"4", 4, 0, 4}, {u"5", 2, 0, 0},
        {u"-1", 2, 0, 0}, {u"x", 2, 0, 0}, {u"", 2, 0, 0},  {u"2.5", 2, 0, 0},
    };
    for (const TCase& test : cases) {
        TLoggingStore store;
        store.Set(u"ComboLevel", test.Stored);
        store.Set(u"ComboPrint", test.Stored);
        store.Set(u"ComboChange", test.Stored);
        // Starting every list at 9 shows that unusable stored text still overwrites the positions
        // instead of leaving them as they were.
        TSettingsDialogValues values = Dialog(9, 9, 9);
        LoadSettingsDialogValues(store, values);
        EXPECT_EQ(values.LevelPosition, test.Level) << Narrow(test.Stored);
        EXPECT_EQ(values.PrintPosition, test.Print) << Narrow(test.Stored);
        EXPECT_EQ(values.ChangePosition, test.Change) << Narrow(test.Stored);
    }
}

// Nothing is touched in either direction when the store cannot open: StoreSettingsDialogValues
// writes nothing, and LoadSettingsDialogValues leaves the given values as they were.
TEST(SettingsDialogMapping, KeyThatCannotBeOpenedStoresAndLoadsNothing)
{
    TLoggingStore store;
    store.SetOpenable(false);
    TSettingsDialogValues values = Dialog(1, 2, 3);
    values.UserPassword = u"kept";

    EXPECT_FALSE(StoreSettingsDialogValues(store, values));
    EXPECT_FALSE(LoadSettingsDialogValues(store, values));
    EXPECT_THAT(store.Values(), IsEmpty());
    EXPECT_EQ(values.LevelPosition, 1);
    EXPECT_EQ(values.UserPassword, u"kept");
}

// Stored text is restored verbatim, spaces in the suffix included. Empty values fall back to the
// folder passed in and to "-Locked". A store that cannot open also yields "-Locked", but with an
// empty folder rather than the passed-in one.
TEST(OutputSettings, RestoresTheStoredFolderAndSuffixElseTheirDefaults)
{
    struct TCase
    {
        std::u16string Output, Suffix, Folder, ExpectedSuffix;
    };
    const TCase cases[] = {
        {u"/home/me/locked", u"  _x ", u"/home/me/locked", u"  _x "},
        {u"", u"", u"/home/me/Desktop", u"-Locked"},
    };
    for (const TCase& test : cases) {
        TLoggingStore store;
        store.Set(u"Output", test.Output);
        store.Set(u"suffix", test.Suffix);
        TOutputSettings values;
        RestoreOutputSettings(store, u"/home/me/Desktop", values);
        EXPECT_EQ(values.Folder, test.Folder);
        EXPECT_EQ(values.Suffix, test.ExpectedSuffix);
    }

    TLoggingStore closed;
    closed.SetOpenable(false);
    TOutputSettings values;
    RestoreOutputSettings(closed, u"/home/me/Desktop", values);
    EXPECT_EQ(values.Folder, u"");
    EXPECT_EQ(values.Suffix, u"-Locked");
}

// StoreOutputFolder writes the Output key. ReadDefaultPasswords returns the two stored password
// values, or empty ones when the store cannot open.
TEST(OutputSettings, BrowsedFolderAndDefaultPasswords)
{
    TLoggingStore store;
    StoreOutputFolder(store, u"/srv/out");
    store.Set(u"UserPasswordValue", u"u");
    store.Set(u"OwnerPasswordValue", u"o");
    const TDefaultPasswords passwords = ReadDefaultPasswords(store);

    EXPECT_EQ(store.Values().at(u"Output"), u"/srv/out");
    EXPECT_EQ(passwords.User, u"u");
    EXPECT_EQ(passwords.Owner, u"o");
    store.SetOpenable(false);
    EXPECT_EQ(ReadDefaultPasswords(store).User, u"");
}

} // namespace
