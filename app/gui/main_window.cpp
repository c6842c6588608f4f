#include "app/gui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui/about_box.h"
#include "app/gui/desktop_services.h"
#include "app/gui/help_site.h"
#include "app/gui/icons.h"
#include "app/gui/link_label.h"
#include "app/gui/list_columns.h"
#include "app/gui/pdf_file_check.h"
#include "app/gui/settings_dialog.h"
#include "app/gui/window_reporter.h"
#include "app/lock_job.h"
#include "app/output_path.h"
#include "app/settings_mapping.h"

namespace {

const int PANEL_WIDTHS[2] = {200, 100};

QPushButton* ImageRightButton(const QString& text, const QIcon& icon, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setIcon(icon);
    // Right-to-left puts the image after the text.
    button->setLayoutDirection(Qt::RightToLeft);
    return button;
}

} // namespace

TForm1::TForm1(TSettingsStore& store, TPDFEngineFactory createEngine, bool startedWithArgument,
               QWidget* parent)
    : QMainWindow(parent), FStore(store), FCreateEngine(std::move(createEngine)),
      FStartedWithArgument(startedWithArgument)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("QorvelPDF Davova " DAVOVA_VERSION));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(12, 10, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(BuildHeader());
    layout->addWidget(BuildList(), 1);
    layout->addWidget(BuildOutputControls());
    setCentralWidget(central);
    BuildStatusBar();
    BuildPopupMenu();
    BuildKeyboardAccess();
    setFixedSize(727, 475);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::SetForms(TForm4* aboutBox, TForm5* settingsDialog)
{
    FAboutBox = aboutBox;
    FSettingsDialog = settingsDialog;
    connect(FSettingsDialog, &TForm5::EncryptionMethodChanged, this,
            [this](const QString& text) { SetPanelText(2, text); });
}

QWidget* TForm1::BuildHeader()
{
    auto* header = new QWidget(this);
    BitBtnAddFile = ImageRightButton(QStringLiteral("Add Pdf"), AddFileIcon(), header);
    BitBtnRemove = ImageRightButton(QStringLiteral("Remove"), RemoveFileIcon(), header);
    BitBtnClearAll = ImageRightButton(QStringLiteral("Empty List"), EmptyListIcon(), header);
    connect(BitBtnAddFile, &QPushButton::clicked, this, &TForm1::BitBtnAddFileClick);
    connect(BitBtnRemove, &QPushButton::clicked, this, &TForm1::BitBtnRemoveClick);
    connect(BitBtnClearAll, &QPushButton::clicked, this, &TForm1::BitBtnClearAllClick);

    Label4 = new QLabel(QStringLiteral("QorvelPDF"), header);
    Label4->setObjectName(QStringLiteral("TitleLabel"));
    QFont underlined = Label4->font();
    underlined.setUnderline(true);
    Label4->setFont(underlined);
    Label5 = new QLabel(QStringLiteral("Davova"), header);
    Label5->setObjectName(QStringLiteral("TitleLabelLight"));

    Label8 = new TLinkLabel(QStringLiteral("Help"), header);
    LabelAbt = new TLinkLabel(QStringLiteral("About"), header);
    for (TLinkLabel* link : {Label8, LabelAbt})
        link->setObjectName(QStringLiteral("HeaderLink"));
    connect(Label8, &TLinkLabel::clicked, this, &TForm1::Label8Click);
    connect(LabelAbt, &TLinkLabel::clicked, this, &TForm1::LabelAbtClick);

    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addStretch();
    title->addWidget(Label4);
    title->addWidget(Label5);
    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    links->addStretch();
    links->addWidget(Label8);
    links->addWidget(LabelAbt);
    auto* brand = new QVBoxLayout;
    brand->setSpacing(0);
    brand->addLayout(title);
    brand->addLayout(links);

    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(BitBtnAddFile);
    layout->addWidget(BitBtnRemove);
    layout->addWidget(BitBtnClearAll);
    layout->addStretch();
    layout->addLayout(brand);
    return header;
}

QWidget* TForm1::BuildList()
{
    auto* box = new QWidget(this);
    ListView1 = new QTableView(box);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(&FLockList);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::ShowSelectedReason);
    // Emptying the list drops the selection without a signal of its own.
    connect(&FLockList, &QAbstractItemModel::modelReset, this, &TForm1::ShowSelectedReason);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    // The middle of a long path goes, so its file name stays in view.
    ListView1->setTextElideMode(Qt::ElideMiddle);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setDefaultSectionSize(24);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    FitLockColumns(*ListView1);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (!FBusy)
            PopupMenu1->popup(ListView1->viewport()->mapToGlobal(position));
    });
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    ListView1->viewport()->setAcceptDrops(true);

    Label10 = new QLabel(QStringLiteral("Note: Double click the item to edit password"), box);
    Label10->setObjectName(QStringLiteral("NoteLabel"));

    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Label10);
    return box;
}

