#pragma once

#include <string>

// The per-user key holding the lock settings as string values.
class TSettingsStore
{
public:
    virtual ~TSettingsStore() = default;

    // Opens the key, creating it when missing; false when it cannot be opened.
    virtual bool Open() = 0;
    // A value that does not exist reads as the empty string.
    virtual std::u16string Read(const std::u16string& name) = 0;
    virtual void Write(const std::u16string& name, const std::u16string& value) = 0;
    virtual void Close() = 0;
};

// Keeps the key open for one scope; Read and Write are only valid while
// IsOpen() is true.
class TSettingsKey
{
public:
    explicit TSettingsKey(TSettingsStore& store) : FStore(store), FOpen(store.Open()) {}
    ~TSettingsKey()
    {
        if (FOpen)
            FStore.Close();
    }
    TSettingsKey(const TSettingsKey&) = delete;
    TSettingsKey& operator=(const TSettingsKey&) = delete;

    bool IsOpen() const { return FOpen; }
    std::u16string Read(const std::u16string& name) { return FStore.Read(name); }
    void Write(const std::u16string& name, const std::u16string& value)
    {
        FStore.Write(name, value);
    }

private:
    TSettingsStore& FStore;
    bool FOpen;
};
