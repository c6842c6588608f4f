#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "app/settings_store.h"

// The per-user settings in the INI file that the desktop program's settings
// store keeps outside Windows (QorvelPdfLock.ini, values in [General]), read
// and written without Qt: the values are escaped and unescaped the way Qt
// does, so the desktop program and this store see the same strings. Writes
// change only the lines of the values written; everything else in the file
// stays as it was. The file is replaced as a whole when the key is closed.
class TIniSettingsStore : public TSettingsStore
{
public:
    // path: the INI file (UTF-8 bytes).
    explicit TIniSettingsStore(std::string path) : FPath(std::move(path)) {}
    ~TIniSettingsStore() override;
    TIniSettingsStore(const TIniSettingsStore&) = delete;
    TIniSettingsStore& operator=(const TIniSettingsStore&) = delete;

    // Reads the file; false when it exists but cannot be read or is
    // malformed (a section header without "]"), or when it does not exist
    // and its folder cannot be written. A file that can be read but not
    // written opens: its values are what the user set and what a run must
    // use; writes to it are dropped when the key is closed, and the file
    // stays as it is. A missing folder is created.
    bool Open() override;
    std::u16string Read(const std::u16string& name) override;
    void Write(const std::u16string& name, const std::u16string& value) override;
    // Saves the values written since Open.
    void Close() override;

    const std::string& Path() const { return FPath; }

private:
    // A [General] entry of the file: its value and where its line is.
    struct TEntry
    {
        std::u16string Value;
        std::size_t LineStart = 0;
        std::size_t LineLength = 0;
    };

    bool Parse();
    std::string EditedText() const;
    void Save() const;

    std::string FPath;
    bool FOpen = false;
    // A file made read-only is never replaced, though its folder may allow it.
    bool FWritable = false;
    std::string FText;
    std::map<std::u16string, TEntry> FEntries;
    // Where new [General] lines go; npos when the file has no [General] part.
    std::size_t FGeneralEnd = std::string::npos;
    std::map<std::u16string, std::u16string> FWrites;
};

// QorvelPdfLock.ini in the user's configuration folder: $XDG_CONFIG_HOME
// (made absolute), else $HOME/.config, as Qt places it.
std::string UserIniSettingsPath();

// The escaped forms Qt uses in INI files, and back.
std::string IniEscapedKey(const std::u16string& key);
std::u16string IniUnescapedKey(const std::string& key);
std::string IniEscapedValue(const std::u16string& value);
// The string a value line's text stands for; a list (unquoted commas) or a
// value of another type reads as the empty string.
std::u16string IniUnescapedValue(const std::string& text);
