// The main window's keyboard access: shortcuts, mnemonics, the list's keys
// and the names screen readers speak.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include "app/gui/accessible_names.h"
#include "app/gui/link_label.h"
#include "app/gui/main_window.h"

// Each & in a caption marks the next letter as the Alt mnemonic. Enter and Ctrl+Enter go through
// BitBtnUnlockPdfClick, which returns while the Lock PDF button is disabled, so these keys do
// nothing while AddFileList or a run has it disabled.
void TForm1::BuildKeyboardAccess()
{
    // The list gives Tab back to the window instead of walking its cells.
    ListView1->setTabKeyNavigation(false);
    ListView1->setAccessibleName(QStringLiteral("Files to lock"));
    ListView1->setAccessibleDescription(
        QStringLiteral("Enter or F2 edits the selected file's passwords"));
    LabelField(Label1, EditFname);
    LabelField(Label3, EditSavePath);
    Label1->setText(QStringLiteral("&Naming Convention:"));
    Label3->setText(QStringLiteral("Pdf &Output Location:"));
    BitBtnAddFile->setText(QStringLiteral("&Add Pdf"));
    BitBtnRemove->setText(QStringLiteral("&Remove"));
    BitBtnClearAll->setText(QStringLiteral("&Empty List"));
    BitBtnBrowse->setText(QStringLiteral("&Browse"));
    BitBtn1->setText(QStringLiteral("&Settings"));
    BitBtnUnlockPdf->setText(QStringLiteral("&Lock PDF"));
    Label8->SetTextWithMnemonic(QStringLiteral("&Help"));
    LabelAbt->SetTextWithMnemonic(QStringLiteral("Abo&ut"));
    AddFiles2->setText(QStringLiteral("&Add Files"));
    Remove2->setText(QStringLiteral("&Remove File"));
    ClearAll2->setText(QStringLiteral("&Clear All"));

    // Enter in either edit does what the default button does in a dialog.
    for (QLineEdit* edit : {EditFname, EditSavePath})
        connect(edit, &QLineEdit::returnPressed, this, &TForm1::BitBtnUnlockPdfClick);
    // Return on the main keyboard and Enter on the keypad are distinct keys, so both combinations
    // are registered.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                &TForm1::BitBtnUnlockPdfClick);
    // HelpContents is the platform's standard help key, F1 on most platforms.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &TForm1::Label8Click);
}

// Called from eventFilter for key presses on the list; true consumes the event. Delete removes the
// selected row through ListView1KeyDown; Enter, keypad Enter and F2 open the password editor as a
// double-click does.
bool TForm1::ListKeyPress(const QKeyEvent& key)
{
    // Any modifier but the keypad flag declines the key: Ctrl+Return carries ControlModifier and
    // is left to the window's shortcut, while keypad Enter carries only KeypadModifier, which the
    // mask removes.
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Delete:
        ListView1KeyDown(key.key());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        ListView1DblClick();
        return true;
    default:
        return false;
    }
}
