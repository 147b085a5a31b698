#include "worldveil.h"

#include <QRegion>

#include <cmath>

namespace kelvo::world {

float WorldVeil::Shape::opacityAt(QPointF point, QSizeF size) const
{
    const double rx = double(radiusX) * size.width();
    const double ry = double(radiusY) * size.height();
    if (rx <= 0 || ry <= 0)
        return outer;
    const double along = std::hypot((point.x() - double(centreX) * size.width()) / rx, point.y() / ry);
    if (stop <= 0 || along >= double(stop))
        return outer;
    return float(double(inner) + double(outer - inner) * along / double(stop));
}

QColor WorldVeil::over(const QColor &colour, qreal opacity) const
{
    const auto mix = [opacity](float under, float shade) { return under + (shade - under) * float(opacity); };
    const Shape s = shape();
    return QColor::fromRgbF(mix(colour.redF(), s.colour[0]), mix(colour.greenF(), s.colour[1]),
                            mix(colour.blueF(), s.colour[2]), colour.alphaF());
}

WorldVeil::Shape WorldVeil::shape() const
{
    Shape s;
    s.colour[0] = float(m_colour.redF());
    s.colour[1] = float(m_colour.greenF());
    s.colour[2] = float(m_colour.blueF());
    const float alpha = float(m_colour.alphaF());
    s.inner = alpha * float(m_inner);
    s.outer = alpha * float(m_outer);
    s.stop = float(m_stop);
    s.centreX = float(m_centreX);
    s.radiusX = float(m_radiusX);
    s.radiusY = float(m_radiusY);
    return s;
}

QList<QRect> WorldVeil::disjointCover(const QList<QRectF> &areas)
{
    QRegion region;
    for (const QRectF &area : areas)
        region += area.toAlignedRect();
    return {region.begin(), region.end()};
}

} // namespace kelvo::world
