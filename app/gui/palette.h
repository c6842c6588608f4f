#pragma once

#include <QColor>

// The program's few colours, shared by the drawn images and the style sheet.
inline const QColor ACCENT(0x7a, 0x1f, 0x2b); // maroon: product name, "Lock PDF"
inline const QColor ACCENT_HOVER(0x93, 0x2a, 0x38);
inline const QColor INK(0x33, 0x3d, 0x4a);       // glyphs and body text
inline const QColor MUTED_INK(0x6b, 0x74, 0x80); // notes
inline const QColor DISABLED_INK(0xa8, 0xae, 0xb6);
inline const QColor SUCCESS(0x2e, 0x7d, 0x4f);
inline const QColor LINK(0x1f, 0x5f, 0xbf);
