#include "app/settings_mapping.h"

#include <limits>
#include <string>
#include <utility>

#include "app/settings_names.h"

const char16_t* const LEVEL_DISPLAY_NAMES[ENCRYPTION_LEVEL_COUNT] = {
    u"Acrobat 3.0 and later (40 bit-RC4)",  u"Acrobat 5.0 and later (128 bit-RC4)",
    u"Acrobat 7.0 and later (128 bit-AES)", u"Acrobat 9.0 and later (256 bit-AES)",
    u"Acrobat X and later (256 bit-AES)",
};

const char16_t* const LEVEL_CIPHER_TEXTS[ENCRYPTION_LEVEL_COUNT] = {
    u"40 bit-RC4", u"128 bit-RC4", u"128 bit-AES", u"256 bit-AES", u"256 bit-AES",
};

namespace {

constexpr int DEFAULT_LEVEL = 2;
constexpr int PRINT_POSITION_COUNT = 3;
constexpr int CHANGE_POSITION_COUNT = 5;

const std::pair<const char16_t*, const char16_t*> VALUE_DEFAULTS[] = {
    {SETTING_USER_PASSWORD, u"False"},
    {SETTING_USER_PASSWORD_VALUE, u""},
    {SETTING_OWNER_PASSWORD, u"False"},
    {SETTING_OWNER_PASSWORD_VALUE, u""},
    {SETTING_PRINTING, u"No"},
    {SETTING_CHANGING, u"No"},
    {SETTING_ASSEMBLY, u"No"},
    {SETTING_FORM_FILLING, u"No"},
    {SETTING_SIGNING, u"No"},
    {SETTING_COMMENTING, u"No"},
    {SETTING_COPY, u"No"},
    {SETTING_COPY_ACCESS, u"No"},
    {SETTING_COMBO_PRINT, u"0"},
    {SETTING_COMBO_CHANGE, u"0"},
    {SETTING_COMBO_LEVEL, u"2"},
};

const char16_t* const PRINTING_BY_POSITION[PRINT_POSITION_COUNT] = {u"No", u"YesLow", u"YesHigh"};

// The changing group in its write order, and which of them each position of
// the changing list allows.
const char16_t* const CHANGING_GROUP[] = {
    SETTING_CHANGING, SETTING_ASSEMBLY, SETTING_FORM_FILLING, SETTING_SIGNING, SETTING_COMMENTING,
};
constexpr bool CHANGING_ALLOWED[CHANGE_POSITION_COUNT][5] = {
    {false, false, false, false, false}, {false, true, false, false, false},
    {false, false, true, true, false},   {false, false, true, true, true},
    {true, true, true, true, true},
};

// A stored list position, or the list's default when it is not one.
int ReadPosition(TSettingsKey& key, const char16_t* name, int count, int defaultPosition)
{
    const std::optional<int32_t> value = ParseStoredNumber(key.Read(name));
    return value && *value >= 0 && *value < count ? *value : defaultPosition;
}

std::u16string Decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

const char16_t* YesNo(bool yes)
{
    return yes ? u"Yes" : u"No";
}

const char16_t* TrueFalse(bool value)
{
    return value ? u"True" : u"False";
}

void StorePasswords(TSettingsKey& key, const TSettingsDialogValues& values)
{
    key.Write(SETTING_USER_PASSWORD, TrueFalse(values.UserPasswordTicked));
    key.Write(SETTING_USER_PASSWORD_VALUE, values.UserPasswordTicked ? values.UserPassword : u"");
    key.Write(SETTING_OWNER_PASSWORD, TrueFalse(values.OwnerPasswordTicked));
    key.Write(SETTING_OWNER_PASSWORD_VALUE,
              values.OwnerPasswordTicked ? values.OwnerPassword : u"");
}

void StorePermissions(TSettingsKey& key, const TSettingsDialogValues& values)
{
    if (values.PrintPosition >= 0 && values.PrintPosition < PRINT_POSITION_COUNT)
        key.Write(SETTING_PRINTING, PRINTING_BY_POSITION[values.PrintPosition]);
    if (values.ChangePosition >= 0 && values.ChangePosition < CHANGE_POSITION_COUNT) {
        for (int i = 0; i < 5; ++i)
            key.Write(CHANGING_GROUP[i], YesNo(CHANGING_ALLOWED[values.ChangePosition][i]));
    }
    key.Write(SETTING_COPY, YesNo(values.Copy));
    key.Write(SETTING_COPY_ACCESS, YesNo(values.CopyAccess));
}

std::u16string StoredLevelText(TSettingsKey& key)
{
    return EncryptionMethodText(
        ParseStoredNumber(key.Read(SETTING_COMBO_LEVEL)).value_or(DEFAULT_LEVEL));
}

} // namespace

