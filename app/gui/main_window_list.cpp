// The main window's lock list: adding, removing and emptying entries, the
// context menu, the double-click editor and dropped files.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "app/gui/desktop_services.h"
#include "app/gui/main_window.h"
#include "app/gui/pdf_file_check.h"
#include "app/gui/settings_dialog.h"
#include "app/output_path.h"
#include "app/settings_mapping.h"

namespace {

// Line breaks are CR LF, and the quoted path sits on its own line.
QString UnableToLoadText(const QString& path)
{
    return QStringLiteral("Unable to load:\r\n\"") + path +
           QStringLiteral("\"\r\nFile may be corrupted or already encrypted (locked).");
}

QString FileCountText(int count)
{
    return QString::number(count) + QStringLiteral(" File(s).");
}

// The first of the selected rows, or -1 when nothing is selected.
int SelectedRow(const QTableView* view)
{
    QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

void TForm1::BitBtnAddFileClick()
{
    AddFiles();
}

void TForm1::AddFiles2Click()
{
    AddFiles();
}

// Ignored while busy; the chosen paths go through the same checks as dropped files.
void TForm1::AddFiles()
{
    if (FBusy)
        return;
    AddFileList(DesktopServices().ChoosePdfFiles(this));
}

// Checks and appends each path in turn, then scrolls the last row into view and shows the count.
// When the list is still empty afterwards, the panels are left as they were.
void TForm1::AddFileList(const QStringList& paths)
{
    if (FBusy)
        return;
    // Disabling the focused button moves the focus on; it comes back after.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // With the button disabled, Enter and Ctrl+Enter do nothing too, since BitBtnUnlockPdfClick
    // checks it.
    BitBtnUnlockPdf->setEnabled(false);
    {
        // The scope closes before the button is enabled again, so FBusy is already false by then.
        TBusyScope busy(*this);
        for (const QString& path : paths) {
            // Events are processed between files so the window repaints and a close request can
            // set FCloseRequested, which stops adding the remaining paths.
            QCoreApplication::processEvents();
            if (FCloseRequested)
                break;
            AddCheckedFile(path);
        }
    }
    BitBtnUnlockPdf->setEnabled(true);
    if (focused)
        focused->setFocus();
    if (FLockList.Count() == 0)
        return;
    // The view lays out new rows later; until then it cannot scroll to them.
    ListView1->doItemsLayout();
    ListView1->scrollTo(FLockList.index(FLockList.Count() - 1, 0),
                        QAbstractItemView::EnsureVisible);
    SetPanelText(1, FileCountText(FLockList.Count()));
    StatusBar1->repaint();
    SetPanelText(0, QStringLiteral("Ready."));
}

void TForm1::AddCheckedFile(const QString& path)
{
    std::u16string path16 = path.toStdU16String();
    TPdfFileCheck check =
        FWorker.Run<TPdfFileCheck>([this, &path16] { return CheckPdfFile(FCreateEngine, path16); });
    // Each refused file gets its own warning, and AddFileList goes on with the next path.
    if (!check.Accepted) {
        ShowMessageBox(this, UnableToLoadText(path), QStringLiteral("Stop!"), TMessageIcon::Warning,
                       TMessageButtons::Ok);
        return;
    }
    // The default passwords are read from the store for every added file, so each new entry takes
    // the current defaults; the page count is kept as text.
    TDefaultPasswords passwords = ReadDefaultPasswords(FStore);
    FLockList.Add({FileNamePart(path16), passwords.User, passwords.Owner,
                   QString::number(check.Pages).toStdU16String(), path16, STATUS_READY,
                   check.Signed});
}

void TForm1::BitBtnRemoveClick()
{
    RemoveFile();
}

void TForm1::Remove2Click()
{
    RemoveFile();
}

// Remove gives the row to select next, or a negative number when none is left; focus returns to
// the list so Delete can be pressed again. The count panels refresh even when nothing was
// selected.
void TForm1::RemoveFile()
{
    if (FBusy)
        return;
    int selected = SelectedRow(ListView1);
    if (selected >= 0) {
        int next = FLockList.Remove(selected);
        if (next >= 0)
            ListView1->selectRow(next);
        ListView1->setFocus();
    }
    RefreshCountPanels();
}

void TForm1::RefreshCountPanels()
{
    int count = FLockList.Count();
    SetPanelText(1, FileCountText(count));
    SetPanelText(0, count == 0 ? QStringLiteral("No file(s) selected.") : QStringLiteral("Ready."));
    StatusBar1->repaint();
}

void TForm1::BitBtnClearAllClick()
{
    ClearAll();
}

void TForm1::ClearAll2Click()
{
    ClearAll();
}

void TForm1::ClearAll()
{
    if (FBusy)
        return;
    // Only a Yes answer empties the list.
    if (ShowMessageBox(this, QStringLiteral("Empty list?"), QStringLiteral("Confirm"),
                       TMessageIcon::Question, TMessageButtons::YesNo) != TMessageResult::Yes)
        return;
    FLockList.Clear();
    RefreshCountPanels();
}

// Add Files is always enabled, Clear All whenever the list has rows, Remove File only with a
// selected row; a selection implies rows, so that branch enables Clear All too.
void TForm1::PopupMenu1Popup()
{
    AddFiles2->setEnabled(true);
    Remove2->setEnabled(false);
    ClearAll2->setEnabled(false);
    if (FLockList.Count() > 0)
        ClearAll2->setEnabled(true);
    if (SelectedRow(ListView1) >= 0) {
        AddFiles2->setEnabled(true);
        Remove2->setEnabled(true);
        ClearAll2->setEnabled(true);
    }
}

// EditItemIndex makes the dialog's OK apply the passwords to this row only. Nothing happens while
// busy, without a selection, or before SetForms has supplied the dialog.
void TForm1::ListView1DblClick()
{
    int selected = SelectedRow(ListView1);
    if (FBusy || selected < 0 || !FSettingsDialog)
        return;
    const TLockEntry& entry = FLockList.Entry(selected);
    FSettingsDialog->EditItemIndex = selected;
    FSettingsDialog->EditUserPassword->setText(QString::fromStdU16String(entry.UserPassword));
    FSettingsDialog->EditOwnerPassword->setText(QString::fromStdU16String(entry.OwnerPassword));
    ShowModalCentred(FSettingsDialog);
}

void TForm1::ListView1KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        RemoveFile();
}

void TForm1::ShowSelectedReason()
{
    // A run selects row after row; its own status texts stay in view.
    if (FBusy)
        return;
    int selected = SelectedRow(ListView1);
    std::u16string note = selected >= 0 ? FLockList.StatusNote(selected) : std::u16string();
    // With no selection, or a selected row without a note, the message is cleared.
    if (note.empty())
        StatusBar1->clearMessage();
    else // shortened in the middle to fit; the status cell's tooltip has it whole
        StatusBar1->showMessage(StatusBar1->fontMetrics().elidedText(
            QString::fromStdU16String(note), Qt::ElideMiddle, StatusBar1->width() - 16));
}

// Returns only local files with a pdf suffix in any letter case; while busy, or without URLs, the
// list is empty, so the drag is refused.
QStringList TForm1::DroppablePdfFiles(const QEvent* event) const
{
    // A drag-enter event is a drag-move event in Qt, so this cast covers both cases that are not a
    // drop.
    const QMimeData* data = event->type() == QEvent::Drop
                                ? static_cast<const QDropEvent*>(event)->mimeData()
                                : static_cast<const QDragMoveEvent*>(event)->mimeData();
    QStringList files;
    if (FBusy || !data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        QFileInfo file(url.toLocalFile());
        if (url.isLocalFile() && file.isFile() &&
            file.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0)
            files.append(file.filePath());
    }
    return files;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses reach the view itself, mouse and drag events its viewport, so each is filtered
    // on its own object.
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        if (ListKeyPress(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (watched != ListView1->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    // Consuming the double-click keeps the view's own handling from running; the password editor
    // opens instead.
    case QEvent::MouseButtonDblClick:
        ListView1DblClick();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppablePdfFiles(event).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList files = DroppablePdfFiles(event);
        if (files.isEmpty())
            return true;
        drop->acceptProposedAction();
        // The drag source waits for the drop to finish; check the files after it.
        QTimer::singleShot(0, this, [this, files] { AddFileList(files); });
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}
