#pragma once

class QApplication;

// The program's look: one style and palette on every desktop, the accent
// colour on the product name and the main command, muted notes.
void ApplyAppearance(QApplication& application);
