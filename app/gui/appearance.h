#pragma once

class QApplication;
class QPalette;
struct TColourScheme;

// The program's look: one style on every desktop, light or dark as the
// desktop is, the accent colour on the product name and the main command,
// muted notes.
void ApplyAppearance(QApplication& application);
// The look in the given scheme, whatever the desktop's.
void ApplyAppearance(QApplication& application, const TColourScheme& scheme);

// Whether the desktop's palette is a dark one. Qt 6.4 has no colour-scheme
// hint, so the window colour's lightness decides.
bool IsDarkPalette(const QPalette& platform);
