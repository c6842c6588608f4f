/*
 * Runs the main window end to end on the engine the program ships, with a fake desktop and an
 * in-memory settings store, and checks the written files with the external qpdf tool.
 * TRealEngineRig builds the forms and hands out list cells; GivePasswords sets an entry's
 * passwords through the settings dialog opened by a double click. The first test copies three
 * corpus files in, sees a run refused while one entry lacks a password, gives it, runs again and
 * opens each result with qpdf. The second writes a signed and a plain fixture and checks that the
 * signed-file question comes first and that its answer decides the whole run.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/gui/engine_factory.h"
#include "app/gui/forms.h"
#include "app/memory_settings_store.h"
#include "engine/document/signed_fixture.h"
#include "gui_test_support.h"

namespace {

// The program's windows on a store in memory and the engine the program ships.
struct TRealEngineRig
{
    TFakeDesktop Desktop;
    TMemorySettingsStore Store;
    // Members are built in declaration order, so Store exists before Forms takes it.
    TForms Forms{Store, ProgramEngineFactory(), false};

    TForm1& Main() { return Forms.Form1; }
    QString Cell(int row, TLockColumn column)
    {
        // Text of one column for one entry, as the list model shows it.
        return QString::fromStdU16String(ColumnText(Main().LockList().Entry(row), column));
    }
    QStringList Column(TLockColumn column)
    {
        // One column over all rows, in row order, for whole-list comparisons.
        QStringList texts;
        for (int row = 0; row < Main().LockList().Count(); ++row)
            texts.append(Cell(row, column));
        return texts;
    }
    // Gives the entry its passwords through the settings dialog opened by a
    // double click on it, as a person would.
    void GivePasswords(int row, const QString& user, const QString& owner)
    {
        TForm5& dialog = Forms.Form5;
        bool ran = false;
        QTimer::singleShot(0, &dialog, [&] {
            ran = true;
            // A box is checked only for a non-empty password, so an empty owner leaves owner
            // protection off.
            dialog.CheckBoxUserPassword->setChecked(!user.isEmpty());
            dialog.EditUserPassword->setText(user);
            dialog.CheckBoxOwnerPassword->setChecked(!owner.isEmpty());
            dialog.EditOwnerPassword->setText(owner);
            dialog.BitBtnSettingsOKClick();
            // If OK left the dialog open, reject ends its modal loop so the test cannot hang.
            if (dialog.isVisible())
                dialog.reject();
        });
        Main().ListView1->selectRow(row);
        Main().ListView1DblClick();
        // Proves the double click opened the dialog; on failure QVERIFY returns from this helper
        // only.
        QVERIFY(ran);
    }
};

struct TQpdfResult
{
    int ExitCode;
    QString Output;
};

// Waits up to 30 s; a timeout or a crash gives -1. Output is trimmed, so a page count compares as
// a bare "2".
TQpdfResult RunQpdf(const QString& qpdf, const QStringList& arguments)
{
    QProcess process;
    process.start(qpdf, arguments);
    if (!process.waitForFinished(30000))
        return {-1, QString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

struct TCorpusFile
{
    // Pages is kept as text because it is compared with qpdf's output.
    QString Name;
    QString Pages;
};

// Three small files of different page counts, so a count taken from the
// wrong file shows.
const TCorpusFile CORPUS_FILES[] = {
    {"gv-spam.pdf", "1"}, {"fpdf-bookmark.pdf", "2"}, {"d-classic.pdf", "11"}};

const QString MISSING_PASSWORD =
    QStringLiteral("Password is required to lock Pdf. Double click the item or Go to Settings "
                   "button to set password.");

} // namespace

class TRealEngineRunTest : public QObject
{
    Q_OBJECT

private slots:
    void locksThreeCorpusFilesAfterMissingPasswordIsGiven();
    void signedFilesAreAskedAboutOnceBeforeTheRun();
};

void TRealEngineRunTest::locksThreeCorpusFilesAfterMissingPasswordIsGiven()
{
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    // Both tests need qpdf, so the test is skipped without it.
    if (qpdf.isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QDir root(folder.path());
    QVERIFY(root.mkdir("in") && root.mkdir("out"));
    QStringList sources;
    for (const TCorpusFile& file : CORPUS_FILES) {
        sources.append(root.filePath("in/" + file.Name));
        QVERIFY(QFile::copy(QStringLiteral(DAVOVA_CORPUS_DIR "/") + file.Name, sources.back()));
    }
    const QString output = root.filePath("out");

    TRealEngineRig rig;
    TForm1& form = rig.Main();
    // The fake desktop returns these paths from the add-files dialog.
    rig.Desktop.ChosenFiles = sources;
    form.BitBtnAddFileClick();

    QVERIFY(rig.Desktop.Messages.empty());
    QCOMPARE(rig.Column(TLockColumn::PdfName),
             QStringList({"gv-spam.pdf", "fpdf-bookmark.pdf", "d-classic.pdf"}));
    QCOMPARE(rig.Column(TLockColumn::Pages), QStringList({"1", "2", "11"}));
    QCOMPARE(rig.Column(TLockColumn::Path), sources);
    // Nothing is stored in settings, so every entry starts without a user password.
    QCOMPARE(rig.Column(TLockColumn::UserPassword), QStringList({"", "", ""}));

    rig.GivePasswords(0, "first user", "first owner");
    // Row 1 is left without a password so the first run is refused.
    rig.GivePasswords(2, "third user", "");
    QCOMPARE(rig.Column(TLockColumn::UserPassword), QStringList({"first user", "", "third user"}));
    form.EditSavePath->setText(output);
    form.EditFname->setText("-locked");

    QTest::mouseClick(form.BitBtnUnlockPdf, Qt::LeftButton);

    // One warning captioned "Completed!" and row 1 selected: the missing password is found before
    // any file is written, so nothing is locked, every status stays Ready and the output folder
    // stays empty.
    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    QCOMPARE(rig.Desktop.Messages[0].Text, MISSING_PASSWORD);
    QCOMPARE(rig.Desktop.Messages[0].Caption, QStringLiteral("Completed!"));
    QVERIFY(rig.Desktop.Messages[0].Icon == TMessageIcon::Warning);
    QCOMPARE(form.ListView1->selectionModel()->selectedRows().value(0).row(), 1);
    QCOMPARE(rig.Column(TLockColumn::Status), QStringList({"Ready", "Ready", "Ready"}));
    QVERIFY(QDir(output).isEmpty());

    rig.GivePasswords(1, "second user", "second owner");
    rig.Desktop.Messages.clear();
    QTest::mouseClick(form.BitBtnUnlockPdf, Qt::LeftButton);

    // The second run locks all three, hides the progress bar again and reports once.
    QCOMPARE(rig.Column(TLockColumn::Status), QStringList({"Locked!", "Locked!", "Locked!"}));
    QCOMPARE(form.PanelText(0), QStringLiteral("Task Completed."));
    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    QCOMPARE(rig.Desktop.Messages[0].Text, QStringLiteral("Task Completed."));
    QVERIFY(rig.Desktop.Messages[0].Icon == TMessageIcon::Information);
    QVERIFY(form.ProgressBar1->isHidden());

    // Names are the complete base name plus the suffix and ".pdf", sorted; hidden files are listed
    // too, so nothing else is left in the folder.
    QCOMPARE(
        QDir(output).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({"d-classic-locked.pdf", "fpdf-bookmark-locked.pdf", "gv-spam-locked.pdf"}));
    const QString users[] = {"first user", "second user", "third user"};
    for (int i = 0; i < 3; ++i) {
        const TCorpusFile& file = CORPUS_FILES[i];
        const QString locked =
            output + "/" + QFileInfo(file.Name).completeBaseName() + "-locked.pdf";
        QVERIFY2(QFile::exists(locked), qPrintable(locked));
        // Each file opens with its own user password and keeps its page count.
        TQpdfResult opened = RunQpdf(qpdf, {"--password=" + users[i], "--show-npages", locked});
        QCOMPARE(opened.ExitCode, 0);
        QCOMPARE(opened.Output, file.Pages);
        TQpdfResult refused = RunQpdf(qpdf, {"--password=wrong", "--show-npages", locked});
        QVERIFY2(refused.ExitCode != 0, qPrintable(locked));
        // The source stays as it was: not encrypted, still opening without a password.
        QCOMPARE(RunQpdf(qpdf, {"--is-encrypted", sources[i]}).ExitCode, 2);
    }
    TQpdfResult byOwner = RunQpdf(
        qpdf, {"--password=second owner", "--show-npages", output + "/fpdf-bookmark-locked.pdf"});
    // Row 1's owner password opens its file as well.
    QCOMPARE(byOwner.ExitCode, 0);
    QCOMPARE(byOwner.Output, QStringLiteral("2"));
}

// The question comes before the first file, names the signed file only, and
// "No" leaves every file unlocked; "Yes" locks them all.
void TRealEngineRunTest::signedFilesAreAskedAboutOnceBeforeTheRun()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString signedPath = folder.filePath("signed.pdf");
    const QString plainPath = folder.filePath("plain.pdf");
    const std::string files[][2] = {
        {signedPath.toStdString(), SignedFixtureBytes()},
        {plainPath.toStdString(), OnePageFixture().Table("/Root 1 0 R").Bytes()}};
    for (const auto& [path, bytes] : files) {
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const QString output = folder.filePath("out");
    QVERIFY(QDir().mkdir(output));

    TRealEngineRig rig;
    TForm1& form = rig.Main();
    // Plain first, signed second; the question must still name only signed.pdf.
    rig.Desktop.ChosenFiles = {plainPath, signedPath};
    form.BitBtnAddFileClick();
    QCOMPARE(rig.Column(TLockColumn::PdfName), QStringList({"plain.pdf", "signed.pdf"}));
    rig.GivePasswords(0, "u", "");
    rig.GivePasswords(1, "u", "");
    // No suffix is set, so the default "-Locked" names the output files.
    form.EditSavePath->setText(output);

    const QString question =
        QStringLiteral("This file is digitally signed:\n\nsigned.pdf\n\nLocking rewrites a file, "
                       "so its signatures will no "
                       "longer be valid.\nLock anyway? \"No\" cancels the run: no file is locked.");
    rig.Desktop.Messages.clear();
    // "No" cancels the whole run, including the unsigned file.
    rig.Desktop.Answer = TMessageResult::No;
    QTest::mouseClick(form.BitBtnUnlockPdf, Qt::LeftButton);
    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    QCOMPARE(rig.Desktop.Messages[0].Text, question);
    QVERIFY(rig.Desktop.Messages[0].Icon == TMessageIcon::Question);
    QVERIFY(rig.Desktop.Messages[0].Buttons == TMessageButtons::YesNo);
    QCOMPARE(rig.Column(TLockColumn::Status), QStringList({"Ready", "Ready"}));
    QVERIFY(QDir(output).isEmpty());

    rig.Desktop.Messages.clear();
    // "Yes" asks the same question again, then locks both and reports completion.
    rig.Desktop.Answer = TMessageResult::Yes;
    QTest::mouseClick(form.BitBtnUnlockPdf, Qt::LeftButton);
    QCOMPARE(rig.Desktop.Messages.size(), size_t(2));
    QCOMPARE(rig.Desktop.Messages[0].Text, question);
    QCOMPARE(rig.Desktop.Messages[1].Text, QStringLiteral("Task Completed."));
    QCOMPARE(rig.Column(TLockColumn::Status), QStringList({"Locked!", "Locked!"}));
    QCOMPARE(QDir(output).entryList(QDir::Files, QDir::Name),
             QStringList({"plain-Locked.pdf", "signed-Locked.pdf"}));
}

// Builds the test application and runs both slots.
QTEST_MAIN(TRealEngineRunTest)
#include "real_engine_run_test.moc"
