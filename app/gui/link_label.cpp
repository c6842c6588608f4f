#include "app/gui/link_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void TLinkLabel::SetTextWithMnemonic(const QString& text)
{
    setText(text);
    // As its own buddy the label grabs the mnemonic, which event() turns into
    // a click.
    setBuddy(this);
}

bool TLinkLabel::event(QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return QLabel::event(event);
    setFocus(Qt::ShortcutFocusReason);
    // A mnemonic that two controls share only moves the focus, as on buttons.
    if (!static_cast<QShortcutEvent*>(event)->isAmbiguous())
        emit clicked();
    return true;
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}
