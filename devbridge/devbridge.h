#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
class QHttpServerResponder;
QT_END_NAMESPACE

namespace devbridge {

struct Options {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8643; // 0 = any free port
    QString key;         // required Bearer key
    QString dataDir;     // where state JSON files live; empty = in memory only
    // Pause before each step of a scripted-assistant run (each token, tool event, ...);
    // -1 keeps the human pace. Tests set 0 to 2 so that a whole mission takes a moment.
    int runStepDelayMs = -1;
};

// An injected answer for one method and path. status 0 with delayMs > 0 answers
// normally after the delay; any other status answers with body instead of the route.
struct Fault {
    int status = 0;
    int delayMs = 0;
    QByteArray body;
    QByteArray contentType = "application/json";
};

struct RecordedRequest {
    QByteArray method;
    // Path and query as sent, still percent-encoded. Qt HttpServer parses the target
    // into a QUrl, so an escape of an unreserved character (%41, %7E) arrives decoded
    // and hex digits arrive upper-case; every other escape (%20, %23, %2F, ...) is kept.
    QByteArray rawTarget;
    QString path;                             // decoded, without the query
    QHash<QByteArray, QByteArray> headers;    // lower-case names
    QByteArray body;
};

// The bytes a run's event stream sends instead of the scripted assistant's reply, so
// that a test can cut a line anywhere, send garbage or break the connection.
struct ScriptedStream {
    QList<QByteArray> chunks;    // raw body bytes; each is written as its own HTTP chunk
    int delayMs = 0;             // pause before each chunk
    bool dropConnection = false; // after the last chunk, abort the TCP connection instead of ending the body
};

// What the next run of one mission step does instead of the operator's normal reply.
// Steps: "plan", "researcher", "strategist", "builder", "reviewer", "deliver".
struct MissionStepScript {
    enum class Kind {
        Reply,    // streams `text` as the whole reply (a plan that is not JSON, say)
        Fail,     // a few tokens, then "run.failed" with `text` as the error
        Cancel,   // a few tokens, then "run.cancelled", as when the Core stops the run
        Approval, // asks for approval and waits; any answer lets the normal reply follow
    };
    Kind kind = Kind::Reply;
    QString text;
};

// What a Core run was started with.
struct CoreRunRecord {
    QString id;
    QString input;
    QJsonArray history; // conversation_history as sent
};

class BridgeHttpServer;
class CoreRuns;
class RecognitionPool;
class DocumentLibrary;
class FaultTable;
class Router;
class Store;
struct ApiReply;
struct ApiRequest;
struct SpeechToTextHooks;
class WakeSockets;
enum class WakeClientEvent;

/// The development Bridge: serves the Bridge REST API and the Core run API with demo
/// data and a scripted assistant, checks the Bearer key on every request, records
/// requests and injects faults.
class DevBridge : public QObject
{
    Q_OBJECT
public:
    explicit DevBridge(Options options, QObject *parent = nullptr);
    ~DevBridge() override;

    bool start(); // false and errorString() when it cannot listen
    [[nodiscard]] QString errorString() const;
    [[nodiscard]] quint16 port() const; // the real port after start()
    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:<port>"
    [[nodiscard]] QString key() const;

    // path is the decoded path without query, e.g. "/state" or "/documents/a b.txt/text";
    // "*" as method matches any method. A fault stays until cleared.
    void setFault(const QByteArray &method, const QString &path, Fault fault);
    void clearFaults();

    // The most recent requests (at most maxRecordedRequests), oldest first. Requests to
    // the /_devbridge/ control routes are not recorded.
    [[nodiscard]] QList<RecordedRequest> requests() const;
    void clearRequests();

    static constexpr int maxRecordedRequests = 2000;

    // The Core runs. Each run started takes the oldest queued script: a scripted stream
    // first, else a queued failure, else the scripted assistant answers.
    void queueScriptedStream(ScriptedStream stream); // the next run streams exactly these bytes (FIFO, one per run)
    void failNextRun(QString error);                 // the next run emits one delta, then "run.failed" with error
    void clearScripts(); // mission step scripts too
    [[nodiscard]] QList<CoreRunRecord> coreRuns() const; // oldest first

    // Speech to text: every /stt request answers this text instead of recognising the
    // audio (a malformed form still fails first); none goes back to recognising.
    void forceTranscript(std::optional<QString> text);
    void scriptMissionStep(const QString &step, MissionStepScript script); // FIFO per step, one per run

    // The wake-word socket /wake/ws (wakesocket.h). emitWake sends a wake event, with the
    // command when given, to every client that gave the right key, and says to how many.
    int emitWake(const std::optional<QString> &command = std::nullopt);
    void closeWakeSockets(); // as a Bridge going away would
    [[nodiscard]] int wakeClientCount() const;

signals:
    void requestRecorded(const devbridge::RecordedRequest &request);
    // A run's event stream is over: its body ended, its connection was dropped as
    // scripted, or (clientLeft) its reader went away first.
    void coreStreamClosed(const QString &runId, bool clientLeft);
    // What a wake-socket client did (key accepted or rejected, audio, ...), in order.
    void wakeClientEvent(quint64 client, devbridge::WakeClientEvent event, qint64 bytes);
    // The wake phrase was heard on a wake socket; command is what followed it, maybe empty.
    void wakeHeard(const QString &command);

private:
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    [[nodiscard]] bool isAuthorized(const ApiRequest &request) const;
    ApiReply handleControl(const ApiRequest &request);
    void record(const RecordedRequest &request);

    Options m_options;
    QString m_error;
    std::unique_ptr<BridgeHttpServer> m_server;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<DocumentLibrary> m_documents;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<FaultTable> m_faults;
    std::unique_ptr<SpeechToTextHooks> m_stt;
    // After the server: its workers finish (and their answers are dropped) before the
    // sockets go.
    std::unique_ptr<RecognitionPool> m_recognition;
    std::unique_ptr<WakeSockets> m_wake;
    QList<RecordedRequest> m_requests;
    // Last, so that runs and their open streams go before the server and its sockets.
    std::unique_ptr<CoreRuns> m_core;
};

} // namespace devbridge
