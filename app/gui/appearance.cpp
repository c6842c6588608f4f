#include "app/gui/appearance.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

#include "app/gui/focus_ring_style.h"
#include "app/gui/palette.h"

namespace {

QPalette SchemePalette(const TColourScheme& colours)
{
    QPalette palette;
    palette.setColor(QPalette::Window, colours.Window);
    palette.setColor(QPalette::WindowText, colours.Ink);
    palette.setColor(QPalette::Base, colours.Base);
    palette.setColor(QPalette::AlternateBase, colours.AlternateBase);
    palette.setColor(QPalette::Text, colours.Ink);
    palette.setColor(QPalette::Button, colours.Button);
    palette.setColor(QPalette::ButtonText, colours.Ink);
    palette.setColor(QPalette::Highlight, colours.Highlight);
    palette.setColor(QPalette::HighlightedText, colours.HighlightedText);
    palette.setColor(QPalette::ToolTipBase, colours.Base);
    palette.setColor(QPalette::ToolTipText, colours.Ink);
    palette.setColor(QPalette::Link, colours.Link);
    palette.setColor(QPalette::PlaceholderText, colours.MutedInk);
    palette.setColor(QPalette::Light, colours.Button.lighter(115));
    palette.setColor(QPalette::Midlight, colours.Button.lighter(108));
    palette.setColor(QPalette::Mid, colours.Border);
    palette.setColor(QPalette::Dark, colours.Border.darker(130));
    palette.setColor(QPalette::Shadow, colours.Dark ? Qt::black : colours.Border.darker(160));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colours.DisabledInk);
    palette.setColor(QPalette::Disabled, QPalette::Text, colours.DisabledInk);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colours.DisabledInk);
    palette.setColor(QPalette::Disabled, QPalette::Base, colours.Window);
    return palette;
}

QString StyleSheet(const TColourScheme& c)
{
    return QStringLiteral(R"(
QLabel#TitleLabel, QLabel#TitleLabelLight { color: %6; font-size: 20px; }
QLabel#TitleLabel { font-weight: 700; }
QLabel#TitleLabelLight { font-weight: 400; }
QLabel#SubtitleLabel { color: %3; font-size: 13px; }
QLabel#HeaderLink, QLabel#LinkLabel { color: %4; border: 1px solid transparent; }
QLabel#HeaderLink:focus, QLabel#LinkLabel:focus { border: 1px dotted %4; }
QLabel#NoteLabel { color: %3; }
QLabel#StrongLabel { font-weight: 700; }
QPushButton { padding: 5px 12px; }
QPushButton#PrimaryButton {
    background: %1; color: white; font-weight: 700;
    border: 1px solid %1; border-radius: 4px; padding: 5px 14px;
}
QPushButton#PrimaryButton:hover { background: %2; border-color: %2; }
QPushButton#PrimaryButton:pressed { background: %1; }
QPushButton#PrimaryButton:disabled { background: %7; border-color: %7; color: %5; }
QTableView { gridline-color: %8; border: 1px solid %9; }
QHeaderView::section {
    background: %10; color: %3; border: none;
    border-right: 1px solid %8; border-bottom: 1px solid %9; padding: 4px 6px;
}
QGroupBox { font-weight: 700; border: 1px solid %9; border-radius: 5px; margin-top: 10px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: %6; }
QGroupBox QCheckBox, QGroupBox QLabel, QGroupBox QComboBox, QGroupBox QLineEdit { font-weight: 400; }
QGroupBox QLabel#StrongLabel { font-weight: 700; }
QStatusBar { border-top: 1px solid %9; }
QStatusBar QLabel { color: %3; padding: 0 6px; border-right: 1px solid %9; }
QStatusBar::item { border: none; }
QProgressBar { border: 1px solid %9; border-radius: 3px; background: %11; }
QProgressBar::chunk { background: %1; border-radius: 2px; }
)")
        .arg(c.Accent.name(), c.AccentHover.name(), c.MutedInk.name(), c.Link.name(),
             c.DisabledInk.name(), c.Title.name(),
             c.Dark ? c.Button.name() : QStringLiteral("#d9dce1"), c.Grid.name(), c.Border.name())
        .arg(c.Header.name(), c.Base.name());
}

} // namespace

bool IsDarkPalette(const QPalette& platform)
{
    return platform.color(QPalette::Window).lightness() < 128;
}

void ApplyAppearance(QApplication& application)
{
    // Before our own palette replaces it, the application's is the desktop's.
    ApplyAppearance(application,
                    IsDarkPalette(application.palette()) ? DarkColours() : LightColours());
}

void ApplyAppearance(QApplication& application, const TColourScheme& scheme)
{
    UseColours(scheme);
    application.setStyle(new TFocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    application.setPalette(SchemePalette(scheme));
    QFont font = application.font();
    font.setPointSize(9);
    application.setFont(font);
    application.setStyleSheet(StyleSheet(scheme));
}
