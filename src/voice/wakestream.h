#pragma once

#include "audio/blocksource.h"
#include "result.h"
#include "settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QWebSocket;
QT_END_NAMESPACE

namespace kelvo {

/// What the owner of a running wake stream can do with it.
class WakeStreamHandle {
public:
    virtual ~WakeStreamHandle() = default;
    virtual void pause(bool paused) = 0;
    virtual void stop() = 0;
};

/// Streams the microphone, reduced to 16 kHz mono 16-bit PCM, to the Bridge's wake-word
/// socket and reports the wake events it sends back. Reconnects by itself after every
/// close until stop(); a stopped stream is never restarted.
class WakeStream : public QObject, public WakeStreamHandle {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString &command)> onWake; ///< command may be empty
        std::function<void(const QString &status)> onStatus;
        std::function<void(double level)> onLevel;          ///< every block's RMS
    };

    static constexpr int reconnectDelayMs = 3000;

    /// Opens the capture (settings.micId, exactly, when set) and connects. Fails with the
    /// capture's message when the microphone or its processing cannot be opened.
    static Result<std::unique_ptr<WakeStream>> start(const Settings &settings, Callbacks callbacks,
                                                     const BlockSourceFactory &openCapture,
                                                     int reconnectDelay = reconnectDelayMs);
    ~WakeStream() override;

    /// While paused, blocks still report their level but are not sent, and wake events
    /// are ignored (and not remembered).
    void pause(bool paused) override { m_paused = paused; }
    /// Closes the socket, releases the microphone; no reconnect afterwards.
    void stop() override;

    [[nodiscard]] bool isPaused() const { return m_paused; }
    [[nodiscard]] bool isStopped() const { return m_stopped; }
    [[nodiscard]] bool capturing() const { return m_capture != nullptr; }

    /// The Bridge base URL with "http" turned into "ws" (https into wss), + "/wake/ws".
    [[nodiscard]] static QUrl socketUrl(const Settings &settings);

    /// Sockets opened so far, the first one included.
    [[nodiscard]] int connectAttempts() const { return m_attempts; }

private:
    WakeStream(const Settings &settings, Callbacks callbacks, std::unique_ptr<BlockSource> capture,
               int reconnectDelay);

    void connectSocket();
    void onOpened();
    void onClosed(QWebSocket *socket);
    void onText(const QString &text);
    void onBlock(const QList<float> &block);
    void report(const QString &status);

    QUrl m_url;
    QString m_key;
    Callbacks m_callbacks;
    std::unique_ptr<BlockSource> m_capture;
    QPointer<QWebSocket> m_socket;
    bool m_keySent = false; // on m_socket: audio only ever follows the key
    QTimer m_reconnect;
    bool m_paused = false;
    bool m_stopped = false;
    int m_attempts = 0;
};

} // namespace kelvo
