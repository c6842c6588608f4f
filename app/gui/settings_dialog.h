#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLockListModel;
class TSettingsStore;

// The settings dialog: encryption level, the two passwords and the
// permissions. In the global mode (EditItemIndex -1) OK gives the passwords
// to every list entry; in the entry mode only to entry EditItemIndex. Both
// modes store all settings.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    TForm5(TSettingsStore& store, TLockListModel& lockList, QWidget* parent = nullptr);

    QGroupBox* GroupBoxLevel;
    QComboBox* ComboBoxCompatibility;
    QLabel* LabelLevel;
    QLabel* LabelCompatibility;
    QGroupBox* GroupBoxPassword;
    QCheckBox* CheckBoxUserPassword;
    QLabel* LabelUPass;
    QLineEdit* EditUserPassword;
    QCheckBox* CheckBoxOwnerPassword;
    QLabel* LabelOPass;
    QLineEdit* EditOwnerPassword;
    QGroupBox* GroupBoxPermission;
    QLabel* LabelPrint;
    QComboBox* ComboBoxPrint;
    QLabel* LabelChange;
    QComboBox* ComboBoxChange;
    QCheckBox* CheckBoxCopy;
    QCheckBox* CheckBoxCopyAccess;
    QPushButton* BitBtnSettingsOK;
    QPushButton* BitBtnSettingsCancel;

    // -1 in the global mode, else the index of the entry being edited.
    int EditItemIndex = -1;

    void FormCreate();
    void FormActivate();
    void CheckBoxUserPasswordClick();
    void CheckBoxOwnerPasswordClick();
    void CheckBoxCopyClick();
    void ComboBoxCompatibilityChange();
    void BitBtnSettingsOKClick();
    void BitBtnSettingsCancelClick();

    // Any close other than a successful OK returns the dialog to the global mode.
    void done(int result) override;

signals:
    // The status-bar text for the level just stored.
    void EncryptionMethodChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ShowLevel(int level);
    void LoadEntryPasswords(int index);
    bool CheckPasswordGiven(QCheckBox* box, QLineEdit* edit, const QString& message);
    void GivePasswordsToList();

    TSettingsStore& FStore;
    TLockListModel& FLockList;
};
