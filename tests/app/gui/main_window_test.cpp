/*
 * Tests the main window (TForm1) as a user would meet it, using the TGuiRig harness with a fake
 * desktop, an in-memory settings store and a scripted fake engine. Most slots build a fresh rig,
 * act through the widgets (clicks, keys, menu actions or synthetic drag events), then check the
 * list model, the status panels, the stored settings and what the fakes recorded. Each slot ending
 * in _data supplies the rows for the slot of the same name, which reads them with QFETCH. A modal
 * dialog is closed by a zero-delay single-shot timer queued before the action that opens it,
 * because the dialog's own event loop runs that timer.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/gui/help_site.h"
#include "app/gui/link_label.h"
#include "app/settings_names.h"
#include "gui_test_support.h"

namespace {

// Expected default output folder: the clean-machine row compares EditSavePath with this path.
QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// %1 takes the full path of the refused file; the text uses CRLF line breaks, so comparisons must
// keep them.
const QString UNABLE_TO_LOAD = QStringLiteral(
    "Unable to load:\r\n\"%1\"\r\nFile may be corrupted or already encrypted (locked).");

// Sends a drag of the given local files over the list and drops it when the
// drag was accepted; returns whether it was.
bool DropFiles(TForm1& form, const QStringList& paths)
{
    // Both events are sent synchronously, so this stack object outlives every use of it.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // Drag and drop on an item view arrives through its viewport, so the events go there and not
    // to the view itself.
    QWidget* target = form.ListView1->viewport();
    QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter sends no drop, as in a real drag, so a false result means the list rejected
    // the files at entry.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Lets work queued by the drop run; the drop test still polls with QTRY_COMPARE in case adding
    // takes longer.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// PdfName cell of every row, in row order; callers compare whole lists, so order matters.
QStringList Names(TGuiRig& rig)
{
    QStringList names;
    for (int row = 0; row < rig.Main().LockList().Count(); ++row)
        names.append(rig.Cell(row, TLockColumn::PdfName));
    return names;
}

// First selected row, or -1 when nothing is selected, which matches the -1 used in the data rows.
int SelectedRow(TForm1& form)
{
    QModelIndexList rows = form.ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

class TMainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpLayout();
    void startUpRestoresOutputFolderAndSuffix_data();
    void startUpRestoresOutputFolderAndSuffix();
    void activationWritesDefaultsAndShowsLevel();
    void addFilesChecksEachFileAndFillsColumns();
    void addFilesCancelledChangesNothing();
    void addedLastFileIsScrolledIntoView();
    void removeFollowsSelectionRule_data();
    void removeFollowsSelectionRule();
    void emptyListAsksFirst();
    void contextMenuEnabling_data();
    void contextMenuEnabling();
    void listCannotBeEditedInPlace();
    void doubleClickOpensEntryEditorCentred();
    void doubleClickWithoutSelectionDoesNothing();
    void droppedPdfFilesAreCheckedAndAdded();
    void browseStoresChosenFolder();
    void helpAndAboutOpenTheInstalledSite();
};

void TMainWindowTest::initTestCase()
{
    // The desktop folder must exist from the start so the default output folder is that path and
    // not "No Desktop Folder found."; the row that deletes it recreates it afterwards.
    QVERIFY(QDir().mkpath(DesktopFolder()));
}

void TMainWindowTest::startUpLayout()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    QCOMPARE(form.windowTitle(), QStringLiteral("QorvelPDF Davova 1.0.1"));
    QCOMPARE(form.size(), QSize(727, 475));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.PanelText(0), QStringLiteral("No file(s) selected."));
    QCOMPARE(form.PanelText(1), QStringLiteral("0 File(s)."));
    QCOMPARE(form.PanelText(2), QStringLiteral("Encryption Method: Loading... "));
    QVERIFY(form.ProgressBar1->isHidden());

    // One caption per column, in model order; the array must hold LOCK_COLUMN_COUNT entries.
    const char* captions[] = {"Pdf Name", "User Password", "Owner Password",
                              "Pages",    "Path",          "Status"};
    // Widths are measured with the header's own font, so the check holds on any platform font.
    const QFontMetrics header = form.ListView1->horizontalHeader()->fontMetrics();
    for (int column = 0; column < LOCK_COLUMN_COUNT; ++column) {
        QCOMPARE(form.ListView1->model()->headerData(column, Qt::Horizontal).toString(),
                 QString::fromLatin1(captions[column]));
        // No caption is cut, whatever the font.
        QVERIFY2(form.ListView1->columnWidth(column) >
                     header.horizontalAdvance(QString::fromLatin1(captions[column])),
                 captions[column]);
    }
    // The design's proportions stay: the name and the path are the widest.
    QVERIFY(form.ListView1->columnWidth(0) > form.ListView1->columnWidth(1));
    // Completes the ordering name > user password > pages.
    QVERIFY(form.ListView1->columnWidth(1) > form.ListView1->columnWidth(3));
    QCOMPARE(form.PopupMenu1->actions().size(), 3);
    QCOMPARE(ShownText(form.AddFiles2->text()), QStringLiteral("Add Files"));
    QCOMPARE(ShownText(form.Remove2->text()), QStringLiteral("Remove File"));
    QCOMPARE(ShownText(form.ClearAll2->text()), QStringLiteral("Clear All"));
    QVERIFY(form.BitBtnUnlockPdf->isDefault());
}

void TMainWindowTest::startUpRestoresOutputFolderAndSuffix_data()
{
    QTest::addColumn<QString>("storedOutput");
    QTest::addColumn<QString>("storedSuffix");
    QTest::addColumn<bool>("desktopExists");
    QTest::addColumn<bool>("keyOpens");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("suffix");

    // Nothing stored and the desktop present: the folder falls back to the desktop path and the
    // suffix to "-Locked".
    QTest::newRow("clean machine") << ""
                                   << "" << true << true << DesktopFolder() << "-Locked";
    // Stored values come back verbatim; the suffix keeps its leading and trailing spaces.
    QTest::newRow("stored values") << "/srv/locked"
                                   << "  _safe " << true << true << "/srv/locked"
                                   << "  _safe ";
    // Without a desktop folder the path field shows the message text instead of a path.
    QTest::newRow("no desktop folder") << ""
                                       << "" << false << true << "No Desktop Folder found."
                                       << "-Locked";
    // When the key cannot be opened the stored values are ignored: empty folder, default suffix.
    QTest::newRow("key cannot be opened") << "/srv/locked"
                                          << "_x" << true << false << ""
                                          << "-Locked";
}

void TMainWindowTest::startUpRestoresOutputFolderAndSuffix()
{
    QFETCH(QString, storedOutput);
    QFETCH(QString, storedSuffix);
    QFETCH(bool, desktopExists);
    QFETCH(bool, keyOpens);
    QFETCH(QString, folder);
    QFETCH(QString, suffix);

    // Removed before the forms are built, so start-up sees it missing.
    if (!desktopExists)
        QVERIFY(QDir(DesktopFolder()).removeRecursively());
    TFakeDesktop desktop;
    TMemorySettingsStore store;
    {
        TSettingsKey key(store);
        key.Write(SETTING_OUTPUT, storedOutput.toStdU16String());
        key.Write(SETTING_SUFFIX, storedSuffix.toStdU16String());
    }
    store.SetOpenable(keyOpens);
    TFakeEngineScript engine;
    TForms forms(store, engine.Factory(), false);
    // Recreated after the forms have read it, so later tests find the desktop folder again.
    QVERIFY(QDir().mkpath(DesktopFolder()));

    QCOMPARE(forms.Form1.EditSavePath->text(), folder);
    QCOMPARE(forms.Form1.EditFname->text(), suffix);
}

void TMainWindowTest::activationWritesDefaultsAndShowsLevel()
{
    // Level 3 is kept and shown as 256-bit AES, the empty printing value becomes "No", and "Yes"
    // for copy stays.
    TGuiRig rig({{SETTING_COMBO_LEVEL, "3"}, {SETTING_PRINTING, ""}, {SETTING_COPY, "Yes"}});
    TForm1& form = rig.Main();
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.PanelText(2),
             QStringLiteral("Encryption Method: Acrobat 9.0 and later (256 bit-AES)"));
    // Activation fills the store to 15 values, while the output folder and suffix stay unwritten,
    // as the next checks show.
    QCOMPARE(rig.Store.Values().size(), size_t(15));
    QCOMPARE(rig.Stored(SETTING_PRINTING), QStringLiteral("No"));
    QCOMPARE(rig.Stored(SETTING_COPY), QStringLiteral("Yes"));
    QCOMPARE(rig.Stored(SETTING_COMBO_LEVEL), QStringLiteral("3"));
    QVERIFY(!rig.Store.Contains(SETTING_SUFFIX));
    QVERIFY(!rig.Store.Contains(SETTING_OUTPUT));

    // Back from the settings dialog: a value emptied meanwhile gets its
    // default again and the panel follows the stored level.
    rig.Put(SETTING_COMBO_LEVEL, "");
    rig.Put(SETTING_CHANGING, "");
    // Queued before BitBtn1Click so it runs inside the settings dialog's modal loop and cancels
    // it; without it the click would block.
    QTimer::singleShot(0, &rig.Settings(), [&rig] { rig.Settings().BitBtnSettingsCancelClick(); });
    form.BitBtn1Click();
    // Polled because the panel updates after the dialog returns; the emptied level falls back to
    // the level shown as 128-bit AES.
    QTRY_COMPARE(form.PanelText(2),
                 QStringLiteral("Encryption Method: Acrobat 7.0 and later (128 bit-AES)"));
    // The emptied changing flag is rewritten with its default "No".
    QCOMPARE(rig.Stored(SETTING_CHANGING), QStringLiteral("No"));
}

void TMainWindowTest::addFilesChecksEachFileAndFillsColumns()
{
    // The stored user password fills the user column of every added entry; the empty owner value
    // leaves that column empty.
    TGuiRig rig({{SETTING_USER_PASSWORD_VALUE, "open sesame"}, {SETTING_OWNER_PASSWORD_VALUE, ""}});
    rig.Engine.Documents[u"/in/one.pdf"] = TFakeDocument{1, 0, 0, 12, 1};
    // This file and "owner only.pdf" are refused; each of the others is accepted.
    rig.Engine.Documents[u"/in/broken.pdf"] = TFakeDocument{0, PDF_ERROR_NOT_A_PDF, 0, 0, 1};
    rig.Engine.Documents[u"/in/two.pdf"] = TFakeDocument{1, 0, 0, 3, 1};
    rig.Engine.Documents[u"/in/owner only.pdf"] = TFakeDocument{1, 0, 1, 5, 1};
    rig.Engine.Documents[u"/in/three.v2.pdf"] = TFakeDocument{1, 0, 0, 1, 1};

    rig.AddFiles(
        {"/in/one.pdf", "/in/broken.pdf", "/in/two.pdf", "/in/owner only.pdf", "/in/three.v2.pdf"});

    // One warning per refused file, in the order the files were given.
    QCOMPARE(rig.Desktop.Messages.size(), size_t(2));
    for (const auto& [message, path] :
         {std::pair{rig.Desktop.Messages[0], QStringLiteral("/in/broken.pdf")},
          std::pair{rig.Desktop.Messages[1], QStringLiteral("/in/owner only.pdf")}}) {
        QCOMPARE(message.Text, UNABLE_TO_LOAD.arg(path));
        QCOMPARE(message.Caption, QStringLiteral("Stop!"));
        QVERIFY(message.Icon == TMessageIcon::Warning);
        QVERIFY(message.Buttons == TMessageButtons::Ok);
    }
    // Refused files are left out and the accepted ones keep their given order.
    QCOMPARE(Names(rig), QStringList({"one.pdf", "two.pdf", "three.v2.pdf"}));
    // Row 1 is two.pdf: name, user password from settings, empty owner password, page count from
    // its fake document, full path, then status.
    const QStringList expectedRow = {"two.pdf", "open sesame", "", "3", "/in/two.pdf", "Ready"};
    for (int column = 0; column < LOCK_COLUMN_COUNT; ++column) {
        QCOMPARE(rig.Main().ListView1->model()->index(1, column).data().toString(),
                 expectedRow[column]);
    }
    QCOMPARE(rig.Cell(0, TLockColumn::Pages), QStringLiteral("12"));
    QCOMPARE(rig.Main().PanelText(0), QStringLiteral("Ready."));
    QCOMPARE(rig.Main().PanelText(1), QStringLiteral("3 File(s)."));
    QVERIFY(rig.Main().BitBtnUnlockPdf->isEnabled());
    QVERIFY(rig.Main().BitBtnAddFile->isEnabled());

    // A refused file is never counted or discarded; an accepted one is, and
    // every instance is released.
    QCOMPARE(rig.Engine.LiveInstances, 0);
    // Three CountPages calls, one for each accepted file.
    QCOMPARE(StartingWith(rig.Engine.Calls, "CountPages").size(), size_t(3));
    // The first load gets the path and an empty quoted password.
    QCOMPARE(StartingWith(rig.Engine.Calls, "LoadDocumentFile").front(),
             std::string("LoadDocumentFile /in/one.pdf ''"));

    // The same file again makes a second, identical entry, after the others.
    rig.AddFiles({"/in/two.pdf"});
    // The duplicate is appended and the count goes to 4.
    QCOMPARE(Names(rig), QStringList({"one.pdf", "two.pdf", "three.v2.pdf", "two.pdf"}));
    QCOMPARE(rig.Main().PanelText(1), QStringLiteral("4 File(s)."));
}

void TMainWindowTest::addFilesCancelledChangesNothing()
{
    TGuiRig rig;
    // An empty choice stands for a cancelled dialog: the dialog is shown once, nothing is added
    // and the engine is never called.
    rig.AddFiles({});
    QCOMPARE(rig.Desktop.FileDialogs, 1);
    QCOMPARE(rig.Main().LockList().Count(), 0);
    QCOMPARE(rig.Main().PanelText(0), QStringLiteral("No file(s) selected."));
    QCOMPARE(rig.Main().PanelText(1), QStringLiteral("0 File(s)."));
    QVERIFY(rig.Engine.Calls.empty());
}

void TMainWindowTest::removeFollowsSelectionRule_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("panel0");

    // Removing the last of three selects the new last row, 1.
    QTest::newRow("last of three")
        << 3 << 2 << "button" << QStringList{"f0.pdf", "f1.pdf"} << 1 << "Ready.";
    // Removing the middle row keeps the selection at index 1, now f2.pdf.
    QTest::newRow("middle, Delete key")
        << 3 << 1 << "key" << QStringList{"f0.pdf", "f2.pdf"} << 1 << "Ready.";
    // Removing the first row keeps the selection at row 0, now f1.pdf.
    QTest::newRow("first, context menu")
        << 3 << 0 << "menu" << QStringList{"f1.pdf", "f2.pdf"} << 0 << "Ready.";
    // Removing the only entry leaves no rows and no selection, and panel 0 falls back to its
    // start-up text.
    QTest::newRow("only entry") << 1 << 0 << "button" << QStringList{} << -1
                                << "No file(s) selected.";
    // With nothing selected, Delete removes nothing.
    QTest::newRow("no selection, Delete key")
        << 2 << -1 << "key" << QStringList{"f0.pdf", "f1.pdf"} << -1 << "Ready.";
}

void TMainWindowTest::removeFollowsSelectionRule()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(QString, trigger);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);
    QFETCH(QString, panel0);

    TGuiRig rig;
    TForm1& form = rig.Main();
    // count entries, each "user|owner"; the rig names them f0.pdf, f1.pdf and so on.
    rig.AddEntries(QStringList(count, "u|o"));
    // A stale count proves that the action rewrites panel 1 even when nothing is removed.
    form.SetPanelText(1, "stale");
    if (selected >= 0)
        form.ListView1->selectRow(selected);
    // Delete key on the list, context-menu action or Remove button; all three must behave alike.
    if (trigger == "key")
        QTest::keyClick(form.ListView1, Qt::Key_Delete);
    else if (trigger == "menu")
        form.Remove2->trigger();
    else
        QTest::mouseClick(form.BitBtnRemove, Qt::LeftButton);

    QCOMPARE(Names(rig), remaining);
    QCOMPARE(SelectedRow(form), selectedAfter);
    QCOMPARE(form.PanelText(0), panel0);
    QCOMPARE(form.PanelText(1), QStringLiteral("%1 File(s).").arg(remaining.size()));
}

void TMainWindowTest::emptyListAsksFirst()
{
    TGuiRig rig;
    rig.AddEntries({"a|", "b|"});
    // "No" must leave both entries; the question is asked once.
    rig.Desktop.Answer = TMessageResult::No;
    QTest::mouseClick(rig.Main().BitBtnClearAll, Qt::LeftButton);
    QCOMPARE(rig.Main().LockList().Count(), 2);
    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    QCOMPARE(rig.Desktop.Messages[0].Text, QStringLiteral("Empty list?"));
    QVERIFY(rig.Desktop.Messages[0].Icon == TMessageIcon::Question);
    QVERIFY(rig.Desktop.Messages[0].Buttons == TMessageButtons::YesNo);

    rig.Desktop.Answer = TMessageResult::Yes;
    // Clearing through the context menu asks the same way; "Yes" empties the list and resets both
    // panels.
    rig.Main().ClearAll2->trigger();
    QCOMPARE(rig.Main().LockList().Count(), 0);
    QCOMPARE(rig.Main().PanelText(0), QStringLiteral("No file(s) selected."));
    QCOMPARE(rig.Main().PanelText(1), QStringLiteral("0 File(s)."));
}

void TMainWindowTest::contextMenuEnabling_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("clear");

    // The enabling of the items depends only on whether there are entries and whether one is
    // selected; Add Files stays enabled in every row.
    QTest::newRow("empty list") << 0 << -1 << false << false;
    QTest::newRow("entries, none selected") << 2 << -1 << false << true;
    QTest::newRow("entry selected") << 2 << 1 << true << true;
}

void TMainWindowTest::contextMenuEnabling()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(bool, remove);
    QFETCH(bool, clear);

    TGuiRig rig;
    TForm1& form = rig.Main();
    rig.AddEntries(QStringList(count, "u|"));
    if (selected >= 0)
        form.ListView1->selectRow(selected);
    form.show();
    // The view's signal is emitted directly, so the menu opens at a fixed point without a real
    // right click.
    emit form.ListView1->customContextMenuRequested(QPoint(10, 10));
    // Polled because the menu may become visible only after events are processed.
    QTRY_VERIFY(form.PopupMenu1->isVisible());
    QVERIFY(form.AddFiles2->isEnabled());
    QCOMPARE(form.Remove2->isEnabled(), remove);
    QCOMPARE(form.ClearAll2->isEnabled(), clear);
    // Closed so no popup stays open for later tests.
    form.PopupMenu1->close();
}

void TMainWindowTest::addedLastFileIsScrolledIntoView()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList files;
    // 40 rows overflow the viewport, so the last one is visible only if the view scrolls to it.
    for (int i = 0; i < 40; ++i) {
        files.append(QStringLiteral("/in/file-%1.pdf").arg(i));
        // Only Pages is set; the rest of each fake document keeps its defaults.
        rig.Engine.Documents[files.last().toStdU16String()].Pages = 1;
    }
    rig.AddFiles(files);
    // Lets the scroll and layout after adding take effect before the geometry is read.
    QCoreApplication::processEvents();
    const QRect last = form.ListView1->visualRect(form.LockList().index(39, 0));
    QVERIFY(form.ListView1->viewport()->rect().contains(last));
}

void TMainWindowTest::listCannotBeEditedInPlace()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    rig.AddEntries({"u|o"});
    form.show();
    QModelIndex caption = form.ListView1->model()->index(0, 0);
    form.ListView1->setCurrentIndex(caption);
    // F2 opens the password editor, not an editor in the cell.
    QTimer::singleShot(0, &rig.Settings(), [&] { rig.Settings().reject(); });
    QTest::keyClick(form.ListView1, Qt::Key_F2);
    // Four views of the same rule: no persistent editor, no line-edit child, no editable flag, and
    // setData is refused.
    QVERIFY(!form.ListView1->isPersistentEditorOpen(caption));
    QVERIFY(form.ListView1->findChildren<QLineEdit*>().isEmpty());
    QVERIFY(!(form.ListView1->model()->flags(caption) & Qt::ItemIsEditable));
    QVERIFY(!form.ListView1->model()->setData(caption, "renamed.pdf"));
    QCOMPARE(rig.Cell(0, TLockColumn::PdfName), QStringLiteral("f0.pdf"));
}

void TMainWindowTest::doubleClickOpensEntryEditorCentred()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    TForm5& dialog = rig.Settings();
    rig.AddEntries({"a|A", "only user|", "c|C"});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ListView1->selectRow(1);

    // -2 differs from both -1 and any row, so an unchanged value shows the timer never ran.
    int seenIndex = -2;
    QString seenUser;
    QString seenOwner;
    QPoint seenCentre;
    bool seenModal = false;
    // Runs inside the dialog's modal loop and records what it shows before cancelling it.
    QTimer::singleShot(0, &dialog, [&] {
        seenIndex = dialog.EditItemIndex;
        seenUser = dialog.EditUserPassword->text();
        seenOwner = dialog.EditOwnerPassword->text();
        seenCentre = dialog.frameGeometry().center();
        seenModal = dialog.isModal() && dialog.isVisible();
        dialog.BitBtnSettingsCancelClick();
    });
    // Double-clicks the selected row's user-password cell.
    QRect row = form.ListView1->visualRect(form.ListView1->model()->index(1, 1));
    QTest::mouseDClick(form.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());

    QVERIFY(seenModal);
    QCOMPARE(seenIndex, 1);
    QCOMPARE(seenUser, QStringLiteral("only user"));
    QCOMPARE(seenOwner, QString());
    // Centred up to the window frame, which is not known before the first showing.
    QVERIFY((seenCentre - form.frameGeometry().center()).manhattanLength() <= 6);
    // Cancelling resets the edited index to -1.
    QCOMPARE(dialog.EditItemIndex, -1);
}

void TMainWindowTest::doubleClickWithoutSelectionDoesNothing()
{
    TGuiRig rig;
    rig.AddEntries({"a|A"});
    rig.Main().show();
    // No row is selected before the double click, so no dialog may open and no index is set.
    QTest::mouseDClick(rig.Main().ListView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(300, 150));
    QVERIFY(!rig.Settings().isVisible());
    QCOMPARE(rig.Settings().EditItemIndex, -1);
}

void TMainWindowTest::droppedPdfFilesAreCheckedAndAdded()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Empty files; only their names and the fake engine decide what is accepted.
    for (const char* name : {"a.pdf", "notes.txt", "B.PDF", "damaged.pdf"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TGuiRig rig;
    rig.Engine.Documents[folder.filePath("damaged.pdf").toStdU16String()] =
        TFakeDocument{0, 401, 0, 0, 1};

    // A text file alone and a folder alone are both refused at drag entry.
    QVERIFY(!DropFiles(rig.Main(), {folder.filePath("notes.txt")}));
    QVERIFY(!DropFiles(rig.Main(), {folder.path()}));
    // A mixed drop is accepted: the text file is skipped, the damaged file warns, and the PDFs are
    // added in drop order, whatever the case of their extension.
    QVERIFY(DropFiles(rig.Main(), {folder.filePath("a.pdf"), folder.filePath("notes.txt"),
                                   folder.filePath("damaged.pdf"), folder.filePath("B.PDF")}));
    QTRY_COMPARE(Names(rig), QStringList({"a.pdf", "B.PDF"}));
    QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
    QCOMPARE(rig.Desktop.Messages[0].Text, UNABLE_TO_LOAD.arg(folder.filePath("damaged.pdf")));
    QCOMPARE(rig.Main().PanelText(1), QStringLiteral("2 File(s)."));
}

void TMainWindowTest::browseStoresChosenFolder()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    QString before = form.EditSavePath->text();

    // An empty choice stands for a cancelled folder dialog: the text and the store stay unchanged.
    rig.Desktop.ChosenFolder = QString();
    QTest::mouseClick(form.BitBtnBrowse, Qt::LeftButton);
    QCOMPARE(form.EditSavePath->text(), before);
    QVERIFY(!rig.Store.Contains(SETTING_OUTPUT));

    rig.Desktop.ChosenFolder = "/srv/locked pdfs";
    QTest::mouseClick(form.BitBtnBrowse, Qt::LeftButton);
    // Both clicks opened the folder dialog with the same title.
    QCOMPARE(rig.Desktop.FolderTitles, QStringList({"Select Save Path:", "Select Save Path:"}));
    QCOMPARE(form.EditSavePath->text(), QStringLiteral("/srv/locked pdfs"));
    QCOMPARE(rig.Stored(SETTING_OUTPUT), QStringLiteral("/srv/locked pdfs"));

    // A folder typed by hand is used but not stored.
    form.EditSavePath->setText("/typed");
    QCOMPARE(rig.Stored(SETTING_OUTPUT), QStringLiteral("/srv/locked pdfs"));
}

void TMainWindowTest::helpAndAboutOpenTheInstalledSite()
{
    // The program in the build tree finds both pages where its links point.
    const QString site = SiteFolderFor(QStringLiteral(DAVOVA_BINARY_DIR "/bin"));
    // Both quote the version the windows show, filled in by the build.
    for (const char* page : {"/index.html", "/security/how-to-lock-pdf-files.html"}) {
        QFile file(site + page);
        QVERIFY2(file.open(QIODevice::ReadOnly), page);
        QVERIFY2(file.readAll().contains("QorvelPDF Davova 1.0.1 &middot;"), page);
    }

    TGuiRig rig;
    TForm1& form = rig.Main();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Label8 opens the local copy of the locking page.
    QTest::mouseClick(form.Label8, Qt::LeftButton);
    QCOMPARE(rig.Desktop.OpenedUrls.size(), 1);
    QVERIFY(rig.Desktop.OpenedUrls[0].isLocalFile());
    QVERIFY(rig.Desktop.OpenedUrls[0].path().endsWith("/security/how-to-lock-pdf-files.html"));

    TForm4& about = rig.About();
    bool shown = false;
    // Runs inside the About dialog's modal loop: records that it is visible and modal, clicks its
    // link, then closes it with OK.
    QTimer::singleShot(0, &about, [&] {
        shown = about.isVisible() && about.isModal();
        QTest::mouseClick(about.Label4, Qt::LeftButton);
        QTest::mouseClick(about.SpeedButtonOK, Qt::LeftButton);
    });
    QTest::mouseClick(form.LabelAbt, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.LabelProduct->text(), QStringLiteral("QorvelPDF"));
    QCOMPARE(about.LabelVersion->text(), QStringLiteral("Davova v1.0.1"));
    QVERIFY(!about.isVisible());
    QCOMPARE(rig.Desktop.OpenedUrls.size(), 2);
    // The About link opens the home page.
    QCOMPARE(rig.Desktop.OpenedUrls[1], HomePageAddress());
    // The local page equals the home page address resolved with the page's relative path, so both
    // links point into the same site.
    QCOMPARE(HomePageAddress().resolved(QUrl("security/how-to-lock-pdf-files.html")),
             rig.Desktop.OpenedUrls[0]);
}

// Builds the test application and runs the slots; the moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_MAIN(TMainWindowTest)
#include "main_window_test.moc"
