/*
 * Checks that both colour schemes keep text and controls readable, that the desktop's window
 * colour picks the scheme, and that keyboard focus visibly marks a combo box. Contrast is the
 * ratio of two relative luminances, each raised by 0.05. It runs from 1 for equal colours to 21
 * for black against white.
 */
#include <cmath>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QtTest>

#include "app/gui/appearance.h"
#include "app/gui/palette.h"

namespace {

double Luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        // Each channel is linearised before weighting: values up to 0.03928 scale linearly, and
        // brighter ones follow a 2.4 power curve.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Green weighs most, so full green is far lighter than full blue.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    // The 0.05 keeps black from dividing by zero: white against black gives (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

double StrongestChange(const QImage& before, const QImage& after)
{
    // Starts at 1, the ratio of an unchanged pixel, so identical images give 1. Pixels are read
    // over the size of before, so after must be at least as large.
    double strongest = 1;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x)
            strongest =
                std::max(strongest, Contrast(before.pixelColor(x, y), after.pixelColor(x, y)));
    }
    return strongest;
}

} // namespace

// Both colour schemes stay readable, and the desktop's decides which is used.
class TAppearanceTest : public QObject
{
    Q_OBJECT

private slots:
    void schemesAreReadable_data();
    void schemesAreReadable();
    void desktopPaletteChoosesScheme_data();
    void desktopPaletteChoosesScheme();
    void focusedComboBoxStandsOut_data();
    void focusedComboBoxStandsOut();
};

void TAppearanceTest::schemesAreReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TAppearanceTest::schemesAreReadable()
{
    QFETCH(bool, dark);
    const TColourScheme& c = dark ? DarkColours() : LightColours();
    const struct
    {
        const char* What;
        QColor Text;
        QColor Background;
        // 4.5 where text must be read, 3.0 where a selection only has to stand apart from the rows
        // around it.
        double Minimum;
    } pairs[] = {
        {"text", c.Ink, c.Base, 4.5},
        {"selected text", c.HighlightedText, c.Highlight, 4.5},
        {"selection against rows", c.Highlight, c.Base, 3.0},
        {"selection against alternate rows", c.Highlight, c.AlternateBase, 3.0},
        {"muted text on the window", c.MutedInk, c.Window, 4.5},
        {"muted text on headers", c.MutedInk, c.Header, 4.5},
        {"locked status", c.Success, c.Base, 4.5},
        {"failed status", c.Failure, c.Base, 4.5},
        {"links", c.Link, c.Window, 4.5},
        {"title", c.Title, c.Window, 4.5},
        {"main command", Qt::white, c.Accent, 4.5},
    };
    for (const auto& pair : pairs)
        QVERIFY2(Contrast(pair.Text, pair.Background) >= pair.Minimum, pair.What);
    // The title keeps the accent's hue in either scheme.
    QCOMPARE(c.Title.hslHue(), c.Accent.hslHue());
}

void TAppearanceTest::desktopPaletteChoosesScheme_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");
    // The two greys check the choice away from pure white and pure black.
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << false;
    QTest::newRow("dark grey") << QColor(0x35, 0x35, 0x35) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
}

void TAppearanceTest::desktopPaletteChoosesScheme()
{
    QFETCH(QColor, window);
    QFETCH(bool, dark);
    QPalette desktop;
    desktop.setColor(QPalette::Window, window);
    QCOMPARE(IsDarkPalette(desktop), dark);
}

void TAppearanceTest::focusedComboBoxStandsOut_data()
{
    // Reuses the light and dark rows, so the focus is checked in both schemes.
    schemesAreReadable_data();
}

// The focus, given as Tab gives it, is seen where the box's edge changes by
// 3:1 or more.
void TAppearanceTest::focusedComboBoxStandsOut()
{
    QFETCH(bool, dark);
    // The scheme is applied to the whole application before the widgets are made.
    ApplyAppearance(*qApp, dark ? DarkColours() : LightColours());
    QWidget window;
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("None"), QStringLiteral("High resolution")});
    box->setGeometry(10, 10, 200, 28);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 50, 200, 28);
    window.show();
    window.activateWindow();
    // Focus is set only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus goes to the line edit first, so the first grab shows the box without focus.
    edit->setFocus(Qt::TabFocusReason);
    const QImage plain = box->grab().toImage();
    box->setFocus(Qt::TabFocusReason);
    QVERIFY(box->hasFocus());
    const double change = StrongestChange(plain, box->grab().toImage());
    // The measured ratio is printed when the check fails.
    QVERIFY2(change >= 3, qPrintable(QString::number(change)));
}

QTEST_MAIN(TAppearanceTest)
#include "appearance_test.moc"
