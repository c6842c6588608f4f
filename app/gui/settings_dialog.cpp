/*
 * Builds the settings dialog, which edits the stored encryption level, passwords and permissions
 * and hands the passwords to the lock list. EditItemIndex chooses the target: NO_ENTRY applies the
 * passwords to every row, a row index to that row only. The main window sets it before a
 * double-click opens the dialog, and done resets it however the dialog closes. A program-driven
 * show loads the stored values and then, for a chosen row, that row's passwords. OK checks the
 * ticked passwords, gives them to the list, stores all values and, when storing succeeds, emits
 * EncryptionMethodChanged with the method text read back from the store.
 */
#include "app/gui/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/gui/accessible_names.h"
#include "app/gui/desktop_services.h"
#include "app/gui/lock_list_model.h"
#include "app/settings_mapping.h"
#include "app/text_trim.h"

namespace {

constexpr int NO_ENTRY = -1;

// Whitespace-only text counts as blank, as Trim judges it.
bool IsBlank(const QLineEdit* edit)
{
    return Trim(edit->text().toStdU16String()).empty();
}

} // namespace

TForm5::TForm5(TSettingsStore& store, TLockListModel& lockList, QWidget* parent)
    : QDialog(parent), FStore(store), FLockList(lockList)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    BuildControls();
    // Wider only where the desktop's font would otherwise cut a caption.
    setFixedSize(qMax(472, sizeHint().width()), qMax(499, sizeHint().height()));
    // FormCreate runs after BuildControls, whose widgets it needs; with both boxes unticked, it
    // disables and clears the password edits and disables the permission controls.
    FormCreate();
}

void TForm5::BuildControls()
{
    GroupBoxLevel = new QGroupBox(QStringLiteral("Specify Encryption Level"), this);
    ComboBoxCompatibility = new QComboBox(GroupBoxLevel);
    for (const char16_t* name : LEVEL_DISPLAY_NAMES)
        ComboBoxCompatibility->addItem(QString::fromUtf16(name));
    // Position 2 stays chosen until FormActivate loads a stored level.
    ComboBoxCompatibility->setCurrentIndex(2);
    LabelLevel = new QLabel(QStringLiteral("Encryption &Level:"), GroupBoxLevel);
    LabelCompatibility = new QLabel(GroupBoxLevel);
    LabelCompatibility->setObjectName(QStringLiteral("StrongLabel"));
    auto* levelLayout = new QFormLayout(GroupBoxLevel);
    levelLayout->addRow(ComboBoxCompatibility);
    levelLayout->addRow(LabelLevel, LabelCompatibility);

    GroupBoxPassword = new QGroupBox(QStringLiteral("Specify Password"), this);
    CheckBoxUserPassword =
        new QCheckBox(QStringLiteral("Password to open pdf &document:"), GroupBoxPassword);
    LabelUPass = new QLabel(QStringLiteral("&User Password:"), GroupBoxPassword);
    EditUserPassword = new QLineEdit(GroupBoxPassword);
    CheckBoxOwnerPassword =
        new QCheckBox(QStringLiteral("Password to &restrict permissions for edit, print && copy:"),
                      GroupBoxPassword);
    LabelOPass = new QLabel(QStringLiteral("&Owner Password:"), GroupBoxPassword);
    EditOwnerPassword = new QLineEdit(GroupBoxPassword);
    auto* passwordLayout = new QFormLayout(GroupBoxPassword);
    passwordLayout->addRow(CheckBoxUserPassword);
    passwordLayout->addRow(LabelUPass, EditUserPassword);
    passwordLayout->addRow(CheckBoxOwnerPassword);
    passwordLayout->addRow(LabelOPass, EditOwnerPassword);

    GroupBoxPermission = new QGroupBox(QStringLiteral("Specify Permissions"), this);
    LabelPrint = new QLabel(QStringLiteral("&Printing allowed:"), GroupBoxPermission);
    ComboBoxPrint = new QComboBox(GroupBoxPermission);
    ComboBoxPrint->addItems({QStringLiteral("None"), QStringLiteral("Low resolution (150 dpi)"),
                             QStringLiteral("High resolution")});
    LabelChange = new QLabel(QStringLiteral("C&hanging allowed: "), GroupBoxPermission);
    ComboBoxChange = new QComboBox(GroupBoxPermission);
    ComboBoxChange->addItems({QStringLiteral("None"), QStringLiteral("Document Assembly"),
                              QStringLiteral("Form Filling & Signing"),
                              QStringLiteral("Commenting, Form Filling & Signing"),
                              QStringLiteral("All above except page extraction")});
    CheckBoxCopy =
        new QCheckBox(QStringLiteral("Enable &copying of content (text, images && other content)"),
                      GroupBoxPermission);
    CheckBoxCopyAccess = new QCheckBox(
        QStringLiteral(
            "Enable copying of content for &Accessibility (Screen readers devices etc.)"),
        GroupBoxPermission);
    auto* permissionLayout = new QFormLayout(GroupBoxPermission);
    permissionLayout->addRow(LabelPrint, ComboBoxPrint);
    permissionLayout->addRow(LabelChange, ComboBoxChange);
    permissionLayout->addRow(CheckBoxCopy);
    permissionLayout->addRow(CheckBoxCopyAccess);

    // Screen readers speak these names; the group box titles would be the
    // same for every field of a group.
    LabelField(LabelLevel, ComboBoxCompatibility);
    LabelField(LabelUPass, EditUserPassword);
    LabelField(LabelOPass, EditOwnerPassword);
    LabelField(LabelPrint, ComboBoxPrint);
    LabelField(LabelChange, ComboBoxChange);

    for (QFormLayout* form : {levelLayout, passwordLayout, permissionLayout})
        form->setVerticalSpacing(9);

    BitBtnSettingsOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnSettingsOK->setDefault(true);
    BitBtnSettingsCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnSettingsOK);
    buttons->addWidget(BitBtnSettingsCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(16);
    layout->addWidget(GroupBoxLevel);
    layout->addWidget(GroupBoxPassword);
    layout->addWidget(GroupBoxPermission);
    layout->addStretch();
    layout->addLayout(buttons);

    // A tick changed by code runs the same rules as one changed by the user;
    // the level list reacts to the user only.
    connect(CheckBoxUserPassword, &QCheckBox::toggled, this, &TForm5::CheckBoxUserPasswordClick);
    connect(CheckBoxOwnerPassword, &QCheckBox::toggled, this, &TForm5::CheckBoxOwnerPasswordClick);
    connect(CheckBoxCopy, &QCheckBox::toggled, this, &TForm5::CheckBoxCopyClick);
    connect(ComboBoxCompatibility, &QComboBox::activated, this,
            &TForm5::ComboBoxCompatibilityChange);
    connect(BitBtnSettingsOK, &QPushButton::clicked, this, &TForm5::BitBtnSettingsOKClick);
    connect(BitBtnSettingsCancel, &QPushButton::clicked, this, &TForm5::BitBtnSettingsCancelClick);
}

