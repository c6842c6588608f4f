// The main window's locking run.
#include <QLineEdit>
#include <QPushButton>

#include "app/gui/main_window.h"
#include "app/gui/window_reporter.h"
#include "app/lock_job.h"

void TForm1::BitBtnUnlockPdfClick()
{
    if (!BitBtnUnlockPdf->isEnabled())
        return;
    BitBtnUnlockPdf->setEnabled(false);
    EncryptPDF();
    BitBtnUnlockPdf->setEnabled(true);
}

void TForm1::ButtonStopClick()
{
    FStopRequested = true;
    ButtonStop->setEnabled(false);
}

void TForm1::EncryptPDF()
{
    if (FBusy)
        return;
    // Checked before anything else, so a run never fails every file on a bad folder.
    if (FLockList.Count() > 0 && !FOutputFolderCheck(this, EditSavePath->text()))
        return;
    TBusyScope busy(*this);
    TWindowReporter reporter(*this);
    TLockJob job(FLockList.List(), EditSavePath->text().toStdU16String(),
                 EditFname->text().toStdU16String());
    job.SetOutputSync(FOutputSync);
    if (!job.Start(FStore, reporter))
        return;
    const int done = LockEntries(job, reporter);
    if (FCloseRequested)
        return;
    // The flush may take a while: the window stays responsive meanwhile.
    const bool onDisk = FWorker.Run<bool>([&job] { return job.SyncOutputs(); });
    if (done == job.Count() || !onDisk) {
        job.Finish(reporter);
        return;
    }
    reporter.HideProgress();
    SetPanelText(0, QStringLiteral("Stopped: %1 of %2 file(s) done.").arg(done).arg(job.Count()));
}

int TForm1::LockEntries(TLockJob& job, TLockReporter& reporter)
{
    FStopRequested = false;
    ButtonStop->setEnabled(true);
    ButtonStop->show();
    int done = 0;
    // Each file's engine work runs on the worker; the reporting stays here,
    // so the order, texts and progress are those of a run in one go.
    while (done < job.Count() && !FStopRequested && !FCloseRequested) {
        job.BeginEntry(done, reporter);
        TLockEntryResult result = FWorker.Run<TLockEntryResult>(
            [this, &job, done] { return job.LockEntry(done, FCreateEngine); });
        job.EndEntry(done, result, reporter);
        ++done;
    }
    ButtonStop->hide();
    return done;
}
