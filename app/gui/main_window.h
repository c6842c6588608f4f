#pragma once

#include <QMainWindow>
#include <QStringList>

#include "app/gui/engine_worker.h"
#include "app/gui/lock_list_model.h"
#include "app/gui/output_folder_check.h"
#include "app/output_sync.h"
#include "engine/engine_interface.h"

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class TForm4;
class TForm5;
class TLinkLabel;
class TSettingsStore;
class TLockJob;
class TLockReporter;

// The main window: the lock list with its commands, the output folder and
// name suffix, and the locking run.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // startedWithArgument: the program got a command-line argument, which
    // leaves the keyboard focus alone when a run starts.
    TForm1(TSettingsStore& store, TPDFEngineFactory createEngine, bool startedWithArgument,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The about box and the settings dialog, created after this window.
    void SetForms(TForm4* aboutBox, TForm5* settingsDialog);
    TLockListModel& LockList() { return FLockList; }
    // How a locking run puts its outputs on disk (SyncFileSystemOf unless set).
    void SetOutputSync(TOutputSync sync) { FOutputSync = std::move(sync); }
    // How a run makes sure it can write into its output folder before it
    // starts (ConfirmOutputFolder unless set).
    void SetOutputFolderCheck(TOutputFolderCheck check) { FOutputFolderCheck = std::move(check); }

    QPushButton* BitBtnAddFile;
    QPushButton* BitBtnRemove;
    QPushButton* BitBtnClearAll;
    QLabel* Label4;
    QLabel* Label5;
    TLinkLabel* Label8;
    TLinkLabel* LabelAbt;
    QTableView* ListView1;
    QLabel* Label10;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* EditFname;
    QLabel* Label3;
    QLineEdit* EditSavePath;
    QPushButton* BitBtnBrowse;
    QPushButton* BitBtn1;
    QPushButton* BitBtnUnlockPdf;
    // Shown only during a run: ends it after the file in progress.
    QPushButton* ButtonStop;
    QStatusBar* StatusBar1;
    QProgressBar* ProgressBar1;
    QMenu* PopupMenu1;
    QAction* AddFiles2;
    QAction* Remove2;
    QAction* ClearAll2;

    // The texts of the status bar's three panels.
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    // Places the progress bar over the right part of the status bar.
    void PlaceProgressBar();
    // True while files are being added or locked: the list cannot change then.
    bool IsBusy() const { return FBusy; }
    bool StartedWithArgument() const { return FStartedWithArgument; }

    void FormCreate();
    void FormActivate();
    void FormClose();
    QString GetDesktopFolder() const;
    void BitBtnBrowseClick();
    void BitBtn1Click();
    void Label8Click();
    void LabelAbtClick();

    void AddFiles();
    // Adds the files as AddFiles does after its dialog: checks and appends.
    void AddFileList(const QStringList& paths);
    void BitBtnAddFileClick();
    void AddFiles2Click();
    void RemoveFile();
    void BitBtnRemoveClick();
    void Remove2Click();
    void ClearAll();
    void BitBtnClearAllClick();
    void ClearAll2Click();
    void PopupMenu1Popup();
    void ListView1DblClick();
    void ListView1KeyDown(int key);

    void EncryptPDF();
    void BitBtnUnlockPdfClick();
    void ButtonStopClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Disables every command that changes the list, for the duration of a scope.
    class TBusyScope
    {
    public:
        explicit TBusyScope(TForm1& form) : FForm(form) { FForm.SetBusy(true); }
        ~TBusyScope() { FForm.SetBusy(false); }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TForm1& FForm;
    };

    QWidget* BuildHeader();
    QWidget* BuildList();
    QWidget* BuildOutputControls();
    void BuildStatusBar();
    void BuildPopupMenu();
    // Keyboard shortcuts, mnemonics and the names screen readers speak.
    void BuildKeyboardAccess();
    // Enter or F2 edits the row's passwords, Ctrl+Enter locks; true when handled.
    bool ListKeyPress(const QKeyEvent& key);
    // While a failed row is selected, the status bar says why it failed.
    void ShowSelectedReason();
    // Locks entry after entry until the end or a stop; returns how many were done.
    int LockEntries(TLockJob& job, TLockReporter& reporter);
    void SetBusy(bool busy);
    void AddCheckedFile(const QString& path);
    void RefreshCountPanels();
    void ShowModalCentred(QDialog* dialog);
    QStringList DroppablePdfFiles(const QEvent* event) const;

    TSettingsStore& FStore;
    TPDFEngineFactory FCreateEngine;
    TOutputSync FOutputSync = SyncFileSystemOf;
    TOutputFolderCheck FOutputFolderCheck = ConfirmOutputFolder;
    bool FStartedWithArgument;
    TLockListModel FLockList;
    TEngineWorker FWorker;
    TForm4* FAboutBox = nullptr;
    TForm5* FSettingsDialog = nullptr;
    QLabel* FPanels[3];
    bool FBusy = false;
    bool FCloseRequested = false;
    bool FStopRequested = false;
};

// Moves the dialog so that it is centred over the owner window.
void CentreOver(QWidget* dialog, const QWidget* owner);
