#pragma once

#include <functional>

#include <QString>

class QWidget;

// What the output field holds when there is no desktop folder to default to.
inline const QString NO_DESKTOP_FOLDER = QStringLiteral("No Desktop Folder found.");

// Makes sure a run can write into folder before it locks anything: a folder
// that is not there is offered to be created; one that cannot be written to,
// a path that is not a folder, or no folder at all (no desktop to default to)
// is refused with a message naming it. true: the run may go on.
bool ConfirmOutputFolder(QWidget* parent, const QString& folder);

using TOutputFolderCheck = std::function<bool(QWidget* parent, const QString& folder)>;
