/*
 * Drives RunStream against a DevBridge on localhost. A test queues the raw body chunks the bridge
 * will serve as the event stream, runs one of the two readers, conversation or mission, and
 * compares what its callbacks and final Result reported. Most stream rows run for both readers;
 * separate rows cover the points where their wording or outcome differs. The bridge, network
 * manager and settings are shared by the whole class, so initTestCase must fill in the address
 * before a read, and cleanup drops scripts, faults and recorded requests between rows.
 */
#include "devbridge.h"
#include "runstream.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

// The text goes into the JSON unescaped, so it must hold no quotes, backslashes or line feeds. It
// is passed as raw bytes, so non-ASCII text has to be UTF-8 already.
QByteArray delta(const QByteArray &text)
{
    return "data: {\"event\":\"message.delta\",\"delta\":\"" + text + "\"}\n\n";
}

const QByteArray completed = "data: {\"event\":\"run.completed\"}\n\n";

/// What one reader reported, in a form a table can compare.
struct Outcome {
    QStringList tokens;
    QStringList tools;
    QList<ApprovalRequest> approvals;
    QString runId;
    QString result; // "ok: <reply>", "failed: <message>" or "cancelled"
    // Kept apart from result because a refused start and a broken connection both read as "failed:
    // " there; only this flag tells them apart.
    bool transport = false;
};

} // namespace

class TestRunStream : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}}};
    // Must be declared before m_runs, which is built from it: members are constructed in
    // declaration order and destroyed in reverse.
    QNetworkAccessManager m_network;
    Settings m_settings;
    // The callback returns the current m_settings at each call. That lets initTestCase set the
    // address after construction, and lets transportFailures swap it for a single read.
    RunStream m_runs{m_network, [this] { return m_settings; }};

    // Runs one reader to its end and flattens the result into an Outcome. A reader name other than
    // "mission" selects the conversation, so a typo in a table would go unnoticed. onTokenExtra
    // runs after the token is recorded, which is why a test that cancels on the first token still
    // sees that token.
    Outcome read(const QString &reader, std::function<void(Outcome &, const CancelHandlePtr &)> onTokenExtra = {})
    {
        Outcome outcome;
        const CancelHandlePtr signal = makeCancelHandle();
        // The lambdas capture locals by reference. This holds because waitFor below blocks,
        // turning an event loop, until the reader has finished.
        RunCallbacks callbacks;
        callbacks.signal = signal;
        callbacks.onToken = [&](const QString &delta) {
            outcome.tokens << delta;
            if (onTokenExtra)
                onTokenExtra(outcome, signal);
        };
        callbacks.onApproval = [&](const ApprovalRequest &request) { outcome.approvals << request; };
        // An event without a tool name yields a leading space, such as " completed", which
        // toolsAndRunId relies on.
        callbacks.onTool = [&](const QString &tool, const QString &phase) { outcome.tools << tool + u' ' + phase; };
        callbacks.onRun = [&](const QString &runId) { outcome.runId = runId; };

        const QList<ConversationMessage> messages{{"user", "Hello"}};
        const Result<QString> result = reader == u"mission"
            ? QCoro::waitFor(m_runs.streamMissionRun(QStringLiteral("Plan it"), callbacks))
            : QCoro::waitFor(m_runs.streamConversationRun(messages, callbacks));
        // Cancellation is asked for before the fallback; otherwise a cancelled run would be
        // reported as "failed: ".
        if (result.ok())
            outcome.result = QStringLiteral("ok: ") + result.value();
        else if (result.isCancelled())
            outcome.result = QStringLiteral("cancelled");
        else
            outcome.result = QStringLiteral("failed: ") + result.message();
        outcome.transport = result.isTransportFailure();
        return outcome;
    }

