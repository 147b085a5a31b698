#pragma once

#include <QObject>
#include <QTimer>

namespace kelvo::world {

/// Asks for frames at a steady rate. A virtual display has no vsync, so a loop that asks
/// for the next frame after each one would run as fast as the processor allows; the
/// pacer aims at fixed deadlines instead, so whole-millisecond timers still average the
/// exact rate. The deadlines of every pacer in the process lie on one grid of the steady
/// clock: pacers whose rates divide each other fall due together and share one frame
/// instead of each asking for its own.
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

    /// The first beat after `nowMs` on the grid of `periodMs`, counted from the steady
    /// clock's zero.
    [[nodiscard]] static double nextBeat(double nowMs, double periodMs);

signals:
    void frameDue();

private:
    void tick();
    void scheduleAt(double deadline, double now);

    QTimer m_timer;
    double m_period = 1000.0 / 60.0; // ms
    double m_deadline = 0;           // ms on the steady clock
};

} // namespace kelvo::world
