/*
 * Runs the local HTTP server and ties the store, routes, core runs, speech and wake sockets
 * together. start builds the parts, registers the routes and only then listens; each request then
 * passes through handle, which records it, checks the key, and answers with a refusal, a control
 * reply, an injected fault or the route's reply. Tests steer it through the setters here or over
 * HTTP under /_devbridge, and both act on the same objects. Faults and scripts can be set before
 * start, since the objects behind them are created in the constructor.
 */
#include "devbridge.h"

#include "apitypes.h"
#include "bridgeserver.h"
#include "coreruns.h"
#include "demodata.h"
#include "documentlibrary.h"
#include "faulttable.h"
#include "missionassistant.h"
#include "recognitionpool.h"
#include "router.h"
#include "routes.h"
#include "sourceroutes.h"
#include "speechrecognizer.h"
#include "store.h"
#include "wakesocket.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Uploads may be 20 MiB; the multipart framing around them needs a little more. Qt
// HttpServer has already buffered the body by the time we see it, so this only keeps
// oversized bodies away from the handlers.
constexpr qsizetype maxRequestBytes = DocumentLibrary::maxUploadBytes + 1024 * 1024;

// Turns the enumerator name into the usual spelling, so Get becomes GET. handleControl compares
// with upper-case names. A value without a name gives UNKNOWN.
QByteArray methodName(QHttpServerRequest::Method method)
{
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    return key ? QByteArray(key).toUpper() : QByteArray("UNKNOWN");
}

// Header names are case-insensitive in HTTP; lower-case keys let later lookups such as
// "authorization" use one spelling. "Accept: a" and "accept: b" end up as one entry "a, b".
QHash<QByteArray, QByteArray> lowerCaseHeaders(const QHttpServerRequest &request)
{
    QHash<QByteArray, QByteArray> headers;
    for (const auto &[name, value] : request.headers()) {
        const QByteArray key = name.toLower();
        const auto it = headers.find(key);
        if (it == headers.end())
            headers.insert(key, value);
        else
            *it += ", " + value; // repeated headers fold into one list
    }
    return headers;
}

// Compares hashes rather than the keys themselves, so neither the content nor the length
// of the key shows in the time the comparison takes.
bool keysMatch(const QByteArray &given, const QByteArray &expected)
{
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    // Both digests are 32 bytes, so the loop needs no length check. Differences are gathered with
    // OR and there is no early exit, which keeps the number of steps the same wherever the first
    // difference is.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Carries over only the answer; the fault's delay is applied by handle.
ApiReply faultReply(const Fault &fault)
{
    ApiReply reply;
    reply.status = fault.status;
    reply.body = fault.body;
    reply.contentType = fault.contentType;
    return reply;
}

// The body is read as UTF-8, so bytes of a binary upload that are not valid UTF-8 do not survive
// in this listing.
QJsonObject recordedToJson(const RecordedRequest &request)
{
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        // The caller knows the key already; keep it out of test logs all the same.
        const bool secret = it.key() == "authorization";
        headers.insert(QString::fromLatin1(it.key()),
                       secret ? u"<redacted>"_s : QString::fromUtf8(it.value()));
    }
    return {{u"method"_s, QString::fromLatin1(request.method)},
            {u"rawTarget"_s, QString::fromUtf8(request.rawTarget)},
            {u"path"_s, request.path},
            {u"headers"_s, headers},
            {u"body"_s, QString::fromUtf8(request.body)}};
}

} // namespace

