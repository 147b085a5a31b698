/*
 * Runs a short, timed animation: a timer calls tick(), which advances the light field, paints it
 * into a small image and requests a repaint, and updatePaintNode() uploads that image as a
 * texture. Elapsed time drives the fade and the stop, while movement is counted in frames.
 */
#include "lightcanvas.h"

#include <QEasingCurve>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace kelvo {

LightCanvas::LightCanvas(QQuickItem *parent)
    : QQuickItem(parent), m_image(LightField::kWidth, LightField::kHeight, QImage::Format_ARGB32_Premultiplied)
{
    setFlag(ItemHasContents);
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_frames.setTimerType(Qt::PreciseTimer);
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, &LightCanvas::tick);
}

void LightCanvas::componentComplete()
{
    QQuickItem::componentComplete();
    start();
}

void LightCanvas::setClock(Clock clock)
{
    m_clock = std::move(clock);
    start();
}

// Opacity is reset because an earlier run may have faded it out. The timer must be active before
// tick(), which returns at once when not running.
void LightCanvas::start()
{
    m_startMs = m_clock();
    setOpacity(1);
    const bool was = running();
    m_frames.start();
    if (!was)
        emit runningChanged();
    tick();
}

void LightCanvas::stop()
{
    if (!running())
        return;
    m_frames.stop();
    emit runningChanged();
}

void LightCanvas::tick()
{
    if (!running())
        return;
    const qint64 t = m_clock() - m_startMs;
    // The fade is complete at 4500 ms, so the last 300 ms run fully transparent before the loop
    // ends.
    if (t >= kStopAfterMs) {
        setOpacity(0);
        stop();
        return;
    }
    if (t >= kFadeAfterMs) {
        // The ease of style sheets: cubic-bezier(0.25, 0.1, 0.25, 1).
        static const QEasingCurve ease = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1), QPointF(1, 1));
            return c;
        }();
        // At t = 3500 progress is 0.5, which the curve maps to about 0.8, leaving opacity near
        // 0.2.
        const double progress = std::min(1.0, double(t - kFadeAfterMs) / kFadeMs);
        setOpacity(1 - ease.valueForProgress(progress));
    }
    for (int i = 0; i < kStepsPerFrame; ++i)
        m_field.step();
    m_field.paint(m_image);
    m_imageDirty = true;
    ++m_frameCount;
    update();
}

QSGNode *LightCanvas::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // A newly created node has no texture, so it needs an upload even when the image is unchanged.
    // The node owns its texture and frees the old one on replacement.
    if (m_imageDirty || !node->texture()) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageDirty = false;
    }
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(0, 0, m_image.width(), m_image.height()));
    return node;
}

} // namespace kelvo
