/*
 * Draws a polyline wave whose shape depends only on the state, the surface size and the time since
 * the state last changed. setState() restarts the clock, and paint() turns the elapsed time into
 * fresh points, so no point is kept between frames.
 */
#include "voicewave.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace kelvo {

QVector<QPointF> wavePoints(const QString &state, double w, double h, double t)
{
    double amplitude = 0.08;
    if (state == QLatin1String("speaking"))
        amplitude = 0.34;
    else if (state == QLatin1String("listening"))
        amplitude = 0.3;
    else if (state == QLatin1String("thinking"))
        amplitude = 0.16;
    const double speed = state == QLatin1String("thinking") ? 3 : 6;

    QVector<QPointF> points;
    points.reserve(int(w / 3) + 1);
    for (double x = 0; x < w; x += 3) {
        // At the middle u is 0 and the envelope 1; at either edge u is about 1.5 in size and the
        // envelope about 0.1, so the ends stay almost flat.
        const double u = (x - w / 2) / (0.33 * w);
        const double envelope = std::exp(-u * u);
        const double y = h / 2 + std::sin(0.05 * x + speed * t) * std::sin(0.013 * x + 2 * t) * h * amplitude * envelope;
        points.append({x, y});
    }
    return points;
}

VoiceWave::VoiceWave(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_clock.start();
}

void VoiceWave::setState(const QString &state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_clock.restart();
    emit stateChanged();
}

void VoiceWave::paint(QPainter *painter)
{
    // The wave is computed on a surface twice the item's size and drawn at half scale.
    const double w = 2 * width();
    const double h = 2 * height();
    const double t = m_clock.nsecsElapsed() / 1e9;
    QPen pen(QColor(m_state == QLatin1String("offline") ? "#5d6470" : "#7FE3B6"));
    // Under the half scale this gives a line one item unit wide.
    pen.setWidthF(2);
    painter->scale(0.5, 0.5);
    painter->setPen(pen);
    painter->drawPolyline(wavePoints(m_state, w, h, t));
}

} // namespace kelvo