// Opens no port and reads no data; that waits for start.
DevBridge::DevBridge(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_faults(std::make_unique<FaultTable>()),
      m_stt(std::make_unique<SpeechToTextHooks>()),
      m_recognition(std::make_unique<RecognitionPool>(RecognitionPool::defaultWorkers(),
                                                      [] { return std::make_unique<SpeechRecognizer>(); })),
      m_core(std::make_unique<CoreRuns>())
{
    connect(m_core.get(), &CoreRuns::streamClosed, this, &DevBridge::coreStreamClosed);
    m_core->setStepDelayMs(m_options.runStepDelayMs);
}

DevBridge::~DevBridge() = default;

// The store, document library, router and server stay in local variables until listening has
// worked. After a failure m_server is still null, so start can be called again, and errorString
// tells the reason.
bool DevBridge::start()
{
    if (m_server) {
        m_error = u"the Bridge is already running"_s;
        return false;
    }
    // An empty key would make keysMatch accept an empty one.
    if (m_options.key.isEmpty()) {
        m_error = u"an API key is required"_s;
        return false;
    }

    auto store = std::make_unique<Store>(m_options.dataDir);
    // open writes its message straight into m_error.
    if (!store->open(QDateTime::currentDateTimeUtc(), &m_error))
        return false;
    auto documents = std::make_unique<DocumentLibrary>(*store);
    auto router = std::make_unique<Router>();
    registerDashboardRoutes(*router, *store);
    registerSourceRoutes(*router, *store);
    registerWorkRoutes(*router, *store);
    registerCatalogRoutes(*router, *store);
    registerKnowledgeRoutes(*router, *store, *documents);
    registerMissionRoutes(*router, *store);
    registerSpeechRoutes(*router);
    registerSttRoutes(*router, *m_stt, *m_recognition);
    registerCoreRunRoutes(*router, *m_core);
    registerWakeRoutes(*router);
    // The function is evaluated when it is called, so a run sees the sources and user name of that
    // moment. The sources pass through publicSources, which keeps header values out of the
    // snapshot.
    m_core->setWorld([store = store.get()] {
        return DemoWorld{stateSnapshot(QDateTime::currentDateTimeUtc(), publicSources(store->array(Collection::Sources))),
                         store->object(Collection::AppConfig).value(u"userName").toString()};
    });

    auto server = std::make_unique<BridgeHttpServer>(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            handle(request, std::move(responder));
        });
    // The wake socket checks the key in its first message, as the Bearer check does.
    m_wake = std::make_unique<WakeSockets>(
        [this](const QByteArray &key) { return keysMatch(key, m_options.key.toUtf8()); },
        [store = store.get()] { return store->object(Collection::AppConfig).value(u"assistantName").toString(); });
    connect(m_wake.get(), &WakeSockets::clientEvent, this, &DevBridge::wakeClientEvent);
    connect(m_wake.get(), &WakeSockets::wakeHeard, this, &DevBridge::wakeHeard);
    server->setUpgradeFilter(&WakeSockets::isWakeUpgrade);
    // Several connections may be waiting when the signal arrives, so the loop accepts until none
    // is left.
    connect(server.get(), &QAbstractHttpServer::newWebSocketConnection, m_wake.get(),
            [server = server.get(), wake = m_wake.get()] {
                while (server->hasPendingWebSocketConnections())
                    wake->accept(server->nextPendingWebSocketConnection());
            });
    // Our own QTcpServer, because QAbstractHttpServer::listen() does not say why it failed.
    auto *tcpServer = new QTcpServer(server.get());
    // On failure the return destroys the local server and, as its child, this QTcpServer. The
    // error text is therefore read before returning.
    if (!tcpServer->listen(m_options.address, m_options.port)) {
        m_error = u"cannot listen on %1 port %2: %3"_s.arg(m_options.address.toString())
                      .arg(m_options.port)
                      .arg(tcpServer->errorString());
        return false;
    }
    server->bind(tcpServer);

    // Moving a unique_ptr hands over ownership but leaves the object where it is, so the
    // references and raw pointers taken above by the routes and lambdas stay valid.
    m_store = std::move(store);
    m_documents = std::move(documents);
    m_router = std::move(router);
    m_server = std::move(server);
    // Drops the message of an earlier failed attempt.
    m_error.clear();
    return true;
}

QString DevBridge::errorString() const
{
    return m_error;
}

// Asks the listening socket rather than the options, so with port 0 in the options the port picked
// by the system is returned. Gives 0 while the server is not running.
quint16 DevBridge::port() const
{
    if (!m_server || m_server->servers().isEmpty())
        return 0;
    return m_server->servers().constFirst()->serverPort();
}

