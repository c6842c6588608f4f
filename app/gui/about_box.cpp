#include "app/gui/about_box.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gui/desktop_services.h"
#include "app/gui/help_site.h"
#include "app/gui/icons.h"
#include "app/gui/link_label.h"

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap::fromImage(RenderAppImage(64)));
    logo->setAlignment(Qt::AlignTop);

    LabelProduct = new QLabel(QStringLiteral("QorvelPDF"), this);
    LabelProduct->setObjectName(QStringLiteral("TitleLabel"));
    LabelVersion = new QLabel(QStringLiteral("Davova v" DAVOVA_VERSION), this);
    LabelVersion->setObjectName(QStringLiteral("SubtitleLabel"));
    auto* blurb = new QLabel(QStringLiteral("Password-protects PDF files in batches."), this);
    blurb->setObjectName(QStringLiteral("NoteLabel"));
    blurb->setWordWrap(true);

    // The site is a folder on this computer: its path reads better than a
    // file URL. A long one is shortened in the middle; the tooltip has it whole.
    const QString address = QDir::toNativeSeparators(SiteAddress().toLocalFile());
    Label4 = new TLinkLabel(address, this);
    Label4->setObjectName(QStringLiteral("LinkLabel"));
    Label4->setToolTip(address);
    Label4->setText(QFontMetrics(Label4->font()).elidedText(address, Qt::ElideMiddle, 210));
    connect(Label4, &TLinkLabel::clicked, this, &TForm4::Label4Click);

    SpeedButtonOK = new QPushButton(QStringLiteral("OK"), this);
    SpeedButtonOK->setDefault(true);
    connect(SpeedButtonOK, &QPushButton::clicked, this, &TForm4::SpeedButtonOKClick);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(LabelProduct);
    text->addWidget(LabelVersion);
    text->addSpacing(6);
    text->addWidget(blurb);
    text->addWidget(Label4);
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(logo);
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButtonOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    setFixedSize(qMax(328, sizeHint().width()), qMax(169, sizeHint().height()));
}

void TForm4::Label4Click()
{
    DesktopServices().OpenUrl(HomePageAddress());
}

void TForm4::SpeedButtonOKClick()
{
    accept();
}
