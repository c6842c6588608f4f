/*
 * Renders the main window, the settings dialog and the about box into PNG files under the build
 * folder, so their look can be checked by eye. There is one run per row of a four-row table that
 * crosses light and dark colours with scales 1 and 2. Each grabWindows row applies the colour
 * scheme, sets FScale and FSuffix, builds a TGuiRig from stored settings, then drives the windows
 * through their empty, filled, locking, done and failed states, calling Save at each. Save writes
 * the image and checks that the render is not one colour and that buttons, labels and table
 * columns are at least as wide as their size hints.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/gui/appearance.h"
#include "app/gui/palette.h"
#include "app/output_clash.h"
#include "app/settings_names.h"
#include "gui_test_support.h"

// Grabs the windows as a person sees them into <build>/gui-screenshots, in
// both colour schemes at 1x and 2x, so that their look can be reviewed
// without a desktop. Checks only that nothing is cut off.
class TScreenshotTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabWindows_data();
    void grabWindows();
    void cleanupTestCase();

private:
    void Save(QWidget& window, const QString& name);

    // Output folder, set once in initTestCase before any row runs.
    QDir FFolder;
    // File-name ending such as "-dark-2x", set by each grabWindows row before any Save call uses
    // it.
    QString FSuffix;
    // Device pixel ratio of the images Save renders; each grabWindows row sets it from its scale
    // column.
    qreal FScale = 1;
};

void TScreenshotTest::initTestCase()
{
    // DAVOVA_BINARY_DIR is pasted as a string literal in front of the folder name, so the path is
    // fixed when the test is built.
    FFolder = QDir(QStringLiteral(DAVOVA_BINARY_DIR "/gui-screenshots"));
    // mkpath(".") creates the folder and any missing parents, and also succeeds when the folder
    // already exists, so a rerun does not fail here.
    QVERIFY(FFolder.mkpath("."));
}

void TScreenshotTest::cleanupTestCase()
{
    // The rows leave whichever scheme ran last applied, so the application ends in the light
    // scheme.
    ApplyAppearance(*qApp, LightColours());
}

void TScreenshotTest::Save(QWidget& window, const QString& name)
{
    // The image is FScale times the window's logical size, and with the pixel ratio set the widget
    // still paints in logical coordinates: a 400x300 window at scale 2 fills an 800x600 image.
    QImage image(window.size() * FScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(FScale);
    // Filled transparent first, so any area the window does not paint shows as transparent.
    image.fill(Qt::transparent);
    window.render(&image);
    // A window that painted nothing is one colour; ours are not.
    const auto at = [&](int x, int y) { return image.pixel(QPointF(x, y).toPoint() * FScale); };
    const QRgb corner = at(5, 5);
    // Passes if either the centre or a point near the bottom-right corner differs from the
    // top-left sample; both equal to it counts as a blank render.
    QVERIFY(corner != at(window.width() / 2, window.height() / 2) ||
            corner != at(window.width() - 30, window.height() - 15));
    QVERIFY(image.save(FFolder.filePath(name + FSuffix + ".png")));
    // Every caption fits its control, every label its text, every header its caption.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Hidden buttons are skipped, since only the shown captions need to fit.
        if (button->isVisible())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // A word-wrapped label may be narrower than its one-line width, so only unwrapped,
        // non-empty labels are checked.
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty())
            QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    }
    for (QTableView* view : window.findChildren<QTableView*>()) {
        // On failure the message carries the header caption of the column that is too narrow.
        for (int column = 0; column < view->model()->columnCount(); ++column)
            QVERIFY2(view->columnWidth(column) >= view->horizontalHeader()->sectionSizeHint(column),
                     qPrintable(view->model()->headerData(column, Qt::Horizontal).toString()));
    }
}

void TScreenshotTest::grabWindows_data()
{
    // Four rows cross the two schemes with the two scales; each row writes its own set of files
    // because FSuffix differs.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("light 1x") << false << qreal(1);
    QTest::newRow("light 2x") << false << qreal(2);
    QTest::newRow("dark 1x") << true << qreal(1);
    QTest::newRow("dark 2x") << true << qreal(2);
}

void TScreenshotTest::grabWindows()
{
    QFETCH(bool, dark);
    QFETCH(qreal, scale);
    // Applied before the rig builds its windows, and FScale and FSuffix are set before the first
    // Save.
    ApplyAppearance(*qApp, dark ? DarkColours() : LightColours());
    FScale = scale;
    // A qreal of 1 or 2 formats as "1" or "2", giving names such as "settings-dialog-dark-2x.png".
    FSuffix = QStringLiteral("-%1-%2x").arg(dark ? "dark" : "light").arg(scale);

    // Both password boxes are stored ticked and the list positions are not the defaults, so the
    // dialog shows filled-in controls.
    TGuiRig rig({{SETTING_USER_PASSWORD, "True"},
                 {SETTING_USER_PASSWORD_VALUE, "open-me"},
                 {SETTING_OWNER_PASSWORD, "True"},
                 {SETTING_OWNER_PASSWORD_VALUE, "owner-2024"},
                 {SETTING_COMBO_PRINT, "1"},
                 {SETTING_COMBO_CHANGE, "3"},
                 {SETTING_COPY, "Yes"},
                 {SETTING_COPY_ACCESS, "Yes"},
                 {SETTING_COMBO_LEVEL, "2"},
                 {SETTING_OUTPUT, "/home/alex/Documents/Locked"}});
    // As after Tab: the focused combo box must stand out. Shown without its
    // own event loop, so that a failed check cannot leave it open; before the main window, as the
    // offscreen platform activates no window shown after it.
    TForm5& settings = rig.Settings();
    settings.show();
    settings.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    settings.ComboBoxPrint->setFocus(Qt::TabFocusReason);
    // Stops the row if the dialog did not take focus, since the capture would then not show the
    // focused look.
    QVERIFY(settings.ComboBoxPrint->hasFocus());
    Save(settings, "settings-dialog-combo-focus");
    // Hidden before the main window is shown; the dialog is opened again later through the main
    // window's button.
    settings.hide();

    TForm1& form = rig.Main();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.FormActivate();
    Save(form, "main-window-empty");

    const QString folder = "/home/alex/Documents/Clients/Northwind Traders/2024/Quarterly reports/";
    const QStringList names = {"Quarterly report 2024.pdf", "contract-signed.pdf",
                               "invoice-0193.pdf"};
    for (int i = 0; i < names.size(); ++i)
        rig.Engine.Documents[(folder + names[i]).toStdU16String()].Pages = 28 / (i + 1);
    for (const QString& name : names)
        rig.AddFiles({folder + name});
    Save(form, "main-window-files");

    // The statuses are set straight on the list to stage a run in progress, without running the
    // engine.
    form.LockList().SetStatus(0, STATUS_LOCKED);
    form.LockList().SetStatus(1, STATUS_LOCKED);
    form.LockList().SetStatus(2, u"Locking...");
    form.ListView1->selectRow(2);
    form.ProgressBar1->setRange(0, 3);
    form.ProgressBar1->setValue(2);
    form.PlaceProgressBar();
    form.ProgressBar1->show();
    form.ButtonStop->show();
    form.SetPanelText(0, "Locking 3/3 file(s)...");
    Save(form, "main-window-locking");
    // Hidden again, so the later captures show the finished state.
    form.ProgressBar1->hide();
    form.ButtonStop->hide();

    // Row 1 fails with the text DescribeClash builds for an EarlierOutput clash between the output
    // path and the first file, which puts a long message in the failed row.
    form.LockList().SetStatus(1, STATUS_FAILED,
                              DescribeClash(TClashKind::EarlierOutput,
                                            u"/home/alex/Documents/Locked/report-Locked.pdf",
                                            (folder + names[0]).toStdU16String()));
    form.LockList().SetStatus(2, STATUS_LOCKED);
    form.SetPanelText(0, "Task Completed.");
    Save(form, "main-window-done");
    // Selecting the failed row captures how a selected failed entry looks.
    form.ListView1->selectRow(1);
    Save(form, "main-window-failed-selected");

    bool grabbed = false;
    // BitBtn1Click returns only once the dialog closes, so the capture is queued as a zero-delay
    // timer that fires inside the dialog's event loop. With the dialog as the timer's context, the
    // call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &rig.Settings(), [&] {
        Save(rig.Settings(), "settings-dialog");
        grabbed = true;
        // reject closes the dialog and lets BitBtn1Click return.
        rig.Settings().reject();
    });
    form.BitBtn1Click();
    // grabbed stays false if the dialog never ran an event loop, in which case nothing was
    // captured.
    QVERIFY(grabbed);

    grabbed = false;
    // Same pattern for the about box, which LabelAbtClick opens and which must be closed from
    // inside its own loop.
    QTimer::singleShot(0, &rig.About(), [&] {
        Save(rig.About(), "about-box");
        grabbed = true;
        rig.About().reject();
    });
    form.LabelAbtClick();
    QVERIFY(grabbed);
}

QTEST_MAIN(TScreenshotTest)
#include "screenshots_test.moc"
