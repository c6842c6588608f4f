#pragma once

#include <QLabel>

// A label that looks and acts like a web link: underlined, hand cursor, and
// a clicked signal on a left-button click, on Space or Enter when it has
// the keyboard focus, which Tab gives it, or on its mnemonic if it has one.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

    // Shows text whose "&" marks the mnemonic that clicks the link, as a
    // button's does. Other links show an "&" as it is.
    void SetTextWithMnemonic(const QString& text);

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
