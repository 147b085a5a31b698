#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

namespace kelvo {

/// The four soft lights that drift behind a modal plane, on a small 420 × 260 drawing:
/// each frame they move by their velocity, bounce a little beyond the edges, and are
/// added onto a dark wash.
class LightField {
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 260;

    struct Light {
        QPointF position;
        double radius;
        QPointF velocity; // per frame
        QColor colour;
    };

    LightField();

    /// Moves every light one frame on.
    void step();
    /// Draws the current frame.
    void paint(QImage &image) const;

    [[nodiscard]] const QList<Light> &lights() const { return m_lights; }

private:
    QList<Light> m_lights;
};

} // namespace kelvo
