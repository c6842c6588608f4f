#include "app/memory_settings_store.h"

#include <stdexcept>

namespace {

void RequireOpen(bool open)
{
    // Reading or writing a key that was never opened is a caller's fault
    // that the registry would not forgive either.
    if (!open)
        throw std::logic_error("settings key is not open");
}

} // namespace

bool TMemorySettingsStore::Open()
{
    FOpen = FOpenable;
    return FOpen;
}

std::u16string TMemorySettingsStore::Read(const std::u16string& name)
{
    RequireOpen(FOpen);
    const auto found = FValues.find(name);
    return found == FValues.end() ? std::u16string() : found->second;
}

void TMemorySettingsStore::Write(const std::u16string& name, const std::u16string& value)
{
    RequireOpen(FOpen);
    FValues[name] = value;
}

void TMemorySettingsStore::Close()
{
    FOpen = false;
}
