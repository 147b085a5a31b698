#pragma once

#include "speechsegmenter.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
class QWebSocket;
QT_END_NAMESPACE

namespace devbridge {

struct ApiReply;
struct ApiRequest;
class Router;

/// What a wake-socket client did, for tests that watch the protocol (never the key itself).
enum class WakeClientEvent {
    KeyAccepted,
    KeyRejected,
    Audio,       // one binary message of 16 kHz PCM
    Ignored,     // a text message after the key
};

/// The wake-word socket `/wake/ws`: the first message must be the JSON object `key` with
/// the API key, then 16 kHz mono 16-bit PCM arrives as binary messages. When "Hey " and
/// the assistant's name is heard, the client gets {"event":"wake"} with the `command`
/// spoken after it, if any. A wrong key gets {"event":"error"} and the socket closes.
class WakeSockets : public QObject {
    Q_OBJECT
public:
    using KeyCheck = std::function<bool(const QByteArray &key)>;

    /// Largest message a client may send; one block of audio is about 3 KB.
    static constexpr qint64 maxMessageBytes = 256 * 1024;

    WakeSockets(KeyCheck checkKey, std::function<QString()> assistantName, QObject *parent = nullptr);
    ~WakeSockets() override;

    /// Takes over a socket the server has upgraded.
    void accept(std::unique_ptr<QWebSocket> socket);

    /// Sends a wake event (with command when given) to every client that has given the
    /// right key; returns how many got it.
    int emitWake(const std::optional<QString> &command);
    /// Closes every client socket, as a Bridge going away would.
    void closeAll();
    [[nodiscard]] int clientCount() const { return int(m_clients.size()); }

    /// Whether the server should hand this upgrade request to us.
    [[nodiscard]] static bool isWakeUpgrade(const QHttpServerRequest &request);

signals:
    void clientEvent(quint64 client, devbridge::WakeClientEvent event, qint64 bytes);
    /// A wake event went out because the phrase was heard (not for emitWake()).
    void wakeHeard(const QString &command);

private:
    struct Client;
    void onText(Client &client, const QString &text);
    void onBinary(Client &client, const QByteArray &data);
    void listen(Client &client, const std::vector<qint16> &utterance);
    void drop(QWebSocket *socket);

    KeyCheck m_checkKey;
    std::function<QString()> m_assistantName;
    QHash<QWebSocket *, std::shared_ptr<Client>> m_clients;
    quint64 m_nextId = 1;
};

/// The key in a client's first message, when that is a JSON object whose `key` is a string.
[[nodiscard]] std::optional<QByteArray> wakeKeyFromMessage(const QString &text);

/// GET /wake/ws without an upgrade: 426.
void registerWakeRoutes(Router &router);
/// POST /_devbridge/wake {"command": "..."}: a wake event to every client; nothing for other paths.
std::optional<ApiReply> handleWakeControl(WakeSockets &sockets, const ApiRequest &request);

} // namespace devbridge
