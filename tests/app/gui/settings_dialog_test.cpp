/*
 * Tests the settings dialog TForm5 through a TGuiRig. It covers how the check boxes enable the
 * password edits and permission controls, how the level list shows the cipher, what opening the
 * dialog loads from the store, and what OK, Cancel and the close box do to the lock list and the
 * store. WhileOpen opens the dialog as the main window does: in global mode from the settings
 * button, or in entry mode from a double click on a row. It then runs the test's checks from a
 * zero-delay timer inside the dialog's event loop. Enabling reads the enabled states while
 * checking that labels follow their controls, and Passwords flattens the list rows into
 * "user|owner" strings.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/settings_names.h"
#include "gui_test_support.h"

namespace {

// The enabled state of the password edits and the permission controls.
struct TEnabling
{
    bool UserEdit;
    bool OwnerEdit;
    // Stands for ComboBoxPrint; Enabling checks that the print and change labels, the change list
    // and the copy box all match it.
    bool Permissions;
    // Read on its own because the accessibility box can be disabled while the rest of the
    // permission group is enabled.
    bool CopyAccess;
};

// Returns the four enabled states and, on the way, checks each control that must agree with them:
// the permission labels, change list and copy box against ComboBoxPrint, and each password label
// against its edit.
TEnabling Enabling(TForm5& dialog)
{
    bool permissions = dialog.ComboBoxPrint->isEnabled();
    for (QWidget* control :
         {static_cast<QWidget*>(dialog.LabelPrint), static_cast<QWidget*>(dialog.LabelChange),
          static_cast<QWidget*>(dialog.ComboBoxChange), static_cast<QWidget*>(dialog.CheckBoxCopy)})
        [&] { QCOMPARE(control->isEnabled(), permissions); }();
    [&] {
        QCOMPARE(dialog.LabelUPass->isEnabled(), dialog.EditUserPassword->isEnabled());
        QCOMPARE(dialog.LabelOPass->isEnabled(), dialog.EditOwnerPassword->isEnabled());
    }();
    return {dialog.EditUserPassword->isEnabled(), dialog.EditOwnerPassword->isEnabled(),
            permissions, dialog.CheckBoxCopyAccess->isEnabled()};
}

// Lets QVERIFY compare whole TEnabling values; all four fields must match.
bool operator==(const TEnabling& a, const TEnabling& b)
{
    return a.UserEdit == b.UserEdit && a.OwnerEdit == b.OwnerEdit &&
           a.Permissions == b.Permissions && a.CopyAccess == b.CopyAccess;
}

// Opens the dialog the way the main window does and runs act while it is
// shown; act must close it.
void WhileOpen(TGuiRig& rig, bool entryMode, const std::function<void(TForm5&)>& act)
{
    // The dialog object is kept by the rig, so the same one is reused across calls and keeps its
    // state between openings.
    TForm5& dialog = rig.Settings();
    bool ran = false;
    // The timer only fires once an event loop runs; with the dialog as context it fires inside the
    // dialog's loop, started by the opening call below.
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        act(dialog);
        // A failed check returns from act early: never leave the test blocked.
        if (dialog.isVisible())
            dialog.reject();
    });
    // Entry mode opens the dialog through a double click on the list, global mode through the
    // settings button; both return only once the dialog is closed.
    if (entryMode)
        rig.Main().ListView1DblClick();
    else
        rig.Main().BitBtn1Click();
    // ran stays false if the opening call returned without running an event loop, in which case
    // act never ran.
    QVERIFY(ran);
    // The dialog must end hidden, closed by act or by the fallback reject.
    QVERIFY(!dialog.isVisible());
}

// Clicks the box's indicator (a check box takes clicks only on its indicator and caption).
void ClickBox(QCheckBox* box)
{
    // The click lands 8 logical pixels from the left edge, on the indicator, at half the box's
    // height.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

void PickLevel(TForm5& dialog, int level)
{
    // setCurrentIndex alone does not emit activated, the signal a user's pick sends; the dialog
    // reacts only to that, as levelPickedByUserShowsCipher checks.
    dialog.ComboBoxCompatibility->setCurrentIndex(level);
    emit dialog.ComboBoxCompatibility->activated(level);
}

QStringList Passwords(TGuiRig& rig)
{
    QStringList passwords;
    // One string per lock-list row, in row order: a row with user password "b" and no owner
    // password gives "b|".
    for (int row = 0; row < rig.Main().LockList().Count(); ++row)
        passwords.append(rig.Cell(row, TLockColumn::UserPassword) + "|" +
                         rig.Cell(row, TLockColumn::OwnerPassword));
    return passwords;
}

} // namespace

class TSettingsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void createdWithEverythingDisabled();
    void passwordBoxesEnableTheirControls();
    void copyingImpliesAccessibility();
    void levelPickedByUserShowsCipher_data();
    void levelPickedByUserShowsCipher();
    void openingLoadsTheStore();
    void openingWithUnopenableKeyKeepsControls();
    void okRefusesTickedBlankPassword_data();
    void okRefusesTickedBlankPassword();
    void okInGlobalModeGivesPasswordsToAllAndStores();
    void okStoresTheFifthLevelAndShowsItInTheStatusBar();
    void okInEntryModeChangesOneEntry();
    void okWithUnopenableKeyChangesEntriesOnly();
    void cancelAndCloseReturnToGlobalMode();
};

void TSettingsDialogTest::createdWithEverythingDisabled()
{
    TGuiRig rig;
    TForm5& dialog = rig.Settings();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    // Only lower bounds on the size are checked.
    QVERIFY(dialog.width() >= 472 && dialog.height() >= 499);
    // -1 means global mode: no list entry is being edited.
    QCOMPARE(dialog.EditItemIndex, -1);
    // Index 2 is the level a new dialog shows before any setting is loaded.
    QCOMPARE(dialog.ComboBoxCompatibility->currentIndex(), 2);
    QCOMPARE(dialog.ComboBoxCompatibility->count(), 5);
    QCOMPARE(dialog.ComboBoxCompatibility->itemText(4),
             QStringLiteral("Acrobat X and later (256 bit-AES)"));
    QCOMPARE(dialog.ComboBoxCompatibility->itemText(0),
             QStringLiteral("Acrobat 3.0 and later (40 bit-RC4)"));
    QCOMPARE(dialog.ComboBoxChange->itemText(2), QStringLiteral("Form Filling & Signing"));
    QCOMPARE(ShownText(dialog.CheckBoxOwnerPassword->text()),
             QStringLiteral("Password to restrict permissions for edit, print & copy:"));
    QVERIFY(dialog.BitBtnSettingsOK->isDefault());
    QVERIFY(!dialog.CheckBoxUserPassword->isChecked() &&
            !dialog.CheckBoxOwnerPassword->isChecked());
    // A new dialog has both boxes unticked, so every dependent control is disabled.
    QVERIFY(Enabling(dialog) == (TEnabling{false, false, false, false}));
}

void TSettingsDialogTest::passwordBoxesEnableTheirControls()
{
    TGuiRig rig;
    TForm5& dialog = rig.Settings();
    dialog.show();
    // Shown and active, so the mouse clicks and focus checks below act as for a user.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    ClickBox(dialog.CheckBoxUserPassword);
    QVERIFY(Enabling(dialog) == (TEnabling{true, false, false, false}));
    QCOMPARE(QApplication::focusWidget(), dialog.EditUserPassword);
    QTest::keyClicks(dialog.EditUserPassword, "secret");
    dialog.CheckBoxUserPassword->setChecked(false); // by code: same rules
    QVERIFY(Enabling(dialog) == (TEnabling{false, false, false, false}));
    // Unticking clears the edit, so the typed password is not kept.
    QCOMPARE(dialog.EditUserPassword->text(), QString());

    // Set before ticking, so the check at the end shows that unticking the owner box leaves it
    // alone.
    dialog.ComboBoxPrint->setCurrentIndex(2);
    ClickBox(dialog.CheckBoxOwnerPassword);
    QVERIFY(Enabling(dialog) == (TEnabling{false, true, true, true}));
    QCOMPARE(QApplication::focusWidget(), dialog.EditOwnerPassword);
    dialog.EditOwnerPassword->setText("boss");
    // A second click unticks the owner box, which disables its edit and the whole permission group
    // again.
    ClickBox(dialog.CheckBoxOwnerPassword);
    QVERIFY(Enabling(dialog) == (TEnabling{false, false, false, false}));
    QCOMPARE(dialog.EditOwnerPassword->text(), QString());
    // The permission choices stay as they were, to be stored on OK.
    QCOMPARE(dialog.ComboBoxPrint->currentIndex(), 2);
    dialog.hide();
}

void TSettingsDialogTest::copyingImpliesAccessibility()
{
    TGuiRig rig;
    TForm5& dialog = rig.Settings();
    // Ticked by code on a dialog that was never shown; the enabling rules follow the checked state
    // either way.
    dialog.CheckBoxOwnerPassword->setChecked(true);
    dialog.CheckBoxCopy->setChecked(true);
    QVERIFY(dialog.CheckBoxCopyAccess->isChecked());
    // Ticking copying also ticks accessibility and locks it, so the two cannot disagree.
    QVERIFY(!dialog.CheckBoxCopyAccess->isEnabled());
    dialog.CheckBoxCopy->setChecked(false);
    QVERIFY(!dialog.CheckBoxCopyAccess->isChecked());
    // Unticking copying unticks accessibility too and frees it for the user to choose.
    QVERIFY(dialog.CheckBoxCopyAccess->isEnabled());

    // Re-enabling the permission group keeps the accessibility box locked
    // to a ticked copying box.
    dialog.CheckBoxCopy->setChecked(true);
    dialog.CheckBoxOwnerPassword->setChecked(false);
    dialog.CheckBoxOwnerPassword->setChecked(true);
    // Unticking and reticking the owner box disables the group and enables it again; accessibility
    // must come back disabled rather than enabled with the rest.
    QVERIFY(!dialog.CheckBoxCopyAccess->isEnabled());
}

void TSettingsDialogTest::levelPickedByUserShowsCipher_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("accessibilityShown");
    // Each row gives the level index, the expected cipher label and whether the accessibility box
    // shows; level 0 hides it, and levels 3 and 4 share one label.
    QTest::newRow("40-bit RC4") << 0 << "40 bit-RC4" << false;
    QTest::newRow("128-bit RC4") << 1 << "128 bit-RC4" << true;
    QTest::newRow("128-bit AES") << 2 << "128 bit-AES" << true;
    QTest::newRow("256-bit AES") << 3 << "256 bit-AES" << true;
    QTest::newRow("256-bit AES revision 6") << 4 << "256 bit-AES" << true;
}

void TSettingsDialogTest::levelPickedByUserShowsCipher()
{
    QFETCH(int, level);
    QFETCH(QString, cipher);
    QFETCH(bool, accessibilityShown);

    TGuiRig rig;
    TForm5& dialog = rig.Settings();
    // A marker text shows whether anything rewrote the label.
    dialog.LabelCompatibility->setText("before");
    dialog.ComboBoxCompatibility->setCurrentIndex(level); // by code: no reaction
    QCOMPARE(dialog.LabelCompatibility->text(), QStringLiteral("before"));
    PickLevel(dialog, level);
    QCOMPARE(dialog.LabelCompatibility->text(), cipher);
    // isHidden is used because the dialog is never shown, so isVisible would be false for every
    // control.
    QCOMPARE(!dialog.CheckBoxCopyAccess->isHidden(), accessibilityShown);
}

void TSettingsDialogTest::openingLoadsTheStore()
{
    // The stored level, password boxes and list positions are chosen so the checks below can tell
    // loaded values from a new dialog's defaults.
    TGuiRig rig({{SETTING_COMBO_LEVEL, "0"},
                 {SETTING_USER_PASSWORD, "True"},
                 {SETTING_USER_PASSWORD_VALUE, "u1"},
                 {SETTING_OWNER_PASSWORD, "False"},
                 {SETTING_OWNER_PASSWORD_VALUE, ""},
                 {SETTING_COMBO_PRINT, "1"},
                 {SETTING_COMBO_CHANGE, "4"},
                 {SETTING_COPY, "No"},
                 {SETTING_COPY_ACCESS, "Yes"},
                 {SETTING_PRINTING, "YesHigh"}});
    WhileOpen(rig, false, [](TForm5& dialog) {
        QCOMPARE(dialog.ComboBoxCompatibility->currentIndex(), 0);
        QCOMPARE(dialog.LabelCompatibility->text(), QStringLiteral("40 bit-RC4"));
        // Level 0 hides the accessibility box, as in the level table.
        QVERIFY(dialog.CheckBoxCopyAccess->isHidden());
        QVERIFY(dialog.CheckBoxUserPassword->isChecked());
        QCOMPARE(dialog.EditUserPassword->text(), QStringLiteral("u1"));
        QVERIFY(!dialog.CheckBoxOwnerPassword->isChecked());
        // The lists come from the positions, not from "Printing".
        QCOMPARE(dialog.ComboBoxPrint->currentIndex(), 1);
        QCOMPARE(dialog.ComboBoxChange->currentIndex(), 4);
        QVERIFY(!dialog.CheckBoxCopy->isChecked());
        QVERIFY(dialog.CheckBoxCopyAccess->isChecked());
        // Only the user edit is enabled, since the owner box was stored unticked.
        QVERIFY(Enabling(dialog) == (TEnabling{true, false, false, false}));
        // Cancel closes the dialog, and WhileOpen then checks that it is hidden.
        dialog.BitBtnSettingsCancelClick();
    });
}

void TSettingsDialogTest::openingWithUnopenableKeyKeepsControls()
{
    TGuiRig rig;
    // The store fails to open, so opening the dialog has nothing to load.
    rig.Store.SetOpenable(false);
    TForm5& dialog = rig.Settings();
    // Controls set before opening must come through the failed load unchanged.
    dialog.ComboBoxCompatibility->setCurrentIndex(1);
    dialog.CheckBoxOwnerPassword->setChecked(true);
    dialog.EditOwnerPassword->setText("kept");
    WhileOpen(rig, false, [](TForm5& dialog) {
        QCOMPARE(dialog.ComboBoxCompatibility->currentIndex(), 1);
        QCOMPARE(dialog.EditOwnerPassword->text(), QStringLiteral("kept"));
        dialog.BitBtnSettingsCancelClick();
    });
}

void TSettingsDialogTest::okRefusesTickedBlankPassword_data()
{
    QTest::addColumn<bool>("userTicked");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("ownerTicked");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusOnUser");

    // Blank means empty or only whitespace, tabs included; when both passwords are blank the user
    // password is reported first.
    QTest::newRow("user blanks") << true << "  \t " << true << "boss"
                                 << "Please input user password fisrt!" << true;
    QTest::newRow("owner empty") << true << "u" << true << ""
                                 << "Please input owner password fisrt!" << false;
    // Both blank: only the user message is shown, and focus goes to the user edit.
    QTest::newRow("both blank") << true << "" << true << " "
                                << "Please input user password fisrt!" << true;
}

void TSettingsDialogTest::okRefusesTickedBlankPassword()
{
    QFETCH(bool, userTicked);
    QFETCH(QString, user);
    QFETCH(bool, ownerTicked);
    QFETCH(QString, owner);
    QFETCH(QString, message);
    QFETCH(bool, focusOnUser);

    TGuiRig rig;
    // An existing entry lets the test show that the refused OK changed nothing.
    rig.AddEntries({"old|old"});
    WhileOpen(rig, false, [&](TForm5& dialog) {
        // Waits for activation, so the mouse click and focus checks work.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.CheckBoxUserPassword->setChecked(userTicked);
        dialog.EditUserPassword->setText(user);
        dialog.CheckBoxOwnerPassword->setChecked(ownerTicked);
        dialog.EditOwnerPassword->setText(owner);
        // A real click, so the button's signal drives the OK handler as for a user.
        QTest::mouseClick(dialog.BitBtnSettingsOK, Qt::LeftButton);

        QVERIFY(dialog.isVisible());
        // Exactly one message: once the user password is refused, the owner check does not add a
        // second.
        QCOMPARE(rig.Desktop.Messages.size(), size_t(1));
        QCOMPARE(rig.Desktop.Messages[0].Text, message);
        QCOMPARE(rig.Desktop.Messages[0].Caption, QStringLiteral("Stop!"));
        QVERIFY(rig.Desktop.Messages[0].Icon == TMessageIcon::Error);
        QCOMPARE(QApplication::focusWidget(),
                 focusOnUser ? dialog.EditUserPassword : dialog.EditOwnerPassword);
        // The refused text stays in the edit as typed, neither cleared nor trimmed.
        QCOMPARE(dialog.EditUserPassword->text(), user);
        dialog.BitBtnSettingsCancelClick();
    });
    // After Cancel nothing has reached the store, and the entry keeps its passwords.
    QVERIFY(rig.Store.Values().empty());
    QCOMPARE(Passwords(rig), QStringList({"old|old"}));
}

void TSettingsDialogTest::okInGlobalModeGivesPasswordsToAllAndStores()
{
    TGuiRig rig;
    // Entries with both passwords, only a user password and only an owner password; global OK
    // overwrites all three alike.
    rig.AddEntries({"a|A", "b|", "|C"});
    WhileOpen(rig, false, [](TForm5& dialog) {
        PickLevel(dialog, 3);
        dialog.CheckBoxUserPassword->setChecked(true);
        // Spaces around the password are kept: they only count against a password that is wholly
        // blank, and the text is not trimmed.
        dialog.EditUserPassword->setText(" open ");
        dialog.CheckBoxOwnerPassword->setChecked(true);
        dialog.EditOwnerPassword->setText("boss");
        dialog.ComboBoxPrint->setCurrentIndex(1);
        dialog.ComboBoxChange->setCurrentIndex(2);
        dialog.CheckBoxCopy->setChecked(true);
        QTest::mouseClick(dialog.BitBtnSettingsOK, Qt::LeftButton);
    });
    QCOMPARE(Passwords(rig), QStringList({" open |boss", " open |boss", " open |boss"}));
    // Print position 1 is stored as Printing YesLow and change position 2 as form filling and
    // signing only; the check states, level and list positions are stored beside them.
    const std::pair<const char16_t*, const char*> expected[] = {
        {SETTING_USER_PASSWORD, "True"},
        {SETTING_USER_PASSWORD_VALUE, " open "},
        {SETTING_OWNER_PASSWORD, "True"},
        {SETTING_OWNER_PASSWORD_VALUE, "boss"},
        {SETTING_PRINTING, "YesLow"},
        {SETTING_CHANGING, "No"},
        {SETTING_ASSEMBLY, "No"},
        {SETTING_FORM_FILLING, "Yes"},
        {SETTING_SIGNING, "Yes"},
        {SETTING_COMMENTING, "No"},
        {SETTING_COPY, "Yes"},
        {SETTING_COPY_ACCESS, "Yes"},
        {SETTING_COMBO_LEVEL, "3"},
        {SETTING_COMBO_PRINT, "1"},
        {SETTING_COMBO_CHANGE, "2"}};
    for (const auto& [name, value] : expected)
        QCOMPARE(rig.Stored(name), QString::fromLatin1(value));
    // Status bar panel 2 shows the level's full list text after OK.
    QCOMPARE(rig.Main().PanelText(2),
             QStringLiteral("Encryption Method: Acrobat 9.0 and later (256 bit-AES)"));

    // Both boxes unticked: every entry loses its passwords, so the next run
    // stops at the first entry.
    WhileOpen(rig, false, [](TForm5& dialog) {
        dialog.CheckBoxUserPassword->setChecked(false);
        dialog.CheckBoxOwnerPassword->setChecked(false);
        // OK by calling its handler; with both boxes unticked there is no blank password to
        // refuse.
        dialog.BitBtnSettingsOKClick();
    });
    QCOMPARE(Passwords(rig), QStringList({"|", "|", "|"}));
    // An unticked box stores an empty password value.
    QCOMPARE(rig.Stored(SETTING_USER_PASSWORD_VALUE), QString());
    rig.Main().BitBtnUnlockPdfClick();
    QCOMPARE(
        rig.Desktop.Messages.back().Text,
        QStringLiteral(
            "Password is required to lock Pdf. Double click the item or Go to Settings button to "
            "set password."));
}

void TSettingsDialogTest::okStoresTheFifthLevelAndShowsItInTheStatusBar()
{
    TGuiRig rig;
    WhileOpen(rig, false, [](TForm5& dialog) {
        // Index 4, the last of the five levels, must come through both the store round trip and a
        // reopening.
        PickLevel(dialog, 4);
        dialog.CheckBoxUserPassword->setChecked(true);
        dialog.EditUserPassword->setText("open");
        dialog.BitBtnSettingsOKClick();
    });
    QCOMPARE(rig.Stored(SETTING_COMBO_LEVEL), QStringLiteral("4"));
    QCOMPARE(rig.Main().PanelText(2),
             QStringLiteral("Encryption Method: Acrobat X and later (256 bit-AES)"));
    // Reopening loads level 4 from the store and sets the cipher label without a user pick.
    WhileOpen(rig, false, [](TForm5& dialog) {
        QCOMPARE(dialog.ComboBoxCompatibility->currentIndex(), 4);
        QCOMPARE(dialog.LabelCompatibility->text(), QStringLiteral("256 bit-AES"));
        dialog.BitBtnSettingsCancelClick();
    });
}

void TSettingsDialogTest::okInEntryModeChangesOneEntry()
{
    // The store holds a ticked owner password that the edited entry lacks.
    TGuiRig rig(
        {{SETTING_OWNER_PASSWORD, "True"}, {SETTING_OWNER_PASSWORD_VALUE, "default owner"}});
    rig.AddEntries({"a|A", "only user|", "c|C"});
    // The selected row is the one the double click in WhileOpen edits.
    rig.Main().ListView1->selectRow(1);
    WhileOpen(rig, true, [](TForm5& dialog) {
        QCOMPARE(dialog.EditItemIndex, 1);
        QVERIFY(dialog.CheckBoxUserPassword->isChecked());
        QCOMPARE(dialog.EditUserPassword->text(), QStringLiteral("only user"));
        // The entry has no owner password: the stored one does not show.
        QVERIFY(!dialog.CheckBoxOwnerPassword->isChecked());
        QCOMPARE(dialog.EditOwnerPassword->text(), QString());
        QVERIFY(Enabling(dialog) == (TEnabling{true, false, false, false}));
        dialog.EditUserPassword->setText("changed");
        dialog.BitBtnSettingsOKClick();
    });
    // Only row 1 changes, and its empty owner password stays empty.
    QCOMPARE(Passwords(rig), QStringList({"a|A", "changed|", "c|C"}));
    // OK in entry mode also writes the dialog's state to the store, including the unticked owner
    // box that replaces the stored True.
    QCOMPARE(rig.Stored(SETTING_USER_PASSWORD_VALUE), QStringLiteral("changed"));
    QCOMPARE(rig.Stored(SETTING_OWNER_PASSWORD), QStringLiteral("False"));
    // OK leaves entry mode.
    QCOMPARE(rig.Settings().EditItemIndex, -1);
}

void TSettingsDialogTest::okWithUnopenableKeyChangesEntriesOnly()
{
    TGuiRig rig;
    rig.AddEntries({"a|A"});
    // A marker in panel 2 shows whether OK rewrote the status bar.
    rig.Main().SetPanelText(2, "unchanged");
    rig.Store.SetOpenable(false);
    WhileOpen(rig, false, [](TForm5& dialog) {
        dialog.CheckBoxUserPassword->setChecked(true);
        dialog.EditUserPassword->setText("new");
        dialog.BitBtnSettingsOKClick();
    });
    // The entries still take the new password, while the store stays empty and the panel keeps its
    // marker.
    QCOMPARE(Passwords(rig), QStringList({"new|"}));
    QVERIFY(rig.Store.Values().empty());
    QCOMPARE(rig.Main().PanelText(2), QStringLiteral("unchanged"));
}

void TSettingsDialogTest::cancelAndCloseReturnToGlobalMode()
{
    TGuiRig rig;
    rig.AddEntries({"a|A", "b|B"});
    rig.Main().ListView1->selectRow(0);
    WhileOpen(rig, true, [](TForm5& dialog) {
        QCOMPARE(dialog.EditItemIndex, 0);
        // Edited and then cancelled, so the entry must keep its old passwords.
        dialog.EditUserPassword->setText("not kept");
        dialog.BitBtnSettingsCancelClick();
    });
    QCOMPARE(rig.Settings().EditItemIndex, -1);
    WhileOpen(rig, true, [](TForm5& dialog) {
        QCOMPARE(dialog.EditItemIndex, 0);
        dialog.close(); // the window's close box
    });
    // The close box ends entry mode just as Cancel does.
    QCOMPARE(rig.Settings().EditItemIndex, -1);
    QCOMPARE(Passwords(rig), QStringList({"a|A", "b|B"}));
    QVERIFY(rig.Store.Values().empty());

    // Global mode again: OK with only an owner password removes every entry's user password, so
    // "a|A" becomes "|all".
    WhileOpen(rig, false, [](TForm5& dialog) {
        QCOMPARE(dialog.EditItemIndex, -1);
        dialog.CheckBoxOwnerPassword->setChecked(true);
        dialog.EditOwnerPassword->setText("all");
        dialog.BitBtnSettingsOKClick();
    });
    QCOMPARE(Passwords(rig), QStringList({"|all", "|all"}));
}

QTEST_MAIN(TSettingsDialogTest)
#include "settings_dialog_test.moc"
