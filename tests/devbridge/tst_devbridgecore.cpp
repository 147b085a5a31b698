// The Core run API of the development Bridge over a real socket: runs are started with
// QNetworkAccessManager and their event streams read as they arrive, as the client does.

#include "devbridge.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using devbridge::DevBridge;
using devbridge::ScriptedStream;

namespace {

// init() gives this key to the bridge, and request() and readRaw() send it as the Bearer token. It
// is plain ASCII, so fromLatin1() and the raw header carry the same bytes.
constexpr auto testKey = "core-test-key-0123456789";
// Only an upper limit: the waits return as soon as their condition holds, so a passing test does
// not spend this time.
constexpr int patienceMs = 20'000; // how long to wait for a stream before giving up

struct HttpReply {
    // Stays 0 when no HTTP status was received, because the missing attribute converts to 0. A
    // status check then fails with a visible 0.
    int status = 0;
    QByteArray body;

    // A body that is not JSON, or is a JSON list, gives an empty object. Lookups on it yield empty
    // values, so a test fails in its comparison and needs no parse check of its own.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

/// One event as it arrived: its JSON and the number of the read that brought it.
struct ArrivedEvent {
    QJsonObject json;
    // Counted from 1, as consume() raises its counter before it parses. Two events with the same
    // number came out of one readAll(), so different numbers prove that they arrived apart.
    int read = 0;
    bool bodyEnded = false; // the reply had already finished when the event was parsed

    [[nodiscard]] QString name() const { return json.value(u"event").toString(); }
};

/// Reads a run's event stream as it comes, the way the client does: line by line, each
/// "data:" line on its own.
class EventReader : public QObject
{
public:
    // The request goes out here. The reply reports only through the event loop, so connecting
    // after get() loses no signal. Both connections use lambdas, which is why this class needs no
    // Q_OBJECT.
    EventReader(QNetworkAccessManager &network, const QNetworkRequest &request)
        : m_reply(network.get(request))
    {
        // The reply starts as a child of the network manager. Reparenting it ties its life to this
        // reader, so dropping the reader also drops the reply and no separate delete is needed.
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { consume(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            // Bytes still buffered are read before the flag is set, so a test woken by the end of
            // the stream finds the event list complete.
            consume();
            finishedAtRead = reads;
            finished = true;
        });
    }

    QNetworkReply *reply() const { return m_reply; }
    [[nodiscard]] int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    [[nodiscard]] QStringList names() const
    {
        QStringList list;
        for (const ArrivedEvent &event : events)
            list.append(event.name());
        return list;
    }

    // Returns the first match at or after the given index, or -1. The tests use that -1 directly
    // in their order checks.
    [[nodiscard]] int indexOf(const QString &name, int from = 0) const
    {
        for (int i = from; i < events.size(); ++i) {
            if (events.at(i).name() == name)
                return i;
        }
        return -1;
    }

    // Joins the text pieces in order of arrival. The tests compare the result with the output of
    // the closing event, which shows that no piece was lost, doubled or swapped.
    [[nodiscard]] QString deltas() const
    {
        QString text;
        for (const ArrivedEvent &event : events) {
            if (event.name() == u"message.delta")
                text += event.json.value(u"delta").toString();
        }
        return text;
    }

    // Waits until an event of this name has arrived (or the body ends without it).
    bool waitFor(const QString &name)
    {
        // The end of the stream also stops the wait, so a run that never sends the event fails at
        // once and not after the full 20 seconds. The second lookup then tells the two outcomes
        // apart. qWaitFor() runs the event loop, which lets consume() work meanwhile.
        return QTest::qWaitFor([&] { return indexOf(name) >= 0 || finished; }, patienceMs) && indexOf(name) >= 0;
    }

    // True also for a stream that broke off, since finished is emitted after errors too. Callers
    // that care how it ended must look at reply()->error().
    bool waitForEnd() { return QTest::qWaitFor([&] { return finished; }, patienceMs); }

    QList<ArrivedEvent> events;
    // Each byte as received, including lines that gave no event, so a test can compare the stream
    // with its script.
    QByteArray body;
    int reads = 0;
    int finishedAtRead = -1;
    bool finished = false;

private:
    void consume()
    {
        // abort() makes the reply emit finished, which leads back here with the device closed.
        if (!m_reply->isOpen())
            return; // aborted by the test
        const QByteArray bytes = m_reply->readAll();
        // The call from the finished handler often finds nothing left. Returning early keeps an
        // empty read from raising the read number.
        if (bytes.isEmpty())
            return;
        ++reads;
        body += bytes;
        // Holds the tail of a line whose end has not come yet. It is kept as bytes and decoded
        // only when the line is whole, so a character cut between two reads is joined again first.
        m_pending += bytes;
        qsizetype end;
        // Takes out complete lines only. With "data: {}\nda" pending, the first pass handles
        // "data: {}" and leaves "da" for the next read.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            // Trimming also removes a carriage return, so lines ending in CRLF and in LF are read
            // alike.
            const QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (!line.startsWith("data:"))
                continue;
            // Skips the five characters of "data:"; the second trim makes the space after the
            // colon optional.
            const QJsonDocument document = QJsonDocument::fromJson(line.mid(5).trimmed());
            // Data that is not a JSON object is passed over without an event. A test that needs to
            // see such data must look at the body.
            if (document.isObject())
                events.append({document.object(), reads, finished});
        }
    }

