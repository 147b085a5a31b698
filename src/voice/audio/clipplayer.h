#pragma once

#include <QObject>

namespace kelvo {

/// Plays one speech clip, once. A player finishes exactly once: when the clip has been
/// heard to its end, when it cannot be played (that counts as ended), or when it is
/// paused. The speech queue drives the real player; tests drive a fake one.
class ClipPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Starts playback. A clip that cannot be played finishes instead of reporting.
    virtual void play() = 0;
    /// Silences the clip at once; the player is finished afterwards.
    virtual void pause() = 0;
    /// How far the listener has heard the clip, in milliseconds.
    [[nodiscard]] virtual double positionMs() const = 0;

    [[nodiscard]] bool isFinished() const { return m_finished; }

signals:
    /// Ended, failed or paused; emitted once.
    void finished();

protected:
    void finish();

private:
    bool m_finished = false;
};

} // namespace kelvo
