#include "veil.h"

#include "colouredmesh.h"

#include <QSGGeometryNode>

#include <algorithm>
#include <cmath>

namespace kelvo {

Veil::Veil(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(this, &Veil::shapeChanged, this, &QQuickItem::update);
}

void Veil::set(qreal &member, qreal value)
{
    if (qFuzzyCompare(member, value))
        return;
    member = value;
    emit shapeChanged();
}

void Veil::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    emit shapeChanged();
}

void Veil::setInnerOpacity(qreal opacity) { set(m_inner, opacity); }
void Veil::setOuterOpacity(qreal opacity) { set(m_outer, opacity); }
void Veil::setOuterStop(qreal stop) { set(m_stop, stop); }
void Veil::setCentreX(qreal x) { set(m_centreX, x); }
void Veil::setRadiusX(qreal r) { set(m_radiusX, r); }
void Veil::setRadiusY(qreal r) { set(m_radiusY, r); }

void Veil::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

qreal Veil::opacityAt(QPointF point) const
{
    const qreal rx = m_radiusX * width();
    const qreal ry = m_radiusY * height();
    if (rx <= 0 || ry <= 0)
        return m_outer;
    const qreal dx = (point.x() - m_centreX * width()) / rx;
    const qreal dy = point.y() / ry;
    const qreal along = std::hypot(dx, dy);
    if (m_stop <= 0 || along >= m_stop)
        return m_outer;
    return m_inner + (m_outer - m_inner) * along / m_stop;
}

QSGNode *Veil::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        // Two triangles per cell of the grid.
        node = newColouredMesh((kColumns + 1) * (kRows + 1), kColumns * kRows * 6);
        quint16 *index = node->geometry()->indexDataAsUShort();
        const auto at = [](int r, int c) { return quint16(r * (kColumns + 1) + c); };
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                *index++ = at(row, column);
                *index++ = at(row, column + 1);
                *index++ = at(row + 1, column);
                *index++ = at(row, column + 1);
                *index++ = at(row + 1, column + 1);
                *index++ = at(row + 1, column);
            }
        }
    }

    QSGGeometry::ColoredPoint2D *vertex = node->geometry()->vertexDataAsColoredPoint2D();
    for (int row = 0; row <= kRows; ++row) {
        for (int column = 0; column <= kColumns; ++column) {
            const QPointF p(width() * column / kColumns, height() * row / kRows);
            setColouredVertex(*vertex++, p, m_colour, opacityAt(p));
        }
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace kelvo