void TForm5::FormCreate()
{
    EditItemIndex = NO_ENTRY;
    CheckBoxUserPasswordClick();
    CheckBoxOwnerPasswordClick();
}

// The edit and its label follow the tick; ticking moves focus to the edit and unticking empties
// it, so no password is kept for an unticked box.
void TForm5::CheckBoxUserPasswordClick()
{
    bool ticked = CheckBoxUserPassword->isChecked();
    EditUserPassword->setEnabled(ticked);
    LabelUPass->setEnabled(ticked);
    if (ticked)
        EditUserPassword->setFocus();
    else
        EditUserPassword->clear();
}

void TForm5::CheckBoxOwnerPasswordClick()
{
    bool ticked = CheckBoxOwnerPassword->isChecked();
    EditOwnerPassword->setEnabled(ticked);
    LabelOPass->setEnabled(ticked);
    if (ticked)
        EditOwnerPassword->setFocus();
    else
        EditOwnerPassword->clear();
    // The owner password gates every permission control.
    for (QWidget* control :
         {static_cast<QWidget*>(LabelPrint), static_cast<QWidget*>(ComboBoxPrint),
          static_cast<QWidget*>(LabelChange), static_cast<QWidget*>(ComboBoxChange),
          static_cast<QWidget*>(CheckBoxCopy)})
        control->setEnabled(ticked);
    // Accessibility copying is a separate choice only while the owner password is ticked and
    // general copying is not.
    CheckBoxCopyAccess->setEnabled(ticked && !CheckBoxCopy->isChecked());
}

// Example: ticking copying ticks and disables accessibility copying; unticking it also unticks
// accessibility copying, and enables that box again only when the owner password is ticked.
void TForm5::CheckBoxCopyClick()
{
    // Copying implies copying for accessibility.
    bool copy = CheckBoxCopy->isChecked();
    CheckBoxCopyAccess->setChecked(copy);
    CheckBoxCopyAccess->setEnabled(!copy && CheckBoxOwnerPassword->isChecked());
}

void TForm5::ComboBoxCompatibilityChange()
{
    int level = ComboBoxCompatibility->currentIndex();
    // The guard skips an index of -1 or one at or past ENCRYPTION_LEVEL_COUNT.
    if (level >= 0 && level < ENCRYPTION_LEVEL_COUNT)
        ShowLevel(level);
}

void TForm5::ShowLevel(int level)
{
    LabelCompatibility->setText(QString::fromUtf16(LEVEL_CIPHER_TEXTS[level]));
    // 40-bit RC4 has no separate permission for accessibility.
    CheckBoxCopyAccess->setVisible(level != 0);
}

