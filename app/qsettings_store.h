#pragma once

#include <memory>
#include <string>

#include "app/settings_store.h"

class QSettings;

// The per-user settings on Qt's QSettings: the registry key
// HKEY_CURRENT_USER\Software\QorvelPdfLock on Windows, elsewhere the file
// QorvelPdfLock.ini in the user's configuration folder (values in [General]).
class TQSettingsStore : public TSettingsStore
{
public:
    TQSettingsStore();
    ~TQSettingsStore() override;

    bool Open() override;
    std::u16string Read(const std::u16string& name) override;
    void Write(const std::u16string& name, const std::u16string& value) override;
    void Close() override;

    // Where the values live: the registry key or the INI file's path.
    std::u16string Location() const;

private:
    std::unique_ptr<QSettings> FSettings;
};
