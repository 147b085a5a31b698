#pragma once

#include <QObject>
#include <QTimer>

class QKeyEvent;

namespace kelvo {

/// One key held down, from its real press to its real release, whatever the platform's
/// key repeat sends in between: pairs of release and press, usually flagged as repeats.
/// On X11 the flag is missing when the release is judged before its press has arrived
/// from the server (seen on the first repeat of a hold while the window drew a frame: the
/// press came 70 ms after its release), so a release without the flag waits a moment and
/// is dropped if a press of the key with the same time stamp follows: a repeat's release
/// and press share one.
class KeyHold : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultGraceMs = 80;

    explicit KeyHold(int graceMs = defaultGraceMs, QObject *parent = nullptr);

    /// A press of the key: true only for the press that starts a hold.
    bool press(const QKeyEvent &key);
    /// A release of the key while it is held; released() follows once it proves real.
    void release(const QKeyEvent &key);
    /// The key's release can no longer reach us (the window lost the keyboard): the hold
    /// ends now.
    void cancel();

    [[nodiscard]] bool held() const { return m_held; }

signals:
    /// The hold ended: the key was really let go, or the hold was cancelled.
    void released();

private:
    void end();

    bool m_held = false;
    bool m_confirming = false; // the grace is over; the release counts unless a press was queued
    quint64 m_releasedAt = 0;  // time stamp of the release under judgement
    QTimer m_grace;
};

} // namespace kelvo