    QNetworkReply *m_reply;
    QByteArray m_pending;
};

/// What a raw HTTP client sees of a chunked body: each chunk as it was framed, and
/// whether the terminating empty chunk came.
struct ChunkedBody {
    QByteArray head;
    // The chunk contents without their size lines and closing CRLF, in the order sent.
    QList<QByteArray> chunks;
    // When this and the next flag are both false, the body is simply incomplete: more may follow,
    // or the connection broke off.
    bool terminated = false;
    bool malformed = false;
};

// Parses from the start on each call and keeps no state, so readRaw() can call it again as its
// buffer grows. After the head, "5\r\nhello\r\n0\r\n\r\n" gives the one chunk "hello" and sets
// terminated.
ChunkedBody parseChunked(const QByteArray &received)
{
    ChunkedBody result;
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return result;
    result.head = received.left(headEnd);
    // Steps over the four bytes of the blank line that ends the head.
    qsizetype at = headEnd + 4;
    while (at < received.size()) {
        const qsizetype lineEnd = received.indexOf("\r\n", at);
        if (lineEnd < 0)
            break;
        bool ok = false;
        // Chunk sizes are hexadecimal: "1a" announces 26 bytes. Anything else on the size line,
        // even an extension after a semicolon, fails the conversion and counts as malformed.
        const qsizetype size = received.mid(at, lineEnd - at).toLongLong(&ok, 16);
        if (!ok) {
            result.malformed = true;
            break;
        }
        if (size == 0) {
            // The empty chunk counts as the end only once its own closing CRLF is there. If just
            // "0\r\n" has arrived, the flag stays false and a later call with more bytes decides.
            result.terminated = received.mid(lineEnd + 2, 2) == "\r\n";
            break;
        }
        // A chunk needs its size line, that line's CRLF, the data and a last CRLF. For
        // "5\r\nhello\r\n" the line ends at 1, so 1 + 2 + 5 + 2 = 10 bytes must be there before
        // the chunk is taken.
        if (received.size() < lineEnd + 2 + size + 2)
            break; // not all of it yet
        // The data must be followed directly by CRLF. If it is not, the announced size was wrong
        // and the next size line could not be found.
        if (received.mid(lineEnd + 2 + size, 2) != "\r\n") {
            result.malformed = true;
            break;
        }
        result.chunks.append(received.mid(lineEnd + 2, size));
        at = lineEnd + 2 + size + 2;
    }
    return result;
}

// The argument goes into the JSON string without escaping, so quotes and backslashes must already
// be escaped by the caller. The blank line at the end closes the event.
QByteArray deltaLine(const QByteArray &deltaJsonText)
{
    return R"(data: {"event":"message.delta","delta":")" + deltaJsonText + "\"}\n\n";
}

} // namespace

