#pragma once

#include <QProxyStyle>

// The program's style: the base style, with a ring in the highlight colour
// around a combo box that has the keyboard focus: under the application's
// style sheet, Fusion shows no focus on a combo box at all.
class TFocusRingStyle : public QProxyStyle
{
public:
    // Takes ownership of base.
    explicit TFocusRingStyle(QStyle* base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};