private slots:
    // The bridge has to be started before its address is read, because the options ask for port 0
    // and the real port is known only once it listens. The key must equal the one in the bridge's
    // options.
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("test-key");
    }

    // Qt Test calls this after each data row too. Without it a fault from startRefused would go on
    // refusing later runs, and the request count in approvalAndStopRequests would include requests
    // of earlier tests.
    void cleanup()
    {
        m_bridge.clearScripts();
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    void stream_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("result");

        // The cut falls inside the key "delta", so neither chunk is valid JSON and the reader has
        // to hold the first half until the line is complete.
        const QList<QByteArray> splitLine{"data: {\"event\":\"message.delta\",\"del", "ta\":\"Hello\"}\n\n", completed};
        // Both characters are cut inside their UTF-8 sequence: é is c3 a9 and € is e2 82 ac.
        // Decoding chunk by chunk would give replacement characters instead of "café €".
        const QList<QByteArray> splitCharacter{"data: {\"event\":\"message.delta\",\"delta\":\"caf\xc3",
                                               "\xa9 \xe2\x82", "\xac\"}\n\n", completed};
        // The deltas alone would give "AB"; the output field of the closing event replaces them in
        // the reply, while the tokens already reported stay A and B.
        const QList<QByteArray> outputWins{delta("A"), delta("B"),
                                           "data: {\"event\":\"run.completed\",\"output\":\"Final\"}\n\n"};
        const QList<QByteArray> cancelled{delta("A"), delta("B"), "data: {\"event\":\"run.cancelled\"}\n\n"};
        // Each entry is unusable in its own way: a comment, fields other than data, text that is
        // not JSON, an array, an object without an event, a delta that is a number, and an unknown
        // event. None may end the read or add a token before "ok" arrives.
        const QList<QByteArray> noise{": keep-alive\n", "event: message\nid: 7\n\n", "data: not json\n\n",
                                      "data: [1,2]\n\n", "data: {\"delta\":\"no event\"}\n\n",
                                      "data: {\"event\":\"message.delta\",\"delta\":5}\n\n",
                                      "data: {\"event\":\"surprise\"}\n\n", delta("ok"), completed};
        // The second chunk is complete JSON but lacks its line feed, so it is never taken as a
        // line. The body also ends without a closing event, and the expected "ok: A" shows that
        // such an end still counts as a reply.
        const QList<QByteArray> cutMidLine{delta("A"), "data: {\"event\":\"message.delta\",\"delta\":\"B\"}"};

        for (const QString reader : {"conversation", "mission"}) {
            // Adds a row named like "mission: noise is skipped" and fills its first column, so the
            // rows below start at chunks. It returns a pointer to the row that Qt Test owns, and
            // the values must follow in column order.
            const auto row = [&](const char *name) -> QTestData * {
                QTestData &data = QTest::newRow(qPrintable(reader + QStringLiteral(": ") + QLatin1String(name)));
                data << reader;
                return &data;
            };
            *row("split line gives one token") << splitLine << QStringList{"Hello"} << "ok: Hello";
            *row("split character gives one token") << splitCharacter << QStringList{"café €"} << "ok: café €";
            *row("no blank after data:") << QList<QByteArray>{"data:{\"event\":\"message.delta\",\"delta\":\"Hi\"}\n", completed}
                                          << QStringList{"Hi"} << "ok: Hi";
            *row("output wins over deltas") << outputWins << QStringList{"A", "B"} << "ok: Final";
            *row("completed without output joins deltas") << QList<QByteArray>{delta("A"), delta("B "), completed}
                                                          << QStringList{"A", "B "} << "ok: AB ";
            *row("noise is skipped") << noise << QStringList{"ok"} << "ok: ok";
            *row("unterminated last line is lost") << cutMidLine << QStringList{"A"} << "ok: A";
            *row("failed with error") << QList<QByteArray>{delta("A"), "data: {\"event\":\"run.failed\",\"error\":\"model overloaded\"}\n"}
                                      << QStringList{"A"} << "failed: model overloaded";
            *row("failed without error") << QList<QByteArray>{"data: {\"event\":\"run.failed\"}\n"}
                                         << QStringList{} << "failed: run failed";
            *row("nothing after completed is read") << QList<QByteArray>{delta("A"), completed, delta("late")}
                                                    << QStringList{"A"} << "ok: A";
        }
        // The readers part ways on run.cancelled. The conversation succeeds with the deltas
        // joined, "A" and "B" giving "AB"; the mission turns the same event into an ordinary
        // failure with the message "stopped", not into a cancelled Result.
        QTest::newRow("conversation: cancelled keeps the reply so far")
            << "conversation" << cancelled << QStringList{"A", "B"} << "ok: AB";
        QTest::newRow("mission: cancelled fails with stopped")
            << "mission" << cancelled << QStringList{"A", "B"} << "failed: stopped";
    }
    void stream()
    {
        QFETCH(QString, reader);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, tokens);
        QFETCH(QString, result);

        // The script has to be queued first, because read blocks until the run is over.
        m_bridge.queueScriptedStream({chunks, 5, false});
        const Outcome outcome = read(reader);
        QCOMPARE(outcome.tokens, tokens);
        QCOMPARE(outcome.result, result);
    }

    void approvals_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("requestId");

        const QByteArray bare = R"({"event":"approval.request"})";
        // The id is a JSON number here and is expected back as the text "42", so a reader that
        // accepted only strings would lose it.
        const QByteArray commandOnly = R"({"event":"approval.request","request_id":42,"command":"rm -rf /tmp/x"})";
        // The command is an object here and a string above. With a description present the command
        // does not matter for the text shown.
        const QByteArray full = R"({"event":"approval.request","request_id":"r1","description":"Send the mail","command":{"tool":"gmail_send"},"choices":["once","always","deny"]})";
        // With neither description nor command, each reader falls back to its own text, Dutch for
        // the conversation and English for the mission. Missing choices become once and deny, and
        // a missing id becomes an empty string.
        QTest::newRow("conversation: nothing named") << "conversation" << bare << "Goedkeuring nodig" << QStringList{"once", "deny"} << "";
        QTest::newRow("mission: nothing named") << "mission" << bare << "Approval needed" << QStringList{"once", "deny"} << "";
        QTest::newRow("command stands in for description") << "conversation" << commandOnly << "rm -rf /tmp/x" << QStringList{"once", "deny"} << "42";
        QTest::newRow("mission: command stands in") << "mission" << commandOnly << "rm -rf /tmp/x" << QStringList{"once", "deny"} << "42";
        QTest::newRow("everything given") << "conversation" << full << "Send the mail" << QStringList{"once", "always", "deny"} << "r1";
    }
    void approvals()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, event);
        QFETCH(QString, description);
        QFETCH(QStringList, choices);
        QFETCH(QString, requestId);

        // The closing event follows directly, so the run ends although nobody answers the
        // approval.
        m_bridge.queueScriptedStream({{"data: " + event + "\n\n", completed}, 0, false});
        const Outcome outcome = read(reader);
        QCOMPARE(outcome.approvals.size(), 1);
        const ApprovalRequest &request = outcome.approvals.first();
        QCOMPARE(request.description, description);
        QCOMPARE(request.choices, choices);
        QCOMPARE(request.requestId, requestId);
        // None of the events carries a run id, so the reader has to fill it in from the run it
        // started; answering the approval later depends on it.
        QVERIFY(!request.runId.isEmpty());
        QCOMPARE(request.offersAlways(), choices.contains("always"));
    }

    void toolsAndRunId()
    {
        // Raw literals cannot hold an escaped line feed, so each gets one from the ordinary
        // literal joined to it. The second event names no tool.
        m_bridge.queueScriptedStream({{R"(data: {"event":"tool.started","tool":"plumora_kpis"})" "\n",
                                       R"(data: {"event":"tool.completed"})" "\n", completed}, 0, false});
        const Outcome outcome = read("mission");
        QCOMPARE(outcome.tools, (QStringList{"plumora_kpis started", " completed"}));
        QVERIFY(outcome.runId.startsWith("run-"));
        QCOMPARE(m_bridge.coreRuns().last().id, outcome.runId);
    }

    // Of the five messages, the last one, "Numbers?", becomes the input and is left out of the
    // history. Both system messages are dropped, which leaves the first user message and the
    // assistant's answer, in order.
    void conversationSendsHistoryWithoutSystem()
    {
        m_bridge.queueScriptedStream({{completed}, 0, false});
        const QList<ConversationMessage> messages{
            {"system", "be brief"}, {"user", "Hi"}, {"assistant", "Hello!"}, {"system", "x"}, {"user", "Numbers?"}};
        // signal, onTool and onRun stay unset, so the reader also has to manage without them.
        RunCallbacks callbacks;
        callbacks.onToken = [](const QString &) {};
        callbacks.onApproval = [](const ApprovalRequest &) {};
        QVERIFY(QCoro::waitFor(m_runs.streamConversationRun(messages, callbacks)).ok());
        const devbridge::CoreRunRecord run = m_bridge.coreRuns().last();
        QCOMPARE(run.input, "Numbers?");
        const QJsonArray expected{QJsonObject{{"role", "user"}, {"content", "Hi"}},
                                  QJsonObject{{"role", "assistant"}, {"content", "Hello!"}}};
        QCOMPARE(run.history, expected);
    }

    void missionSendsNoHistory()
    {
        m_bridge.queueScriptedStream({{completed}, 0, false});
        read("mission");
        // The brief that read passes to the mission reader goes out as the input.
        QCOMPARE(m_bridge.coreRuns().last().input, "Plan it");
        QVERIFY(m_bridge.coreRuns().last().history.isEmpty());
    }

    void startRefused_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        QTest::newRow("conversation 401") << "conversation" << 401 << "failed: Core antwoordde 401";
        QTest::newRow("mission 401") << "mission" << 401 << "failed: Core answered 401";
        QTest::newRow("conversation 429") << "conversation" << 429 << "failed: Core antwoordde 429";
    }
    void startRefused()
    {
        QFETCH(QString, reader);
        QFETCH(int, status);
        QFETCH(QString, result);
        // The fault hits the request that starts the run, so no stream needs to be queued. The
        // message is built from the status; the "no" in the body does not show up in it.
        m_bridge.setFault("POST", "/core/v1/runs", devbridge::Fault{status, 0, R"({"detail":"no"})"});
        const Outcome outcome = read(reader);
        QCOMPARE(outcome.result, result);
        // An answer with an error status still means the Core was reached, so it must not count as
        // a transport failure.
        QVERIFY(!outcome.transport);
    }

    void transportFailures()
    {
        // A connection that breaks in the middle of the body is a transport failure...
        m_bridge.queueScriptedStream({{delta("A"), "data: {\"event\":\"message.del"}, 0, true});
        Outcome broken = read("conversation");
        QVERIFY2(broken.result.startsWith("failed: "), qPrintable(broken.result));
        QVERIFY(broken.transport);

        // ...and so is a Core that does not answer at all.
        const Settings saved = m_settings;
        // Relies on nothing listening on port 1 of this machine, so the connection is refused.
        m_settings.bridgeUrl = QStringLiteral("http://127.0.0.1:1");
        const Outcome unreachable = read("conversation");
        // Restored before the check, because a failing QVERIFY returns at once and would leave the
        // dead address to the tests that follow.
        m_settings = saved;
        QVERIFY(unreachable.transport);
    }

    void endlessLineFailsClearly()
    {
        // Over nine million bytes without a line feed. The reader must give up with an error
        // instead of buffering the line without end, even though a good token came before it.
        const QByteArray huge = "data: {\"event\":\"message.delta\",\"delta\":\"" + QByteArray(9 * 1024 * 1024, 'x');
        m_bridge.queueScriptedStream({{delta("A"), huge}, 0, false});
        const Outcome outcome = read("conversation");
        // Only the start of the message is compared, so the limit itself can change as long as it
        // stays below the size sent here.
        QVERIFY2(outcome.result.startsWith("failed: event stream line longer than"), qPrintable(outcome.result));
    }

    void cancellingAbandonsTheRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("conversation") << "conversation";
        QTest::newRow("mission") << "mission";
    }
    void cancellingAbandonsTheRead()
    {
        QFETCH(QString, reader);
        m_bridge.queueScriptedStream({{delta("A"), delta("B"), delta("C"), completed}, 30, false});
        // Cancels from inside the reader's own token callback. B and C are already scripted, yet
        // neither may be reported, and the result must be "cancelled" and not the partial reply
        // "A".
        const Outcome outcome = read(reader, [](Outcome &, const CancelHandlePtr &signal) { signal->cancel(); });
        QCOMPARE(outcome.tokens, QStringList{"A"});
        QCOMPARE(outcome.result, "cancelled");
    }

    // An event stream still open when its network manager goes away ends quietly as
    // cancelled, for both readers.
    void streamEndsWhenItsManagerGoes_data() { cancellingAbandonsTheRead_data(); }
    void streamEndsWhenItsManagerGoes()
    {
        QFETCH(QString, reader);
        m_bridge.queueScriptedStream({{delta("A"), delta("B"), completed}, 60'000, false});
        // Held by pointer so that it can be destroyed while runs still exists. After that, nothing
        // more may be started through runs.
        auto network = std::make_unique<QNetworkAccessManager>();
        RunStream runs(*network, [this] { return m_settings; });
        RunCallbacks callbacks;
        callbacks.signal = makeCancelHandle();
        QString runId;
        callbacks.onRun = [&](const QString &id) { runId = id; };

        std::optional<Result<QString>> ended;
        // The captures live in the lambda object, not in the coroutine frame, so the lambda is
        // kept in a named variable that outlives the task. messages and brief are locals of the
        // coroutine and so stay alive across the co_await.
        auto stream = [&]() -> QCoro::Task<> {
            const QList<ConversationMessage> messages{{"user", "Hello"}};
            const QString brief = QStringLiteral("Plan it");
            if (reader == u"mission")
                ended = co_await runs.streamMissionRun(brief, callbacks);
            else
                ended = co_await runs.streamConversationRun(messages, callbacks);
        };
        // A QCoro task starts at once and runs to its first suspension; waitFor is not used
        // because the test must act while the stream is open.
        QCoro::Task<> task = stream();
        // Once the run has its id, the reader waits on the event stream, which the
        // scripted stream holds open.
        QTRY_VERIFY(!runId.isEmpty());
        QVERIFY(!ended);

        // No event loop turns between this and the checks, so destroying the manager must itself
        // resume the reader and let it finish.
        network.reset();
        QVERIFY(ended.has_value());
        QVERIFY(ended->isCancelled());
    }

    void tokensArriveWhileTheRunWaits()
    {
        // The scripted assistant holds the run open until the approval is answered, so
        // the tokens before it can only have come through while the body was still open.
        QStringList tokensBeforeApproval;
        QStringList tokens;
        RunCallbacks callbacks;
        callbacks.onToken = [&](const QString &delta) { tokens << delta; };
        callbacks.onApproval = [&](const ApprovalRequest &request) {
            tokensBeforeApproval = tokens;
            // The returned task is not awaited; the event loop inside waitFor below carries the
            // request while the stream stays open.
            m_runs.postApproval(request.runId, QStringLiteral("once"));
        };
        const QList<ConversationMessage> messages{{"user", "Please send the invoice mail to Mila"}};
        // No stream is queued, so the bridge's own assistant answers. If it never asked for an
        // approval, tokensBeforeApproval would stay empty and the test would fail.
        const Result<QString> reply = QCoro::waitFor(m_runs.streamConversationRun(messages, callbacks));
        QVERIFY(reply.ok());
        QVERIFY(!tokensBeforeApproval.isEmpty());
        // More tokens must follow the answer, which shows that the run resumed on the same stream.
        QVERIFY(tokens.size() > tokensBeforeApproval.size());
        QCOMPARE(tokens.join(QString()), reply.value());
    }

    void approvalAndStopRequests()
    {
        // The slash and space would change the path if sent as they are. They must arrive as
        // r%2F1%20x, which rawTarget shows, while the fault below is matched on the decoded path.
        const QString runId = QStringLiteral("r/1 x");
        m_bridge.setFault("POST", "/core/v1/runs/r/1 x/approval", devbridge::Fault{500, 0, "{}"});
        const Result<> refused = QCoro::waitFor(m_runs.postApproval(runId, QStringLiteral("always")));
        QCOMPARE(refused.message(), "Approval failed (500)");

        QCoro::waitFor(m_runs.stopRun(runId)); // a 404 for an unknown run is not a failure
        const auto requests = m_bridge.requests();
        // The exact count works because cleanup emptied the list; the refused approval is recorded
        // as well.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].rawTarget, "/core/v1/runs/r%2F1%20x/approval");
        QCOMPARE(requests[0].body, R"({"choice":"always"})");
        QCOMPARE(requests[1].rawTarget, "/core/v1/runs/r%2F1%20x/stop");
        QCOMPARE(requests[1].body, "{}");
        QCOMPARE(requests[1].headers.value("authorization"), "Bearer test-key");
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that network access needs
// without a display.
QTEST_GUILESS_MAIN(TestRunStream)
#include "tst_runstream.moc"
