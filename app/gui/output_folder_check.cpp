/*
 * Decides whether a run may write into its output folder, testing in order for an empty field or
 * the no-desktop notice, a relative path, a missing folder, a path that is not a directory, and a
 * folder that cannot be written to. Every refusal shows a warning under one caption with the
 * folder quoted on its own line. A missing folder is offered for creation, and true means it was
 * created or is an existing writable directory.
 */
#include "app/gui/output_folder_check.h"

#include <QDir>
#include <QFileInfo>

#include "app/gui/desktop_services.h"

namespace {

const QString CAPTION = QStringLiteral("Pdf Output Location");

void Refuse(QWidget* parent, const QString& text)
{
    ShowMessageBox(parent, text, CAPTION, TMessageIcon::Warning, TMessageButtons::Ok);
}

QString Quoted(const QString& folder)
{
    return QStringLiteral("\r\n\"") + folder + QStringLiteral("\"\r\n");
}

bool CreateOnRequest(QWidget* parent, const QString& folder)
{
    if (ShowMessageBox(parent,
                       QStringLiteral("The output folder does not exist:") + Quoted(folder) +
                           QStringLiteral("Create it?"),
                       CAPTION, TMessageIcon::Question,
                       TMessageButtons::YesNo) != TMessageResult::Yes)
        return false;
    // mkpath also creates any missing parent folders.
    if (QDir().mkpath(folder))
        return true;
    Refuse(parent, QStringLiteral("The output folder could not be created:") + Quoted(folder) +
                       QStringLiteral("Choose another folder with Browse."));
    return false;
}

} // namespace

bool ConfirmOutputFolder(QWidget* parent, const QString& folder)
{
    // Without a desktop the field holds a notice, not a path.
    if (folder.trimmed().isEmpty() || folder == NO_DESKTOP_FOLDER) {
        Refuse(parent, QStringLiteral("Choose an output folder for the locked files first "
                                      "(Browse): there is no Desktop folder to save them in."));
        return false;
    }
    // A relative path would depend on the working directory, so it is refused rather than
    // resolved.
    if (QDir::isRelativePath(folder)) {
        Refuse(parent, QStringLiteral("The output location is not a full folder path:") +
                           Quoted(folder) + QStringLiteral("Choose a folder with Browse."));
        return false;
    }
    QFileInfo info(folder);
    // Nothing exists at the path: the answer to the creation question decides.
    if (!info.exists())
        return CreateOnRequest(parent, folder);
    if (!info.isDir()) {
        Refuse(parent, QStringLiteral("The output location is not a folder:") + Quoted(folder) +
                           QStringLiteral("Choose a folder with Browse."));
        return false;
    }
    if (!info.isWritable()) {
        Refuse(parent, QStringLiteral("The output folder cannot be written to:") + Quoted(folder) +
                           QStringLiteral("Choose another folder with Browse."));
        return false;
    }
    return true;
}
