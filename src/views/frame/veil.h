#pragma once

#include <QColor>
#include <QQuickItem>

namespace kelvo {

/// The shade over the world: transparent-ish near a point on the top edge, darker away
/// from it, along an ellipse. Drawn as a mesh with a colour per vertex, so the window
/// pays one blended colour per pixel, the cheapest full-window layer a software
/// rasteriser can draw.
class Veil : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY shapeChanged)
    /// Opacity at the centre and from `outerStop` (a fraction of the ellipse) outward.
    Q_PROPERTY(qreal innerOpacity READ innerOpacity WRITE setInnerOpacity NOTIFY shapeChanged)
    Q_PROPERTY(qreal outerOpacity READ outerOpacity WRITE setOuterOpacity NOTIFY shapeChanged)
    Q_PROPERTY(qreal outerStop READ outerStop WRITE setOuterStop NOTIFY shapeChanged)
    /// The centre on the top edge, as a fraction of the width; the ellipse's radii as
    /// fractions of the width and of the height.
    Q_PROPERTY(qreal centreX READ centreX WRITE setCentreX NOTIFY shapeChanged)
    Q_PROPERTY(qreal radiusX READ radiusX WRITE setRadiusX NOTIFY shapeChanged)
    Q_PROPERTY(qreal radiusY READ radiusY WRITE setRadiusY NOTIFY shapeChanged)

public:
    /// Cells of the mesh across and down; the shade is linear along each cell's edges.
    static constexpr int kColumns = 48;
    static constexpr int kRows = 32;

    explicit Veil(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    [[nodiscard]] qreal innerOpacity() const { return m_inner; }
    void setInnerOpacity(qreal opacity);
    [[nodiscard]] qreal outerOpacity() const { return m_outer; }
    void setOuterOpacity(qreal opacity);
    [[nodiscard]] qreal outerStop() const { return m_stop; }
    void setOuterStop(qreal stop);
    [[nodiscard]] qreal centreX() const { return m_centreX; }
    void setCentreX(qreal x);
    [[nodiscard]] qreal radiusX() const { return m_radiusX; }
    void setRadiusX(qreal r);
    [[nodiscard]] qreal radiusY() const { return m_radiusY; }
    void setRadiusY(qreal r);

    /// The opacity of the shade at a point of the item.
    [[nodiscard]] qreal opacityAt(QPointF point) const;

signals:
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void set(qreal &member, qreal value);

    QColor m_colour = Qt::black;
    qreal m_inner = 0;
    qreal m_outer = 1;
    qreal m_stop = 1;
    qreal m_centreX = 0.5;
    qreal m_radiusX = 1;
    qreal m_radiusY = 1;
};

} // namespace kelvo
