#include "softshadow.h"

#include "colouredmesh.h"

#include <QSGGeometryNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kelvo {

namespace {

constexpr int kPointsPerRing = 4 * (SoftShadow::kCornerSteps + 1);

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(this, &SoftShadow::shapeChanged, this, &QQuickItem::update);
}

void SoftShadow::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    emit shapeChanged();
}

void SoftShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit shapeChanged();
}

void SoftShadow::setSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    emit shapeChanged();
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

qreal SoftShadow::strengthAt(qreal distance) const
{
    if (m_size <= 0)
        return distance <= 0 ? 1 : 0;
    const qreal t = std::clamp(distance / m_size, -1.0, 1.0);
    return t >= 0 ? 0.5 * (1 - t) * (1 - t) : 1 - 0.5 * (1 + t) * (1 + t);
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0 || m_colour.alpha() == 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        // The centre, then the rings from the inside outward; a fan fills the inside and
        // strips join neighbouring rings.
        node = newColouredMesh(1 + (kRings + 1) * kPointsPerRing, 3 * kPointsPerRing * (1 + 2 * kRings));
        QSGGeometry *geometry = node->geometry();
        quint16 *index = geometry->indexDataAsUShort();
        const auto at = [](int ring, int i) { return quint16(1 + ring * kPointsPerRing + i % kPointsPerRing); };
        for (int i = 0; i < kPointsPerRing; ++i) {
            *index++ = 0;
            *index++ = at(0, i);
            *index++ = at(0, i + 1);
        }
        for (int ring = 0; ring < kRings; ++ring) {
            for (int i = 0; i < kPointsPerRing; ++i) {
                *index++ = at(ring, i);
                *index++ = at(ring + 1, i);
                *index++ = at(ring, i + 1);
                *index++ = at(ring, i + 1);
                *index++ = at(ring + 1, i);
                *index++ = at(ring + 1, i + 1);
            }
        }
    }

    const qreal w = width();
    const qreal h = height();
    const qreal r = std::clamp(m_radius, 0.0, std::min(w, h) / 2);
    // The rings run from `size` inside the edge (no deeper than the middle of the item) to
    // `size` outside. Each is the rounded rectangle grown by its distance.
    const qreal inside = std::min(m_size, std::min(w, h) / 2);
    QSGGeometry *geometry = node->geometry();
    QSGGeometry::ColoredPoint2D *vertex = geometry->vertexDataAsColoredPoint2D();
    setColouredVertex(*vertex++, QPointF(w / 2, h / 2), m_colour, strengthAt(-inside));
    for (int ring = 0; ring <= kRings; ++ring) {
        const qreal d = -inside + (inside + m_size) * ring / kRings;
        const qreal reach = std::max(0.0, r + d);
        const QRectF box(-d, -d, w + 2 * d, h + 2 * d);
        // Corner centres, clockwise from the top left, with the angle each corner's arc starts at.
        const std::array<std::pair<QPointF, qreal>, 4> corners{
            {{box.topLeft() + QPointF(reach, reach), std::numbers::pi},
             {box.topRight() + QPointF(-reach, reach), 1.5 * std::numbers::pi},
             {box.bottomRight() + QPointF(-reach, -reach), 0.0},
             {box.bottomLeft() + QPointF(reach, -reach), 0.5 * std::numbers::pi}}};
        const qreal strength = strengthAt(d);
        for (const auto &[c, start] : corners) {
            for (int step = 0; step <= kCornerSteps; ++step) {
                const qreal angle = start + 0.5 * std::numbers::pi * step / kCornerSteps;
                setColouredVertex(*vertex++, c + reach * QPointF(std::cos(angle), std::sin(angle)), m_colour, strength);
            }
        }
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace kelvo
