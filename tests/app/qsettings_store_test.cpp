/*
 * Runs TQSettingsStore against real INI files in a temporary folder. It covers values written and
 * then reread through a second store, the keys ApplySettingsDefaults writes on a first start, and
 * the failures when the location cannot be created, written or read. The fixture redirects
 * QSettings' per-user INI path before each test, so every store opened afterwards lands in that
 * folder. The permission test runs its checks through RunUnprivileged, because file modes do not
 * stop root.
 */
#include <string>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/fake_engine.h"
#include "app/qsettings_store.h"
#include "app/settings_mapping.h"
#include "app/unprivileged.h"

namespace {

// Points the per-user INI location at a fresh temporary folder, so that no
// test ever touches the real settings.
class QSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // setPath must run before any TQSettingsStore opens; otherwise the store would resolve the
        // user's real location.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FFolder.path());
    }

    // The file name the store is expected to use inside the redirected folder. The tests compare
    // Location() and the file's contents against it.
    QString IniPath() const { return FFolder.filePath(QStringLiteral("QorvelPdfLock.ini")); }

    QTemporaryDir FFolder;
};

TEST_F(QSettingsStoreTest, ValuesSurviveClosingAndReopening)
{
    // The values cover leading and trailing spaces, an empty value, a character outside the Basic
    // Multilingual Plane, and the characters ',', ';', '=' and '\', which mean something in INI
    // syntax. All must come back unchanged.
    const std::pair<std::u16string, std::u16string> values[] = {
        {u"UserPasswordValue", u" p\u00E4ss \u4E2D\U0001F600 "},
        {u"OwnerPasswordValue", u""},
        {u"Output", u"/home/me/out dir/a,b;c=d\\e"},
        {u"suffix", u"@-Locked  "},
        {u"UserPassword", u"True"},
        {u"ComboLevel", u"3"},
    };
    {
        // Kept in its own block so this store is destroyed before the second one opens the same
        // file.
        TQSettingsStore store;
        ASSERT_TRUE(store.Open());
        for (const auto& [name, value] : values)
            store.Write(name, value);
        store.Close();
    }
    TQSettingsStore store;
    ASSERT_TRUE(store.Open());
    for (const auto& [name, value] : values)
        EXPECT_EQ(store.Read(name), value) << Narrow(name);
    EXPECT_EQ(store.Read(u"Missing"), u"");
    // Only the exact spelling "ComboLevel" was written, so reading the lowercase spelling finds
    // nothing.
    EXPECT_EQ(store.Read(u"comboLevel"), u"") << "names are case-sensitive";
    store.Close();

    // Location() is still called after Close and must name the INI file in the redirected folder.
    EXPECT_EQ(QString::fromStdU16String(store.Location()), IniPath());
    QFile ini(IniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // QSettings puts keys that have no group under "[General]". The command-line tests write the
    // same header by hand.
    EXPECT_TRUE(ini.readAll().startsWith("[General]"));
}

TEST_F(QSettingsStoreTest, FirstStartDefaultsLandInTheIniFile)
{
    TQSettingsStore store;
    // On a fresh file the call returns the status text of the default level 2. As the next lines
    // check, it writes 15 keys but neither suffix nor Output.
    EXPECT_EQ(ApplySettingsDefaults(store),
              u"Encryption Method: Acrobat 7.0 and later (128 bit-AES)");

    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.allKeys().size(), 15);
    EXPECT_EQ(ini.value(QStringLiteral("ComboLevel")).toString(), QStringLiteral("2"));
    EXPECT_FALSE(ini.contains(QStringLiteral("suffix")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Output")));
}

TEST_F(QSettingsStoreTest, LocationThatCannotBeCreatedDoesNotOpen)
{
    // A regular file where the configuration folder should be.
    const QString blocker = FFolder.filePath(QStringLiteral("not-a-folder"));
    // A plain file now stands where the configuration folder would have to be created, so no
    // folder can be made below it.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       blocker + QStringLiteral("/config"));

    TQSettingsStore store;
    EXPECT_FALSE(store.Open());
    // When the store cannot open, ApplySettingsDefaults returns nullopt rather than a status text.
    EXPECT_EQ(ApplySettingsDefaults(store), std::nullopt);
}

// The values of a file that can be read but not written are the ones the
// user set, and the ones a run must use; the file stays as it is. A file
// that cannot be read at all does not open.
TEST_F(QSettingsStoreTest, ReadOnlyFileIsReadAndUnreadableFileDoesNotOpen)
{
    // Opens the folder to everyone so the child, which may run as "nobody", can reach the INI file
    // inside it.
    chmod(FFolder.path().toLocal8Bit().constData(), 0777);
    QFile ini(IniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nComboLevel=3\nCopy=Yes\n");
    ini.close();
    // Runs in the child. It reports "not open" or the two stored values, then tries to write
    // ComboLevel=0 so the test can see whether the read-only file changes.
    const auto opened = [] {
        TQSettingsStore store;
        if (!store.Open())
            return std::string("not open");
        const std::string values =
            Narrow(store.Read(u"ComboLevel")) + " " + Narrow(store.Read(u"Copy"));
        store.Write(u"ComboLevel", u"0");
        store.Close();
        return "open " + values;
    };
    // Mode 0444 makes the file readable but not writable. The store must still open and return the
    // stored values, and the check below shows its write never reached the file.
    chmod(IniPath().toLocal8Bit().constData(), 0444);
    EXPECT_EQ(RunUnprivileged(opened), "open 3 Yes");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[General]\nComboLevel=3\nCopy=Yes\n"));
    ini.close();
    // Mode 0 makes the file unreadable for a child that is not root, and then Open fails.
    chmod(IniPath().toLocal8Bit().constData(), 0);
    EXPECT_EQ(RunUnprivileged(opened), "not open");
}

} // namespace
