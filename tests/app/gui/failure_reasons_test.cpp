/*
 * GUI tests that each refusal reaches the user. The reason must appear in a failed row's status
 * tooltip, and in the status bar while that row is selected. Problems with the output folder must
 * be reported in a message before any file is touched. The first two tests press the main form's
 * lock button on entries that were fine when added. The third checks the output folder at the
 * start of a run, against the user's answer to creating it. Cases that rely on a read-only folder
 * are skipped for the superuser.
 */
#include <unistd.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "app/gui/engine_factory.h"
#include "app/gui/output_folder_check.h"
#include "app/settings_names.h"
#include "engine/document/signed_fixture.h"
#include "gui_test_support.h"

namespace {

void AddEntry(TForm1& form, const QString& path)
{
    // The entry's name is the last path segment, e.g. "a.pdf" from "/in/a.pdf", and the entry
    // starts Ready.
    form.LockList().Add({path.section('/', -1).toStdU16String(), u"u", u"", u"1",
                         path.toStdU16String(), STATUS_READY});
}

QString StatusTip(TForm1& form, int row)
{
    // The reason is read from the Status column's tooltip.
    return form.LockList()
        .data(form.LockList().index(row, int(TLockColumn::Status)), Qt::ToolTipRole)
        .toString();
}

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

// Why a run cannot start or why a file failed, said where the user looks.
class TFailureReasonsTest : public QObject
{
    Q_OBJECT

private slots:
    void failedRowExplainsItselfWhileSelected();
    void everyFailureSaysWhy_data();
    void everyFailureSaysWhy();
    void outputFolderIsCheckedBeforeTheRun_data();
    void outputFolderIsCheckedBeforeTheRun();
};

void TFailureReasonsTest::failedRowExplainsItselfWhileSelected()
{
    TGuiRig rig({{SETTING_COMBO_LEVEL, "2"}});
    TForm1& form = rig.Main();
    // Both sources are named a.pdf and go to /out/a-Locked.pdf. The first is locked, and the
    // second fails with a reason that names that path.
    AddEntry(form, "/in/a.pdf");
    AddEntry(form, "/other/a.pdf");
    form.EditSavePath->setText("/out");
    form.BitBtnUnlockPdfClick();
    QCOMPARE(rig.Statuses(), QStringList({"Locked!", "Failed!"}));
    const QString reason = StatusTip(form, 1);
    QVERIFY(reason.contains("/out/a-Locked.pdf"));

    // Before the form is shown, selecting a row leaves the status bar empty.
    form.ListView1->selectRow(0);
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
    form.show();
    // Once the form is shown, selecting the failed row puts its reason in the status bar, and
    // selecting the locked row clears it.
    form.ListView1->selectRow(1);
    QCOMPARE(form.StatusBar1->currentMessage(), reason);
    form.ListView1->selectRow(0);
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
    form.ListView1->selectRow(1);
    // Clearing the list while the failed row is selected clears the message too.
    form.LockList().Clear();
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
}

void TFailureReasonsTest::everyFailureSaysWhy_data()
{
    // source: a corpus file, or "missing", "folder" or "signed"; output: "gone" (the
    // folder vanished after the check) or "read-only" (it became so).
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason"); // "<out>" stands for the output folder

    const struct
    {
        const char* Name;
        const char* Source;
        const char* Output;
        const char* Reason;
    } cases[] = {
        {"missing file", "missing", "", "file not found"},
        {"a folder", "folder", "", "is a folder"},
        {"not a PDF", "text.pdf", "", "not a PDF file (no \"%PDF-\" header)"},
        {"damaged", "half.pdf", "", "PDF file damaged beyond repair"},
        {"needs a password", "enc-r2-user.pdf", "", "password required to open it"},
        {"encrypted", "enc-r3-owner.pdf", "", "already encrypted"},
        {"signed", "signed", "", "digitally signed: locking would invalidate its signatures"},
        {"output folder gone", "gv-spam.pdf", "gone",
         "cannot write <out>/gv-spam-Locked.pdf: No such file or directory"},
        {"output folder read-only", "gv-spam.pdf", "read-only",
         "cannot write <out>/gv-spam-Locked.pdf: Permission denied"},
    };
    for (const auto& row : cases)
        QTest::newRow(row.Name) << QString(row.Source) << QString(row.Output)
                                << QString(row.Reason);
}

// Each failure reaches the window in the command line's words, through the
// engine the program ships; the entries were fine when they were added.
void TFailureReasonsTest::everyFailureSaysWhy()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QString, reason);
    // The superuser ignores folder permissions, so the read-only case would not fail.
    if (output == "read-only" && geteuid() == 0)
        QSKIP("the superuser may write into any folder");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString path = root.filePath(source);
    if (source == "signed")
        QVERIFY(WriteFile(path, SignedFixtureBytes()));
    else if (source == "folder")
        QVERIFY(QDir(root.path()).mkdir(source));
    else if (source != "missing")
        QVERIFY(QFile::copy(QStringLiteral(DAVOVA_CORPUS_DIR "/") + source, path));
    const QString folder = root.filePath("out");
    // For "gone" the folder is never made, so it is missing when the file is saved.
    if (output != "gone")
        QVERIFY(QDir(root.path()).mkdir("out"));
    if (output == "read-only")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    TFakeDesktop desktop;
    TMemorySettingsStore store;
    TSettingsKey(store).Write(SETTING_COMBO_LEVEL, u"2");
    // ProgramEngineFactory supplies the engine the program ships, so the reasons are that engine's
    // own.
    TForms forms(store, ProgramEngineFactory(), false);
    TForm1& form = forms.Form1;
    // The pre-run folder check always passes here, so the missing and read-only folders are met
    // only at the save.
    form.SetOutputFolderCheck([](QWidget*, const QString&) { return true; });
    form.LockList().Add(
        {source.toStdU16String(), u"u", u"", u"1", path.toStdU16String(), STATUS_READY});
    form.EditSavePath->setText(folder);
    form.show();
    form.BitBtnUnlockPdfClick();

    QCOMPARE(ColumnText(form.LockList().Entry(0), TLockColumn::Status),
             std::u16string(STATUS_FAILED));
    // The placeholder becomes the real folder: "<out>/gv-spam-Locked.pdf" turns into root's
    // out/gv-spam-Locked.pdf.
    reason.replace("<out>", folder);
    QCOMPARE(StatusTip(form, 0), reason);
    // The reason stays in the status bar only while the row is selected.
    form.ListView1->clearSelection();
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
    form.ListView1->selectRow(0);
    QCOMPARE(form.StatusBar1->currentMessage(), reason);
}

