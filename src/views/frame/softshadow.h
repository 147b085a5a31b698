#pragma once

#include <QColor>
#include <QQuickItem>

namespace kelvo {

/// A soft shadow or glow of a rounded rectangle the size of this item, as if the rectangle
/// were blurred by `size` pixels: the colour in full well inside, half at the edge,
/// nothing `size` pixels beyond it. Drawn as a mesh with a colour per vertex, so a
/// software rasteriser pays one blended colour per pixel.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY shapeChanged)
    /// The corner radius of the rectangle the shadow falls around.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    /// How far the blur reaches on either side of the edge.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY shapeChanged)

public:
    /// Rings across the blurred edge, and points per rounded corner.
    static constexpr int kRings = 8;
    static constexpr int kCornerSteps = 8;

    explicit SoftShadow(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] qreal size() const { return m_size; }
    void setSize(qreal size);

    /// The share of the colour at `distance` pixels outside the edge (negative inside):
    /// a straight edge blurred with a tent of half-width `size`, so 1 from `size` inside,
    /// 0.5 on the edge and 0 from `size` outside.
    [[nodiscard]] qreal strengthAt(qreal distance) const;

signals:
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_colour = Qt::black;
    qreal m_radius = 0;
    qreal m_size = 0;
};

} // namespace kelvo