QWidget* TForm1::BuildOutputControls()
{
    auto* box = new QWidget(this);
    Label1 = new QLabel(QStringLiteral("Naming Convention:"), box);
    Label2 = new QLabel(QStringLiteral("{Input Name} +"), box);
    EditFname = new QLineEdit(QString::fromUtf16(DEFAULT_SUFFIX), box);
    EditFname->setFixedWidth(160);
    Label3 = new QLabel(QStringLiteral("Pdf Output Location:"), box);
    EditSavePath = new QLineEdit(box);
    BitBtnBrowse = new QPushButton(QStringLiteral("Browse"), box);
    BitBtnBrowse->setIcon(FolderIcon());
    BitBtn1 = ImageRightButton(QStringLiteral("Settings"), SettingsIcon(), box);
    BitBtnUnlockPdf = ImageRightButton(QStringLiteral("Lock PDF"), LockIcon(), box);
    BitBtnUnlockPdf->setObjectName(QStringLiteral("PrimaryButton"));
    BitBtnUnlockPdf->setDefault(true);
    for (QLabel* label : {Label1, Label3})
        label->setObjectName(QStringLiteral("StrongLabel"));
    for (QPushButton* button : {BitBtn1, BitBtnUnlockPdf})
        button->setMinimumWidth(130);
    connect(BitBtnBrowse, &QPushButton::clicked, this, &TForm1::BitBtnBrowseClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtnUnlockPdf, &QPushButton::clicked, this, &TForm1::BitBtnUnlockPdfClick);
    ButtonStop = new QPushButton(QStringLiteral("S&top"), box);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    ButtonStop->hide();
    connect(ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);

    auto* naming = new QHBoxLayout;
    naming->setSpacing(8);
    naming->addWidget(Label2);
    naming->addWidget(EditFname);
    naming->addStretch();
    naming->addWidget(ButtonStop);
    auto* output = new QHBoxLayout;
    output->setSpacing(6);
    output->addWidget(EditSavePath, 1);
    output->addWidget(BitBtnBrowse);

    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->addWidget(Label1, 0, 0);
    grid->addLayout(naming, 0, 1);
    grid->addWidget(BitBtn1, 0, 2);
    grid->addWidget(Label3, 1, 0);
    grid->addLayout(output, 1, 1);
    grid->addWidget(BitBtnUnlockPdf, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 140);
    return box;
}

void TForm1::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setMinimumHeight(26);
    const QString texts[3] = {QStringLiteral("No file(s) selected."), QStringLiteral("0 File(s)."),
                              QStringLiteral("Encryption Method: Loading... ")};
    for (int panel = 0; panel < 3; ++panel) {
        FPanels[panel] = new QLabel(texts[panel], StatusBar1);
        FPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        if (panel < 2)
            FPanels[panel]->setFixedWidth(PANEL_WIDTHS[panel]);
        StatusBar1->addWidget(FPanels[panel], panel < 2 ? 0 : 1);
    }
    setStatusBar(StatusBar1);

    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->hide();
}

