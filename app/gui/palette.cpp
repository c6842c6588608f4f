/*
 * Keeps the light and dark schemes as separate constants built on first use, plus a current scheme
 * that starts as the light one. UseColours copies a scheme into the current one, and Colours
 * returns a reference to it, so anyone holding that reference sees later changes.
 */
#include "app/gui/palette.h"

namespace {

TColourScheme MakeLight()
{
    TColourScheme s;
    s.Accent = QColor(0x7a, 0x1f, 0x2b);
    s.AccentHover = QColor(0x93, 0x2a, 0x38);
    // In the light scheme the title and the failure colour are the accent itself.
    s.Title = s.Accent;
    s.Ink = QColor(0x33, 0x3d, 0x4a);
    s.MutedInk = QColor(0x5b, 0x63, 0x70);
    s.DisabledInk = QColor(0xa8, 0xae, 0xb6);
    s.Success = QColor(0x2e, 0x7d, 0x4f);
    s.Failure = s.Accent;
    s.Link = QColor(0x1f, 0x5f, 0xbf);
    s.Window = QColor(0xf4, 0xf5, 0xf7);
    s.Base = Qt::white;
    s.AlternateBase = QColor(0xf7, 0xf8, 0xfa);
    s.Button = QColor(0xfb, 0xfb, 0xfc);
    s.Highlight = QColor(0x2f, 0x63, 0xa8);
    s.HighlightedText = Qt::white;
    s.Header = QColor(0xee, 0xf0, 0xf3);
    s.Border = QColor(0xcf, 0xd4, 0xda);
    s.Grid = QColor(0xe3, 0xe6, 0xeb);
    return s;
}

TColourScheme MakeDark()
{
    TColourScheme s;
    s.Dark = true;
    s.Accent = QColor(0x7a, 0x1f, 0x2b);
    s.AccentHover = QColor(0x93, 0x2a, 0x38);
    // The same hue as the accent, light enough to read on the dark window.
    s.Title = QColor::fromHsl(s.Accent.hslHue(), s.Accent.hslSaturation(), 180);
    s.Ink = QColor(0xe4, 0xe7, 0xeb);
    s.MutedInk = QColor(0xa9, 0xb1, 0xbc);
    s.DisabledInk = QColor(0x6b, 0x72, 0x7c);
    s.Success = QColor(0x5c, 0xc2, 0x8a);
    s.Failure = QColor(0xe5, 0x7a, 0x8a);
    s.Link = QColor(0x7f, 0xb3, 0xff);
    s.Window = QColor(0x25, 0x29, 0x2f);
    s.Base = QColor(0x1e, 0x22, 0x27);
    s.AlternateBase = QColor(0x23, 0x27, 0x2d);
    s.Button = QColor(0x2f, 0x34, 0x3b);
    s.Highlight = QColor(0x6e, 0xa0, 0xe6);
    s.HighlightedText = QColor(0x10, 0x13, 0x17);
    s.Header = QColor(0x2a, 0x2f, 0x36);
    s.Border = QColor(0x45, 0x4c, 0x55);
    s.Grid = QColor(0x33, 0x39, 0x40);
    return s;
}

// A function-local static is initialised on the first call, so the current scheme is light until
// UseColours replaces it.
TColourScheme& Current()
{
    static TColourScheme scheme = MakeLight();
    return scheme;
}

} // namespace

const TColourScheme& LightColours()
{
    static const TColourScheme scheme = MakeLight();
    return scheme;
}

const TColourScheme& DarkColours()
{
    static const TColourScheme scheme = MakeDark();
    return scheme;
}

const TColourScheme& Colours()
{
    return Current();
}

void UseColours(const TColourScheme& scheme)
{
    Current() = scheme;
}
