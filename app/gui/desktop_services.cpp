#include "app/gui/desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon BoxIcon(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Warning:
        return QMessageBox::Warning;
    case TMessageIcon::Error:
        return QMessageBox::Critical;
    case TMessageIcon::Information:
        return QMessageBox::Information;
    case TMessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

TMessageResult RealShowMessage(QWidget* parent, const QString& text, const QString& caption,
                               TMessageIcon icon, TMessageButtons buttons)
{
    QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    if (buttons == TMessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? TMessageResult::Yes : TMessageResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return TMessageResult::Ok;
}

QStringList RealChoosePdfFiles(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent, QString(), QString(),
                                         QStringLiteral("PDF File (*.pdf)"));
}

QString RealChooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    // Read-only keeps the picker free of a "create folder" button.
    return QFileDialog::getExistingDirectory(parent, title, startFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
}

} // namespace

TDesktopServices RealDesktopServices()
{
    return {RealShowMessage, RealChoosePdfFiles, RealChooseFolder,
            [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

TDesktopServices& DesktopServices()
{
    static TDesktopServices services = RealDesktopServices();
    return services;
}

TMessageResult ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                              TMessageIcon icon, TMessageButtons buttons)
{
    return DesktopServices().ShowMessage(parent, text, caption, icon, buttons);
}
