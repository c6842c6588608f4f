#include "app/lock_settings.h"

#include "app/settings_mapping.h"
#include "app/settings_names.h"
#include "engine/engine_interface.h"

namespace {

int32_t On(bool on)
{
    return on ? 1 : 0;
}

} // namespace

std::optional<LockSettings> ReadLockSettings(TSettingsKey& key)
{
    if (!key.IsOpen())
        return std::nullopt;
    LockSettings settings;
    const std::u16string printing = key.Read(SETTING_PRINTING);
    settings.Print = On(printing == u"YesLow" || printing == u"YesHigh");
    settings.PrintHigh = On(printing == u"YesHigh");
    settings.Change = On(key.Read(SETTING_CHANGING) == u"Yes");
    settings.Assemble = On(key.Read(SETTING_ASSEMBLY) == u"Yes");
    settings.FormFill = On(key.Read(SETTING_FORM_FILLING) == u"Yes");
    settings.Copy = On(key.Read(SETTING_COPY) == u"Yes");
    settings.CopyAccess = On(key.Read(SETTING_COPY_ACCESS) == u"Yes");
    settings.Comment = On(key.Read(SETTING_COMMENTING) == u"Yes");
    const std::optional<int32_t> strength = ParseStoredNumber(key.Read(SETTING_COMBO_LEVEL));
    if (!strength)
        return std::nullopt;
    settings.Strength = *strength;
    return settings;
}

int32_t PermissionSet(const LockSettings& settings)
{
    return TPDFEngine::MakePermissionSet(settings.Print, settings.Copy, settings.Change,
                                         settings.Comment, settings.FormFill, settings.CopyAccess,
                                         settings.Assemble, settings.PrintHigh);
}
