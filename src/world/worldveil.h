#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <qqmlintegration.h>

namespace kelvo::world {

/// The shade over the world, drawn by the world itself: transparent-ish near a point on
/// the top edge and darker away from it, along an ellipse. Over empty space it leaves
/// the background as it is (the shade's colour is within two levels of the world's
/// clear colour); over the orbs it is blended exactly as a layer on top would be, and
/// the lines and name labels are drawn in the colours it would give them. A layer over the whole window would cost a blended pixel
/// everywhere, every frame.
class WorldVeil : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor colour MEMBER m_colour NOTIFY changed)
    /// Opacity at the centre and from `outerStop` (a fraction of the ellipse) outward.
    Q_PROPERTY(qreal innerOpacity MEMBER m_inner NOTIFY changed)
    Q_PROPERTY(qreal outerOpacity MEMBER m_outer NOTIFY changed)
    Q_PROPERTY(qreal outerStop MEMBER m_stop NOTIFY changed)
    /// The centre on the top edge, as a fraction of the width; the ellipse's radii as
    /// fractions of the width and of the height.
    Q_PROPERTY(qreal centreX MEMBER m_centreX NOTIFY changed)
    Q_PROPERTY(qreal radiusX MEMBER m_radiusX NOTIFY changed)
    Q_PROPERTY(qreal radiusY MEMBER m_radiusY NOTIFY changed)

public:
    /// What the render thread needs, in plain numbers.
    struct Shape {
        float colour[3] = {0, 0, 0};
        float inner = 0, outer = 0, stop = 1;
        float centreX = 0.5f, radiusX = 1, radiusY = 1;

        [[nodiscard]] bool isClear() const { return inner <= 0 && outer <= 0; }
        /// The opacity at a point of a view of `size`, y downward.
        [[nodiscard]] float opacityAt(QPointF point, QSizeF size) const;
    };

    using QObject::QObject;

    [[nodiscard]] Shape shape() const;
    /// The opacity at a point of a view of `size`, y downward.
    Q_INVOKABLE qreal opacityAt(QPointF point, QSizeF size) const { return shape().opacityAt(point, size); }
    /// What `colour` looks like under the shade where its opacity is `opacity`, its alpha
    /// kept: drawn in that colour, a label looks as it would under a layer of the shade.
    Q_INVOKABLE QColor over(const QColor &colour, qreal opacity) const;

    /// Rectangles that together cover `areas` exactly once, none overlapping another: the
    /// shade is blended once per pixel.
    [[nodiscard]] static QList<QRect> disjointCover(const QList<QRectF> &areas);

signals:
    void changed();

private:
    QColor m_colour = Qt::black;
    qreal m_inner = 0;
    qreal m_outer = 0;
    qreal m_stop = 1;
    qreal m_centreX = 0.5;
    qreal m_radiusX = 1;
    qreal m_radiusY = 1;
};

} // namespace kelvo::world