// A wildcard address is for listening, not for connecting, so the loopback address of the same
// family is given instead. IPv6 addresses get brackets, as their colons would otherwise run into
// the port. Call it after start; before that the port part is 0.
QString DevBridge::baseUrl() const
{
    const QHostAddress &address = m_options.address;
    QString host;
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4)
        host = u"127.0.0.1"_s;
    else if (address == QHostAddress::AnyIPv6)
        host = u"[::1]"_s;
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + address.toString() + u']';
    else
        host = address.toString();
    return u"http://%1:%2"_s.arg(host).arg(port());
}

QString DevBridge::key() const
{
    return m_options.key;
}

// Takes effect from the next request that handle looks up. A fault with status 0 only delays the
// normal answer.
void DevBridge::setFault(const QByteArray &method, const QString &path, Fault fault)
{
    m_faults->set(method, path, fault);
}

void DevBridge::clearFaults()
{
    m_faults->clear();
}

QList<RecordedRequest> DevBridge::requests() const
{
    return m_requests;
}

void DevBridge::clearRequests()
{
    m_requests.clear();
}

void DevBridge::queueScriptedStream(ScriptedStream stream)
{
    m_core->queueScriptedStream(std::move(stream));
}

void DevBridge::failNextRun(QString error)
{
    m_core->failNextRun(std::move(error));
}

void DevBridge::clearScripts()
{
    m_core->clearScripts();
}

QList<CoreRunRecord> DevBridge::coreRuns() const
{
    return m_core->records();
}

// The speech routes registered in start and the control handler use this same m_stt object.
void DevBridge::forceTranscript(std::optional<QString> text)
{
    m_stt->forcedTranscript = std::move(text);
}

void DevBridge::scriptMissionStep(const QString &step, MissionStepScript script)
{
    m_core->missions().queue(step, std::move(script));
}

// The wake sockets are created in start, so before that the result is 0.
int DevBridge::emitWake(const std::optional<QString> &command)
{
    return m_wake ? m_wake->emitWake(command) : 0;
}

void DevBridge::closeWakeSockets()
{
    if (m_wake)
        m_wake->closeAll();
}

int DevBridge::wakeClientCount() const
{
    return m_wake ? m_wake->clientCount() : 0;
}

void DevBridge::record(const RecordedRequest &request)
{
    // Drops the oldest entry once the limit is reached, so a long session keeps only the latest
    // requests.
    if (m_requests.size() >= maxRecordedRequests)
        m_requests.removeFirst();
    m_requests.append(request);
    // Emitted after the append, so a listener that calls requests() finds the new entry there.
    emit requestRecorded(request);
}

bool DevBridge::isAuthorized(const ApiRequest &request) const
{
    const QByteArray header = request.headers.value("authorization");
    // The scheme is compared without regard to case: for "BEARER abc" the first seven characters
    // match and mid(7) leaves "abc". A missing header is empty and is refused.
    if (!header.left(7).toLower().startsWith("bearer "))
        return false;
    return keysMatch(header.mid(7).trimmed(), m_options.key.toUtf8());
}

