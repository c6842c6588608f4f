#pragma once

#include <string>
#include <vector>

#include "app/fake_engine.h"
#include "app/memory_settings_store.h"

// An in-memory store that logs each operation as one line: "open",
// "read Name", "write Name=value", "close".
class TLoggingStore : public TMemorySettingsStore
{
public:
    std::vector<std::string> Log;

    bool Open() override
    {
        Log.push_back("open");
        return TMemorySettingsStore::Open();
    }
    std::u16string Read(const std::u16string& name) override
    {
        Log.push_back("read " + Narrow(name));
        return TMemorySettingsStore::Read(name);
    }
    void Write(const std::u16string& name, const std::u16string& value) override
    {
        Log.push_back("write " + Narrow(name) + "=" + Narrow(value));
        TMemorySettingsStore::Write(name, value);
    }
    void Close() override
    {
        Log.push_back("close");
        TMemorySettingsStore::Close();
    }

    // Sets values directly, as a user editing the store by hand would.
    void Set(const std::u16string& name, const std::u16string& value)
    {
        TMemorySettingsStore::Open();
        TMemorySettingsStore::Write(name, value);
        TMemorySettingsStore::Close();
    }
};
