/*
 * Listens to audio from WebSocket clients for the wake phrase and tells the client when it was
 * heard. accept() connects a socket's messages: text goes to onText(), which settles the key, and
 * binary data to onBinary(), which feeds that client's own segmenter and passes finished
 * utterances to listen(). The clients sit in one hash keyed by socket, and drop() takes them out
 * on disconnection. emitWake(), reached through handleWakeControl(), sends the same event without
 * any audio.
 */
#include "wakesocket.h"

#include "apitypes.h"
#include "router.h"
#include "speechrecognizer.h"
#include "wakespotter.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// A command shorter than this after the phrase is a breath, not words.
constexpr qsizetype minCommandSamples = 16000 * 3 / 10;

QString eventText(const QJsonObject &event)
{
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

QJsonObject wakeEvent(const std::optional<QString> &command)
{
    QJsonObject event{{u"event"_s, u"wake"_s}};
    // An empty command is left out, so a client sees the same event whether nothing followed the
    // phrase or nothing was understood.
    if (command && !command->isEmpty())
        event.insert(u"command"_s, *command);
    return event;
}

} // namespace

// State of one connection. It is shared so that a handler's copy keeps it alive when drop() takes
// it out of the hash meanwhile.
struct WakeSockets::Client {
    quint64 id = 0;
    std::unique_ptr<QWebSocket> socket;
    bool authorized = false;
    SpeechSegmenter segmenter;
};

WakeSockets::WakeSockets(KeyCheck checkKey, std::function<QString()> assistantName, QObject *parent)
    : QObject(parent), m_checkKey(std::move(checkKey)), m_assistantName(std::move(assistantName))
{
}

WakeSockets::~WakeSockets()
{
    const auto clients = m_clients;
    for (const auto &client : clients) {
        // Disconnected first, because abort() can emit disconnected, which would call drop() on an
        // object that is being destroyed.
        client->socket->disconnect(this);
        client->socket->abort();
    }
}

bool WakeSockets::isWakeUpgrade(const QHttpServerRequest &request)
{
    if (request.url().path() != u"/wake/ws")
        return false;
    // Header names and the websocket token are compared without regard to case, as HTTP requires.
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("upgrade", Qt::CaseInsensitive) == 0 && value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void WakeSockets::accept(std::unique_ptr<QWebSocket> socket)
{
    if (!socket)
        return;
    auto client = std::make_shared<Client>();
    // Ids count up and are not reused, unlike a socket's address, which a later socket may get
    // again.
    client->id = m_nextId++;
    client->socket = std::move(socket);
    QWebSocket *raw = client->socket.get();
    raw->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    raw->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    m_clients.insert(raw, client);
    // Each handler looks the client up again: an earlier message may have closed it.
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString &text) {
        if (const std::shared_ptr<Client> c = m_clients.value(raw))
            onText(*c, text);
    });
    connect(raw, &QWebSocket::binaryMessageReceived, this, [this, raw](const QByteArray &data) {
        if (const std::shared_ptr<Client> c = m_clients.value(raw))
            onBinary(*c, data);
    });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { drop(raw); });
}

void WakeSockets::onText(Client &client, const QString &text)
{
    if (client.authorized) {
        emit clientEvent(client.id, WakeClientEvent::Ignored, text.toUtf8().size());
        return;
    }
    // The first message decides: the right key, or an error and the door closes.
    const std::optional<QByteArray> key = wakeKeyFromMessage(text);
    // Without a key check installed, no key is accepted.
    if (key && m_checkKey && m_checkKey(*key)) {
        client.authorized = true;
        emit clientEvent(client.id, WakeClientEvent::KeyAccepted, 0);
        return;
    }
    emit clientEvent(client.id, WakeClientEvent::KeyRejected, 0);
    client.socket->sendTextMessage(eventText({{u"event"_s, u"error"_s}, {u"message"_s, u"invalid API key"_s}}));
    client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, u"invalid API key"_s);
}

void WakeSockets::onBinary(Client &client, const QByteArray &data)
{
    if (!client.authorized) {
        // Audio before the key counts as a wrong key.
        onText(client, QString());
        return;
    }
    emit clientEvent(client.id, WakeClientEvent::Audio, data.size());
    const quint64 id = client.id;
    // One message can complete no utterance, one or several.
    const QList<std::vector<qint16>> utterances = client.segmenter.push(data);
    for (const std::vector<qint16> &utterance : utterances) {
        // Recognition takes a while; the client may be gone afterwards.
        std::shared_ptr<Client> alive;
        // Looked up by id before each utterance, since handling the previous one may have let the
        // client go; the shared pointer then holds it through listen().
        for (const auto &c : std::as_const(m_clients))
            if (c->id == id)
                alive = c;
        if (!alive)
            return;
        listen(*alive, utterance);
    }
}

