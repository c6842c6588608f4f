#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/gui/appearance.h"
#include "app/settings_names.h"
#include "gui_test_support.h"

// Grabs the windows as a person sees them into <build>/gui-screenshots, so
// that their look can be reviewed without a desktop.
class TScreenshotTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabWindows();

private:
    void Save(QWidget& window, const QString& name);

    QDir FFolder;
};

void TScreenshotTest::initTestCase()
{
    ApplyAppearance(*qApp);
    FFolder = QDir(QStringLiteral(DAVOVA_BINARY_DIR "/gui-screenshots"));
    QVERIFY(FFolder.mkpath("."));
}

void TScreenshotTest::Save(QWidget& window, const QString& name)
{
    QImage image = window.grab().toImage();
    QCOMPARE(image.size(), window.size());
    // A window that painted nothing is one colour; ours are not.
    QVERIFY(image.pixel(5, 5) != image.pixel(image.width() / 2, image.height() / 2) ||
            image.pixel(5, 5) != image.pixel(image.width() - 30, image.height() - 15));
    QVERIFY(image.save(FFolder.filePath(name)));
    // Every caption fits its control.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
}

void TScreenshotTest::grabWindows()
{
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
    TForm1& form = rig.Main();
    rig.Engine.Documents[u"/home/alex/Documents/Quarterly report 2024.pdf"].Pages = 28;
    rig.Engine.Documents[u"/home/alex/Documents/contract-signed.pdf"].Pages = 4;
    rig.Engine.Documents[u"/home/alex/Documents/invoice-0193.pdf"].Pages = 1;
    rig.AddFiles({"/home/alex/Documents/Quarterly report 2024.pdf",
                  "/home/alex/Documents/contract-signed.pdf",
                  "/home/alex/Documents/invoice-0193.pdf"});
    form.LockList().SetStatus(0, STATUS_LOCKED);
    form.LockList().SetStatus(1, STATUS_FAILED);
    form.ListView1->selectRow(2);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.FormActivate();
    Save(form, "main-window.png");

    form.ProgressBar1->setRange(0, 3);
    form.ProgressBar1->setValue(2);
    form.PlaceProgressBar();
    form.ProgressBar1->show();
    form.SetPanelText(0, "Locking 3/3 file(s)...");
    Save(form, "main-window-locking.png");
    form.ProgressBar1->hide();

    bool grabbed = false;
    QTimer::singleShot(0, &rig.Settings(), [&] {
        Save(rig.Settings(), "settings-dialog.png");
        grabbed = true;
        rig.Settings().reject();
    });
    form.BitBtn1Click();
    QVERIFY(grabbed);

    grabbed = false;
    QTimer::singleShot(0, &rig.About(), [&] {
        Save(rig.About(), "about-box.png");
        grabbed = true;
        rig.About().reject();
    });
    form.LabelAbtClick();
    QVERIFY(grabbed);
}

QTEST_MAIN(TScreenshotTest)
#include "screenshots_test.moc"
