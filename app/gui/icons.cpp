#include "app/gui/icons.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/gui/palette.h"

namespace {

// Every glyph is drawn on a 24 x 24 grid and scaled to the pixmap size, in
// its colours when enabled and in grey when disabled.
using TGlyphPainter = std::function<void(QPainter&, bool enabled)>;

QColor Ink(bool enabled)
{
    return enabled ? Colours().Ink : Colours().DisabledInk;
}

QPixmap RenderGlyph(int size, bool enabled, const TGlyphPainter& draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    draw(painter, enabled);
    return pixmap;
}

QIcon GlyphIcon(const TGlyphPainter& draw)
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48}) {
        icon.addPixmap(RenderGlyph(size, true, draw), QIcon::Normal);
        icon.addPixmap(RenderGlyph(size, false, draw), QIcon::Disabled);
    }
    return icon;
}

QPen Stroke(const QColor& ink, double width = 1.8)
{
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An outlined sheet with a folded top-right corner.
void DrawPage(QPainter& p, const QColor& ink)
{
    QPainterPath sheet;
    sheet.moveTo(5, 3);
    sheet.lineTo(14, 3);
    sheet.lineTo(19, 8);
    sheet.lineTo(19, 21);
    sheet.lineTo(5, 21);
    sheet.closeSubpath();
    p.setPen(Stroke(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sheet);
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
}

// A badge in the lower-right corner that carries a plus or minus sign.
void DrawBadge(QPainter& p, const QColor& ink, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(17, 17), 6, 6);
    p.setPen(Stroke(Qt::white, 1.8));
    p.drawLine(QPointF(14, 17), QPointF(20, 17));
    if (plus)
        p.drawLine(QPointF(17, 14), QPointF(17, 20));
}

void DrawPadlock(QPainter& p, const QColor& ink, const QRectF& body)
{
    double shackleWidth = body.width() * 0.6;
    QRectF shackle(body.center().x() - shackleWidth / 2, body.top() - shackleWidth * 0.85,
                   shackleWidth, shackleWidth * 1.4);
    p.setPen(Stroke(ink, body.width() * 0.16));
    p.setBrush(Qt::NoBrush);
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
    p.drawLine(QPointF(shackle.right(), shackle.center().y()),
               QPointF(shackle.right(), body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(body, body.width() * 0.14, body.width() * 0.14);
}

void DrawTrash(QPainter& p, const QColor& ink)
{
    p.setPen(Stroke(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(
        QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(14.5, 6.5)}));
    QPainterPath can;
    can.moveTo(6, 6.5);
    can.lineTo(7.2, 20.5);
    can.lineTo(16.8, 20.5);
    can.lineTo(18, 6.5);
    p.drawPath(can);
    p.drawLine(QPointF(10, 10), QPointF(10, 17));
    p.drawLine(QPointF(14, 10), QPointF(14, 17));
}

void DrawFolder(QPainter& p, const QColor& ink)
{
    QPainterPath folder;
    folder.moveTo(3, 6);
    folder.lineTo(9, 6);
    folder.lineTo(11, 8);
    folder.lineTo(21, 8);
    folder.lineTo(21, 19);
    folder.lineTo(3, 19);
    folder.closeSubpath();
    p.setPen(Stroke(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
    p.drawLine(QPointF(3, 11), QPointF(21, 11));
}

// Three sliders, the usual sign for adjustable settings.
void DrawSliders(QPainter& p, const QColor& ink)
{
    const double rows[] = {6, 12, 18};
    const double knobs[] = {15, 8, 13};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Stroke(ink, 1.6));
        p.drawLine(QPointF(3.5, rows[i]), QPointF(20.5, rows[i]));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(knobs[i], rows[i]), 2.4, 2.4);
    }
}

} // namespace

QImage RenderAppImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QPainterPath sheet;
    sheet.moveTo(10, 4);
    sheet.lineTo(38, 4);
    sheet.lineTo(52, 18);
    sheet.lineTo(52, 60);
    sheet.lineTo(10, 60);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0xa3, 0xae), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(0xe6, 0xe9, 0xed));
    p.drawPolygon(QPolygonF({QPointF(38, 4), QPointF(38, 18), QPointF(52, 18)}));

    p.setPen(QPen(QColor(0xc4, 0xca, 0xd2), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (double y : {26.0, 32.0, 38.0})
        p.drawLine(QPointF(17, y), QPointF(y < 30 ? 45 : 34, y));

    p.setPen(Qt::NoPen);
    p.setBrush(Colours().Accent);
    p.drawEllipse(QPointF(45, 46), 17, 17);
    DrawPadlock(p, Qt::white, QRectF(37.5, 44, 15, 11.5));
    p.setBrush(Colours().Accent);
    p.drawEllipse(QPointF(45, 49.5), 1.8, 1.8);
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(RenderAppImage(size)));
    return icon;
}

QIcon PdfFileIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) {
        DrawPage(p, Ink(enabled));
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? Colours().Accent : Colours().DisabledInk);
        p.drawRoundedRect(QRectF(7.5, 12.5, 9, 5), 1, 1);
    });
}

QIcon AddFileIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) {
        DrawPage(p, Ink(enabled));
        DrawBadge(p, enabled ? Colours().Success : Colours().DisabledInk, true);
    });
}

QIcon RemoveFileIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) {
        DrawPage(p, Ink(enabled));
        DrawBadge(p, enabled ? Colours().Accent : Colours().DisabledInk, false);
    });
}

QIcon EmptyListIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) { DrawTrash(p, Ink(enabled)); });
}

QIcon FolderIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) { DrawFolder(p, Ink(enabled)); });
}

QIcon SettingsIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) { DrawSliders(p, Ink(enabled)); });
}

QIcon LockIcon()
{
    return GlyphIcon([](QPainter& p, bool enabled) {
        DrawPadlock(p, enabled ? QColor(Qt::white) : Colours().DisabledInk,
                    QRectF(6, 10.5, 12, 10));
    });
}
