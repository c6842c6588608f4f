// The main window's locking run.
#include <QLineEdit>
#include <QPushButton>

#include "app/gui/main_window.h"
#include "app/gui/window_reporter.h"
#include "app/lock_job.h"

void TForm1::BitBtnUnlockPdfClick()
{
    BitBtnUnlockPdf->setEnabled(false);
    EncryptPDF();
    BitBtnUnlockPdf->setEnabled(true);
}

void TForm1::EncryptPDF()
{
    if (FBusy)
        return;
    TBusyScope busy(*this);
    TWindowReporter reporter(*this);
    TLockJob job(FLockList.List(), EditSavePath->text().toStdU16String(),
                 EditFname->text().toStdU16String());
    job.SetOutputSync(FOutputSync);
    if (!job.Start(FStore, reporter))
        return;
    // Each file's engine work runs on the worker; the reporting stays here,
    // so the order, texts and progress are those of a run in one go.
    for (int i = 0; i < job.Count(); ++i) {
        job.BeginEntry(i, reporter);
        TLockEntryResult result = FWorker.Run<TLockEntryResult>(
            [this, &job, i] { return job.LockEntry(i, FCreateEngine); });
        job.EndEntry(i, result, reporter);
        if (FCloseRequested)
            return;
    }
    // The flush may take a while: the window stays responsive meanwhile.
    FWorker.Run<bool>([&job] { return job.SyncOutputs(); });
    job.Finish(reporter);
}