// Requests other than control calls are recorded before the key is checked, so refused and
// oversized ones show up in the record too.
void DevBridge::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QUrl url = request.url();
    // QHttpServerRequest keeps the target in a QUrl; its fully encoded path still holds
    // every escape that matters (%20, %23, %2F), so splitting it before decoding keeps
    // an encoded "/" inside its segment.
    const QByteArray encodedPath = url.path(QUrl::FullyEncoded).toUtf8();

    ApiRequest api;
    api.method = methodName(request.method());
    api.segments = decodedSegments(encodedPath);
    api.query = request.query();
    api.headers = lowerCaseHeaders(request);
    api.body = request.body();

    // value(0) gives an empty string for a path without segments, where at(0) would be out of
    // range. Control calls are not recorded, so reading the record does not add to it.
    const bool isControl = api.segments.value(0) == u"_devbridge";
    if (!isControl) {
        RecordedRequest recorded;
        recorded.method = api.method;
        recorded.rawTarget = encodedPath;
        if (url.hasQuery())
            recorded.rawTarget += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        recorded.path = api.path();
        recorded.headers = api.headers;
        recorded.body = api.body;
        record(recorded);
    }

    // What to answer: a refusal, a control answer or an injected fault are known now;
    // otherwise the route answers.
    std::optional<ApiReply> fixedReply;
    int delayMs = 0;
    // The order decides which answer wins. The key comes first and also guards the control paths.
    // Control calls are answered before faults are looked up, so an injected fault cannot block
    // the call that clears it. An oversized body gets 413 even where a fault is set.
    if (!isAuthorized(api)) {
        fixedReply = ApiReply::error(401, u"invalid API key"_s);
    } else if (isControl) {
        fixedReply = handleControl(api);
    } else if (api.body.size() > maxRequestBytes) {
        // A body of exactly the limit is accepted. With uploads of 20 MiB the message says 21 MiB,
        // because the framing allowance is included.
        fixedReply = ApiReply::error(413, u"the request body is larger than %1 MiB"_s.arg(maxRequestBytes / (1024 * 1024)));
    } else if (const std::optional<Fault> fault = m_faults->find(api.method, api.path())) {
        // Delay and status are independent: status 0 with 500 ms sends the route's own answer
        // after half a second, while status 503 with no delay answers at once.
        delayMs = fault->delayMs;
        if (fault->status != 0)
            fixedReply = faultReply(*fault);
    }

    if (delayMs <= 0) {
        // The router is called only when there is no fixed reply, so a refused request does not
        // reach a handler or change the store.
        writeReply(responder, fixedReply ? *fixedReply : m_router->dispatch(api));
        return;
    }

    // A delayed answer keeps the responder; a normal reply is computed only when the
    // delay is over, as a slow server would.
    auto delayed = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The QPointer becomes null when the socket is destroyed, so the timer can tell that without
    // touching a dead object.
    const QPointer<QTcpSocket> socket = delayed->socket();
    // Passing this as the context cancels the call if the bridge is destroyed first. The parsed
    // request is captured by copy, because the QHttpServerRequest is only a reference that belongs
    // to the caller.
    QTimer::singleShot(delayMs, this, [this, delayed, socket, api, fixedReply] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return; // the client went away meanwhile
        writeReply(*delayed, fixedReply ? *fixedReply : m_router->dispatch(api));
    });
}

// The first two paths are handled here; for others the helpers are asked in turn, and the first
// that returns a reply wins. A path nobody takes gives 404. The 405 at the end is reached only for
// the faults and requests paths with a method they do not support, such as GET on faults.
ApiReply DevBridge::handleControl(const ApiRequest &request)
{
    const QString path = request.path();
    if (path == u"/_devbridge/faults") {
        if (request.method == "POST")
            return m_faults->setFromJson(request.body);
        if (request.method == "DELETE") {
            clearFaults();
            return ApiReply::ok();
        }
    } else if (path == u"/_devbridge/requests") {
        if (request.method == "GET") {
            QJsonArray list;
            for (const RecordedRequest &recorded : std::as_const(m_requests))
                list.append(recordedToJson(recorded));
            return ApiReply::json(list);
        }
        if (request.method == "DELETE") {
            clearRequests();
            return ApiReply::ok();
        }
    } else if (std::optional<ApiReply> reply = handleCoreControl(*m_core, request)) {
        // An empty optional means the helper has no answer for this request, so the next one is
        // tried.
        return *reply;
    } else if (std::optional<ApiReply> reply = m_wake ? handleWakeControl(*m_wake, request) : std::nullopt) {
        return *reply;
    } else if (std::optional<ApiReply> reply = handleSttControl(*m_stt, request)) {
        return *reply;
    } else if (std::optional<ApiReply> reply = handleMissionControl(m_core->missions(), request)) {
        return *reply;
    } else {
        return ApiReply::error(404, u"not found"_s);
    }
    return ApiReply::error(405, u"method not allowed"_s);
}

} // namespace devbridge
