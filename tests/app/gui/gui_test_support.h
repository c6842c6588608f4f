#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/fake_engine.h"
#include "app/gui/desktop_services.h"
#include "app/gui/forms.h"
#include "app/memory_settings_store.h"

// A caption as shown: a mnemonic's "&" only underlines, "&&" shows "&".
inline QString ShownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// One message box as the program asked for it.
struct TShownMessage
{
    QString Text;
    QString Caption;
    TMessageIcon Icon;
    TMessageButtons Buttons;
};

// Stands in for the desktop while a test runs: records message boxes and
// answers them, hands out scripted file and folder choices, records the
// pages opened. Nothing modal or external ever appears. The previous
// services come back when it goes away.
class TFakeDesktop
{
public:
    TFakeDesktop() : FSaved(DesktopServices())
    {
        TDesktopServices& services = DesktopServices();
        services.ShowMessage = [this](QWidget*, const QString& text, const QString& caption,
                                      TMessageIcon icon, TMessageButtons buttons) {
            Messages.push_back({text, caption, icon, buttons});
            if (OnMessage)
                OnMessage();
            return buttons == TMessageButtons::YesNo ? Answer : TMessageResult::Ok;
        };
        services.ChoosePdfFiles = [this](QWidget*) {
            ++FileDialogs;
            return ChosenFiles;
        };
        services.ChooseFolder = [this](QWidget*, const QString& title, const QString&) {
            FolderTitles.append(title);
            return ChosenFolder;
        };
        services.OpenUrl = [this](const QUrl& url) {
            OpenedUrls.append(url);
            return true;
        };
    }
    ~TFakeDesktop() { DesktopServices() = FSaved; }
    TFakeDesktop(const TFakeDesktop&) = delete;
    TFakeDesktop& operator=(const TFakeDesktop&) = delete;

    std::vector<TShownMessage> Messages;
    TMessageResult Answer = TMessageResult::Yes;
    std::function<void()> OnMessage;
    QStringList ChosenFiles;
    int FileDialogs = 0;
    QString ChosenFolder;
    QStringList FolderTitles;
    QList<QUrl> OpenedUrls;

private:
    TDesktopServices FSaved;
};

// The program's windows on a store in memory and the substitute engine. The
// store holds the given values before the windows are created.
class TGuiRig
{
public:
    explicit TGuiRig(std::initializer_list<std::pair<const char16_t*, QString>> stored = {},
                     bool startedWithArgument = false)
    {
        for (const auto& [name, value] : stored)
            Put(name, value);
        FForms = std::make_unique<TForms>(Store, Engine.Factory(), startedWithArgument);
        FForms->Form1.SetOutputSync([this](const std::u16string& folder) {
            Synced.push_back({folder, Desktop.Messages.size()});
            return true;
        });
        // The runs write nowhere: any output folder will do.
        FForms->Form1.SetOutputFolderCheck([](QWidget*, const QString&) { return true; });
    }

    // Each sync of a run's outputs: the folder and how many messages had
    // been shown by then.
    struct TSync
    {
        std::u16string Folder;
        size_t MessagesBefore;
    };
    std::vector<TSync> Synced;

    TFakeDesktop Desktop;
    TMemorySettingsStore Store;
    TFakeEngineScript Engine;

    TForm1& Main() { return FForms->Form1; }
    TForm4& About() { return FForms->Form4; }
    TForm5& Settings() { return FForms->Form5; }

    QString Cell(int row, TLockColumn column)
    {
        return QString::fromStdU16String(ColumnText(Main().LockList().Entry(row), column));
    }
    QString Status(int row) { return Cell(row, TLockColumn::Status); }
    QStringList Statuses()
    {
        QStringList statuses;
        for (int row = 0; row < Main().LockList().Count(); ++row)
            statuses.append(Status(row));
        return statuses;
    }
    QString Stored(const char16_t* name) const
    {
        auto found = Store.Values().find(name);
        return found == Store.Values().end() ? QString() : QString::fromStdU16String(found->second);
    }
    void Put(const char16_t* name, const QString& value)
    {
        TSettingsKey key(Store);
        key.Write(name, value.toStdU16String());
    }
    // Adds files through "Add Pdf" as if they had been chosen in the dialog.
    void AddFiles(const QStringList& paths)
    {
        Desktop.ChosenFiles = paths;
        Main().BitBtnAddFileClick();
    }
    // Adds entries with the given passwords ("user|owner" each).
    void AddEntries(const QStringList& passwordPairs)
    {
        for (int i = 0; i < passwordPairs.size(); ++i) {
            QStringList pair = passwordPairs[i].split(QLatin1Char('|'));
            TLockEntry entry{QStringLiteral("f%1.pdf").arg(i).toStdU16String(),
                             pair.value(0).toStdU16String(),
                             pair.value(1).toStdU16String(),
                             u"1",
                             QStringLiteral("/in/f%1.pdf").arg(i).toStdU16String(),
                             STATUS_READY};
            Main().LockList().Add(entry);
        }
    }

private:
    std::unique_ptr<TForms> FForms;
};
