/*
 * Carries out each reporter call on the main window TForm1: entry statuses and tooltips go to its
 * lock-list model, text to status-bar panel 0, progress to its progress bar, and messages to
 * ShowMessageBox with the form as parent.
 */
#include "app/gui/window_reporter.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>

#include "app/file_outcome.h"
#include "app/gui/desktop_services.h"
#include "app/gui/main_window.h"

void TWindowReporter::FocusList()
{
    if (!FForm.StartedWithArgument())
        FForm.ListView1->setFocus();
}

void TWindowReporter::SelectEntry(int index)
{
    FForm.ListView1->selectRow(index);
    FForm.ListView1->scrollTo(FForm.LockList().index(index, 0), QAbstractItemView::EnsureVisible);
}

void TWindowReporter::SetEntryStatus(int index, const std::u16string& status)
{
    FForm.LockList().SetStatus(index, status);
}

void TWindowReporter::SetStatusText(const std::u16string& text)
{
    FForm.SetPanelText(0, QString::fromStdU16String(text));
    // Both repaints happen at once, so the new text shows during a long run before the event loop
    // next gets control.
    FForm.StatusBar1->repaint();
    FForm.ListView1->viewport()->repaint();
}

void TWindowReporter::ShowProgress(int maximum)
{
    FForm.ProgressBar1->setRange(0, maximum);
    FForm.ProgressBar1->setValue(0);
    FForm.PlaceProgressBar();
    FForm.ProgressBar1->show();
}

void TWindowReporter::SetProgress(int position)
{
    FForm.ProgressBar1->setValue(position);
}

void TWindowReporter::HideProgress()
{
    FForm.ProgressBar1->setValue(0);
    FForm.ProgressBar1->hide();
}

TMessageResult TWindowReporter::ShowMessage(const std::u16string& text,
                                            const std::u16string& caption, TMessageIcon icon,
                                            TMessageButtons buttons)
{
    return ShowMessageBox(&FForm, QString::fromStdU16String(text),
                          QString::fromStdU16String(caption), icon, buttons);
}

void TWindowReporter::ProcessEvents()
{
    // Lets the window redraw and take input between the files of a run.
    QCoreApplication::processEvents();
}

void TWindowReporter::EntryFinished(int index, const TLockEntryResult& result)
{
    const TLockEntry& entry = FForm.LockList().Entry(index);
    TFileOutcome outcome;
    outcome.File = entry.Path;
    outcome.Code = result.ErrorCode;
    // DescribeJobFailure fills outcome.Reason, and an empty reason means the file did not fail, so
    // its entry is left alone.
    DescribeJobFailure(outcome, result);
    if (outcome.Reason.empty())
        return;
    // The current status is passed back unchanged, so only the tooltip text changes.
    const std::u16string status = entry.Status;
    FForm.LockList().SetStatus(index, status,
                               QString::fromStdString(outcome.Reason).toStdU16String());
}
