#pragma once

#include <map>
#include <string>

#include "app/settings_store.h"

// A settings store held in memory: for tests, and for callers that take
// their settings from elsewhere (the command line). It can stand for a key
// that cannot be opened. Reading or writing while it is not open throws
// std::logic_error.
class TMemorySettingsStore : public TSettingsStore
{
public:
    bool Open() override;
    std::u16string Read(const std::u16string& name) override;
    void Write(const std::u16string& name, const std::u16string& value) override;
    void Close() override;

    void SetOpenable(bool openable) { FOpenable = openable; }
    bool IsOpen() const { return FOpen; }
    const std::map<std::u16string, std::u16string>& Values() const { return FValues; }
    bool Contains(const std::u16string& name) const { return FValues.count(name) != 0; }

private:
    std::map<std::u16string, std::u16string> FValues;
    bool FOpenable = true;
    bool FOpen = false;
};