// Each test, and each data row, runs against a bridge of its own, so scripts, faults and recorded
// runs never carry over. A typical test calls startRun(), passes the id to openEvents(), waits for
// an event or the end, and then checks names, text and transport error. answer() and stop() act on
// a run while its reader is still open. The tests steer the bridge either directly through its
// methods or through its /_devbridge routes, often with both as data rows.
class TestDevBridgeCore : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager m_network;
    // Set by init() and emptied by cleanup(). The helpers below dereference it unchecked, so they
    // may be used only inside a test.
    std::unique_ptr<DevBridge> m_bridge;

    // Without the key the Authorization header is left out entirely; the rest of the request stays
    // the same, so a refusal can only come from the missing key.
    QNetworkRequest request(const QString &target, bool withKey = true) const
    {
        QNetworkRequest request(QUrl(m_bridge->baseUrl() + target));
        if (withKey)
            request.setRawHeader("Authorization", "Bearer "_ba + testKey);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return request;
    }

    // Looks synchronous to the test but runs an event loop inside, so open EventReaders go on
    // receiving during the call. Events may therefore have been added by the time it returns.
    HttpReply send(const QByteArray &method, const QString &target, const QByteArray &body = {},
                   bool withKey = true)
    {
        QNetworkReply *reply = m_network.sendCustomRequest(request(target, withKey), method, body);
        // A reply that has already finished will not emit the signal again, and the loop would
        // then wait forever.
        if (!reply->isFinished()) {
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The body is copied out before the reply is scheduled for deletion.
        HttpReply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return result;
    }

    // Only creates the run; its events are read through openEvents(). On a refusal it warns and
    // returns an empty id, because the QtTest check macros return without a value and cannot be
    // used in a function that has to return one.
    QString startRun(const QString &input, const QJsonArray &history = {})
    {
        const QJsonObject body{{u"input"_s, input}, {u"conversation_history"_s, history}};
        const HttpReply reply = send("POST", u"/core/v1/runs"_s, QJsonDocument(body).toJson());
        if (reply.status != 200)
            qWarning("starting a run answered %d: %s", reply.status, reply.body.constData());
        return reply.json().value(u"run_id").toString();
    }

    // The returned reader owns the connection. It must stay in scope as long as the stream should
    // stay open.
    std::unique_ptr<EventReader> openEvents(const QString &runId)
    {
        QNetworkRequest events = request(u"/core/v1/runs/%1/events"_s.arg(runId));
        events.setRawHeader("Accept", "text/event-stream");
        return std::make_unique<EventReader>(m_network, events);
    }

    // The choice is passed on unchecked, and the caller judges the status: 200 for an accepted
    // answer, 409 when no question is open.
    HttpReply answer(const QString &runId, const QString &choice)
    {
        return send("POST", u"/core/v1/runs/%1/approval"_s.arg(runId),
                    QJsonDocument(QJsonObject{{u"choice"_s, choice}}).toJson());
    }

    HttpReply stop(const QString &runId) { return send("POST", u"/core/v1/runs/%1/stop"_s.arg(runId), "{}"); }

    // The whole body of a run's events as a raw client receives it, framing and all.
    ChunkedBody readRaw(const QString &runId, bool *connectionClosed)
    {
        // A plain socket is needed here because QNetworkAccessManager removes the chunk framing
        // and hands over only the joined body.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_bridge->port());
        // Written without waiting for the connection: the socket buffers the request and sends it
        // once connected.
        socket.write("GET /core/v1/runs/" + runId.toLatin1() + "/events HTTP/1.1\r\nHost: localhost\r\n"
                     "Authorization: Bearer " + testKey + "\r\nAccept: text/event-stream\r\n\r\n");
        QByteArray received;
        ChunkedBody body;
        // Whatever came by then is checked by the caller.
        (void)QTest::qWaitFor([&] {
            // Three things end the wait: the closing chunk, broken framing or a closed connection.
            // The last is needed for dropped streams, which never send a closing chunk and would
            // otherwise use up the whole timeout.
            received += socket.readAll();
            body = parseChunked(received);
            return body.terminated || body.malformed || socket.state() == QAbstractSocket::UnconnectedState;
        }, patienceMs);
        // Reads once more so that bytes which came in with the disconnect are part of the final
        // parse.
        received += socket.readAll();
        body = parseChunked(received);
        // A clean end leaves the connection open for the next request.
        *connectionClosed = socket.state() == QAbstractSocket::UnconnectedState;
        return body;
    }

private slots:
    void init()
    {
        devbridge::Options options;
        // Port 0 asks the system for any free port, so parallel test runs do not collide. The
        // helpers therefore take the address from the bridge and never assume one.
        options.port = 0;
        options.key = QString::fromLatin1(testKey);
        m_bridge = std::make_unique<DevBridge>(options);
        // A failure in init() makes QtTest skip the test function, so no test runs against a
        // bridge that is not listening.
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
    }
    void cleanup() { m_bridge.reset(); }

    void runsAreRecordedWithTheirHistory()
    {
        const QJsonArray history{QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, u"Hoi"_s}},
                                 QJsonObject{{u"role"_s, u"assistant"_s}, {u"content"_s, u"Hi Dorrin!"_s}}};
        const QString first = startRun(u"How are we doing?"_s, history);
        const QString second = startRun(u"And tomorrow?"_s);

        // The id is put into request paths as it is, so it must consist of characters that need no
        // URL encoding.
        QVERIFY(QRegularExpression(u"^run-[0-9a-f]+$"_s).match(first).hasMatch());
        QVERIFY(first != second);
        const QList<devbridge::CoreRunRecord> runs = m_bridge->coreRuns();
        // The size is compared first: a failed QCOMPARE leaves the function, so the indexing below
        // cannot go out of range.
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].id, first);
        QCOMPARE(runs[0].input, u"How are we doing?"_s);
        QCOMPARE(runs[0].history, history);
        QCOMPARE(runs[1].id, second);
        QCOMPARE(runs[1].history, QJsonArray());
    }

    // Tokens reach the client while the reply is still being produced, not in one piece
    // at the end; the figures come from the demo world of today.
    void eventsArriveWhileTheRunProduces()
    {
        const auto reader = openEvents(startRun(u"How are we doing?"_s));
        QVERIFY(reader->waitForEnd());

        QCOMPARE(reader->status(), 200);
        QVERIFY(reader->reply()->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(u"text/event-stream"));
        QCOMPARE(reader->reply()->error(), QNetworkReply::NoError);

        const int firstDelta = reader->indexOf(u"message.delta"_s);
        const int completed = reader->indexOf(u"run.completed"_s);
        // Has to come before the next check. With no events at all, both sides there would be -1
        // and would compare as equal.
        QVERIFY(firstDelta >= 0);
        QCOMPARE(completed, reader->events.size() - 1);
        QVERIFY2(reader->events[firstDelta].read < reader->events[completed].read,
                 "the first delta came in the same read as the end of the run");
        QVERIFY(!reader->events[firstDelta].bodyEnded);
        // The text must come in many small pieces; one large delta followed by the end would not
        // exercise streaming.
        QVERIFY(reader->names().count(u"message.delta"_s) > 10);

        const QString output = reader->events[completed].json.value(u"output").toString();
        // The closing event repeats the full text, and it must equal what was streamed piece by
        // piece.
        QCOMPARE(output, reader->deltas());
        const QJsonObject state = send("GET", u"/state"_s).json();
        const qint64 subscriptions =
            state[u"plumora"][u"today"][u"state_now"][u"active_subscriptions"].toInteger();
        // The locale is fixed so that the expected text does not depend on the machine: 1234
        // becomes "1,234" everywhere.
        const QString shown = QLocale(QLocale::English, QLocale::UnitedStates).toString(subscriptions);
        QVERIFY2(output.contains(shown + u" subscriptions"_s), qPrintable(output));
        QVERIFY2(output.contains(u'€'), qPrintable(output));
    }

    void assistantUsesTheRightTool_data()
    {
        QTest::addColumn<QString>("input");
        // An empty tool name means that the answer must come without any tool call.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("saying");

        QTest::newRow("how are we doing") << u"How are we doing?"_s << u"plumora_kpis"_s << u"Stars are"_s;
        QTest::newRow("revenue") << u"what's the revenue today"_s << u"plumora_kpis"_s << u"payment requests"_s;
        QTest::newRow("status") << u"Status update please"_s << u"plumora_kpis"_s << u"Plumora"_s;
        QTest::newRow("calendar") << u"What's on my calendar?"_s << u"calendar_list_events"_s
                                  << u"Investor update call"_s;
        QTest::newRow("delegation") << u"Delegate the VAT return to the team"_s << u"delegate_task"_s
                                    << u"the VAT return"_s;
        // With no tool to use, the answer quotes the question back in curly quotes, which is what
        // the row looks for.
        QTest::newRow("anything else") << u"Why is the sky blue?"_s << QString() << u"“Why is the sky blue?”"_s;
        // "post" inside a longer word is no request to publish.
        QTest::newRow("word inside a word") << u"Can we postpone lunch?"_s << QString() << u"postpone lunch"_s;
    }

    void assistantUsesTheRightTool()
    {
        QFETCH(QString, input);
        QFETCH(QString, tool);
        QFETCH(QString, saying);

        const auto reader = openEvents(startRun(input));
        QVERIFY(reader->waitForEnd());
        const QStringList names = reader->names();
        QCOMPARE(names.last(), u"run.completed"_s);
        // None of these requests may need consent; a question would leave the run waiting for an
        // answer that this test never sends.
        QVERIFY(!names.contains(u"approval.request"_s));

        const int firstDelta = names.indexOf(u"message.delta"_s);
        if (tool.isEmpty()) {
            QCOMPARE(names.indexOf(u"tool.started"_s), -1);
        } else {
            const int started = names.indexOf(u"tool.started"_s);
            const int completed = names.indexOf(u"tool.completed"_s);
            // The chain also rules out missing events. Since started is at least 0 and each index
            // must be larger than the one before, neither of the others can be -1.
            QVERIFY(started >= 0 && started < completed && completed < firstDelta);
            QCOMPARE(reader->events[started].json.value(u"tool").toString(), tool);
            QCOMPARE(reader->events[completed].json.value(u"tool").toString(), tool);
        }
        const QString output = reader->events.last().json.value(u"output").toString();
        QCOMPARE(output, reader->deltas());
        QVERIFY2(output.contains(saying), qPrintable(output));
        // Two to four sentences of real text.
        QVERIFY2(output.count(QRegularExpression(u"[.?!](\\s|$)"_s)) >= 2, qPrintable(output));
    }

    void approvalRoundTrip_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("saying");
        // Whether a tool call must follow the answer: both kinds of consent lead to one, a denial
        // does not.
        QTest::addColumn<bool>("actionRuns");

        QTest::newRow("once") << u"once"_s << u"Done — the email"_s << true;
        QTest::newRow("always") << u"always"_s << u"Done — the email"_s << true;
        QTest::newRow("deny") << u"deny"_s << u"I won't send anything"_s << false;
    }

    void approvalRoundTrip()
    {
        QFETCH(QString, choice);
        QFETCH(QString, saying);
        QFETCH(bool, actionRuns);

        const QString runId = startRun(u"Send Mara an email with the Q4 numbers"_s);
        const auto reader = openEvents(runId);
        QVERIFY(reader->waitFor(u"approval.request"_s));

        // The last event is the question itself, because the run sends nothing more until it is
        // answered.
        const QJsonObject question = reader->events.last().json;
        QVERIFY(!question.value(u"request_id").toString().isEmpty());
        QVERIFY2(question.value(u"description").toString().contains(u"Send Mara an email"),
                 qPrintable(question.value(u"description").toString()));
        QVERIFY(question.value(u"command").toString().contains(u"gmail_send"));
        // Compares the order too. It relies on this being the first question of a fresh bridge, as
        // approvalsAlternateTheirChoices() shows that the second one carries no choices.
        QCOMPARE(question.value(u"choices").toArray(), (QJsonArray{u"once"_s, u"always"_s, u"deny"_s}));

        // The run waits: nothing follows the question until it is answered.
        const qsizetype asked = reader->events.size();
        // qWait() keeps the event loop running, so an event sent too early would be received and
        // would change the count.
        QTest::qWait(400);
        QCOMPARE(reader->events.size(), asked);
        QVERIFY(!reader->finished);

        const HttpReply answered = answer(runId, choice);
        QCOMPARE(answered.status, 200);
        QCOMPARE(answered.json().value(u"ok"), QJsonValue(true));
        QCOMPARE(answer(runId, choice).status, 409); // answered already

        QVERIFY(reader->waitForEnd());
        // Looks only at what came after the question, so that a tool call found here is an effect
        // of the answer.
        const QStringList after = reader->names().mid(asked);
        QCOMPARE(after.last(), u"run.completed"_s);
        QCOMPARE(after.contains(u"tool.started"_s), actionRuns);
        const QString output = reader->events.last().json.value(u"output").toString();
        QCOMPARE(output, reader->deltas());
        QVERIFY2(output.contains(saying), qPrintable(output));
    }

    // The client must meet both shapes of the question: with "always" offered and with
    // no choices at all.
    void approvalsAlternateTheirChoices()
    {
        // All three questions must go to the same bridge, since the alternation runs across its
        // runs: the first has choices, the second has none, the third has them again.
        QList<QJsonObject> questions;
        for (const QString &input : {u"Delete the old drafts"_s, u"Pay the Velvetline invoice"_s,
                                     u"Publish the launch post"_s}) {
            const QString runId = startRun(input);
            const auto reader = openEvents(runId);
            QVERIFY(reader->waitFor(u"approval.request"_s));
            questions.append(reader->events.last().json);
            // Each run is answered and read to its end before the next one starts, so the order of
            // the questions is certain.
            QCOMPARE(answer(runId, u"deny"_s).status, 200);
            QVERIFY(reader->waitForEnd());
        }
        QVERIFY(questions[0].contains(u"choices"));
        QVERIFY(!questions[1].contains(u"choices"));
        QVERIFY(questions[2].contains(u"choices"));
    }

    void stopCancelsTheRun_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stopAfter"); // the event after which to stop; empty: before reading

        QTest::newRow("while streaming") << u"How are we doing?"_s << u"message.delta"_s;
        // This request leads to a question, so the stop meets a run that is waiting and not one
        // that is producing text.
        QTest::newRow("while waiting for approval") << u"Transfer €500 to savings"_s << u"approval.request"_s;
        QTest::newRow("before the events are read") << u"How are we doing?"_s << QString();
    }

    void stopCancelsTheRun()
    {
        QFETCH(QString, input);
        QFETCH(QString, stopAfter);

        const QString runId = startRun(input);
        std::unique_ptr<EventReader> reader;
        if (stopAfter.isEmpty()) {
            // The stop comes before anyone reads. The events must still be readable afterwards and
            // must end in the cancellation.
            QCOMPARE(stop(runId).status, 200);
            reader = openEvents(runId);
        } else {
            reader = openEvents(runId);
            QVERIFY(reader->waitFor(stopAfter));
            QCOMPARE(stop(runId).status, 200);
        }
        QVERIFY(reader->waitForEnd());
        // Cancelling is a normal end of the stream: the client learns of it from the last event,
        // not from a broken connection.
        QCOMPARE(reader->reply()->error(), QNetworkReply::NoError);
        QCOMPARE(reader->names().last(), u"run.cancelled"_s);
        // One cancellation only, whichever state the run was in when it was stopped.
        QCOMPARE(reader->names().count(u"run.cancelled"_s), 1);
        QVERIFY(!reader->names().contains(u"run.completed"_s));

        QCOMPARE(stop(runId).status, 200); // stopping twice is no error
        // A stopped run no longer accepts an answer, even if it was waiting for one when the stop
        // came.
        QCOMPARE(answer(runId, u"once"_s).status, 409);
    }

    // The bytes of a scripted stream reach the client exactly as scripted, one HTTP chunk
    // per scripted chunk, even a cut inside a character or a line.
    void scriptedStreamArrivesAsScripted_data()
    {
        QTest::addColumn<QString>("via"); // "api", "chunks" or "chunks_base64"
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("drop");

        // "é" is C3 A9: the cut falls between its two bytes.
        // (Plain literals: moc loses its way in raw strings with unbalanced braces.)
        const QList<QByteArray> splitCharacter{"data: {\"event\":\"message.delta\",\"delta\":\"caf\xC3",
                                               "\xA9\"}\n\n", "data: not json at all\n\n",
                                               deltaLine("second") + "data: {\"event\":\"run.comp"};
        // These chunks are each valid UTF-8, though they cut through a line and a word. They have
        // to be, because the "chunks" form sends them as JSON strings.
        const QList<QByteArray> text{"id: 7\n", "data: {\"event\":\"message.del", "ta\",\"delta\":\"hi\"}\n\n",
                                     ": a comment\n\ndata: {\"event\":\"run.completed\"}\n\n"};

        QTest::newRow("api, split character, clean end") << u"api"_s << splitCharacter << false;
        QTest::newRow("api, split character, dropped") << u"api"_s << splitCharacter << true;
        QTest::newRow("text chunks over HTTP") << u"chunks"_s << text << false;
        // Half a character cannot travel in a JSON string, so the split "é" goes over HTTP only as
        // base64.
        QTest::newRow("base64 chunks over HTTP, dropped") << u"chunks_base64"_s << splitCharacter << true;
    }

    void scriptedStreamArrivesAsScripted()
    {
        QFETCH(QString, via);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, drop);

        if (via == u"api") {
            // The fields are the chunks, the delay and the drop flag, the same three values that
            // the JSON script below carries.
            m_bridge->queueScriptedStream({chunks, 20, drop});
        } else {
            QJsonArray list;
            for (const QByteArray &chunk : chunks)
                list.append(via == u"chunks" ? QString::fromUtf8(chunk) : QString::fromLatin1(chunk.toBase64()));
            // The value of via doubles as the name of the JSON field that holds the list.
            const QJsonObject script{{via, list}, {u"delay_ms"_s, 20}, {u"drop"_s, drop}};
            QCOMPARE(send("POST", u"/_devbridge/core/script"_s, QJsonDocument(script).toJson()).status, 200);
        }

        bool closed = false;
        // The queued script replaces the assistant's answer, so the input does not matter here.
        const ChunkedBody body = readRaw(startRun(u"How are we doing?"_s), &closed);
        QVERIFY2(body.head.startsWith("HTTP/1.1 200"), body.head.constData());
        QVERIFY(body.head.contains("Transfer-Encoding: chunked"));
        QVERIFY(!body.malformed);
        // Compares chunk by chunk, so two scripted chunks merged into one would fail although the
        // joined bytes were equal.
        QCOMPARE(body.chunks, chunks);
        // A clean end sends the closing chunk and keeps the connection; a drop does neither. The
        // two checks together tell the cases apart.
        QCOMPARE(body.terminated, !drop);
        QCOMPARE(closed, drop);
    }

    // A dropped connection shows to the client as an error after every scripted byte.
    void droppedStreamFailsTheClientsRead()
    {
        const QList<QByteArray> chunks{deltaLine("one"), deltaLine("two")};
        m_bridge->queueScriptedStream({chunks, 0, true});
        const auto reader = openEvents(startRun(u"x"_s));
        QVERIFY(reader->waitForEnd());
        // The bytes sent before the drop must all be delivered; the error may not swallow them.
        QCOMPARE(reader->body, chunks.join());
        QVERIFY(reader->reply()->error() != QNetworkReply::NoError);
    }

    void scriptsServeOneRunEachInOrder()
    {
        // These scripts contain no closing event, so a stream that ends right after its delta is a
        // clean end as well.
        m_bridge->queueScriptedStream({{deltaLine("first")}, 0, false});
        m_bridge->queueScriptedStream({{deltaLine("second")}, 0, false});
        m_bridge->failNextRun(u"model overloaded"_s);

        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            const auto reader = openEvents(startRun(u"How are we doing?"_s));
            QVERIFY(reader->waitForEnd());
            // The two scripted runs are told apart by their text. The third is known by its last
            // event, because a failed run sends a delta too.
            seen.append(i < 2 ? reader->deltas() : reader->names().last());
        }
        QCOMPARE(seen, (QStringList{u"first"_s, u"second"_s, u"run.failed"_s}));

        // Cleared scripts leave the next run to the assistant.
        m_bridge->queueScriptedStream({{deltaLine("never")}, 0, false});
        QCOMPARE(send("DELETE", u"/_devbridge/core/script"_s).status, 200);
        const auto reader = openEvents(startRun(u"How are we doing?"_s));
        QVERIFY(reader->waitForEnd());
        // The assistant's answer to this question starts with a tool call, while the cleared
        // script would have started with a delta.
        QCOMPARE(reader->names().first(), u"tool.started"_s);
        QCOMPARE(reader->names().last(), u"run.completed"_s);
    }

    void failedRunSaysOneThingThenFails_data()
    {
        QTest::addColumn<bool>("overHttp");
        QTest::newRow("api") << false;
        QTest::newRow("over HTTP") << true;
    }

    void failedRunSaysOneThingThenFails()
    {
        QFETCH(bool, overHttp);
        const QString error = u"upstream answered 429 Too Many Requests"_s;
        if (overHttp)
            QCOMPARE(send("POST", u"/_devbridge/core/fail"_s, QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson()).status, 200);
        else
            m_bridge->failNextRun(error);

        const auto reader = openEvents(startRun(u"How are we doing?"_s));
        QVERIFY(reader->waitForEnd());
        // Compares the whole list, so a tool call or a second delta before the failure would be
        // noticed.
        QCOMPARE(reader->names(), (QStringList{u"message.delta"_s, u"run.failed"_s}));
        QCOMPARE(reader->events.last().json.value(u"error").toString(), error);
        // The failure is reported inside the stream, which itself ends cleanly. A client must read
        // the last event to see it.
        QCOMPARE(reader->reply()->error(), QNetworkReply::NoError);

        // Only one run fails.
        const auto next = openEvents(startRun(u"How are we doing?"_s));
        // The injected failure is used up by the run above, so this one gets the assistant's
        // normal answer.
        QVERIFY(next->waitForEnd());
        QCOMPARE(next->names().last(), u"run.completed"_s);
    }

    void faultRefusesTheStartOfARun_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("overHttp");
        QTest::newRow("429") << 429 << false;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("403") << 403 << false;
        QTest::newRow("429 over HTTP") << 429 << true;
    }

    void faultRefusesTheStartOfARun()
    {
        QFETCH(int, status);
        QFETCH(bool, overHttp);
        const QByteArray detail = R"({"detail":"refused by a fault"})";
        if (overHttp) {
            const QJsonObject fault{{u"method"_s, u"POST"_s}, {u"path"_s, u"/core/v1/runs"_s},
                                    {u"status"_s, status}, {u"body"_s, QString::fromLatin1(detail)}};
            QCOMPARE(send("POST", u"/_devbridge/faults"_s, QJsonDocument(fault).toJson()).status, 200);
        } else {
            m_bridge->setFault("POST", u"/core/v1/runs"_s, {status, 0, detail, "application/json"});
        }

        // The body is a valid start request, so the refusal can come only from the fault.
        const HttpReply reply = send("POST", u"/core/v1/runs"_s, R"({"input":"hi","conversation_history":[]})");
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, detail);
        // The fault acts before a run is created, yet the next check shows that the request itself
        // is still logged.
        QVERIFY(m_bridge->coreRuns().isEmpty());
        QCOMPARE(m_bridge->requests().last().path, u"/core/v1/runs"_s);
    }

    void badCoreRequestsGetADetail_data()
    {
        QTest::addColumn<QString>("setup"); // "", "run" (a fresh run) or "read" (a run being read)
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target"); // {run} stands for the run of the setup
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        const QString runs = u"/core/v1/runs"_s;
        QTest::newRow("start: not JSON") << "" << "POST"_ba << runs << "input=hi"_ba << 400;
        QTest::newRow("start: JSON list") << "" << "POST"_ba << runs << "[]"_ba << 400;
        QTest::newRow("start: no input") << "" << "POST"_ba << runs << R"({"conversation_history":[]})"_ba << 400;
        QTest::newRow("start: input a number") << "" << "POST"_ba << runs << R"({"input":5})"_ba << 400;
        QTest::newRow("start: history a text") << "" << "POST"_ba << runs
                                               << R"({"input":"hi","conversation_history":"x"})"_ba << 400;
        QTest::newRow("start: unknown role") << "" << "POST"_ba << runs
                                             << R"({"input":"hi","conversation_history":[{"role":"robot","content":"x"}]})"_ba
                                             << 400;
        QTest::newRow("start: no content") << "" << "POST"_ba << runs
                                           << R"({"input":"hi","conversation_history":[{"role":"user"}]})"_ba << 400;
        QTest::newRow("start: message not an object") << "" << "POST"_ba << runs
                                                      << R"({"input":"hi","conversation_history":["hi"]})"_ba << 400;
        // The id has the right form, and with an empty setup no run has been started, so the
        // refusal is about the unknown run and not about the path.
        QTest::newRow("events: unknown run") << "" << "GET"_ba << u"/core/v1/runs/run-0/events"_s << ""_ba << 404;
        QTest::newRow("events: read twice") << "read" << "GET"_ba << u"/core/v1/runs/{run}/events"_s << ""_ba << 409;
        QTest::newRow("approval: unknown run") << "" << "POST"_ba << u"/core/v1/runs/run-0/approval"_s
                                               << R"({"choice":"once"})"_ba << 404;
        QTest::newRow("approval: bad choice") << "run" << "POST"_ba << u"/core/v1/runs/{run}/approval"_s
                                              << R"({"choice":"maybe"})"_ba << 400;
        QTest::newRow("approval: no choice") << "run" << "POST"_ba << u"/core/v1/runs/{run}/approval"_s
                                             << "{}"_ba << 400;
        // The choice is valid here; what is missing is an open question. That separates this 409
        // from the 400 for a bad choice.
        QTest::newRow("approval: nothing asked") << "run" << "POST"_ba << u"/core/v1/runs/{run}/approval"_s
                                                 << R"({"choice":"once"})"_ba << 409;
        QTest::newRow("stop: unknown run") << "" << "POST"_ba << u"/core/v1/runs/run-0/stop"_s << "{}"_ba << 404;
        QTest::newRow("stop: not JSON") << "run" << "POST"_ba << u"/core/v1/runs/{run}/stop"_s << "stop!"_ba << 400;
        QTest::newRow("events: wrong method") << "run" << "POST"_ba << u"/core/v1/runs/{run}/events"_s << "{}"_ba
                                              << 405;
        QTest::newRow("script: no chunks") << "" << "POST"_ba << u"/_devbridge/core/script"_s << "{}"_ba << 400;
        QTest::newRow("script: chunk a number") << "" << "POST"_ba << u"/_devbridge/core/script"_s
                                                << R"({"chunks":[1]})"_ba << 400;
        QTest::newRow("script: not base64") << "" << "POST"_ba << u"/_devbridge/core/script"_s
                                            << R"({"chunks_base64":["**"]})"_ba << 400;
        QTest::newRow("script: negative delay") << "" << "POST"_ba << u"/_devbridge/core/script"_s
                                                << R"({"chunks":["a"],"delay_ms":-1})"_ba << 400;
        QTest::newRow("fail: no error") << "" << "POST"_ba << u"/_devbridge/core/fail"_s << "{}"_ba << 400;
    }

    void badCoreRequestsGetADetail()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);

        // Declared outside the block so that the first reader stays connected while the second
        // request is sent.
        std::unique_ptr<EventReader> reader;
        if (!setup.isEmpty()) {
            const QString runId = startRun(u"How are we doing?"_s);
            target.replace(u"{run}"_s, runId);
            if (setup == u"read") {
                reader = openEvents(runId);
                // Waiting for the first event makes sure that the stream is already taken when the
                // tested request arrives.
                QVERIFY(reader->waitFor(u"tool.started"_s));
            }
        }
        // Counted after the setup, which may have started a run itself. Only a run created by the
        // refused request would change the number.
        const qsizetype runsBefore = m_bridge->coreRuns().size();

        const HttpReply reply = send(method, target, body);
        QCOMPARE(reply.status, status);
        QVERIFY2(!reply.json().value(u"detail").toString().isEmpty(), reply.body.constData());
        QCOMPARE(m_bridge->coreRuns().size(), runsBefore);

        // A refused script leaves the assistant in charge of the next run.
        if (target.startsWith(u"/_devbridge/core")) {
            // "Hello" is answered with a greeting, so text that starts with "Hi" shows that
            // neither a script nor a failure was queued.
            const auto next = openEvents(startRun(u"Hello"_s));
            QVERIFY(next->waitForEnd());
            QVERIFY(next->deltas().startsWith(u"Hi"));
            QCOMPARE(next->names().last(), u"run.completed"_s);
        }
    }

    void coreRoutesNeedTheKey_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("start") << "POST"_ba << u"/core/v1/runs"_s << R"({"input":"hi","conversation_history":[]})"_ba;
        QTest::newRow("events") << "GET"_ba << u"/core/v1/runs/{run}/events"_s << QByteArray();
        QTest::newRow("approval") << "POST"_ba << u"/core/v1/runs/{run}/approval"_s << R"({"choice":"once"})"_ba;
        QTest::newRow("stop") << "POST"_ba << u"/core/v1/runs/{run}/stop"_s << "{}"_ba;
        QTest::newRow("script") << "POST"_ba << u"/_devbridge/core/script"_s << R"({"chunks":["x"]})"_ba;
        QTest::newRow("fail") << "POST"_ba << u"/_devbridge/core/fail"_s << R"({"error":"x"})"_ba;
    }

    void coreRoutesNeedTheKey()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);

        // A real run is needed: with an unknown id, a refusal could be about the run and not about
        // the key.
        const QString runId = startRun(u"Hello"_s);
        // Targets without the placeholder are left as they are, so one call serves all the rows.
        const HttpReply refused = send(method, target.replace(u"{run}"_s, runId), body, false);
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.json().value(u"detail").toString(), u"invalid API key"_s);

        // Nothing happened behind the refusal: one run, and its events unread and whole.
        QCOMPARE(m_bridge->coreRuns().size(), 1);
        const auto reader = openEvents(runId);
        QVERIFY(reader->waitForEnd());
        // Opening the events now works only if the refused read did not take them, and a stop that
        // had gone through would end the stream in a cancellation.
        QCOMPARE(reader->names().first(), u"message.delta"_s);
        QCOMPARE(reader->names().last(), u"run.completed"_s);
        QVERIFY(reader->deltas().startsWith(u"Hi"));
    }

    // A reader that goes away mid-stream ends the run's playing; the server carries on.
    void clientLeavingMidStreamIsHarmless()
    {
        // Created before the run so that no closing is missed. The signal carries the run id and a
        // flag that is true when the client left early and false after a full read.
        QSignalSpy closed(m_bridge.get(), &DevBridge::coreStreamClosed);
        const QString runId = startRun(u"How are we doing?"_s);
        auto reader = openEvents(runId);
        QVERIFY(reader->waitFor(u"message.delta"_s));
        reader->reply()->abort();
        reader.reset();

        // wait() sees only signals emitted after it is called, so nothing that runs the event loop
        // may be put between the abort and this line.
        QVERIFY(closed.wait(patienceMs));
        QCOMPARE(closed.first().at(0).toString(), runId);
        QCOMPARE(closed.first().at(1).toBool(), true);

        // The abandoned run is still known to the bridge, so stopping it succeeds and does not
        // answer 404.
        QCOMPARE(stop(runId).status, 200);
        QCOMPARE(m_bridge->coreRuns().size(), 1);
        const auto next = openEvents(startRun(u"How are we doing?"_s));
        QVERIFY(next->waitForEnd());
        QCOMPARE(next->names().last(), u"run.completed"_s);
        // One signal for each stream: the abandoned one and this complete one.
        QCOMPARE(closed.size(), 2);
        QCOMPARE(closed.last().at(1).toBool(), false);
    }

    // A run abandoned while it waits can still be answered; nobody is left to hear it.
    void lateAnswerToAnAbandonedRunIsAccepted()
    {
        QSignalSpy closed(m_bridge.get(), &DevBridge::coreStreamClosed);
        // This request leads to a question, so the run is waiting when its reader goes away.
        const QString runId = startRun(u"Remove the test creator account"_s);
        auto reader = openEvents(runId);
        QVERIFY(reader->waitFor(u"approval.request"_s));
        reader->reply()->abort();
        // Waits until the bridge has noticed the departure; otherwise the answer could still reach
        // a run that has its reader.
        QVERIFY(closed.wait(patienceMs));

        QCOMPARE(answer(runId, u"once"_s).status, 200);
        // The first answer closed the question although nobody was reading, so the second is
        // refused as for a run that is being read.
        QCOMPARE(answer(runId, u"once"_s).status, 409);
    }
};

// Runs on a QCoreApplication, so the test needs no display. The include below is required because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevBridgeCore)
#include "tst_devbridgecore.moc"