std::optional<int32_t> ParseStoredNumber(const std::u16string& text)
{
    size_t position = text.empty() || (text[0] != u'-' && text[0] != u'+') ? 0 : 1;
    const bool negative = position == 1 && text[0] == u'-';
    if (position == text.size())
        return std::nullopt;
    int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        if (text[position] < u'0' || text[position] > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[position] - u'0');
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::u16string EncryptionMethodText(int32_t level)
{
    const int32_t shown = level >= 0 && level < ENCRYPTION_LEVEL_COUNT ? level : DEFAULT_LEVEL;
    return std::u16string(u"Encryption Method: ") + LEVEL_DISPLAY_NAMES[shown];
}

std::optional<std::u16string> ApplySettingsDefaults(TSettingsStore& store)
{
    TSettingsKey key(store);
    if (!key.IsOpen())
        return std::nullopt;
    for (const auto& [name, defaultValue] : VALUE_DEFAULTS) {
        if (key.Read(name).empty())
            key.Write(name, defaultValue);
    }
    return StoredLevelText(key);
}

std::optional<std::u16string> ReadEncryptionMethodText(TSettingsStore& store)
{
    TSettingsKey key(store);
    if (!key.IsOpen())
        return std::nullopt;
    return StoredLevelText(key);
}

bool LoadSettingsDialogValues(TSettingsStore& store, TSettingsDialogValues& values)
{
    TSettingsKey key(store);
    if (!key.IsOpen())
        return false;
    values.LevelPosition =
        ReadPosition(key, SETTING_COMBO_LEVEL, ENCRYPTION_LEVEL_COUNT, DEFAULT_LEVEL);
    values.UserPasswordTicked = key.Read(SETTING_USER_PASSWORD) == u"True";
    values.UserPassword = key.Read(SETTING_USER_PASSWORD_VALUE);
    values.OwnerPasswordTicked = key.Read(SETTING_OWNER_PASSWORD) == u"True";
    values.OwnerPassword = key.Read(SETTING_OWNER_PASSWORD_VALUE);
    values.PrintPosition = ReadPosition(key, SETTING_COMBO_PRINT, PRINT_POSITION_COUNT, 0);
    values.ChangePosition = ReadPosition(key, SETTING_COMBO_CHANGE, CHANGE_POSITION_COUNT, 0);
    values.Copy = key.Read(SETTING_COPY) == u"Yes";
    values.CopyAccess = key.Read(SETTING_COPY_ACCESS) == u"Yes";
    return true;
}

bool StoreSettingsDialogValues(TSettingsStore& store, const TSettingsDialogValues& values)
{
    TSettingsKey key(store);
    if (!key.IsOpen())
        return false;
    StorePasswords(key, values);
    StorePermissions(key, values);
    key.Write(SETTING_COMBO_LEVEL, Decimal(values.LevelPosition));
    key.Write(SETTING_COMBO_PRINT, Decimal(values.PrintPosition));
    key.Write(SETTING_COMBO_CHANGE, Decimal(values.ChangePosition));
    return true;
}

void RestoreOutputSettings(TSettingsStore& store, const std::u16string& desktopFolder,
                           TOutputSettings& values)
{
    TSettingsKey key(store);
    if (!key.IsOpen())
        return;
    const std::u16string folder = key.Read(SETTING_OUTPUT);
    const std::u16string suffix = key.Read(SETTING_SUFFIX);
    values.Folder = folder.empty() ? desktopFolder : folder;
    values.Suffix = suffix.empty() ? std::u16string(DEFAULT_SUFFIX) : suffix;
}

void StoreOutputFolder(TSettingsStore& store, const std::u16string& folder)
{
    TSettingsKey key(store);
    if (key.IsOpen())
        key.Write(SETTING_OUTPUT, folder);
}

TDefaultPasswords ReadDefaultPasswords(TSettingsStore& store)
{
    TSettingsKey key(store);
    if (!key.IsOpen())
        return {};
    return {key.Read(SETTING_USER_PASSWORD_VALUE), key.Read(SETTING_OWNER_PASSWORD_VALUE)};
}
