/*
 * Streams microphone blocks over a WebSocket and passes the wake events that come back to
 * callbacks. start() opens the capture first, then connects; each new connection sends the key
 * before audio may flow. A lost connection is retried after a delay for as long as stop() has not
 * been called, while the capture keeps running across the gaps. Blocks that arrive without a ready
 * connection are lost to the server but still yield a level.
 */
#include "wakestream.h"

#include "audio/pcmblock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <span>

namespace kelvo {

Result<std::unique_ptr<WakeStream>> WakeStream::start(const Settings &settings, Callbacks callbacks,
                                                      const BlockSourceFactory &openCapture, int reconnectDelay)
{
    if (!openCapture)
        return Result<std::unique_ptr<WakeStream>>::failure(QStringLiteral("no microphone available"));
    // The capture comes before the socket, so a microphone that cannot be opened returns its error
    // without any connection attempt.
    Result<std::unique_ptr<BlockSource>> capture = openCapture(settings.micId);
    if (!capture.ok())
        return capture.error();
    std::unique_ptr<WakeStream> stream(
        new WakeStream(settings, std::move(callbacks), std::move(capture).value(), reconnectDelay));
    stream->connectSocket();
    return stream;
}

WakeStream::WakeStream(const Settings &settings, Callbacks callbacks, std::unique_ptr<BlockSource> capture,
                       int reconnectDelay)
    : m_url(socketUrl(settings)), m_key(settings.apiKey), m_callbacks(std::move(callbacks)),
      m_capture(std::move(capture))
{
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(reconnectDelay);
    connect(&m_reconnect, &QTimer::timeout, this, &WakeStream::connectSocket);
    connect(m_capture.get(), &BlockSource::blockReady, this, &WakeStream::onBlock);
    connect(m_capture.get(), &BlockSource::failed, this,
            [this](const QString &message) { report(QStringLiteral("wake: ") + message); });
}

WakeStream::~WakeStream()
{
    // Quietly: whoever destroys the stream has stopped listening to it.
    m_callbacks = {};
    stop();
}

QUrl WakeStream::socketUrl(const Settings &settings)
{
    QString base = bridgeBaseUrl(settings);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Replacing just the first four letters covers both schemes: "http" becomes "ws" and "https"
    // becomes "wss".
    if (base.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        base.replace(0, 4, QStringLiteral("ws"));
    return QUrl(base + QStringLiteral("/wake/ws"));
}

void WakeStream::stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit stop().
    if (m_stopped)
        return;
    m_stopped = true;
    m_reconnect.stop();
    if (QWebSocket *socket = m_socket.data()) {
        // Forgetting and disconnecting the socket before close() keeps its state change from
        // reaching onClosed(), which would report the loss a second time.
        m_socket.clear();
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
        report(QStringLiteral("wake connection lost"));
    }
    // Releases the microphone and closes the audio processing with it.
    m_capture.reset();
}

void WakeStream::connectSocket()
{
    if (m_stopped)
        return;
    ++m_attempts;
    // Holds audio back until onOpened() has sent the key on this new socket.
    m_keySent = false;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, &WakeStream::onOpened);
    connect(socket, &QWebSocket::textMessageReceived, this, &WakeStream::onText);
    // Errors need no handling of their own: every failure ends in the unconnected state,
    // and that is where the reconnect starts, exactly once per socket.
    connect(socket, &QWebSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onClosed(socket);
    });
    socket->open(m_url);
}

void WakeStream::onOpened()
{
    if (!m_socket)
        return;
    const QJsonObject keyMessage{{QStringLiteral("key"), m_key}};
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(keyMessage).toJson(QJsonDocument::Compact)));
    m_keySent = true;
    report(QStringLiteral("listening for wake word"));
}

void WakeStream::onClosed(QWebSocket *socket)
{
    // Ignores a socket that is no longer the current one, so it can neither clear its successor
    // nor start another reconnect.
    if (socket != m_socket.data())
        return;
    m_socket.clear();
    m_keySent = false;
    socket->disconnect(this);
    // Deletion is deferred because this runs inside a signal of that very socket.
    socket->deleteLater();
    report(QStringLiteral("wake connection lost"));
    // Tested after the report, since the status callback may itself have called stop().
    if (!m_stopped)
        m_reconnect.start();
}

void WakeStream::onText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Anything but a JSON object is dropped without a report, and the connection stays open.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString event = message.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("wake")) {
        // While paused a wake event is discarded, not kept for later; without a "command" string
        // the callback gets an empty one.
        if (!m_paused && m_callbacks.onWake)
            m_callbacks.onWake(message.value(QStringLiteral("command")).toString());
    } else if (event == QLatin1String("error")) {
        report(QStringLiteral("wake: ") + message.value(QStringLiteral("message")).toString());
    }
}

void WakeStream::onBlock(const QList<float> &block)
{
    const std::span<const float> samples(block.constData(), size_t(block.size()));
    // The level is reported before the checks below, so it keeps coming while paused or
    // disconnected.
    if (m_callbacks.onLevel)
        m_callbacks.onLevel(pcmblock::level(samples));
    // An open connection is not enough: the key has to be the first message, so blocks wait for
    // m_keySent too.
    if (m_paused || !m_socket || !m_keySent || m_socket->state() != QAbstractSocket::ConnectedState)
        return; // dropped, never queued
    m_socket->sendBinaryMessage(pcmblock::downsample(samples, m_capture->sampleRate()));
}

void WakeStream::report(const QString &status)
{
    if (m_callbacks.onStatus)
        m_callbacks.onStatus(status);
}

} // namespace kelvo