void TForm1::BuildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    AddFiles2 = PopupMenu1->addAction(AddFileIcon(), QStringLiteral("Add Files"));
    Remove2 = PopupMenu1->addAction(RemoveFileIcon(), QStringLiteral("Remove File"));
    ClearAll2 = PopupMenu1->addAction(EmptyListIcon(), QStringLiteral("Clear All"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
    connect(AddFiles2, &QAction::triggered, this, &TForm1::AddFiles2Click);
    connect(Remove2, &QAction::triggered, this, &TForm1::Remove2Click);
    connect(ClearAll2, &QAction::triggered, this, &TForm1::ClearAll2Click);
}

QString TForm1::PanelText(int panel) const
{
    return FPanels[panel]->text();
}

void TForm1::SetPanelText(int panel, const QString& text)
{
    FPanels[panel]->setText(text);
}

void TForm1::PlaceProgressBar()
{
    // Covers the encryption-method panel from its left edge to the end of the bar.
    QRect panel = FPanels[2]->geometry();
    ProgressBar1->setGeometry(panel.left(), 4, StatusBar1->width() - panel.left() - 6,
                              StatusBar1->height() - 8);
    ProgressBar1->raise();
}

void TForm1::SetBusy(bool busy)
{
    FBusy = busy;
    for (QWidget* control :
         {static_cast<QWidget*>(BitBtnAddFile), static_cast<QWidget*>(BitBtnRemove),
          static_cast<QWidget*>(BitBtnClearAll), static_cast<QWidget*>(BitBtn1),
          static_cast<QWidget*>(BitBtnBrowse)})
        control->setEnabled(!busy);
    for (QAction* action : {AddFiles2, Remove2, ClearAll2})
        action->setEnabled(!busy);
    if (busy) {
        PopupMenu1->close();
        StatusBar1->clearMessage();
    }
}

void TForm1::FormCreate()
{
    TOutputSettings output;
    RestoreOutputSettings(FStore, GetDesktopFolder().toStdU16String(), output);
    EditSavePath->setText(QString::fromStdU16String(output.Folder));
    EditFname->setText(QString::fromStdU16String(output.Suffix));
}

void TForm1::FormActivate()
{
    if (auto text = ApplySettingsDefaults(FStore))
        SetPanelText(2, QString::fromStdU16String(*text));
}

QString TForm1::GetDesktopFolder() const
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A desktop location that does not exist would fail every save.
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return NO_DESKTOP_FOLDER;
    return QDir::toNativeSeparators(desktop);
}

void TForm1::BitBtnBrowseClick()
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString folder =
        DesktopServices().ChooseFolder(this, QStringLiteral("Select Save Path:"), start);
    if (folder.isEmpty())
        return;
    folder = QDir::toNativeSeparators(folder);
    EditSavePath->setText(folder);
    StoreOutputFolder(FStore, folder.toStdU16String());
}

void TForm1::ShowModalCentred(QDialog* dialog)
{
    CentreOver(dialog, this);
    // A nested event loop would hold the run or the add until it closes.
    if (FBusy) {
        dialog->open();
        return;
    }
    dialog->exec();
    // Back to the main window, which then runs its activation pass again.
    activateWindow();
}

void TForm1::BitBtn1Click()
{
    if (FBusy || !FSettingsDialog)
        return;
    FSettingsDialog->EditItemIndex = -1;
    ShowModalCentred(FSettingsDialog);
}

void TForm1::Label8Click()
{
    DesktopServices().OpenUrl(HelpPageAddress());
}

void TForm1::LabelAbtClick()
{
    if (FAboutBox)
        ShowModalCentred(FAboutBox);
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose();
}

void TForm1::FormClose()
{
    // A run or an add in progress stops after the file in hand; the program
    // ends once control is back in the main loop.
    if (FBusy)
        FCloseRequested = true;
    QCoreApplication::quit();
}

void CentreOver(QWidget* dialog, const QWidget* owner)
{
    QRect outer = owner->frameGeometry();
    QSize size = dialog->frameGeometry().size();
    dialog->move(outer.left() + (outer.width() - size.width()) / 2,
                 outer.top() + (outer.height() - size.height()) / 2);
}
