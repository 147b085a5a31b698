#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace kelvo::world {

/// Asks for frames at a steady rate. A virtual display has no vsync, so a loop that asks
/// for the next frame after each one would run as fast as the processor allows; the
/// pacer aims at fixed deadlines instead, so whole-millisecond timers still average the
/// exact rate.
class FramePacer : public QObject {
    Q_OBJECT

public:
    explicit FramePacer(QObject *parent = nullptr);

    /// Frames per second, 1 to 500; anything else counts as 60. A faster rate takes
    /// effect at once, not after the slower wait still pending.
    void setRate(double hz);
    [[nodiscard]] double rate() const { return 1000.0 / m_period; }
    void start();
    void stop();
    [[nodiscard]] bool isActive() const { return m_timer.isActive(); }

signals:
    void frameDue();

private:
    void tick();
    void scheduleNext();

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_period = 1000.0 / 60.0; // ms
    double m_deadline = 0;           // ms on m_clock
};

} // namespace kelvo::world
