#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings_store.h"

constexpr int ENCRYPTION_LEVEL_COUNT = 5;
// AES-256 revision 6: the level every current reader opens and the
// strongest against password guessing.
constexpr int RECOMMENDED_LEVEL = 4;
// Items of the compatibility list, by level; also shown in the status bar.
extern const char16_t* const LEVEL_DISPLAY_NAMES[ENCRYPTION_LEVEL_COUNT];
// The cipher of each level, as the settings dialog labels it.
extern const char16_t* const LEVEL_CIPHER_TEXTS[ENCRYPTION_LEVEL_COUNT];

inline constexpr char16_t DEFAULT_SUFFIX[] = u"-Locked";

// A stored number: an optional sign and decimal digits, within 32 bits.
// Anything else (blanks included) is not a number.
std::optional<int32_t> ParseStoredNumber(const std::u16string& text);

// "Encryption Method: " and the display name of the level; a level outside
// the list shows as the default level, as the settings dialog shows it.
std::u16string EncryptionMethodText(int32_t level);

// Writes the default of every value that reads empty, then gives the
// status-bar text for the stored level. Nothing when the key cannot be opened.
std::optional<std::u16string> ApplySettingsDefaults(TSettingsStore& store);

// The status-bar text for the stored level; nothing when the key cannot be
// opened.
std::optional<std::u16string> ReadEncryptionMethodText(TSettingsStore& store);

// What the settings dialog shows and stores. Positions are those of its
// three drop-down lists.
struct TSettingsDialogValues
{
    int LevelPosition = 2;
    bool UserPasswordTicked = false;
    std::u16string UserPassword;
    bool OwnerPasswordTicked = false;
    std::u16string OwnerPassword;
    int PrintPosition = 0;
    int ChangePosition = 0;
    bool Copy = false;
    bool CopyAccess = false;
};

// Fills the dialog's values from the store. A list position that is not a
// number or lies outside its list reads as that list's default. Returns false
// and leaves the values as they were when the key cannot be opened.
bool LoadSettingsDialogValues(TSettingsStore& store, TSettingsDialogValues& values);

// Stores the dialog's values in their fixed order. Returns false, storing
// nothing, when the key cannot be opened.
bool StoreSettingsDialogValues(TSettingsStore& store, const TSettingsDialogValues& values);

// The main window's output folder and name suffix.
struct TOutputSettings
{
    std::u16string Folder;
    std::u16string Suffix = DEFAULT_SUFFIX;
};

// Restores the stored folder (else desktopFolder) and suffix (else
// "-Locked"); leaves the values as they were when the key cannot be opened.
void RestoreOutputSettings(TSettingsStore& store, const std::u16string& desktopFolder,
                           TOutputSettings& values);

// Stores a folder chosen with the folder picker as "Output".
void StoreOutputFolder(TSettingsStore& store, const std::u16string& folder);

// The default passwords given to a newly added file; empty when the key
// cannot be opened.
struct TDefaultPasswords
{
    std::u16string User;
    std::u16string Owner;
};
TDefaultPasswords ReadDefaultPasswords(TSettingsStore& store);
