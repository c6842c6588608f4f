#pragma once

#include <QColor>

// The program's colours in one scheme, shared by the drawn images, the list
// and the style sheet. Text colours reach 4.5:1 against the backgrounds they
// are drawn on, and the selection 3:1 against the rows.
struct TColourScheme
{
    bool Dark = false;
    QColor Accent; // maroon: "Lock PDF", icon badges
    QColor AccentHover;
    QColor Title; // the product name: the accent's hue, lighter on dark
    QColor Ink;   // glyphs and body text
    QColor MutedInk;
    QColor DisabledInk;
    QColor Success;
    QColor Failure;
    QColor Link;
    QColor Window;
    QColor Base;
    QColor AlternateBase;
    QColor Button;
    QColor Highlight;
    QColor HighlightedText;
    QColor Header;
    QColor Border;
    QColor Grid;
};

const TColourScheme& LightColours();
const TColourScheme& DarkColours();

// The scheme in use; ApplyAppearance chooses it, light until then.
const TColourScheme& Colours();
void UseColours(const TColourScheme& scheme);
