/*
 * Sends user texts through a real conversation controller, run stream and speech queue, with a
 * local bridge playing scripted event streams as the other end. Text deltas become streaming text,
 * then pieces for the speech queue and at last an assistant message, and signal handlers in the
 * tests record what shows on the way. The bridge, the network and the settings live as long as the
 * test object, while init() builds the client objects anew and cleanup() takes the conversation
 * and speech queue down and empties the bridge's scripts, faults and requests. A script or fault
 * has to be set before the text that uses it is sent.
 */
#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "levelmeter.h"
#include "recordingnetwork.h"
#include "runstream.h"
#include "speechqueue.h"
#include "speechsplit.h"
#include "statusline.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

// The text goes into the JSON as it stands, so it must not hold quotes, backslashes or line
// breaks. burstOf() is the one to use for such text.
QByteArray delta(const QByteArray &text)
{
    return "data: {\"event\":\"message.delta\",\"delta\":\"" + text + "\"}\n\n";
}
// Carries no output of its own, so the final message is made from the deltas sent before it.
const QByteArray completed = "data: {\"event\":\"run.completed\"}\n\n";

/// All deltas as events in one chunk: they arrive together.
QByteArray burstOf(const QStringList &deltas)
{
    QByteArray events;
    for (const QString &text : deltas) {
        // Going through QJsonObject escapes line breaks and quotes. A raw line break in a reply
        // would otherwise split the data line and break the event.
        const QJsonObject event{{QStringLiteral("event"), QStringLiteral("message.delta")}, {QStringLiteral("delta"), text}};
        events += "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
    }
    return events;
}

// Cuts by UTF-16 units and leaves the last piece short: "abcde" with size 2 gives "ab", "cd", "e".
// The size must be above zero, or the loop makes no progress.
QStringList piecesOf(const QString &reply, qsizetype size)
{
    QStringList pieces;
    for (qsizetype at = 0; at < reply.size(); at += size)
        pieces << reply.mid(at, size);
    return pieces;
}

// Joins role and content into one string per message, so a single comparison covers order, speaker
// and text.
QStringList rolesAndTexts(const QList<ConversationMessage> &messages)
{
    QStringList out;
    for (const auto &m : messages)
        out << m.role + QStringLiteral(": ") + m.content;
    return out;
}

} // namespace

// Holds one bridge for the whole run and a fresh set of client objects per test. The client
// objects are declared in the order they depend on each other, so the conversation, which refers
// to the others, is destroyed first.
class TestConversation : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}}};
    // Not reset between tests, so its lists of issued and settled requests cover the whole run.
    // Compare them with each other, not with fixed counts.
    testsupport::RecordingNetwork m_network;
    // Read by the run stream through a lambda, which lets a test point the client elsewhere after
    // init() has run.
    Settings m_settings;
    // The speech queue asks for this through a lambda too, so a test can switch it on after init()
    // as long as it does so before sending.
    bool m_voiceReplies = false;
    // Texts handed to the synthesizer, in the order they were asked for.
    QStringList m_spoken;
    int m_refreshes = 0;

    std::unique_ptr<RunStream> m_runs;
    std::unique_ptr<AssistantStatus> m_assistant;
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<LevelMeter> m_meter;
    std::unique_ptr<SpeechQueue> m_speech;
    std::unique_ptr<ConversationController> m_conversation;

    // Runs an event loop until the turn is over, so timers, network replies and signal handlers
    // are served while the test waits here.
    void sendAndWait(const QString &text) { QCoro::waitFor(m_conversation->send(text)); }

