#pragma once

#include "settings.h"
#include "wakestream.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>

#include <functional>
#include <memory>

namespace kelvo {

class StatusLine;

/// Decides when the wake-word stream runs: while the wake word is on and the client is
/// connected, started afresh after every change of the key, the addresses, the switch or
/// the connection. Owns the wake status that the wake-word pill shows, and hands every
/// wake to the hands-free turn.
class WakeWordController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString wakeStatus READ wakeStatus NOTIFY wakeStatusChanged)

public:
    /// Starts a stream with these settings and callbacks; may complete later.
    using StreamStarter = std::function<QCoro::Task<Result<std::unique_ptr<WakeStreamHandle>>>(
        Settings settings, WakeStream::Callbacks callbacks)>;

    struct Services {
        std::function<Settings()> settings;
        StreamStarter startStream;
        std::function<void(double level)> onLevel; ///< the LevelMeter's feedMic
        StatusLine *statusLine = nullptr;          ///< also told when a stream cannot start
    };

    explicit WakeWordController(Services services, QObject *parent = nullptr);
    ~WakeWordController() override;

    /// The real streams: the echo-cancelled microphone of WakeMicrophone.
    static StreamStarter microphoneStarter(BlockSourceFactory openCapture);

    /// The hands-free turn (runHandsFreeTurn): called with the command heard after the
    /// wake phrase, possibly empty.
    void setWakeHandler(std::function<void(const QString &command)> onWake) { m_onWake = std::move(onWake); }

    /// Reacts to an edit of the Settings record; only the fields the stream depends on count.
    void settingsChanged(const Settings &before, const Settings &after);
    /// Reacts to the connection flag; only a change counts.
    void setConnected(bool connected);
    /// Stops and forgets the running stream and starts the next one if it should run.
    void restart();

    /// Around a hands-free turn. Remembered, so a stream restarted during the turn starts
    /// paused too.
    void pause(bool paused);

    [[nodiscard]] QString wakeStatus() const { return m_status; }
    [[nodiscard]] bool running() const { return m_stream != nullptr; }
    [[nodiscard]] bool paused() const { return m_paused; }

signals:
    void wakeStatusChanged();

private:
    QCoro::Task<> startStream(int generation, Settings settings);
    void setStatus(const QString &status);
    void stopStream();

    Services m_services;
    std::function<void(const QString &)> m_onWake;
    std::unique_ptr<WakeStreamHandle> m_stream;
    QString m_status;
    bool m_connected = false;
    bool m_paused = false;
    int m_generation = 0; // raised by every restart; a start of an older one is stale
};

} // namespace kelvo
