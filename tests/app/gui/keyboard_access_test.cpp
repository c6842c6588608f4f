/*
 * Checks that the program can be driven without a mouse and reads correctly to a screen reader. It
 * covers Tab, Enter, F1, F2 and Alt mnemonics in the main window and the settings dialog, the
 * names controls are spoken by, and whether any control lacks or shares a mnemonic. Each test
 * builds its own TGuiRig, so opened pages, message boxes and folder choices go to the fake
 * desktop. When a key press opens a dialog, a zero-delay timer queued before the press reads the
 * dialog and then closes it, which lets the press return. Tests that send keys call ShowActive
 * first, so that the presses reach a focused control.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
    // QtTest runs the slot of the same name once for each row added here.
    void keyOnRowOpensItsPasswordEditor_data();
    void keyOnRowOpensItsPasswordEditor();
    void keysStartTheRun_data();
    void keysStartTheRun();
    void f1OpensTheHelp();
    void linksOpenFromTheKeyboard();
    void inputsHaveSpokenNames();
    void mnemonicsReachTheirFields();
    void mnemonicsActOnTheirControls();
    void everyControlHasItsOwnMnemonic_data();
    void everyControlHasItsOwnMnemonic();

private:
    void ShowActive(QWidget& window);
};

namespace {

// What a screen reader says the control is: the label that labels it, as
// readers on this platform take a combo box's own name to be its value, or
// else its own name.
QString SpokenName(QWidget* widget)
{
    // A widget with no accessible interface yields a marker text, so the comparison fails showing
    // that text instead of using a null pointer.
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    if (!control)
        return QStringLiteral("(not accessible)");
    // The first labelling object is used, for example a QLabel whose buddy is this control.
    const auto labels = control->relations(QAccessible::Label);
    QString name = labels.isEmpty() ? control->text(QAccessible::Name)
                                    : labels.first().first->text(QAccessible::Name);
    // Example: "&Naming Convention:" becomes "Naming Convention" after trimming, cutting the
    // trailing colon and removing every '&'.
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.remove(QLatin1Char('&'));
}

// Gives the Alt shortcut in text form; for example, "&Help" gives "Alt+H". Text with no single '&'
// before a character gives an empty string.
QString MnemonicOf(const QString& text)
{
    return QKeySequence::mnemonic(text).toString();
}

// Identifies a control in problem reports by its object name, falling back to its accessible name.
QString NameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
}

// What is wrong with the mnemonics of window: controls a person operates
// that have none (apart from the default button and Cancel, which Enter and
// Escape press, and the exempt), and mnemonics that two controls share.
QStringList MnemonicProblems(QWidget& window, const QList<QWidget*>& exempt)
{
    // owners maps each mnemonic to the controls that carry it. reached holds the controls a
    // mnemonic gets to: a label's buddy or the button itself. operated holds the controls a person
    // works with.
    QMultiMap<QString, QString> owners;
    QList<const QWidget*> reached;
    QList<const QWidget*> operated;
    // findChildren searches all descendants; the window() test drops those that are top-level
    // windows of their own.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // The list's corner button and scroll bars belong to the list.
        if (widget->window() != &window || exempt.contains(widget) ||
            qobject_cast<QAbstractItemView*>(widget->parentWidget()))
            continue;
        QString text;
        // A label counts only when it has a buddy, and its mnemonic moves focus to that buddy.
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) {
            text = label->text();
            reached.append(label->buddy());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            auto* push = qobject_cast<QPushButton*>(button);
            // These buttons are skipped before they can reach operated, so they are never reported
            // as lacking a mnemonic.
            if ((push && push->isDefault()) || button->text() == "Cancel")
                continue;
            text = button->text();
            reached.append(button);
        }
        // Only buddied labels and buttons fill text; for any other widget it stays empty and
        // records nothing.
        if (!MnemonicOf(text).isEmpty())
            owners.insert(MnemonicOf(text), NameOf(widget) + " " + ShownText(text));
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<TLinkLabel*>(widget))
            operated.append(widget);
    }
    QStringList problems;
    for (const QWidget* widget : operated) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const QString text = label ? label->text() : button ? button->text() : QString();
        const bool own = !MnemonicOf(text).isEmpty();
        // Line edits and combo boxes pass only through a buddy label, while buttons need a
        // mnemonic of their own. For example, an edit buddied by "&Naming Convention" passes, but
        // a button "Browse" with no '&' gives "no mnemonic: <name> Browse".
        const bool byLabel = !label && !button && reached.contains(widget);
        if (!own && !byLabel)
            problems.append("no mnemonic: " + NameOf(widget) + " " + ShownText(text));
    }
    // A mnemonic held more than once is reported once with all its owners; for example, "&Add" and
    // "&About" both give Alt+A.
    for (const QString& key : owners.uniqueKeys()) {
        if (owners.count(key) > 1)
            problems.append(key + " is shared by " + owners.values(key).join(", "));
    }
    return problems;
}

QStringList MenuMnemonicProblems(const QMenu& menu)
{
    QStringList problems;
    QStringList keys;
    // An action passes only when its key was not used by an earlier action in the menu. The first
    // holder of a key passes and later holders are reported.
    for (const QAction* action : menu.actions()) {
        const QString key = MnemonicOf(action->text());
        if (key.isEmpty() || keys.contains(key))
            problems.append("no mnemonic of its own: " + action->text());
        keys.append(key);
    }
    return problems;
}

} // namespace

// Fails the running test if the window never becomes active; the caller's later key presses rely
// on that activation for focus and mnemonics.
void TKeyboardAccessTest::ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Tab from a selected row must leave the list rather than move within it. Backtab, sent to
// whichever control took focus, must bring focus back to the list.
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
    // -2 matches no row and is not -1, so it remains only if the editor never opened.
    int editing = -2;
    QString user;
    // The timer is parented to the settings dialog and queued before the press, so it runs while
    // the dialog is open. It records which entry is being edited, then rejects the dialog so the
    // key press returns.
    QTimer::singleShot(0, &rig.Settings(), [&] {
        if (rig.Settings().isVisible()) {
            editing = rig.Settings().EditItemIndex;
            user = rig.Settings().EditUserPassword->text();
        }
        rig.Settings().reject();
    });
    QTest::keyClick(form.ListView1, Qt::Key(key));
    // Row 1 holds "second|boss", so the editor must open on it showing its user password;
    // rejecting the dialog changes no status.
    QCOMPARE(editing, 1);
    QCOMPARE(user, QStringLiteral("second"));
    QVERIFY(rig.Statuses() == QStringList({"Ready", "Ready"}));
}

// In the list, plain Enter opens the password editor, so only Ctrl+Enter starts the run there.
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
    // The statuses are read right after the press, so the whole run must have ended before the
    // press returns.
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
    // The help link must take focus from both Tab and clicks, and Space must open it.
    QCOMPARE(form.Label8->focusPolicy(), Qt::StrongFocus);
    form.Label8->setFocus();
    QTest::keyClick(form.Label8, Qt::Key_Space);
    QCOMPARE(rig.Desktop.OpenedUrls, QList<QUrl>({HelpPageAddress()}));
    bool shown = false;
    // Closes the about box from inside its own loop; shown stays false if Return never opened it.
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
    // The windows stay hidden, so the names come only from the widgets and their label relations.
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
        // Each press goes to the current focus, as a real key does, so every step starts where the
        // previous one landed.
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

// Check boxes toggle, links open, buttons press on their mnemonic.
void TKeyboardAccessTest::mnemonicsActOnTheirControls()
{
    TGuiRig rig;
    TForm5& settings = rig.Settings();
    ShowActive(settings);
    // The permissions apply only with an owner password, so its box comes
    // last; copying content implies copying it for accessibility.
    settings.CheckBoxOwnerPassword->setChecked(true);
    settings.ComboBoxCompatibility->setFocus();
    const std::vector<std::pair<Qt::Key, QCheckBox*>> boxes = {
        {Qt::Key_D, settings.CheckBoxUserPassword},
        {Qt::Key_A, settings.CheckBoxCopyAccess},
        {Qt::Key_C, settings.CheckBoxCopy},
        {Qt::Key_R, settings.CheckBoxOwnerPassword}};
    for (const auto& [key, box] : boxes) {
        const bool before = box->isChecked();
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // QTRY retries until its timeout, since the toggle may follow the press through an event.
        // Only a change is required, so each box's starting state does not matter.
        QTRY_VERIFY2(box->isChecked() != before, qPrintable(ShownText(box->text())));
    }
    settings.reject();

    TForm1& form = rig.Main();
    ShowActive(form);
    // Alt+B presses Browse, and the scripted folder it returns must land in the output edit.
    rig.Desktop.ChosenFolder = QStringLiteral("/srv/out");
    form.EditFname->setFocus();
    QTest::keyClick(form.EditFname, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(form.EditSavePath->text(), QStringLiteral("/srv/out"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    QCOMPARE(rig.Desktop.OpenedUrls, QList<QUrl>({HelpPageAddress()}));
    // Last: the offscreen platform gives the window no activation back after
    // a modal dialog.
    bool shown = false;
    QTimer::singleShot(0, &rig.About(), [&] {
        shown = rig.About().isVisible();
        rig.About().accept();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    QVERIFY(shown);
}

void TKeyboardAccessTest::everyControlHasItsOwnMnemonic_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("list menu") << "menu";
    QTest::newRow("settings dialog") << "settings";
    QTest::newRow("about box") << "about";
}

void TKeyboardAccessTest::everyControlHasItsOwnMnemonic()
{
    QFETCH(QString, window);
    TGuiRig rig;
    QStringList problems;
    if (window == "main")
        problems = MnemonicProblems(rig.Main(), {});
    else if (window == "menu")
        problems = MenuMnemonicProblems(*rig.Main().PopupMenu1);
    else if (window == "settings")
        problems = MnemonicProblems(rig.Settings(), {});
    else // The site address is a link that no platform gives a key.
        problems = MnemonicProblems(rig.About(), {rig.About().Label4});
    // All problems are joined into one failure message, so a single run lists every missing or
    // shared mnemonic.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

QTEST_MAIN(TKeyboardAccessTest)
#include "keyboard_access_test.moc"
