/*
 * Drives whole locking runs from the main window against the substitute engine, then checks
 * statuses, engine calls, panel texts, messages and control states. TGuiRig serves runs that are
 * judged only once they finish. TGatedRig's engines block in LoadDocumentFile at a shared TGate,
 * and WhenEngineWaits polls that gate from the user-interface thread, runs a check on the
 * half-done run and only then opens the gate. This depends on the engines running on a worker
 * thread while BitBtnUnlockPdfClick keeps the event loop turning until the run ends.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "app/settings_names.h"
#include "gui_test_support.h"

namespace {

// Holds every engine in LoadDocumentFile until the test opens it, and
// records the threads the engines ran on.
struct TGate
{
    // Guards every field below; engine threads write them and the user-interface thread reads
    // them.
    std::mutex Mutex;
    std::condition_variable Changed;
    // Once set it stays set, so engines that arrive later pass without waiting.
    bool Open = false;
    // Counts the engines that reached the gate; the poll starts its check once this is above zero.
    int Entered = 0;
    std::vector<std::thread::id> Threads;

    // Counts the engine and records its thread before waiting, so the poll can see an engine that
    // is still blocked. The predicate makes a Release that came first, or a spurious wake-up,
    // harmless.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        ++Entered;
        Threads.push_back(std::this_thread::get_id());
        // Bounded, so that engine work wrongly run on the user-interface
        // thread fails the test instead of hanging it.
        Changed.wait_for(lock, std::chrono::seconds(10), [this] { return Open; });
    }
    // Read under the lock because Entered is written on engine threads.
    int EnteredCount()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return Entered;
    }
    // Open is set under the lock and waiters test it under the same lock, so a wake-up cannot be
    // lost. Notifying after unlocking spares the woken threads a wait for the mutex.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Open = true;
        }
        Changed.notify_all();
    }
};

// Waits at the gate, then does exactly what TFakeEngine does, so the script's documents and
// recorded calls still apply.
class TGatedEngine : public TFakeEngine
{
public:
    TGatedEngine(TFakeEngineScript& script, TGate& gate) : TFakeEngine(script), FGate(gate) {}

    int32_t LoadDocumentFile(const std::u16string& fileName,
                             const std::u16string& password) override
    {
        FGate.Pass();
        return TFakeEngine::LoadDocumentFile(fileName, password);
    }

private:
    TGate& FGate;
};

// The main window with gated engines: a run stops inside the engine of its
// first file until the gate opens.
struct TGatedRig
{
    // The body runs after Forms is built, so the level is written into the store the windows
    // already hold.
    TGatedRig()
    {
        TSettingsKey key(Store);
        key.Write(SETTING_COMBO_LEVEL, u"2");
        // The substitute engines write nothing to flush.
        Forms.Form1.SetOutputSync([](const std::u16string&) { return true; });
        Forms.Form1.SetOutputFolderCheck([](QWidget*, const QString&) { return true; });
    }

    TFakeDesktop Desktop;
    TMemorySettingsStore Store;
    TFakeEngineScript Engine;
    TGate Gate;
    // Declared last so that Store, Engine and Gate exist when it is built. Every engine it makes
    // shares the one script and gate, so Gate.Threads gains one id for each engine that reaches
    // LoadDocumentFile.
    TForms Forms{Store,
                 [this]() -> std::unique_ptr<TPDFEngine> {
                     return std::make_unique<TGatedEngine>(Engine, Gate);
                 },
                 false};
};

// Runs check on the user-interface thread as soon as an engine waits at the
// gate, then opens the gate.
void WhenEngineWaits(TGate& gate, QObject* context, const std::function<void()>& check)
{
    // Parented to context so it goes away with it. gate is captured by reference and must outlive
    // the timer; check is captured by copy.
    auto* poll = new QTimer(context);
    // The timer is stopped before check runs, so a check that opens a dialog or a nested loop
    // cannot trigger it twice. The gate opens only after check returns, so a check that blocks
    // keeps the engine waiting, up to the limit in Pass.
    QObject::connect(poll, &QTimer::timeout, context, [&gate, poll, check] {
        if (gate.EnteredCount() == 0)
            return;
        poll->stop();
        poll->deleteLater();
        check();
        gate.Release();
    });
    // Polls every 5 ms on the user-interface thread, which works only while that thread's event
    // loop is running.
    poll->start(5);
}

void AddEntry(TForm1& form, const QString& path, const QString& user, const QString& owner)
{
    // The display name is the last path section; for example, "/in/report.v2.pdf" gives
    // "report.v2.pdf".
    form.LockList().Add({path.section('/', -1).toStdU16String(), user.toStdU16String(),
                         owner.toStdU16String(), u"1", path.toStdU16String(), STATUS_READY});
}

} // namespace

class TLockingRunTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyListDoesNothing();
    void entryWithoutPasswordStopsTheRun();
    void runLocksEachFileInOrder();
    void fileThatWouldReplaceAnotherSaysWhy();
    void focusMovesToListUnlessStartedWithArgument_data();
    void focusMovesToListUnlessStartedWithArgument();
    void windowStaysResponsiveAndListLockedDuringRun();
    void closingDuringRunStopsAfterFileInHand();
    void stopEndsRunAfterFileInHand();
    void runGoesOnWhileAboutBoxIsOpen();
};

// With no entries the run stops at once: no message box, no engine call, and the suffix is not
// stored.
void TLockingRunTest::emptyListDoesNothing()
{
    TGuiRig rig;
    QTest::mouseClick(rig.Main().BitBtnUnlockPdf, Qt::LeftButton);
    QVERIFY(rig.Desktop.Messages.empty());
    QVERIFY(rig.Engine.Calls.empty());
    QCOMPARE(rig.Main().PanelText(0), QStringLiteral("No file(s) selected."));
    QVERIFY(!rig.Store.Contains(SETTING_SUFFIX));
}

void TLockingRunTest::entryWithoutPasswordStopsTheRun()
{
    TGuiRig rig;
    // The entries hold only a user password, only an owner password, and only a space, a tab and a
    // space. The single warning, with the selection moving from row 0 to row 2, shows that
    // whitespace counts as no password and that the entry lacking one gets selected.
    rig.AddEntries({"u|", "|o", " \t| "});
    rig.Main().ListView1->selectRow(0);
    bool progressShownAtMessage = true;
    // Samples the progress bar at the moment the message box appears, proving it is already hidden
    // before the warning.
    rig.Desktop.OnMessage = [&] { progressShownAtMessage = rig.Main().ProgressBar1->isVisible(); };

    QTest::mouseClick(rig.Main().BitBtnUnlockPdf, Qt::LeftButton);

    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    const TShownMessage& message = rig.Desktop.Messages[0];
    QCOMPARE(
        message.Text,
        QStringLiteral("Password is required to lock Pdf. Double click the item or Go to Settings "
                       "button to set password."));
    QCOMPARE(message.Caption, QStringLiteral("Completed!"));
    QVERIFY(message.Icon == TMessageIcon::Warning && message.Buttons == TMessageButtons::Ok);
    QCOMPARE(rig.Main().ListView1->selectionModel()->selectedRows().value(0).row(), 2);
    QVERIFY(!progressShownAtMessage);
    QVERIFY(rig.Main().ProgressBar1->isHidden());
    QCOMPARE(rig.Statuses(), QStringList({"Ready", "Ready", "Ready"}));
    QVERIFY(rig.Engine.Calls.empty());
    QVERIFY(!rig.Store.Contains(SETTING_SUFFIX));
    QVERIFY(rig.Main().BitBtnUnlockPdf->isEnabled());
}

void TLockingRunTest::runLocksEachFileInOrder()
{
    TGuiRig rig({{SETTING_PRINTING, "YesLow"},
                 {SETTING_CHANGING, "No"},
                 {SETTING_ASSEMBLY, "Yes"},
                 {SETTING_COPY, "Yes"},
                 {SETTING_COPY_ACCESS, "Yes"},
                 {SETTING_COMBO_LEVEL, "1"}});
    TForm1& form = rig.Main();
    // The damaged file is scripted to fail loading with PDF_ERROR_NOT_A_PDF and never reaches a
    // save. report.v2 is scripted so that it reaches its save and still ends Failed. a.pdf is
    // unscripted and locks.
    rig.Engine.Documents[u"/in/damaged.pdf"] = TFakeDocument{0, PDF_ERROR_NOT_A_PDF, 0, 0, 1};
    rig.Engine.Documents[u"/in/report.v2.pdf"] = TFakeDocument{1, 0, 0, 4, 0};
    AddEntry(form, "/in/a.pdf", "", "boss");
    AddEntry(form, "/in/damaged.pdf", "u", "");
    AddEntry(form, "/in/report.v2.pdf", "u", "o");
    form.EditSavePath->setText("/out");
    // The outputs show the suffix without its spaces, as in "a-Locked.pdf", while the store keeps
    // "  -Locked  " exactly as typed. In "report.v2" only the final ".pdf" is replaced.
    form.EditFname->setText("  -Locked  ");
    QStringList panelsDuringRun;
    // Samples the panel at each status change so the text shown mid-run can be checked; "Locking
    // 2/3" shows that the count includes the file in hand.
    QObject::connect(form.LockList().index(0, 0).model(), &QAbstractItemModel::dataChanged, &form,
                     [&] { panelsDuringRun.append(form.PanelText(0)); });

    QTest::mouseClick(form.BitBtnUnlockPdf, Qt::LeftButton);

    QCOMPARE(rig.Statuses(), QStringList({"Locked!", "Failed!", "Failed!"}));
    QVERIFY(panelsDuringRun.contains("Locking 2/3 file(s)..."));
    QCOMPARE(StartingWith(rig.Engine.Calls, "SaveDocumentFile"),
             std::vector<std::string>({"SaveDocumentFile /out/a-Locked.pdf",
                                       "SaveDocumentFile /out/report.v2-Locked.pdf"}));
    // print, copy, copyAccess and assemble granted at 128-bit RC4.
    QCOMPARE(StartingWith(rig.Engine.Calls, "ApplyProtection").front(),
             std::string("ApplyProtection 626F7373  1 3 6"));
    // Every engine the run created has been destroyed by the end.
    QCOMPARE(rig.Engine.LiveInstances, 0);
    QCOMPARE(rig.Stored(SETTING_SUFFIX), QStringLiteral("  -Locked  "));
    // Exactly one sync, of "/out", made before any message box was shown.
    QCOMPARE(rig.Synced.size(), size_t(1));
    QCOMPARE(rig.Synced[0].Folder, std::u16string(u"/out"));
    QCOMPARE(rig.Synced[0].MessagesBefore, size_t(0));
    QCOMPARE(form.PanelText(0), QStringLiteral("Task Completed."));
    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    QCOMPARE(rig.Desktop.Messages[0].Text, QStringLiteral("Task Completed."));
    QCOMPARE(rig.Desktop.Messages[0].Caption, QStringLiteral("Completed!"));
    QVERIFY(rig.Desktop.Messages[0].Icon == TMessageIcon::Information);
    QVERIFY(form.ProgressBar1->isHidden());
    // The bar is hidden and reset to 0, ready for the next run.
    QCOMPARE(form.ProgressBar1->value(), 0);
    QVERIFY(form.BitBtnUnlockPdf->isEnabled());
    QVERIFY(form.BitBtnAddFile->isEnabled());
}

// Two files of one base name never write one output: the second fails, and
// its status tooltip names the file it would have replaced.
void TLockingRunTest::fileThatWouldReplaceAnotherSaysWhy()
{
    TGuiRig rig({{SETTING_COMBO_LEVEL, "2"}});
    TForm1& form = rig.Main();
    AddEntry(form, "/in/a.pdf", "u", "");
    AddEntry(form, "/other/a.pdf", "u", "");
    form.EditSavePath->setText("/out");

    // The slot is called directly; the outcome is checked right after, so the run has ended by the
    // time it returns.
    form.BitBtnUnlockPdfClick();

    QCOMPARE(rig.Statuses(), QStringList({"Locked!", "Failed!"}));
    QCOMPARE(StartingWith(rig.Engine.Calls, "SaveDocumentFile"),
             std::vector<std::string>({"SaveDocumentFile /out/a-Locked.pdf"}));
    const auto tip = [&](int row) {
        return form.LockList().data(form.LockList().index(row, int(TLockColumn::Status)),
                                    Qt::ToolTipRole);
    };
    // Row 1's tooltip names both its output and the earlier input that took that output. A row
    // that locked carries no tooltip, so its data is an invalid QVariant.
    QCOMPARE(tip(1).toString(),
             QStringLiteral(
                 "not written: its output /out/a-Locked.pdf is also the output of /in/a.pdf"));
    QVERIFY(!tip(0).isValid());
}

void TLockingRunTest::focusMovesToListUnlessStartedWithArgument_data()
{
    QTest::addColumn<bool>("startedWithArgument");
    QTest::newRow("no argument") << false;
    QTest::newRow("an argument") << true;
}

void TLockingRunTest::focusMovesToListUnlessStartedWithArgument()
{
    QFETCH(bool, startedWithArgument);
    TGuiRig rig({}, startedWithArgument);
    TForm1& form = rig.Main();
    rig.AddEntries({"u|o"});
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.EditFname->setFocus();
    form.BitBtnUnlockPdfClick(); // a click would move the focus to the button

    // Without an argument, focus goes to the list after the run; started with one, focus stays
    // where it was.
    QCOMPARE(QApplication::focusWidget(), startedWithArgument
                                              ? static_cast<QWidget*>(form.EditFname)
                                              : static_cast<QWidget*>(form.ListView1));
}

void TLockingRunTest::windowStaysResponsiveAndListLockedDuringRun()
{
    // A real file, so the late add and the drag offer a PDF that exists, and the list must still
    // refuse them.
    QTemporaryDir folder;
    QFile dropped(folder.filePath("late.pdf"));
    QVERIFY(dropped.open(QIODevice::WriteOnly));
    TGatedRig rig;
    TForm1& form = rig.Forms.Form1;
    AddEntry(form, "/in/a.pdf", "u", "");
    AddEntry(form, "/in/b.pdf", "u", "");
    form.show();

    bool checked = false;
    // Runs while the engine holds the first of two files. Its status, the panel text and a bar
    // running from 0 to 2 show a run in progress, and every list command must be off.
    WhenEngineWaits(rig.Gate, &form, [&] {
        checked = true;
        QCOMPARE(QString::fromStdU16String(form.LockList().Entry(0).Status),
                 QStringLiteral("Locking..."));
        QCOMPARE(form.PanelText(0), QStringLiteral("Locking 1/2 file(s)..."));
        QVERIFY(form.ProgressBar1->isVisible());
        QCOMPARE(form.ProgressBar1->maximum(), 2);
        QCOMPARE(form.ProgressBar1->value(), 0);
        for (QWidget* command :
             {static_cast<QWidget*>(form.BitBtnAddFile), static_cast<QWidget*>(form.BitBtnRemove),
              static_cast<QWidget*>(form.BitBtnClearAll), static_cast<QWidget*>(form.BitBtn1),
              static_cast<QWidget*>(form.BitBtnUnlockPdf)})
            QVERIFY(!command->isEnabled());
        for (QAction* action : {form.AddFiles2, form.Remove2, form.ClearAll2})
            QVERIFY(!action->isEnabled());

        // Whatever reaches the list meanwhile leaves it as it is.
        form.ListView1->selectRow(1);
        // Delete, a direct add, a double-click, the context menu and a drag must all leave two
        // entries and open no settings dialog, menu or file dialog.
        QTest::keyClick(form.ListView1, Qt::Key_Delete);
        form.AddFileList({folder.filePath("late.pdf")});
        form.ListView1DblClick();
        emit form.ListView1->customContextMenuRequested(QPoint(5, 5));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder.filePath("late.pdf"))});
        // Sent straight to the viewport, where drops arrive; the list must not accept it.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.ListView1->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(form.LockList().Count(), 2);
        QVERIFY(!rig.Forms.Form5.isVisible());
        QVERIFY(!form.PopupMenu1->isVisible());
        QCOMPARE(rig.Desktop.FileDialogs, 0);
    });
    // Returns only after the run has ended, as the checks below see its finished state.
    form.BitBtnUnlockPdfClick();

    QVERIFY(checked);
    QCOMPARE(form.LockList().Entry(1).Status, std::u16string(STATUS_LOCKED));
    QCOMPARE(rig.Desktop.Messages.back().Text, QStringLiteral("Task Completed."));
    // One worker thread, not the user-interface thread, ran both files.
    QCOMPARE(rig.Gate.Threads.size(), size_t(2));
    QVERIFY(rig.Gate.Threads[0] != std::this_thread::get_id());
    QVERIFY(rig.Gate.Threads[0] == rig.Gate.Threads[1]);
    for (QWidget* command :
         {static_cast<QWidget*>(form.BitBtnAddFile), static_cast<QWidget*>(form.BitBtnRemove),
          static_cast<QWidget*>(form.BitBtnClearAll), static_cast<QWidget*>(form.BitBtn1),
          static_cast<QWidget*>(form.BitBtnUnlockPdf)})
        QVERIFY(command->isEnabled());
}

void TLockingRunTest::closingDuringRunStopsAfterFileInHand()
{
    TGatedRig rig;
    TForm1& form = rig.Forms.Form1;
    AddEntry(form, "/in/a.pdf", "u", "");
    AddEntry(form, "/in/b.pdf", "u", "");
    form.show();
    // Closing while the first file is in hand lets that file finish as Locked and leaves the
    // second Ready, its engine never entered. No completion message appears and every engine is
    // freed.
    WhenEngineWaits(rig.Gate, &form, [&] { form.close(); });
    form.BitBtnUnlockPdfClick();

    QCOMPARE(form.LockList().Entry(0).Status, std::u16string(STATUS_LOCKED));
    QCOMPARE(form.LockList().Entry(1).Status, std::u16string(STATUS_READY));
    QCOMPARE(rig.Gate.Entered, 1);
    QVERIFY(rig.Desktop.Messages.empty());
    QCOMPARE(rig.Engine.LiveInstances, 0);
}

// Stop lets the file in hand finish, locks no further file, keeps what is
// done, and says so; the window is ready for the next run.
void TLockingRunTest::stopEndsRunAfterFileInHand()
{
    TGatedRig rig;
    TForm1& form = rig.Forms.Form1;
    AddEntry(form, "/in/a.pdf", "u", "");
    AddEntry(form, "/in/b.pdf", "u", "");
    AddEntry(form, "/in/c.pdf", "u", "");
    form.show();
    // The stop button is hidden outside a run.
    QVERIFY(form.ButtonStop->isHidden());
    bool stopShown = false;
    bool lockDisabled = false;
    // Clicked from the user-interface thread while the engine holds the first file, so that file
    // is the one in hand.
    WhenEngineWaits(rig.Gate, &form, [&] {
        stopShown = form.ButtonStop->isVisible() && form.ButtonStop->isEnabled();
        lockDisabled = !form.BitBtnUnlockPdf->isEnabled();
        QTest::mouseClick(form.ButtonStop, Qt::LeftButton);
    });
    form.BitBtnUnlockPdfClick();

    QVERIFY(stopShown);
    QVERIFY(lockDisabled);
    QCOMPARE(form.LockList().Entry(0).Status, std::u16string(STATUS_LOCKED));
    QCOMPARE(form.LockList().Entry(1).Status, std::u16string(STATUS_READY));
    QCOMPARE(form.LockList().Entry(2).Status, std::u16string(STATUS_READY));
    QCOMPARE(rig.Gate.Entered, 1);
    // The stop is reported in the panel instead of a message box, counting the files done out of
    // all files in the list.
    QCOMPARE(form.PanelText(0), QStringLiteral("Stopped: 1 of 3 file(s) done."));
    QVERIFY(rig.Desktop.Messages.empty());
    QVERIFY(form.ButtonStop->isHidden());
    QVERIFY(form.ProgressBar1->isHidden());
    QVERIFY(form.BitBtnUnlockPdf->isEnabled());
    QVERIFY(form.BitBtnAddFile->isEnabled());
    QCOMPARE(rig.Engine.LiveInstances, 0);
}

// The about box opened during a run must not hold the run until it closes.
void TLockingRunTest::runGoesOnWhileAboutBoxIsOpen()
{
    TGatedRig rig;
    TForm1& form = rig.Forms.Form1;
    TForm4& about = rig.Forms.Form4;
    AddEntry(form, "/in/a.pdf", "u", "");
    AddEntry(form, "/in/b.pdf", "u", "");
    form.show();
    bool browseDisabled = false;
    // LabelAbtClick must return for the gate to open; if the box held the run, the engine would
    // wait until the limit in Pass.
    WhenEngineWaits(rig.Gate, &form, [&] {
        browseDisabled = !form.BitBtnBrowse->isEnabled();
        form.LabelAbtClick();
    });
    // Closes the box if it does hold the run, so that the test ends.
    QTimer::singleShot(3000, &about, [&] { about.reject(); });
    form.BitBtnUnlockPdfClick();

    QVERIFY(browseDisabled);
    // The box is still open after the run has ended; Browse is checked again only after the box is
    // closed.
    QVERIFY(about.isVisible());
    QCOMPARE(form.LockList().Entry(1).Status, std::u16string(STATUS_LOCKED));
    QCOMPARE(form.PanelText(0), QStringLiteral("Task Completed."));
    about.accept();
    QVERIFY(form.BitBtnBrowse->isEnabled());
}

QTEST_MAIN(TLockingRunTest)
#include "locking_run_test.moc"
