#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/gui/help_site.h"
#include "app/gui/link_label.h"
#include "app/settings_names.h"
#include "gui_test_support.h"

// The program used without a mouse, and as a screen reader presents it.
class TKeyboardAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void tabLeavesTheList();
    void keyOnRowOpensItsPasswordEditor_data();
    void keyOnRowOpensItsPasswordEditor();
    void keysStartTheRun_data();
    void keysStartTheRun();
    void f1OpensTheHelp();
    void linksOpenFromTheKeyboard();
    void inputsHaveSpokenNames();
    void mnemonicsReachTheirFields();

private:
    void ShowActive(QWidget& window);
};

namespace {

// What a screen reader says the control is: the label that labels it, as
// readers on this platform take a combo box's own name to be its value, or
// else its own name.
QString SpokenName(QWidget* widget)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    if (!control)
        return QStringLiteral("(not accessible)");
    const auto labels = control->relations(QAccessible::Label);
    QString name = labels.isEmpty() ? control->text(QAccessible::Name)
                                    : labels.first().first->text(QAccessible::Name);
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.remove(QLatin1Char('&'));
}

} // namespace

void TKeyboardAccessTest::ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void TKeyboardAccessTest::tabLeavesTheList()
{
    TGuiRig rig;
    rig.AddEntries({"u|", "u|", "u|"});
    TForm1& form = rig.Main();
    ShowActive(form);
    form.ListView1->setFocus();
    form.ListView1->selectRow(0);
    QTest::keyClick(form.ListView1, Qt::Key_Tab);
    QVERIFY(!form.ListView1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(form.ListView1->hasFocus());
}

void TKeyboardAccessTest::keyOnRowOpensItsPasswordEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("F2") << int(Qt::Key_F2);
}

void TKeyboardAccessTest::keyOnRowOpensItsPasswordEditor()
{
    QFETCH(int, key);
    TGuiRig rig;
    rig.AddEntries({"first|", "second|boss"});
    TForm1& form = rig.Main();
    ShowActive(form);
    form.ListView1->setFocus();
    form.ListView1->selectRow(1);
    int editing = -2;
    QString user;
    QTimer::singleShot(0, &rig.Settings(), [&] {
        if (rig.Settings().isVisible()) {
            editing = rig.Settings().EditItemIndex;
            user = rig.Settings().EditUserPassword->text();
        }
        rig.Settings().reject();
    });
    QTest::keyClick(form.ListView1, Qt::Key(key));
    QCOMPARE(editing, 1);
    QCOMPARE(user, QStringLiteral("second"));
    QVERIFY(rig.Statuses() == QStringList({"Ready", "Ready"}));
}

void TKeyboardAccessTest::keysStartTheRun_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter in the suffix") << "EditFname" << int(Qt::NoModifier);
    QTest::newRow("Enter in the output folder") << "EditSavePath" << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Enter in the list") << "ListView1" << int(Qt::ControlModifier);
}

void TKeyboardAccessTest::keysStartTheRun()
{
    QFETCH(QString, where);
    QFETCH(int, modifiers);
    TGuiRig rig({{SETTING_COMBO_LEVEL, "2"}});
    rig.AddEntries({"u|", "u|"});
    TForm1& form = rig.Main();
    ShowActive(form);
    QWidget* target = where == "EditFname"      ? static_cast<QWidget*>(form.EditFname)
                      : where == "EditSavePath" ? static_cast<QWidget*>(form.EditSavePath)
                                                : static_cast<QWidget*>(form.ListView1);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(rig.Statuses(), QStringList({"Locked!", "Locked!"}));
    QCOMPARE(form.PanelText(0), QStringLiteral("Task Completed."));
}

void TKeyboardAccessTest::f1OpensTheHelp()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    ShowActive(form);
    form.EditFname->setFocus();
    QTest::keyClick(form.EditFname, Qt::Key_F1);
    QCOMPARE(rig.Desktop.OpenedUrls, QList<QUrl>({HelpPageAddress()}));
}

void TKeyboardAccessTest::linksOpenFromTheKeyboard()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    ShowActive(form);
    QCOMPARE(form.Label8->focusPolicy(), Qt::StrongFocus);
    form.Label8->setFocus();
    QTest::keyClick(form.Label8, Qt::Key_Space);
    QCOMPARE(rig.Desktop.OpenedUrls, QList<QUrl>({HelpPageAddress()}));
    bool shown = false;
    QTimer::singleShot(0, &rig.About(), [&] {
        shown = rig.About().isVisible();
        rig.About().accept();
    });
    form.LabelAbt->setFocus();
    QTest::keyClick(form.LabelAbt, Qt::Key_Return);
    QVERIFY(shown);
}

void TKeyboardAccessTest::inputsHaveSpokenNames()
{
    TGuiRig rig;
    TForm1& form = rig.Main();
    TForm5& settings = rig.Settings();
    const std::vector<std::pair<QWidget*, QString>> expected = {
        {form.ListView1, "Files to lock"},
        {form.EditFname, "Naming Convention"},
        {form.EditSavePath, "Pdf Output Location"},
        {form.BitBtnUnlockPdf, "Lock PDF"},
        {form.Label8, "Help"},
        {settings.ComboBoxCompatibility, "Encryption Level"},
        {settings.EditUserPassword, "User Password"},
        {settings.EditOwnerPassword, "Owner Password"},
        {settings.ComboBoxPrint, "Printing allowed"},
        {settings.ComboBoxChange, "Changing allowed"},
    };
    for (const auto& [widget, name] : expected)
        QCOMPARE(SpokenName(widget), name);
}

void TKeyboardAccessTest::mnemonicsReachTheirFields()
{
    TGuiRig rig;
    TForm5& settings = rig.Settings();
    ShowActive(settings);
    settings.CheckBoxUserPassword->setChecked(true);
    // The permissions apply only with an owner password.
    settings.CheckBoxOwnerPassword->setChecked(true);
    settings.EditOwnerPassword->setFocus();
    const std::vector<std::pair<Qt::Key, QWidget*>> keys = {
        {Qt::Key_P, settings.ComboBoxPrint},
        {Qt::Key_H, settings.ComboBoxChange},
        {Qt::Key_L, settings.ComboBoxCompatibility},
        {Qt::Key_U, settings.EditUserPassword},
    };
    for (const auto& [key, field] : keys) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QVERIFY2(field->hasFocus(), qPrintable(field->accessibleName()));
    }
    settings.reject();

    TForm1& form = rig.Main();
    ShowActive(form);
    form.ListView1->setFocus();
    QTest::keyClick(form.ListView1, Qt::Key_O, Qt::AltModifier);
    QVERIFY(form.EditSavePath->hasFocus());
    QTest::keyClick(form.EditSavePath, Qt::Key_N, Qt::AltModifier);
    QVERIFY(form.EditFname->hasFocus());
}

QTEST_MAIN(TKeyboardAccessTest)
#include "keyboard_access_test.moc"