private slots:
    // Runs once, ahead of the first init(), which needs the started bridge for its base URL.
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
    }

    // Qt Test calls this before each test function and again for each data row, so rows can't
    // influence each other through the client objects.
    void init()
    {
        m_settings = Settings();
        m_settings.bridgeUrl = m_bridge.baseUrl();
        // Has to equal the key in the options of m_bridge.
        m_settings.apiKey = QStringLiteral("test-key");
        m_voiceReplies = false;
        m_spoken.clear();
        m_refreshes = 0;
        m_runs = std::make_unique<RunStream>(m_network, [this] { return m_settings; });
        m_assistant = std::make_unique<AssistantStatus>();
        m_status = std::make_unique<StatusLine>();
        m_meter = std::make_unique<LevelMeter>();
        // The synthesizer only notes what would be spoken; no clip ever plays.
        m_speech = std::make_unique<SpeechQueue>(
            *m_assistant, *m_status, *m_meter, [this] { return m_voiceReplies; },
            [this](QString text) -> QCoro::Task<Result<QByteArray>> {
                // Noted before the failure is returned. Tests that expect several pieces rely on
                // the queue going on to the next text after a failed one.
                m_spoken << text;
                co_return Result<QByteArray>::failure(QStringLiteral("TTS 503"));
            });
        m_conversation = std::make_unique<ConversationController>(ConversationController::Services{
            *m_runs, *m_speech, *m_assistant, *m_status, [this] { ++m_refreshes; }});
        // Without this send() would ignore the text, as ignoredWhenBlankOrOffline() checks.
        m_conversation->setConnected(true);
        m_assistant->setState(AssistantState::Idle);
    }

    void cleanup()
    {
        // The conversation holds a reference to the speech queue, so it goes first. Clearing the
        // bridge afterwards keeps a script or fault that was not used from reaching the next test.
        m_conversation.reset();
        m_speech.reset();
        m_bridge.clearScripts();
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    void turnStreamsIntoTheMessageList()
    {
        // The pause of 100 between chunks leaves time for a frame, so partial text can be seen
        // before the end.
        m_bridge.queueScriptedStream({{delta("Hello. "), delta("How are you?"), completed}, 100, false});
        QStringList seenWhileStreaming;
        connect(m_conversation.get(), &ConversationController::streamingTextChanged, this,
                [&] { seenWhileStreaming << m_conversation->streamingText(); });
        QStringList states;
        connect(m_assistant.get(), &AssistantStatus::stateChanged, this, [&] { states << m_assistant->stateName(); });

        // The spaces around the text show that it is trimmed before it becomes a message. send()
        // without an argument takes the input text and leaves the field empty.
        m_conversation->setInputText(QStringLiteral("  Hi there  "));
        QCoro::waitFor(m_conversation->send());

        QCOMPARE(rolesAndTexts(m_conversation->messages()),
                 (QStringList{"user: Hi there", "assistant: Hello. How are you?"}));
        // Shown a frame after the deltas came, growing, and gone when the reply is a message.
        QVERIFY(seenWhileStreaming.size() >= 2);
        QCOMPARE(seenWhileStreaming.last(), QString());
        // All values but the last must be a non-empty beginning of the reply, such as "Hello. ".
        // That rules out flicker to empty and text shown out of order.
        for (const QString &seen : seenWhileStreaming.first(seenWhileStreaming.size() - 1))
            QVERIFY2(!seen.isEmpty() && QStringLiteral("Hello. How are you?").startsWith(seen), qPrintable(seen));
        // Idle was set in init() before the handler was connected, so it isn't recorded at the
        // start. Voice replies are off, hence no speaking state in between.
        QCOMPARE(states, (QStringList{"thinking", "idle"}));
        QCOMPARE(m_conversation->inputText(), QString());
        QCOMPARE(m_conversation->streamingText(), QString());
        QCOMPARE(m_refreshes, 1);
    }

    void ignoredWhenBlankOrOffline()
    {
        // The bridge outlives single tests, so the count is compared with its value at the start
        // rather than with zero.
        const qsizetype runsBefore = m_bridge.coreRuns().size();
        sendAndWait(QStringLiteral("   "));
        m_conversation->setConnected(false);
        sendAndWait(QStringLiteral("Hello"));
        QVERIFY(m_conversation->messages().isEmpty());
        QCOMPARE(m_bridge.coreRuns().size(), runsBefore);
    }

    void emptyReplyIsNoReply()
    {
        // The output is present but empty and no delta came before it, so neither source gives any
        // text.
        m_bridge.queueScriptedStream({{"data: {\"event\":\"run.completed\",\"output\":\"\"}\n"}, 0, false});
        sendAndWait(QStringLiteral("Anything?"));
        QCOMPARE(m_conversation->messages().last().content, "(no reply)");
    }

    // Each row switches on one kind of failure: a status of 0 means no fault on the start request,
    // and an empty run error means the run isn't made to fail.
    void failuresBecomeMessages_data()
    {
        QTest::addColumn<int>("startStatus");
        QTest::addColumn<QString>("runError");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("text");
        const QString rateLimit = "Rate limit reached on the AI account — try again in a minute.";
        const QString badKey = "The Core rejected the API key — check it in Settings → Account.";
        QTest::newRow("429") << 429 << "" << false << rateLimit;
        QTest::newRow("401") << 401 << "" << false << badKey;
        QTest::newRow("403") << 403 << "" << false << badKey;
        // The run starts normally here and fails later with plain text. The 429 inside that text
        // must lead to the same message as an HTTP 429, while other text, as in the next row, is
        // shown unchanged.
        QTest::newRow("run.failed with 429") << 0 << "upstream 429 Too Many Requests" << false << rateLimit;
        QTest::newRow("run.failed text") << 0 << "tool crashed" << false << "tool crashed";
        QTest::newRow("unreachable") << 0 << "" << true
                                     << "No connection to the Core — check that it is running (Settings → Account).";
    }
    void failuresBecomeMessages()
    {
        QFETCH(int, startStatus);
        QFETCH(QString, runError);
        QFETCH(bool, unreachable);
        QFETCH(QString, text);
        if (startStatus)
            m_bridge.setFault("POST", "/core/v1/runs", devbridge::Fault{startStatus, 0, "{}"});
        if (!runError.isEmpty())
            m_bridge.failNextRun(runError);
        // The settings are changed after init(), which works because they are read through the
        // lambda. Nothing is expected to listen on port 1, so the connection itself fails.
        if (unreachable)
            m_settings.bridgeUrl = QStringLiteral("http://127.0.0.1:1");

        sendAndWait(QStringLiteral("How are we doing?"));
        // A failed turn ends like a good one: the user's message stays, the explanation takes the
        // place of the reply, and the state and streaming text are reset.
        QCOMPARE(rolesAndTexts(m_conversation->messages()),
                 (QStringList{"user: How are we doing?", "assistant: " + text}));
        QCOMPARE(m_assistant->stateName(), "idle");
        QCOMPARE(m_conversation->streamingText(), QString());
    }

    // The first delta is cut early at its comma and leaves "rev". The second completes "revenue is
    // up." and leaves "Costs". The third has no sentence end, so "Costs are down" is spoken only
    // when the run completes.
    void piecesAreSpokenWhileStreaming()
    {
        m_voiceReplies = true;
        m_bridge.queueScriptedStream({{delta("Looking at the numbers, rev"), delta("enue is up. Costs"),
                                       delta(" are down"), completed}, 10, false});
        sendAndWait(QStringLiteral("Numbers?"));
        QCOMPARE(m_spoken, (QStringList{"Looking at the numbers,", "revenue is up.", "Costs are down"}));
    }

    void earlyCutOnlyBeforeTheFirstPiece()
    {
        m_voiceReplies = true;
        // "Well." and the comma arrive in the same delta, so the limit on early cuts must hold
        // inside one split as well as between deltas.
        m_bridge.queueScriptedStream({{delta("Well. Looking at the numbers, revenue"), delta(" is up"), completed}, 10, false});
        sendAndWait(QStringLiteral("Numbers?"));
        // After "Well." was queued, the clause mark no longer cuts: the rest waits for the end.
        QCOMPARE(m_spoken, (QStringList{"Well.", "Looking at the numbers, revenue is up"}));
    }

    // However the reply arrives, what is spoken is what cutting the text left over after
    // every delta gives (an early cut only until the first piece was queued).
    void speechDoesNotDependOnTheDeltas_data()
    {
        QTest::addColumn<QStringList>("deltas");
        const QString reply = QStringLiteral(
            "Looking at the numbers, revenue is up by 12.5 percent. Costs are down!\n"
            "- **Marketing**: lower\n- Staff: the same\n\nShall I put this in the morning briefing for tomorrow");
        QTest::newRow("one burst") << QStringList{reply};
        QTest::newRow("single characters") << piecesOf(reply, 1);
        QTest::newRow("usual pieces") << piecesOf(reply, 4);
        QTest::newRow("large pieces") << piecesOf(reply, 37);
    }
    void speechDoesNotDependOnTheDeltas()
    {
        // The expected pieces are worked out anew for each row with splitForSpeech(), because an
        // early cut may fall differently when more text is there at once. The test is that the
        // controller cuts after each delta in the same way.
        QFETCH(QStringList, deltas);
        QStringList expected;
        QString rest;
        bool queued = false;
        for (const QString &delta : deltas) {
            rest += delta;
            const SpeechCut cut = splitForSpeech(rest, false, !queued);
            rest = cut.rest;
            expected += cut.pieces;
            // Stays true once a piece was cut, which turns the early cut off for the rest of the
            // reply.
            queued = queued || !cut.pieces.isEmpty();
        }
        // The flag for the end is set here, so what is left is given out even without a closing
        // mark, like the last sentence of this reply.
        expected += splitForSpeech(rest, true, false).pieces;

        m_voiceReplies = true;
        // Deltas and end go out as one chunk, so the controller can't count on a pause between
        // deltas to do its cutting.
        m_bridge.queueScriptedStream({{burstOf(deltas) + completed}, 0, false});
        sendAndWait(QStringLiteral("Numbers?"));
        QCOMPARE(m_spoken, expected);
        QCOMPARE(m_conversation->messages().last().content, deltas.join(QString()));
    }

    // A burst of deltas is shown in one go on the next frame, not delta by delta.
    void burstIsShownOncePerFrame()
    {
        QStringList deltas;
        // Every 50th word ends a line, from w49 to w1999, which makes 40 line breaks in 2000
        // deltas.
        for (int i = 0; i < 2000; ++i)
            deltas << (i % 50 == 49 ? QStringLiteral("w%1.\n").arg(i) : QStringLiteral("w%1 ").arg(i));
        const QString reply = deltas.join(QString());
        // The end comes well after a frame, so the whole burst is on screen before it.
        m_bridge.queueScriptedStream({{burstOf(deltas), completed}, 300, false});
        QStringList seen;
        connect(m_conversation.get(), &ConversationController::streamingTextChanged, this,
                [&] { seen << m_conversation->streamingText(); });
        qsizetype paragraphsShown = 0;
        connect(m_conversation.get(), &ConversationController::previewChanged, this, [&] {
            // Keeps the highest count, because the paragraphs are gone again once the reply has
            // become a message.
            paragraphsShown = std::max<qsizetype>(paragraphsShown, m_conversation->streamingParagraphs()->rowCount());
        });
        sendAndWait(QStringLiteral("Count"));

        // Ideally there are two changes, the full text and the clearing. The limit of 4 leaves
        // room for a burst that arrives in several reads, yet is far below one change per delta.
        QVERIFY2(seen.size() <= 4, qPrintable(QString::number(seen.size())));
        QCOMPARE(seen.size() >= 2 ? seen.at(seen.size() - 2) : QString(), reply);
        QCOMPARE(seen.last(), QString());
        // The reply ends in a line break and the empty paragraph after it counts too: 40 breaks
        // give 41 rows.
        QCOMPARE(paragraphsShown, reply.count(u'\n') + 1);
        QCOMPARE(m_conversation->streamingParagraphs()->rowCount(), 0);
        QCOMPARE(m_conversation->messages().last().content, reply);
    }

    void nothingIsSpokenWithVoiceRepliesOff()
    {
        // Both sentences are complete, so with voice replies on they would have been cut and
        // spoken.
        m_bridge.queueScriptedStream({{delta("Hello there. All good."), completed}, 0, false});
        sendAndWait(QStringLiteral("Hi"));
        QVERIFY(m_spoken.isEmpty());
        QCOMPARE(m_assistant->stateName(), "idle");
    }

    void approvalAnsweredByWords_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("choice");
        QTest::newRow("yes please") << "yes please" << QByteArray("once");
        // The capital and the full stop show that an answer needn't match a bare word exactly.
        QTest::newRow("no") << "No." << QByteArray("deny");
    }
    void approvalAnsweredByWords()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, choice);
        m_voiceReplies = true;
        int messagesWhenAnswered = -1;
        connect(m_conversation.get(), &ConversationController::approvalChanged, this, [&] {
            // The signal also comes when the approval is settled. Without this return the answer
            // would be sent a second time, then as a turn of its own.
            if (!m_conversation->approvalPending())
                return;
            QCOMPARE(m_conversation->activityText(), QString());
            // Starts at -1, so the later comparison with 1 also proves that an approval was
            // pending at all. The one message is the user's request.
            messagesWhenAnswered = int(m_conversation->messages().size());
            m_conversation->sendText(answer);
        });

        // No script is queued, so the bridge's own response to this text brings the approval. The
        // answer is sent from the handler above while this call is still waiting for the turn.
        sendAndWait(QStringLiteral("Please send the invoice mail to Mila"));

        QCOMPARE(messagesWhenAnswered, 1);
        QVERIFY(!m_conversation->approvalPending());
        const auto messages = m_conversation->messages();
        QCOMPARE(messages.size(), 2); // the answer added no message
        QCOMPARE(messages.last().role, "assistant");
        bool posted = false;
        // The run's id isn't known here, so only the end of the path is compared, but the body
        // must match byte for byte, for example {"choice":"once"}.
        for (const auto &request : m_bridge.requests())
            posted |= request.path.endsWith("/approval") && request.body == "{\"choice\":\"" + choice + "\"}";
        QVERIFY(posted);
        // The description was handed to the speech queue whole.
        QVERIFY(std::any_of(m_spoken.begin(), m_spoken.end(), [](const QString &t) { return t.contains("Mila"); }));
    }

    // The counterpart to approvalAnsweredByWords(): with nothing pending, the same word is an
    // ordinary message and starts a run.
    void yesWithoutApprovalIsATurn()
    {
        m_bridge.queueScriptedStream({{delta("Yes to what?"), completed}, 0, false});
        sendAndWait(QStringLiteral("yes"));
        QCOMPARE(rolesAndTexts(m_conversation->messages()), (QStringList{"user: yes", "assistant: Yes to what?"}));
    }

    void failedApprovalAnswerStaysPending()
    {
        ApprovalRequest request;
        request.runId = QStringLiteral("run-1");
        request.description = QStringLiteral("Delete the draft");
        // "always" is left out on purpose for the check of approvalOffersAlways() below.
        request.choices = QStringList{"once", "deny"};
        // Hands the approval over directly, without a turn. The bridge's answers for this run id
        // come from the faults set for its path.
        m_conversation->takeMissionApproval(request);
        m_bridge.setFault("POST", "/core/v1/runs/run-1/approval", devbridge::Fault{502, 0, "{}"});

        QCoro::waitFor(m_conversation->answerApproval(QStringLiteral("once")));
        QCOMPARE(m_status->statusMessage(), "Approval failed (502)");
        // The request must survive a failed answer, or the user could not try again, as the second
        // half of the test does.
        QVERIFY(m_conversation->approvalPending());
        QVERIFY(!m_conversation->approvalOffersAlways());

        m_bridge.setFault("POST", "/core/v1/runs/run-1/approval", devbridge::Fault{200, 0, "{}"});
        QCoro::waitFor(m_conversation->answerApproval(QStringLiteral("deny")));
        QVERIFY(!m_conversation->approvalPending());
    }

    void newerTurnAbandonsTheOlder()
    {
        // With 150 between chunks the first stream still has text to deliver when the second turn
        // starts.
        m_bridge.queueScriptedStream({{delta("first "), delta("reply "), delta("never shown"), completed}, 150, false});
        m_bridge.queueScriptedStream({{delta("second reply"), completed}, 10, false});

        // Created before either turn, so that it counts the closing of both streams.
        QSignalSpy closed(&m_bridge, &devbridge::DevBridge::coreStreamClosed);
        m_conversation->sendText(QStringLiteral("one"));
        // Waits for visible text, so that the first turn is replaced in mid-reply and not before
        // it has begun.
        QTRY_VERIFY(!m_conversation->streamingText().isEmpty());
        sendAndWait(QStringLiteral("two"));

        // Both streams over at the Bridge, and every reply handled by the client: whatever
        // the abandoned stream could still have delivered has been.
        QTRY_COMPARE(closed.size(), 2);
        QTRY_COMPARE(m_network.settled.size(), m_network.issued.size());
        // The older user message stays, but its partial reply leaves no message behind.
        QCOMPARE(rolesAndTexts(m_conversation->messages()),
                 (QStringList{"user: one", "user: two", "assistant: second reply"}));
        QCOMPARE(m_assistant->stateName(), "idle");
        QCOMPARE(m_conversation->streamingText(), QString());
    }

    void toolsShowActivityAndHighlight()
    {
        QString activityDuringTool;
        QStringList highlightedDuringTool;
        QString barDuringTool;
        connect(m_conversation.get(), &ConversationController::activityChanged, this, [&] {
            // The activity is cleared again after the tool, and without this check that last
            // signal would wipe the recorded text.
            if (m_conversation->activityText().isEmpty())
                return;
            activityDuringTool = m_conversation->activityText();
            barDuringTool = m_conversation->commandBarText();
        });
        // Keeps the latest value without a filter, so the final comparison also fails if the
        // highlight is cleared before the turn ends.
        connect(m_conversation.get(), &ConversationController::activeSpecialistsChanged, this,
                [&] { highlightedDuringTool = m_conversation->activeSpecialists(); });
        m_bridge.queueScriptedStream({{R"(data: {"event":"tool.started","tool":"plumora_kpis"})" "\n",
                                       R"(data: {"event":"tool.completed","tool":"plumora_kpis"})" "\n",
                                       delta("Up 4%."), completed}, 5, false});
        sendAndWait(QStringLiteral("How are we doing?"));
        QCOMPARE(activityDuringTool, QString::fromUtf8("plumora_kpis…"));
        QCOMPARE(barDuringTool, QString::fromUtf8("Kelvo is using plumora_kpis…"));
        QCOMPARE(highlightedDuringTool, (QStringList{"financien", "ops-plumora"}));
        QCOMPARE(m_conversation->activityText(), QString());
    }

    // Repeats a highlight at about 400 ms of its 1000 ms. With a restarted timer it goes dark
    // about 1000 ms after the repeat, so the limit of 950 ms tells this apart from the old timer
    // running on.
    void highlightTimersRestart()
    {
        m_conversation->highlightSpecialists({});
        QVERIFY(m_conversation->activeSpecialists().isEmpty());

        constexpr int durationMs = 1000;
        m_conversation->setHighlightDuration(durationMs);
        QElapsedTimer clock;
        std::optional<qint64> endedAt; // when "communicatie" went dark
        // The connection belongs to this object. It is destroyed before the clock and endedAt, so
        // the handler can't run once those are gone.
        QObject watching;
        connect(m_conversation.get(), &ConversationController::activeSpecialistsChanged, &watching, [&] {
            // The clock is invalid until started, which leaves out signals from before the
            // measurement, and only the first time the name disappears is kept.
            if (clock.isValid() && !endedAt && !m_conversation->activeSpecialists().contains(QStringLiteral("communicatie")))
                endedAt = clock.elapsed();
        });

        m_conversation->highlightSpecialists({"communicatie"});
        clock.start();
        QTRY_VERIFY(clock.elapsed() >= durationMs * 2 / 5); // well into the first highlight
        // On a machine so slow that the first highlight is already over, the test stops here
        // instead of measuring something else.
        QVERIFY(!endedAt);
        // Read before the repeat, so the measured time can't come out shorter than the highlight
        // really lasted.
        const qint64 repeatedAt = clock.elapsed();
        m_conversation->highlightSpecialists({"communicatie", "chief-of-staff"});
        // The names come back in alphabetical order, not as passed, and the repeated one is listed
        // once.
        QCOMPARE(m_conversation->activeSpecialists(), (QStringList{"chief-of-staff", "communicatie"}));
        QTRY_VERIFY_WITH_TIMEOUT(m_conversation->activeSpecialists().isEmpty(), 5 * durationMs);
        // A timer never fires early (a coarse one by at most 5 %): without the restart the
        // first highlight would have ended some 600 ms after the repeat.
        QVERIFY(endedAt);
        QVERIFY2(*endedAt - repeatedAt >= durationMs * 95 / 100, qPrintable(QString::number(*endedAt - repeatedAt)));
    }

    void previewAndSubtitle()
    {
        QCOMPARE(m_conversation->commandBarText(), QString::fromUtf8("Ask Kelvo anything, or click a specialist orb…"));
        // 27 characters of sentences, 80 times x and 5 more make 112. The command bar's limit of
        // 70 therefore falls among the x's, while the preview keeps the whole reply.
        const QString longReply = QStringLiteral("First point. Second point! ") + QString(80, u'x') + QStringLiteral(" end.");
        m_bridge.queueScriptedStream({{delta(longReply.toUtf8()), completed}, 0, false});
        sendAndWait(QStringLiteral("Tell me"));

        QCOMPARE(m_conversation->replyPreview(), longReply);
        QCOMPARE(m_conversation->commandBarText(), longReply.left(70));
        QCOMPARE(m_conversation->subtitleText(), QString()); // only while speaking
        // Set by hand, as voice replies are off. The subtitle then leaves out the first of the
        // three sentences.
        m_assistant->setState(AssistantState::Speaking);
        QCOMPARE(m_conversation->subtitleText(), "Second point! " + QString(80, u'x') + " end.");
    }

    void escapeClosesAndSilencesButKeepsTheTurn()
    {
        // The gap of 100 between chunks gives time to press escape after "Still " and before
        // "coming".
        m_bridge.queueScriptedStream({{delta("Still "), delta("coming"), completed}, 100, false});
        m_conversation->setTalkMode(true);
        m_conversation->openChat();
        m_conversation->sendText(QStringLiteral("Go on"));
        QTRY_VERIFY(!m_conversation->streamingText().isEmpty());
        m_assistant->setState(AssistantState::Speaking);
        QSignalSpy escaped(m_conversation.get(), &ConversationController::escapePressed);

        m_conversation->escape();
        QVERIFY(!m_conversation->talkMode());
        QVERIFY(!m_conversation->chatOpen());
        // The state is idle at once although the run goes on. The wait below shows that the rest
        // of the reply still arrives and becomes a message.
        QCOMPARE(m_assistant->stateName(), "idle");
        QCOMPARE(m_conversation->subtitleText(), QString());
        QCOMPARE(escaped.size(), 1);
        QTRY_COMPARE(m_conversation->messages().size(), 2);
        QCOMPARE(m_conversation->messages().last().content, "Still coming");
    }

    void chatShowsTheLastEightMessages()
    {
        for (int i = 0; i < 5; ++i) {
            m_bridge.queueScriptedStream({{delta(QByteArray::number(i)), completed}, 0, false});
            // Each turn has to finish before the next is sent, since a newer turn abandons the
            // older one.
            sendAndWait(QStringLiteral("q%1").arg(i));
        }
        const QVariantList recent = m_conversation->recentMessages();
        // Five turns make ten messages. The last eight leave out "q0" and its answer "0", so the
        // list begins with "q1".
        QCOMPARE(recent.size(), 8);
        QCOMPARE(recent.first().toMap().value("content").toString(), "q1");
        QCOMPARE(recent.last().toMap().value("content").toString(), "4");
    }

    void textsFollowNameAndConnection()
    {
        m_conversation->setAssistantName(QStringLiteral("Nova"));
        QCOMPARE(m_conversation->inputPlaceholder(), QString::fromUtf8("You are talking to Nova…"));
        QVERIFY(m_conversation->emptyChatText().startsWith("Say \"Hey Nova\", hold the microphone, or type below."));
        m_conversation->setConnected(false);
        QCOMPARE(m_conversation->inputPlaceholder(), "Connect to the Core first (settings)");
        // Still offline at this point: the hint follows the recording state and not the
        // connection, unlike the placeholder.
        QCOMPARE(m_conversation->talkHint(), QString::fromUtf8("Hold space and talk · Esc closes"));
        m_conversation->setRecording(true);
        QCOMPARE(m_conversation->talkHint(), QString::fromUtf8("Listening… release space to send"));
    }
};

// Provides the core application whose event loop the network, the timers and the waiting need,
// without a display.
QTEST_GUILESS_MAIN(TestConversation)
#include "tst_conversation.moc"