// Stored values apply only when loading them succeeds; a chosen row's own passwords then override
// the stored ones.
void TForm5::FormActivate()
{
    TSettingsDialogValues values;
    if (LoadSettingsDialogValues(FStore, values)) {
        ShowLevel(values.LevelPosition);
        ComboBoxCompatibility->setCurrentIndex(values.LevelPosition);
        // Each tick is set before its text, so the clearing done when a box becomes unticked
        // cannot wipe the loaded password.
        CheckBoxUserPassword->setChecked(values.UserPasswordTicked);
        EditUserPassword->setText(QString::fromStdU16String(values.UserPassword));
        CheckBoxOwnerPassword->setChecked(values.OwnerPasswordTicked);
        EditOwnerPassword->setText(QString::fromStdU16String(values.OwnerPassword));
        ComboBoxPrint->setCurrentIndex(values.PrintPosition);
        ComboBoxChange->setCurrentIndex(values.ChangePosition);
        // Setting the copy tick makes accessibility copying follow it; the next line then restores
        // the stored accessibility choice.
        CheckBoxCopy->setChecked(values.Copy);
        CheckBoxCopyAccess->setChecked(values.CopyAccess);
    }
    if (EditItemIndex != NO_ENTRY)
        LoadEntryPasswords(EditItemIndex);
}

// An index outside the list is ignored. Each box ends ticked only when its password is not blank;
// the text is set first, so ticking keeps it.
void TForm5::LoadEntryPasswords(int index)
{
    if (index < 0 || index >= FLockList.Count())
        return;
    const TLockEntry& entry = FLockList.Entry(index);
    EditUserPassword->setText(QString::fromStdU16String(entry.UserPassword));
    CheckBoxUserPassword->setChecked(!IsBlank(EditUserPassword));
    EditOwnerPassword->setText(QString::fromStdU16String(entry.OwnerPassword));
    CheckBoxOwnerPassword->setChecked(!IsBlank(EditOwnerPassword));
}

// Passes when the box is unticked or the edit holds non-blank text; otherwise shows the message
// and moves focus to the edit so it can be filled in.
bool TForm5::CheckPasswordGiven(QCheckBox* box, QLineEdit* edit, const QString& message)
{
    if (!box->isChecked() || !IsBlank(edit))
        return true;
    ShowMessageBox(this, message, QStringLiteral("Stop!"), TMessageIcon::Error,
                   TMessageButtons::Ok);
    edit->setFocus();
    return false;
}

void TForm5::BitBtnSettingsOKClick()
{
    // The user password is checked first; on a failure the dialog stays open and nothing is given
    // or stored.
    if (!CheckPasswordGiven(CheckBoxUserPassword, EditUserPassword,
                            QStringLiteral("Please input user password fisrt!")) ||
        !CheckPasswordGiven(CheckBoxOwnerPassword, EditOwnerPassword,
                            QStringLiteral("Please input owner password fisrt!")))
        return;
    // The passwords reach the list before the values are stored, and the dialog is accepted even
    // when storing fails.
    GivePasswordsToList();

    TSettingsDialogValues values;
    values.LevelPosition = ComboBoxCompatibility->currentIndex();
    values.UserPasswordTicked = CheckBoxUserPassword->isChecked();
    values.UserPassword = EditUserPassword->text().toStdU16String();
    values.OwnerPasswordTicked = CheckBoxOwnerPassword->isChecked();
    values.OwnerPassword = EditOwnerPassword->text().toStdU16String();
    values.PrintPosition = ComboBoxPrint->currentIndex();
    values.ChangePosition = ComboBoxChange->currentIndex();
    values.Copy = CheckBoxCopy->isChecked();
    values.CopyAccess = CheckBoxCopyAccess->isChecked();
    if (StoreSettingsDialogValues(FStore, values)) {
        if (auto text = ReadEncryptionMethodText(FStore))
            emit EncryptionMethodChanged(QString::fromStdU16String(*text));
    }
    accept();
}

// Example: with three rows and NO_ENTRY, rows 0 to 2 all get both passwords; with index 1, only
// row 1 does. An index at or past the count changes nothing.
void TForm5::GivePasswordsToList()
{
    std::u16string user = EditUserPassword->text().toStdU16String();
    std::u16string owner = EditOwnerPassword->text().toStdU16String();
    if (EditItemIndex == NO_ENTRY) {
        for (int i = 0; i < FLockList.Count(); ++i)
            FLockList.SetPasswords(i, user, owner);
    } else if (EditItemIndex < FLockList.Count()) {
        FLockList.SetPasswords(EditItemIndex, user, owner);
    }
    // Reset so the next opening targets every row unless a row is chosen again.
    EditItemIndex = NO_ENTRY;
}

void TForm5::BitBtnSettingsCancelClick()
{
    reject();
}

// QDialog's accept and reject both end in done, and the close button and Escape reject, so this
// reset covers every way the dialog closes.
void TForm5::done(int result)
{
    EditItemIndex = NO_ENTRY;
    QDialog::done(result);
}

void TForm5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // reloading then would overwrite the user's unsaved edits.
    if (!event->spontaneous())
        FormActivate();
}
