#include "sparkline.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace kelvo {

std::optional<Sparkline::Shape> Sparkline::shape(const QList<double> &values, double w, double h)
{
    const qsizetype n = values.size();
    if (n < 2)
        return std::nullopt;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double span = *hi == *lo ? 1.0 : *hi - *lo;
    Shape s;
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(i) / double(n - 1) * (w - 14) + 2;
        const double y = h - 10 - (values[i] - *lo) / span * (h - 22);
        s.line << QPointF(x, y);
    }
    s.last = s.line.last();
    s.area = s.line;
    s.area << QPointF(w - 12, h) << QPointF(2, h);
    return s;
}

Sparkline::Sparkline(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitHeight(kGap + kDrawHeight);
}

void Sparkline::setValues(const QVariantList &values)
{
    if (m_values == values)
        return;
    m_values = values;
    emit valuesChanged();
    update();
}

void Sparkline::setColour(const QString &colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    emit colourChanged();
    update();
}

void Sparkline::paint(QPainter *painter)
{
    QList<double> numbers;
    for (const QVariant &v : std::as_const(m_values))
        numbers.append(v.toDouble());
    // Drawing units are half pixels, as on a screen of twice the density.
    const double w = width() * 2;
    const double h = kDrawHeight * 2;
    const auto s = shape(numbers, w, h);
    if (!s)
        return;
    const QColor colour(m_colour);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(0, kGap);
    painter->scale(0.5, 0.5);

    QLinearGradient fill(0, 0, 0, h);
    QColor top = colour;
    top.setAlpha(0x33);
    QColor bottom = colour;
    bottom.setAlpha(0);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawPolygon(s->area);

    QPen pen(colour, 2.4);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(s->line);

    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawEllipse(s->last, 5, 5);
}

} // namespace kelvo