void TFailureReasonsTest::outputFolderIsCheckedBeforeTheRun_data()
{
    // Below a fresh folder; "/x" stands for the field holding x as it is.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("create"); // the answer to "Create it?"
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("says");

    QTest::newRow("existing") << "" << false << true << "";
    QTest::newRow("missing, created") << "new/locked" << true << true << "does not exist";
    QTest::newRow("missing, declined") << "new/locked" << false << false << "does not exist";
    QTest::newRow("a file") << "file.pdf" << false << false << "is not a folder";
    QTest::newRow("read-only") << "read-only" << false << false << "cannot be written to";
    QTest::newRow("no desktop") << "/No Desktop Folder found." << false << false
                                << "Choose an output folder";
    QTest::newRow("relative") << "/locked" << false << false << "not a full folder path";
}

void TFailureReasonsTest::outputFolderIsCheckedBeforeTheRun()
{
    QFETCH(QString, folder);
    QFETCH(bool, create);
    QFETCH(bool, runs);
    QFETCH(QString, says);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A leading '/' marks field text used as it is, so "/locked" becomes the relative "locked".
    // Other rows are made absolute under root.
    QString path = folder.startsWith('/') ? folder.mid(1) : root.filePath(folder);
    if (folder == "file.pdf") {
        QFile file(path);
        // An empty file stands where the folder should be.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (folder == "read-only") {
        if (geteuid() == 0)
            QSKIP("the superuser may write into any folder");
        QVERIFY(QDir(root.path()).mkdir(folder));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }

    TGuiRig rig({{SETTING_COMBO_LEVEL, "2"}});
    TForm1& form = rig.Main();
    form.SetOutputFolderCheck(ConfirmOutputFolder);
    // The desktop answers the "Create it?" question with the create column.
    rig.Desktop.Answer = create ? TMessageResult::Yes : TMessageResult::No;
    AddEntry(form, "/in/a.pdf");
    form.EditSavePath->setText(path);
    form.BitBtnUnlockPdfClick();

    // A refused check leaves the entry Ready and sends the engine no calls.
    QCOMPARE(rig.Status(0), runs ? QStringLiteral("Locked!") : QStringLiteral("Ready"));
    QCOMPARE(rig.Engine.Calls.empty(), !runs);
    if (says.isEmpty()) {
        // An existing folder brings no warning, so the first message is the run's completion.
        QCOMPARE(rig.Desktop.Messages.front().Text, QStringLiteral("Task Completed."));
        return;
    }
    const TShownMessage& first = rig.Desktop.Messages.front();
    QVERIFY2(first.Text.contains(says), qPrintable(first.Text));
    // Only rows whose field holds a full path expect that path to be quoted in the message.
    if (!folder.startsWith('/'))
        QVERIFY2(first.Text.contains(path), qPrintable(first.Text));
    // A folder exists afterwards only when it was created or already existed; a declined creation
    // leaves nothing behind.
    QCOMPARE(QFileInfo(path).isDir(), runs || folder == "read-only");
    // The lock button is enabled again whether or not the run went ahead.
    QVERIFY(form.BitBtnUnlockPdf->isEnabled());
}

QTEST_MAIN(TFailureReasonsTest)
#include "failure_reasons_test.moc"
