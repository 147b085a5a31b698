#pragma once

#include "lightfield.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QTimer>

#include <functional>

namespace kelvo {

/// The animated light behind a modal plane: the LightField drawn small and stretched over
/// the whole layer, 30 times a second. From 2.5 s after it starts it fades out over 2 s; at 4.8 s its frame
/// loop stops. It starts by itself and everything stops with it.
class LightCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    static constexpr int kFadeAfterMs = 2500;
    static constexpr int kFadeMs = 2000;
    static constexpr int kStopAfterMs = 4800;
    /// The lights drift slowly and softly: half the screen's rate shows them as smooth,
    /// and each frame moves them the two steps they were tuned for at 60.
    static constexpr int kFrameMs = 33;
    static constexpr int kStepsPerFrame = 2;

    /// Milliseconds from any fixed point.
    using Clock = std::function<qint64()>;

    explicit LightCanvas(QQuickItem *parent = nullptr);

    /// Replaces the time source and starts again from its present reading.
    void setClock(Clock clock);
    /// One displayed frame: moves the lights, fades, or stops when the time has come.
    void tick();
    /// Stops the loop for good (the plane is closing).
    Q_INVOKABLE void stop();

    [[nodiscard]] bool running() const { return m_frames.isActive(); }
    [[nodiscard]] const LightField &field() const { return m_field; }
    /// How many frames have been drawn.
    [[nodiscard]] int frameCount() const { return m_frameCount; }

signals:
    void runningChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void start();

    Clock m_clock;
    QElapsedTimer m_elapsed;
    qint64 m_startMs = 0;
    QTimer m_frames;
    LightField m_field;
    QImage m_image;
    bool m_imageDirty = true;
    int m_frameCount = 0;
};

} // namespace kelvo