void WakeSockets::listen(Client &client, const std::vector<qint16> &utterance)
{
    // Asked anew for each utterance, so a changed name applies from the next one on.
    const QString name = m_assistantName ? m_assistantName().trimmed() : QString();
    const std::optional<WakeSpotter::Detection> heard = WakeSpotter::instance().find(utterance, name);
    if (!heard)
        return;
    QString command;
    // The limit is 4800 samples, 0.3 s. In an utterance of 32000 samples, a phrase ending at 28000
    // leaves 4000 and no command is tried; one ending at 24000 leaves 8000, which are recognised.
    if (qsizetype(utterance.size()) - heard->endSample >= minCommandSamples) {
        const std::vector<std::int16_t> rest(utterance.begin() + heard->endSample, utterance.end());
        // Only the text is used: if recognition fails, the command stays empty and the wake event
        // still goes out.
        command = SpeechRecognizer::instance().recognize(rest).text.trimmed();
    }
    if (client.socket->state() != QAbstractSocket::ConnectedState)
        return;
    client.socket->sendTextMessage(eventText(wakeEvent(command)));
    emit wakeHeard(command);
}

int WakeSockets::emitWake(const std::optional<QString> &command)
{
    int sent = 0;
    const QString text = eventText(wakeEvent(command));
    // Clients that have not given the key yet are passed over and not counted.
    for (const auto &client : std::as_const(m_clients)) {
        if (client->authorized && client->socket->state() == QAbstractSocket::ConnectedState) {
            client->socket->sendTextMessage(text);
            ++sent;
        }
    }
    return sent;
}

void WakeSockets::closeAll()
{
    // Iterates over a copy, because a socket that disconnects during close() makes drop() remove
    // it from m_clients.
    const auto clients = m_clients;
    for (const auto &client : clients)
        client->socket->close(QWebSocketProtocol::CloseCodeGoingAway, u"closed by the Bridge"_s);
}

void WakeSockets::drop(QWebSocket *socket)
{
    // take() makes a second call for the same socket do nothing.
    const std::shared_ptr<Client> client = m_clients.take(socket);
    if (!client)
        return;
    socket->disconnect(this);
    // Not deleted inside its own signal.
    client->socket.release()->deleteLater();
}

std::optional<QByteArray> wakeKeyFromMessage(const QString &text)
{
    // Text that is not valid JSON gives a null document, which is no object and so yields no key.
    // An empty string as key is still returned, and left for the key check to judge.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonValue key = document.isObject() ? document.object().value(u"key"_s) : QJsonValue();
    if (!key.isString())
        return std::nullopt;
    return key.toString().toUtf8();
}

void registerWakeRoutes(Router &router)
{
    router.add("GET", u"/wake/ws"_s, [](const ApiRequest &) {
        ApiReply reply = ApiReply::error(426, u"this is a WebSocket: connect with an Upgrade request"_s);
        reply.headers.append(std::pair<QByteArray, QByteArray>("Upgrade", "websocket"));
        return reply;
    });
}

std::optional<ApiReply> handleWakeControl(WakeSockets &sockets, const ApiRequest &request)
{
    if (request.path() != u"/_devbridge/wake")
        return std::nullopt;
    if (request.method != "POST")
        return ApiReply::error(405, u"method not allowed"_s);
    std::optional<QString> command;
    // An empty body is allowed and means a wake event without a command; so does a command that is
    // missing or null.
    if (!request.body.trimmed().isEmpty()) {
        const JsonBody body = parseJsonObject(request.body);
        if (body.error)
            return *body.error;
        const QJsonValue value = body.object.value(u"command"_s);
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            return ApiReply::error(400, u"command must be a string"_s);
        if (value.isString())
            command = value.toString();
    }
    // With no authorized client connected this still succeeds, with sent at 0.
    return ApiReply::json(QJsonObject{{u"ok"_s, true}, {u"sent"_s, sockets.emitWake(command)}});
}

} // namespace devbridge
