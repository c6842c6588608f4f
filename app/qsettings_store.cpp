#include "app/qsettings_store.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace {

std::unique_ptr<QSettings> MakeSettings()
{
#ifdef _WIN32
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\QorvelPdfLock"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("QorvelPdfLock"));
#endif
}

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

TQSettingsStore::TQSettingsStore() = default;

TQSettingsStore::~TQSettingsStore()
{
    Close();
}

bool TQSettingsStore::Open()
{
    FSettings = MakeSettings();
    // A file that can be read but not written still holds the values the
    // user set: they are read, and writes to it are lost.
    if (FSettings->status() == QSettings::NoError &&
        (FSettings->isWritable() || QFileInfo::exists(FSettings->fileName())))
        return true;
    FSettings.reset();
    return false;
}

std::u16string TQSettingsStore::Read(const std::u16string& name)
{
    if (!FSettings)
        return {};
    return FSettings->value(ToQString(name)).toString().toStdU16String();
}

void TQSettingsStore::Write(const std::u16string& name, const std::u16string& value)
{
    if (FSettings)
        FSettings->setValue(ToQString(name), ToQString(value));
}

void TQSettingsStore::Close()
{
    if (!FSettings)
        return;
    FSettings->sync();
    FSettings.reset();
}

std::u16string TQSettingsStore::Location() const
{
    return MakeSettings()->fileName().toStdU16String();
}
