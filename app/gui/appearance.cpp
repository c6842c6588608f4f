#include "app/gui/appearance.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

#include "app/gui/palette.h"

namespace {

QPalette LightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xf4, 0xf5, 0xf7));
    palette.setColor(QPalette::WindowText, INK);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf8, 0xfa));
    palette.setColor(QPalette::Text, INK);
    palette.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfc));
    palette.setColor(QPalette::ButtonText, INK);
    palette.setColor(QPalette::Highlight, QColor(0xd7, 0xe6, 0xfa));
    palette.setColor(QPalette::HighlightedText, INK);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, INK);
    palette.setColor(QPalette::Link, LINK);
    palette.setColor(QPalette::PlaceholderText, MUTED_INK);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, DISABLED_INK);
    palette.setColor(QPalette::Disabled, QPalette::Text, DISABLED_INK);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, DISABLED_INK);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf4, 0xf5, 0xf7));
    return palette;
}

QString StyleSheet()
{
    return QStringLiteral(R"(
QLabel#TitleLabel, QLabel#TitleLabelLight { color: %1; font-size: 20px; }
QLabel#TitleLabel { font-weight: 700; }
QLabel#TitleLabelLight { font-weight: 400; }
QLabel#SubtitleLabel { color: %3; font-size: 13px; }
QLabel#HeaderLink, QLabel#LinkLabel { color: %4; }
QLabel#NoteLabel { color: %3; }
QLabel#StrongLabel { font-weight: 700; }
QPushButton { padding: 5px 12px; }
QPushButton#PrimaryButton {
    background: %1; color: white; font-weight: 700;
    border: 1px solid %1; border-radius: 4px; padding: 5px 14px;
}
QPushButton#PrimaryButton:hover { background: %2; border-color: %2; }
QPushButton#PrimaryButton:pressed { background: %1; }
QPushButton#PrimaryButton:disabled { background: #d9dce1; border-color: #d9dce1; color: %5; }
QTableView { gridline-color: #e3e6eb; border: 1px solid #cfd4da; }
QHeaderView::section {
    background: #eef0f3; color: %3; border: none;
    border-right: 1px solid #dde1e6; border-bottom: 1px solid #cfd4da; padding: 4px 6px;
}
QGroupBox { font-weight: 700; border: 1px solid #d6dae0; border-radius: 5px; margin-top: 10px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: %1; }
QGroupBox QCheckBox, QGroupBox QLabel, QGroupBox QComboBox, QGroupBox QLineEdit { font-weight: 400; }
QGroupBox QLabel#StrongLabel { font-weight: 700; }
QStatusBar { border-top: 1px solid #d6dae0; }
QStatusBar QLabel { color: %3; padding: 0 6px; border-right: 1px solid #d6dae0; }
QStatusBar::item { border: none; }
QProgressBar { border: 1px solid #cfd4da; border-radius: 3px; background: white; }
QProgressBar::chunk { background: %1; border-radius: 2px; }
)")
        .arg(ACCENT.name(), ACCENT_HOVER.name(), MUTED_INK.name(), LINK.name(),
             DISABLED_INK.name());
}

} // namespace

void ApplyAppearance(QApplication& application)
{
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(LightPalette());
    QFont font = application.font();
    font.setPointSize(9);
    application.setFont(font);
    application.setStyleSheet(StyleSheet());
}
