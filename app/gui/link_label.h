#pragma once

#include <QLabel>

// A label that looks and acts like a web link: underlined, hand cursor, and
// a clicked signal on a left-button click, or on Space or Enter when it has
// the keyboard focus, which Tab gives it.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
