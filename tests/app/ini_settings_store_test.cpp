/*
 * Checks TIniSettingsStore against QSettings' INI format in both directions: values Qt writes read
 * back exactly, values the store writes read back in Qt, and hand-written files read as Qt reads
 * them. Further tests pin where new keys go in a file and that a file only read keeps its bytes.
 * Others cover how unopenable, read-only and unreadable files behave, that rewriting keeps the
 * file mode and leaves no temporary file, that a new file gets mode 0600, and how
 * UserIniSettingsPath builds its path from XDG_CONFIG_HOME and HOME. A store is used as Open, then
 * Read and Write, then Close, which saves the writes.
 */
#include "app/ini_settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/unprivileged.h"
#include "engine/objects/text_conversions.h"
#include "file_contents.h"

namespace {

// Values the desktop program may store, chosen for every rule of Qt's INI
// escaping: quoting, backslash escapes, list commas, comment semicolons,
// the "@" type prefix, blanks at either end, control and non-ASCII
// characters.
const std::u16string AwkwardValues[] = {
    u"",
    u"plain",
    u" leading",
    u"trailing ",
    u"  both  ",
    u"\tedge tabs\t",
    u"p\u00E4ss \u4E2D\U0001F600",
    u"say \"hi\"",
    u"\"quoted\"",
    u"back\\slash\\",
    u"C:\\out dir\\",
    u"a,b",
    u"a,b,c",
    u",",
    u"semi;colon",
    u";",
    u"key=value",
    u"=",
    u"#hash",
    u"@",
    u"@at",
    u"@@double",
    u"@ByteArray(x)",
    u"@Invalid()",
    u"line\nbreak\r\n",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one value, split to end each \x escape.
    u"\x01"
    u"1\x1F"
    u"f",
    u"bell\a\b\f\v",
    std::u16string(u"zero\0"
                   u"7 inside",
                   13),
    u"x\\\n",
    u"'single' ?",
    u"%41 %U0041",
};

// Joins a Latin-1 name to the temporary folder and returns the path as a std::string for the
// store's constructor.
std::string Path(const QTemporaryDir& folder, const char* name)
{
    return folder.filePath(QString::fromLatin1(name)).toStdString();
}

QString Key(std::size_t i)
{
    // Key for AwkwardValues[i]: i = 3 gives "Value3".
    return QStringLiteral("Value%1").arg(i);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode writes the bytes exactly, so "\r\n" line ends in a case stay as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(IniSettingsStore, ReadsWhatQSettingsWrote)
{
    QTemporaryDir folder;
    const std::string path = Path(folder, "written-by-qt.ini");
    {
        // QSettings writes the file when qt goes out of scope at the end of this block, before the
        // store opens it.
        QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
        for (std::size_t i = 0; i < std::size(AwkwardValues); ++i)
            qt.setValue(Key(i), QString::fromStdU16String(AwkwardValues[i]));
        qt.setValue(QStringLiteral("Name With Spaces"), QStringLiteral("spaced key"));
        // A key in another group reusing the name Value0; reading Value0 must still give the
        // General value.
        qt.setValue(QStringLiteral("Group/Value0"), QStringLiteral("not in General"));
    }
    TIniSettingsStore ours(path);
    ASSERT_TRUE(ours.Open());
    for (std::size_t i = 0; i < std::size(AwkwardValues); ++i)
        EXPECT_EQ(ours.Read(Key(i).toStdU16String()), AwkwardValues[i])
            << i << ": " << TextToUtf8(AwkwardValues[i]);
    EXPECT_EQ(ours.Read(u"Name With Spaces"), u"spaced key");
    // A missing key reads as an empty string rather than failing.
    EXPECT_EQ(ours.Read(u"Missing"), u"");
    EXPECT_EQ(ours.Read(u"value0"), u"") << "names are case-sensitive";
}

// Written by our store into a file that holds other entries and sections:
// Qt reads every value back, and what was there before is untouched.
TEST(IniSettingsStore, QSettingsReadsWhatItWrote)
{
    QTemporaryDir folder;
    const std::string path = Path(folder, "written-by-us.ini");
    // An existing file with a header comment, a value with a trailing comment, a quoted value
    // holding a comma, and another section holding a byte array.
    const std::string before = "; the desktop program's file\n"
                               "[General]\n"
                               "Value0=old value ; a comment\n"
                               "Kept=\"stays, as it is\"\n"
                               "\n"
                               "[Window]\n"
                               "geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n";
    WriteFile(path, before);
    {
        TIniSettingsStore ours(path);
        ASSERT_TRUE(ours.Open());
        for (std::size_t i = 0; i < std::size(AwkwardValues); ++i)
            ours.Write(Key(i).toStdU16String(), AwkwardValues[i]);
        EXPECT_EQ(ours.Read(u"Value1"), u"plain")
            << "a written value reads back before it is saved";
        // Close saves the writes, and the store is gone before QSettings reads the file.
        ours.Close();
    }
    QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
    ASSERT_EQ(qt.status(), QSettings::NoError);
    for (std::size_t i = 0; i < std::size(AwkwardValues); ++i)
        EXPECT_EQ(qt.value(Key(i)).toString().toStdU16String(), AwkwardValues[i])
            << i << ": " << TextToUtf8(AwkwardValues[i]);
    EXPECT_EQ(qt.value(QStringLiteral("Kept")).toString(), QStringLiteral("stays, as it is"));
    EXPECT_EQ(qt.value(QStringLiteral("Window/geometry")).toByteArray(),
              QByteArray("\x01\xd9\xd0\xcb"));

    const std::string after = FileContents(path);
    // rfind at position 0 tests that the file still starts with its comment and header, with
    // Value0 still the first General entry.
    EXPECT_EQ(after.rfind("; the desktop program's file\n[General]\nValue0=", 0), 0u) << after;
    EXPECT_NE(after.find("\nValue0=; a comment\n"), std::string::npos)
        << "the comment stays with its line";
    EXPECT_NE(after.find("Kept=\"stays, as it is\"\n"), std::string::npos);
    EXPECT_NE(after.find("\n[Window]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n"),
              std::string::npos);
    // The old Value0 text is gone entirely, not kept beside the new one.
    EXPECT_EQ(after.find("old value"), std::string::npos) << after;
}

// Where new values go: into the [General] part the file has, or into a new
// one at its top; a file that is only read is never rewritten.
TEST(IniSettingsStore, NewValuesJoinTheGeneralSection)
{
    struct Case
    {
        // Each case gives a file's bytes before, and after writing suffix=-x.
        const char* Before;
        const char* After;
    };
    // An empty file gets a new [General]; a file without one gets it at the top, with a blank line
    // before the next section; keys before any section count as General; a lower-case [general] is
    // taken as General; of duplicate keys the last is replaced; CRLF lines are kept while the new
    // line ends in LF.
    const Case cases[] = {
        {"", "[General]\nsuffix=-x\n"},
        {"[Other]\na=1\n", "[General]\nsuffix=-x\n\n[Other]\na=1\n"},
        {"top=1\n[Other]\na=1\n", "top=1\nsuffix=-x\n[Other]\na=1\n"},
        {"[General]\n\n[Other]\na=1", "[General]\nsuffix=-x\n\n[Other]\na=1"},
        {"[Other]\na=1\n[general]\nb=2", "[Other]\na=1\n[general]\nb=2\nsuffix=-x\n"},
        {"[General]\nsuffix=-old\nsuffix=-older\n", "[General]\nsuffix=-old\nsuffix=-x\n"},
        {"[General]\r\nb=\"multi\r\nline\"\r\n", "[General]\r\nb=\"multi\r\nline\"\r\nsuffix=-x\n"},
    };
    QTemporaryDir folder;
    const std::string path = Path(folder, "sections.ini");
    for (const Case& c : cases) {
        WriteFile(path, c.Before);
        TIniSettingsStore store(path);
        ASSERT_TRUE(store.Open()) << c.Before;
        // The same store object is reopened below on the restored file, for the pass that only
        // reads.
        store.Write(u"suffix", u"-x");
        store.Close();
        EXPECT_EQ(FileContents(path), c.After) << c.Before;
        QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
        EXPECT_EQ(qt.value(QStringLiteral("suffix")).toString(), QStringLiteral("-x")) << c.Before;

        // The file is reset to its original bytes and only read, so Close must leave it untouched.
        WriteFile(path, c.Before);
        ASSERT_TRUE(store.Open());
        EXPECT_EQ(store.Read(u"missing"), u"");
        store.Close();
        EXPECT_EQ(FileContents(path), c.Before) << "read only";
    }
}

// Lines Qt reads in its own way: values before any section, continuation
// lines, comments, octal and hexadecimal escapes, quotes amid text.
TEST(IniSettingsStore, ReadsHandWrittenFilesAsQtDoes)
{
    QTemporaryDir folder;
    const std::string path = Path(folder, "hand.ini");
    WriteFile(path, "\xEF\xBB\xBFtop = before any section \n"
                    "; comment line\n"
                    "[ General ]\n"
                    "spaced   =   x y  \n"
                    "joined=\"x\" y\n"
                    "continued=cont\\\n  inued\n"
                    "escapes=\\x41\\101\\u\\q\n"
                    "comment=x;y\n"
                    "quotedComment=\"a;b\" ;tail\n"
                    "list=a, b\n"
                    "bytes=@ByteArray(b\\xe4)\n"
                    "%55nicode%U00e4=escaped key\n"
                    "back\\slash=grouped\n"
                    "no equals sign\n"
                    "[%General]\n"
                    "top=group named General\n");
    // Each name is checked against what QSettings reads from the same file, so the store must
    // match Qt's reading rather than a fixed answer.
    const std::u16string names[] = {u"top",     u"spaced",        u"joined",        u"continued",
                                    u"escapes", u"comment",       u"quotedComment", u"list",
                                    u"bytes",   u"Unicode\u00E4", u"back/slash"};
    QSettings qt(QString::fromStdString(path), QSettings::IniFormat);
    TIniSettingsStore ours(path);
    ASSERT_TRUE(ours.Open());
    for (const std::u16string& name : names)
        EXPECT_EQ(ours.Read(name),
                  qt.value(QString::fromStdU16String(name)).toString().toStdU16String())
            << TextToUtf8(name);
    // Two answers are also pinned outright: the value before any section is trimmed, and a key
    // with a backslash is read under a slash.
    EXPECT_EQ(ours.Read(u"top"), u"before any section");
    EXPECT_EQ(ours.Read(u"back/slash"), u"grouped");
}

TEST(IniSettingsStore, FilesThatDoNotOpen)
{
    QTemporaryDir folder;
    const std::string malformed = Path(folder, "malformed.ini");
    // An unclosed section header makes the whole file fail to open.
    WriteFile(malformed, "[General]\na=1\n[broken\nb=2\n");
    EXPECT_FALSE(TIniSettingsStore(malformed).Open()) << "a section header without ]";

    const std::string blocker = Path(folder, "not-a-folder");
    // A plain file where a folder is needed, so the store's parent folders cannot be created.
    WriteFile(blocker, "");
    TIniSettingsStore underAFile(blocker + "/config/QorvelPdfLock.ini");
    EXPECT_FALSE(underAFile.Open());
    // Reading from a store that did not open gives an empty string.
    EXPECT_EQ(underAFile.Read(u"a"), u"");

    TIniSettingsStore missingFolder(Path(folder, "new/folder/QorvelPdfLock.ini"));
    ASSERT_TRUE(missingFolder.Open()) << "the folder is created";
    EXPECT_TRUE(std::filesystem::is_directory(Path(folder, "new/folder")));
    missingFolder.Write(u"a", u"1");
    missingFolder.Close();
    // A new file gets a [General] header before its first key.
    EXPECT_EQ(FileContents(Path(folder, "new/folder/QorvelPdfLock.ini")), "[General]\na=1\n");
}

// The values of a file that can be read but not written are the user's:
// they are read, and the file stays as it is even where its folder would
// let it be replaced. A file that cannot be read does not open.
TEST(IniSettingsStore, ReadOnlyFileIsReadAndUnreadableFileDoesNotOpen)
{
    QTemporaryDir folder;
    // The folder is opened to everyone, so replacing the file would be possible if the store
    // tried.
    chmod(folder.path().toLocal8Bit().constData(), 0777);
    const std::string readOnly = Path(folder, "read-only.ini");
    WriteFile(readOnly, "[General]\nComboLevel=3\n");
    chmod(readOnly.c_str(), 0444);
    const std::string unreadable = Path(folder, "unreadable.ini");
    WriteFile(unreadable, "ComboLevel=3\n");
    // Mode 0 denies reading as well, unlike the 0444 file, which only denies writing.
    chmod(unreadable.c_str(), 0);

    // The root user ignores file modes, so the body runs through RunUnprivileged and hands back
    // what it saw as a string.
    const std::string seen = RunUnprivileged([&] {
        TIniSettingsStore store(readOnly);
        std::string result =
            store.Open() ? "open " + TextToUtf8(store.Read(u"ComboLevel")) : "not open";
        // Writing to and closing the read-only store must leave the file unchanged, as checked
        // below.
        store.Write(u"ComboLevel", u"0");
        store.Close();
        return result + (TIniSettingsStore(unreadable).Open() ? ", unreadable open"
                                                              : ", unreadable not open");
    });
    EXPECT_EQ(seen, "open 3, unreadable not open");
    EXPECT_EQ(FileContents(readOnly), "[General]\nComboLevel=3\n");
}

TEST(IniSettingsStore, RewritingKeepsTheFilePermissions)
{
    QTemporaryDir folder;
    const std::string path = Path(folder, "private.ini");
    WriteFile(path, "a=1\n");
    // 0600 is the mode the rewritten file must carry over.
    chmod(path.c_str(), 0600);
    TIniSettingsStore store(path);
    ASSERT_TRUE(store.Open());
    store.Write(u"a", u"2");
    store.Close();
    struct stat after
    {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(FileContents(path), "a=2\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()), {}),
              1)
        << "no temporary file left behind";
}

// The settings hold the default passwords in clear: a new file is private
// whatever the umask lets through.
TEST(IniSettingsStore, NewFileIsReadableByItsOwnerOnly)
{
    QTemporaryDir folder;
    const std::string path = Path(folder, "new.ini");
    // With umask 022 a plain create would give 0644; the store must still end up with 0600.
    const mode_t previousMask = umask(022);
    TIniSettingsStore store(path);
    ASSERT_TRUE(store.Open());
    store.Write(u"UserPassword", u"secret");
    store.Close();
    // The previous mask is restored once the file is written.
    umask(previousMask);
    struct stat created
    {};
    ASSERT_EQ(stat(path.c_str(), &created), 0);
    EXPECT_EQ(created.st_mode & 07777, 0600u);
}

// The file the desktop program's settings store uses outside Windows.
TEST(IniSettingsStore, UserFileLocation)
{
    struct Case
    {
        // nullopt stands for an unset variable and "" for one that is set but empty.
        std::optional<std::string> ConfigHome;
        std::optional<std::string> Home;
        std::string Expected;
    };
    const std::string current = std::filesystem::current_path().string();
    // An unset or empty XDG_CONFIG_HOME falls back to HOME/.config; a relative one is resolved
    // against the current folder; trailing slashes collapse; with neither variable set the path
    // starts at the root.
    const Case cases[] = {
        {"/cfg", "/home/me", "/cfg/QorvelPdfLock.ini"},
        {"/cfg/", "/home/me", "/cfg/QorvelPdfLock.ini"},
        {"relative", "/home/me", current + "/relative/QorvelPdfLock.ini"},
        {"", "/home/me", "/home/me/.config/QorvelPdfLock.ini"},
        {std::nullopt, "/home/me/", "/home/me/.config/QorvelPdfLock.ini"},
        {std::nullopt, std::nullopt, "/.config/QorvelPdfLock.ini"},
    };
    // A pointer returned by getenv may be invalidated by setenv, so the values are copied into
    // strings before any case runs.
    const char* const saved[] = {std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")};
    const std::optional<std::string> savedValues[] = {
        saved[0] ? std::optional<std::string>(saved[0]) : std::nullopt,
        saved[1] ? std::optional<std::string>(saved[1]) : std::nullopt};
    // Sets or unsets a variable, so each case fully decides both variables.
    auto set = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.ConfigHome);
        set("HOME", c.Home);
        // The failure message names the case by its XDG_CONFIG_HOME value.
        EXPECT_EQ(UserIniSettingsPath(), c.Expected) << c.ConfigHome.value_or("<unset>");
    }
    set("XDG_CONFIG_HOME", savedValues[0]);
    set("HOME", savedValues[1]);
}

} // namespace
