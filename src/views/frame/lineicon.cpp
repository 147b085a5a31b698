/*
 * Builds each icon as a vector path on a 24-unit grid and strokes it in one colour, scaled to the
 * item's size. A name selects a builder function in LineIcon::path(), and paint() asks for that
 * path afresh on each repaint. The setters only store a value, signal it and schedule the repaint.
 * Because the path is stroked and never filled, the builders can mix closed shapes with loose
 * lines.
 */
#include "lineicon.h"

#include <QPainter>
#include <QTransform>

namespace kelvo {

namespace {

void circle(QPainterPath &p, QPointF c, double r)
{
    p.addEllipse(c, r, r);
}

// A line between two circles, stopping at their rims so the joints stay open.
void joint(QPainterPath &p, QPointF a, double ra, QPointF b, double rb, double gap = 1.2)
{
    // The centres must differ, since their distance is the divisor. In team(), the lower circles
    // are 13 apart with radius 2.6, so each end is cut by 2.6 + 1.2 = 3.8 and the line runs from x
    // = 9.3 to 14.7.
    const QLineF line(a, b);
    const double len = line.length();
    const QPointF unit = (b - a) / len;
    p.moveTo(a + unit * (ra + gap));
    p.lineTo(b - unit * (rb + gap));
}

QPainterPath world()
{
    QPainterPath p;
    circle(p, {12, 12}, 5.2);
    // The flat ring, tipped a little: its front half crosses the globe, the back half
    // shows only where it reaches beyond it.
    const QRectF ring(12 - 9.4, 12 - 3.6, 18.8, 7.2);
    // Qt measures arc angles counter-clockwise from three o'clock, so 180 to 360 is the lower,
    // front half. The two 40-degree arcs are the visible ends of the back half; they stop about
    // 7.6 units from the centre, clear of the globe's radius of 5.2. Each moveTo() puts the pen at
    // the arc's start, as arcTo() would otherwise draw a connecting line.
    QPainterPath r;
    r.moveTo(ring.left(), 12);
    r.arcTo(ring, 180, 180);
    r.moveTo(ring.left(), 12);
    r.arcTo(ring, 180, -40);
    r.moveTo(ring.right(), 12);
    r.arcTo(ring, 0, 40);
    // QTransform applies the last call first: points move to the origin, turn, then move back, so
    // the ring turns about the globe's centre. With y pointing down, -20 raises the right end.
    QTransform tilt;
    tilt.translate(12, 12);
    tilt.rotate(-20);
    tilt.translate(-12, -12);
    p.addPath(tilt.map(r));
    return p;
}

QPainterPath team()
{
    QPainterPath p;
    const QPointF a(12, 5.5), b(5.5, 17.5), c(18.5, 17.5);
    const double r = 2.6;
    circle(p, a, r);
    circle(p, b, r);
    circle(p, c, r);
    joint(p, a, r, b, r);
    joint(p, a, r, c, r);
    joint(p, b, r, c, r);
    return p;
}

QPainterPath operatorIcon()
{
    QPainterPath p;
    const QPointF centre(12, 12);
    const double rc = 2.8, rs = 1.8;
    circle(p, centre, rc);
    // The satellites sit 8.4 from the centre, so a gap of 0.9 leaves spokes 8.4 - 3.7 - 2.7 = 2
    // units long; the default gap would shorten them to 1.4.
    for (const QPointF &s : {QPointF(12, 3.6), QPointF(20.4, 12), QPointF(12, 20.4), QPointF(3.6, 12)}) {
        circle(p, s, rs);
        joint(p, centre, rc, s, rs, 0.9);
    }
    return p;
}

QPainterPath work()
{
    QPainterPath p;
    p.moveTo(9, 7);
    p.lineTo(20, 7);
    p.moveTo(9, 12);
    p.lineTo(17, 12);
    p.moveTo(9, 17);
    p.lineTo(14, 17);
    circle(p, {4.8, 7}, 0.9);
    circle(p, {4.8, 12}, 0.9);
    return p;
}

QPainterPath sources()
{
    QPainterPath p;
    // prongs
    p.moveTo(9.5, 3);
    p.lineTo(9.5, 7);
    p.moveTo(14.5, 3);
    p.lineTo(14.5, 7);
    // body: square shoulders narrowing to a rounded base
    p.moveTo(6.5, 7);
    p.lineTo(17.5, 7);
    p.lineTo(17.5, 10.5);
    p.cubicTo(17.5, 13.5, 15, 15.5, 12, 15.5);
    p.cubicTo(9, 15.5, 6.5, 13.5, 6.5, 10.5);
    // Closing the outline draws the left side, from (6.5, 10.5) up to the shoulder at (6.5, 7).
    p.closeSubpath();
    // cable
    p.moveTo(12, 15.5);
    p.lineTo(12, 18);
    p.cubicTo(12, 20.5, 14, 21.5, 16.5, 21);
    return p;
}

QPainterPath knowledge()
{
    QPainterPath p;
    // an open book: two pages meeting at the spine
    p.moveTo(12, 7);
    p.cubicTo(10.2, 5.4, 7.4, 4.9, 4, 5.3);
    p.lineTo(4, 18.3);
    p.cubicTo(7.4, 17.9, 10.2, 18.4, 12, 20);
    p.cubicTo(13.8, 18.4, 16.6, 17.9, 20, 18.3);
    p.lineTo(20, 5.3);
    p.cubicTo(16.6, 4.9, 13.8, 5.4, 12, 7);
    // The outline is already back at the top of the spine, so this last stroke draws the spine
    // itself.
    p.lineTo(12, 20);
    return p;
}

QPainterPath inbox()
{
    QPainterPath p;
    // the tray
    p.moveTo(4, 13);
    p.lineTo(6.6, 6.2);
    p.cubicTo(6.8, 5.6, 7.3, 5.2, 8, 5.2);
    p.lineTo(16, 5.2);
    p.cubicTo(16.7, 5.2, 17.2, 5.6, 17.4, 6.2);
    p.lineTo(20, 13);
    p.lineTo(20, 17.5);
    p.cubicTo(20, 18.3, 19.3, 19, 18.5, 19);
    p.lineTo(5.5, 19);
    p.cubicTo(4.7, 19, 4, 18.3, 4, 17.5);
    p.closeSubpath();
    // the dip where the letters go
    p.moveTo(4, 13);
    p.lineTo(8.5, 13);
    p.lineTo(10, 15.5);
    p.lineTo(14, 15.5);
    p.lineTo(15.5, 13);
    p.lineTo(20, 13);
    return p;
}

QPainterPath settings()
{
    QPainterPath p;
    const double r = 2.2;
    // two rails, each broken where its knob sits
    p.moveTo(4, 8);
    // The rail stops 0.8 short of the knob's rim: with r = 2.2 it ends at x = 6 and resumes at 12,
    // around a circle spanning 6.8 to 11.2.
    p.lineTo(9 - r - 0.8, 8);
    p.moveTo(9 + r + 0.8, 8);
    p.lineTo(20, 8);
    circle(p, {9, 8}, r);
    p.moveTo(4, 16);
    p.lineTo(15 - r - 0.8, 16);
    p.moveTo(15 + r + 0.8, 16);
    p.lineTo(20, 16);
    circle(p, {15, 16}, r);
    return p;
}

} // namespace

// Names match exactly, including case. An unknown name gives an empty path, so paint() draws
// nothing.
QPainterPath LineIcon::path(const QString &name)
{
    if (name == QLatin1String("world"))
        return world();
    if (name == QLatin1String("team"))
        return team();
    if (name == QLatin1String("operator"))
        return operatorIcon();
    if (name == QLatin1String("work"))
        return work();
    if (name == QLatin1String("sources"))
        return sources();
    if (name == QLatin1String("knowledge"))
        return knowledge();
    if (name == QLatin1String("inbox"))
        return inbox();
    if (name == QLatin1String("settings"))
        return settings();
    return {};
}

LineIcon::LineIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(19, 19);
}

void LineIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void LineIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void LineIcon::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Scaling comes before the stroke, so the pen width is in grid units too: 1.6 becomes about
    // 1.27 pixels at the implicit size of 19. Width and height scale separately, so a non-square
    // item stretches the icon.
    painter->scale(width() / 24.0, height() / 24.0);
    QPen pen(m_color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path(m_name));
}

} // namespace kelvo
