#pragma once

#include <map>
#include <string>

#include "app/settings_store.h"

// A settings store seen through values given on the command line: a value
// named in the overrides reads as given, every other value and every write
// goes to the underlying store.
class TOverlaySettingsStore : public TSettingsStore
{
public:
    TOverlaySettingsStore(TSettingsStore& base, std::map<std::u16string, std::u16string> overrides)
        : FBase(base), FOverrides(std::move(overrides))
    {
    }

    bool Open() override { return FBase.Open(); }
    std::u16string Read(const std::u16string& name) override
    {
        const auto found = FOverrides.find(name);
        return found != FOverrides.end() ? found->second : FBase.Read(name);
    }
    void Write(const std::u16string& name, const std::u16string& value) override
    {
        FBase.Write(name, value);
    }
    void Close() override { FBase.Close(); }

private:
    TSettingsStore& FBase;
    std::map<std::u16string, std::u16string> FOverrides;
};
