/*
 * Draws a one-colour gradient as a grid of triangles whose corner colours carry the opacity. The
 * setters store a parameter and emit shapeChanged, which schedules a repaint; the scene graph then
 * calls updatePaintNode, which samples opacityAt at each grid corner and leaves the blending in
 * between to the material. The falloff is elliptical around a point on the top edge, with centre
 * and radii given as shares of the item's size.
 */
#include "veil.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace kelvo {

Veil::Veil(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode and the item stays blank.
    setFlag(ItemHasContents);
    connect(this, &Veil::shapeChanged, this, &QQuickItem::update);
}

void Veil::set(qreal &member, qreal value)
{
    // The tolerance is relative, so leaving exactly 0 counts as a change however small the new
    // value is.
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

// Measures the distance from the centre in radii and mixes linearly from inner to outer opacity up
// to m_stop. With inner 0.2, outer 0.8 and stop 0.5, a point at 0.25 radii gets 0.2 + 0.6 * 0.25 /
// 0.5 = 0.5.
qreal Veil::opacityAt(QPointF point) const
{
    const qreal rx = m_radiusX * width();
    const qreal ry = m_radiusY * height();
    if (rx <= 0 || ry <= 0)
        return m_outer;
    const qreal dx = (point.x() - m_centreX * width()) / rx;
    const qreal dy = point.y() / ry;
    const qreal along = std::hypot(dx, dy);
    // Catching a stop of zero here also keeps the division below defined.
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
        node = new QSGGeometryNode;
        // Neighbouring cells share their corners, and the 16-bit indices limit the grid to 65536
        // of them.
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(),
                                         (kColumns + 1) * (kRows + 1), kColumns * kRows * 6,
                                         QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With both ownership flags set, deleting the node for an empty item also frees its
        // geometry and material.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }

    QSGGeometry *geometry = node->geometry();
    QSGGeometry::ColoredPoint2D *vertex = geometry->vertexDataAsColoredPoint2D();
    const auto channel = [](qreal c, qreal a) { return uchar(std::lround(std::clamp(c * a, 0.0, 1.0) * 255)); };
    for (int row = 0; row <= kRows; ++row) {
        for (int column = 0; column <= kColumns; ++column) {
            const QPointF p(width() * column / kColumns, height() * row / kRows);
            const qreal a = std::clamp(opacityAt(p) * m_colour.alphaF(), 0.0, 1.0);
            // The material takes premultiplied colours.
            vertex->set(float(p.x()), float(p.y()), channel(m_colour.redF(), a), channel(m_colour.greenF(), a),
                        channel(m_colour.blueF(), a), channel(1.0, a));
            ++vertex;
        }
    }
    // Two triangles per cell; the numbering must match the vertex loop above, row by row with
    // kColumns + 1 corners each.
    quint16 *index = geometry->indexDataAsUShort();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const auto at = [](int r, int c) { return quint16(r * (kColumns + 1) + c); };
            *index++ = at(row, column);
            *index++ = at(row, column + 1);
            *index++ = at(row + 1, column);
            *index++ = at(row, column + 1);
            *index++ = at(row + 1, column + 1);
            *index++ = at(row + 1, column);
        }
    }
    // The vertices were rewritten in place, which the renderer notices only through this mark.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace kelvo
