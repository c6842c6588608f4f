#include <unistd.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "app/gui/output_folder_check.h"
#include "app/settings_names.h"
#include "gui_test_support.h"

namespace {

void AddEntry(TForm1& form, const QString& path)
{
    form.LockList().Add({path.section('/', -1).toStdU16String(), u"u", u"", u"1",
                         path.toStdU16String(), STATUS_READY});
}

} // namespace

// Why a run cannot start or why a file failed, said where the user looks.
class TFailureReasonsTest : public QObject
{
    Q_OBJECT

private slots:
    void failedRowExplainsItselfWhileSelected();
    void outputFolderIsCheckedBeforeTheRun_data();
    void outputFolderIsCheckedBeforeTheRun();
};

void TFailureReasonsTest::failedRowExplainsItselfWhileSelected()
{
    TGuiRig rig({{SETTING_COMBO_LEVEL, "2"}});
    TForm1& form = rig.Main();
    AddEntry(form, "/in/a.pdf");
    AddEntry(form, "/other/a.pdf");
    form.EditSavePath->setText("/out");
    form.BitBtnUnlockPdfClick();
    QCOMPARE(rig.Statuses(), QStringList({"Locked!", "Failed!"}));
    const QString reason =
        form.LockList()
            .data(form.LockList().index(1, int(TLockColumn::Status)), Qt::ToolTipRole)
            .toString();
    QVERIFY(reason.contains("/out/a-Locked.pdf"));

    form.ListView1->selectRow(0);
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
    form.show();
    form.ListView1->selectRow(1);
    QCOMPARE(form.StatusBar1->currentMessage(), reason);
    form.ListView1->selectRow(0);
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
    form.ListView1->selectRow(1);
    form.LockList().Clear();
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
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
    QString path = folder.startsWith('/') ? folder.mid(1) : root.filePath(folder);
    if (folder == "file.pdf") {
        QFile file(path);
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
    rig.Desktop.Answer = create ? TMessageResult::Yes : TMessageResult::No;
    AddEntry(form, "/in/a.pdf");
    form.EditSavePath->setText(path);
    form.BitBtnUnlockPdfClick();

    QCOMPARE(rig.Status(0), runs ? QStringLiteral("Locked!") : QStringLiteral("Ready"));
    QCOMPARE(rig.Engine.Calls.empty(), !runs);
    if (says.isEmpty()) {
        QCOMPARE(rig.Desktop.Messages.front().Text, QStringLiteral("Task Completed."));
        return;
    }
    const TShownMessage& first = rig.Desktop.Messages.front();
    QVERIFY2(first.Text.contains(says), qPrintable(first.Text));
    if (!folder.startsWith('/'))
        QVERIFY2(first.Text.contains(path), qPrintable(first.Text));
    QCOMPARE(QFileInfo(path).isDir(), runs || folder == "read-only");
    QVERIFY(form.BitBtnUnlockPdf->isEnabled());
}

QTEST_MAIN(TFailureReasonsTest)
#include "failure_reasons_test.moc"
