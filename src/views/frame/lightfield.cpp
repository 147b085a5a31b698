/*
 * Keeps four drifting lights and paints them as additive radial glows; step() changes their
 * positions and paint() only reads them.
 */
#include "lightfield.h"

#include <QPainter>
#include <QRadialGradient>

namespace kelvo {

LightField::LightField()
    : m_lights{
          {{80, 70}, 120, {0.14, 0.1}, QColor(94, 134, 232)},
          {{330, 190}, 130, {-0.11, -0.08}, QColor(127, 227, 182)},
          {{230, 60}, 90, {-0.08, 0.12}, QColor(156, 195, 255)},
          {{120, 210}, 100, {0.09, -0.1}, QColor(94, 134, 232)},
      }
{
}

void LightField::step()
{
    for (Light &l : m_lights) {
        l.position += l.velocity;
        // Only the direction flips, the position is not clamped: a light at x = 460.05 moving 0.11
        // per step is back at 459.94 after the next one.
        if (l.position.x() < -40 || l.position.x() > kWidth + 40)
            l.velocity.setX(-l.velocity.x());
        if (l.position.y() < -40 || l.position.y() > kHeight + 40)
            l.velocity.setY(-l.velocity.y());
    }
}

void LightField::paint(QImage &image) const
{
    // The caller reuses the image, so the old frame must be cleared or the translucent wash would
    // build up.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor::fromRgbF(7 / 255.0, 8 / 255.0, 11 / 255.0, 0.38));
    // Set after the wash, so that only the glows add up where they overlap.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setPen(Qt::NoPen);
    for (const Light &l : m_lights) {
        QRadialGradient glow(l.position, l.radius);
        QColor centre = l.colour;
        centre.setAlphaF(0.34);
        QColor edge = l.colour;
        edge.setAlphaF(0);
        glow.setColorAt(0, centre);
        glow.setColorAt(1, edge);
        p.setBrush(glow);
        p.drawEllipse(l.position, l.radius, l.radius);
    }
}

} // namespace kelvo
