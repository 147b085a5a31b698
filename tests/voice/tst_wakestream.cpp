// The wake-word stream against the development Bridge's socket (key first, audio blocks,
// wake and error events, reconnects), against a scripted server that sends garbage, and
// the rules that decide when the stream runs.

#include "devbridge.h"
#include "latch.h"
#include "statusline.h"
#include "testsupport.h"
#include "wakesocket.h"
#include "wakestream.h"
#include "wakewordcontroller.h"

#include <QPointer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace kelvo;
using devbridge::WakeClientEvent;
using testsupport::waitUntil;

namespace {

// Exercises the wake-word stream in two halves. The first runs the real WakeStream over local
// WebSockets with a fake microphone: tests feed blocks, the development Bridge reports what
// reached it into m_events, and a Recorder keeps what the stream's callbacks said, so both ends
// can be compared. The second puts WakeWordController on top of fake streams, whose shared logs
// let a test speak as the stream and see when it is paused or stopped. Socket traffic needs the
// event loop, so results from the other end are awaited with waitUntil and not read straight after
// a call.
const QString bridgeKey = QStringLiteral("wake-test-key");

/// A microphone that delivers exactly the blocks the test feeds it.
class FakeBlockSource : public BlockSource {
public:
    explicit FakeBlockSource(int rate) : m_rate(rate) {}
    // The rate decides how many of a block's 4096 samples are sent: 1365 at 48000 Hz, 1486 at
    // 44100 Hz.
    [[nodiscard]] int sampleRate() const override { return m_rate; }
    // Every sample has the same value, so the block's RMS level is that value without its sign:
    // feeding -0.5 reports 0.5. The signal is emitted inside this call, and tests that compare
    // levels right after feed() rely on the callback having run by then.
    void feed(float value) { emit blockReady(QList<float>(4096, value)); }

private:
    int m_rate;
};

/// What one stream reported, in order.
struct Recorder {
    QStringList statuses;
    QStringList wakes;
    QList<double> levels;

    // The three callbacks are in the order wake, status, level. They capture this, so a Recorder
    // has to outlive the stream it is given to; the tests declare it first, which destroys it
    // last.
    WakeStream::Callbacks callbacks()
    {
        return {[this](const QString &c) { wakes << c; }, [this](const QString &s) { statuses << s; },
                [this](double l) { levels << l; }};
    }
};

// One report from the Bridge's side of the socket. The client number tells connections apart,
// which matters once a stream has reconnected; bytes is the size the Bridge reported with the
// event.
struct ClientEvent {
    quint64 client;
    WakeClientEvent event;
    qint64 bytes;
};

} // namespace

class TestWakeStream : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    // Filled by the Bridge's signal for every connection in arrival order, and emptied before each
    // test so that counts start at zero.
    QList<ClientEvent> m_events;
    // The stream owns the source. A QPointer turns null when the source is destroyed, which is how
    // a test sees that the microphone was let go.
    QPointer<FakeBlockSource> m_source;

    // Ignores the microphone id and always succeeds. m_source follows the newest source made, so
    // feed() reaches the stream started last.
    BlockSourceFactory fakeMicrophone(int rate = 48000)
    {
        return [this, rate](const QString &) -> Result<std::unique_ptr<BlockSource>> {
            auto source = std::make_unique<FakeBlockSource>(rate);
            m_source = source.get();
            return std::unique_ptr<BlockSource>(std::move(source));
        };
    }

    Settings settingsFor(const QString &key) const
    {
        Settings s;
        s.bridgeUrl = m_bridge->baseUrl();
        s.apiKey = key;
        return s;
    }

    // Keeps arrival order, so first() on the result is the first thing that connection did.
    [[nodiscard]] QList<WakeClientEvent> eventsOf(quint64 client) const
    {
        QList<WakeClientEvent> events;
        for (const ClientEvent &e : m_events)
            if (e.client == client)
                events << e.event;
        return events;
    }

    // Counts over all connections together, so after a reconnect the numbers go on rising instead
    // of starting again.
    [[nodiscard]] int count(WakeClientEvent kind) const
    {
        return int(std::count_if(m_events.cbegin(), m_events.cend(), [kind](const ClientEvent &e) { return e.event == kind; }));
    }

private slots:
    void initTestCase()
    {
        devbridge::Options options;
        // Port 0 lets the system pick a free port. The address is therefore known only once the
        // Bridge has started, and settingsFor() asks for it each time.
        options.port = 0;
        options.key = bridgeKey;
        m_bridge = std::make_unique<devbridge::DevBridge>(options);
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
        connect(m_bridge.get(), &devbridge::DevBridge::wakeClientEvent, this,
                [this](quint64 client, WakeClientEvent event, qint64 bytes) { m_events.append({client, event, bytes}); });
    }

    void init() { m_events.clear(); }
    // Runs after the test's own stream is gone. Waiting for the Bridge to drop its last client
    // keeps a late event of this test out of the next one's m_events.
    void cleanup() { QVERIFY(waitUntil([this] { return m_bridge->wakeClientCount() == 0; })); }

    void socketAddressFollowsTheBridgeUrl_data()
    {
        QTest::addColumn<QString>("bridgeUrl");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("expected");
        // With no Bridge address set, the Core's host is kept and port 8642 becomes 8643. The
        // other rows set the Bridge address and leave the Core's empty.
        QTest::newRow("derived from the Core") << QString() << "http://127.0.0.1:8642" << "ws://127.0.0.1:8643/wake/ws";
        QTest::newRow("https gives wss") << "https://bridge.example:9000" << "" << "wss://bridge.example:9000/wake/ws";
        // The slash at the end must not be doubled before the path.
        QTest::newRow("trailing slash") << "http://10.0.0.2:8643/" << "" << "ws://10.0.0.2:8643/wake/ws";
    }
    void socketAddressFollowsTheBridgeUrl()
    {
        QFETCH(QString, bridgeUrl);
        QFETCH(QString, baseUrl);
        QFETCH(QString, expected);
        Settings s;
        s.bridgeUrl = bridgeUrl;
        s.baseUrl = baseUrl;
        QCOMPARE(WakeStream::socketUrl(s).toString(), expected);
    }

    void keyComesFirstThenOneMessagePerBlock()
    {
        Recorder seen;
        auto started = WakeStream::start(settingsFor(bridgeKey), seen.callbacks(), fakeMicrophone(48000));
        QVERIFY(started.ok());
        std::unique_ptr<WakeStream> stream = std::move(started).value();
        // Blocks before the socket is open are dropped, not queued: their levels still count.
        m_source->feed(0.25f);
        // This status says only that the socket opened on the client's side; it appears even with
        // a wrong key. The Bridge's KeyAccepted is awaited separately, as it arrives later and
        // from the other end.
        QVERIFY(waitUntil([&] { return seen.statuses.contains(QStringLiteral("listening for wake word")); }));
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyAccepted) == 1; }));
        m_source->feed(0.5f);
        m_source->feed(-0.5f);
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::Audio) == 2; }));

        const quint64 client = m_events.first().client;
        // Exactly two audio events for three blocks fed: the one from before the connection was
        // neither sent nor kept for later.
        QCOMPARE(eventsOf(client), (QList<WakeClientEvent>{WakeClientEvent::KeyAccepted, WakeClientEvent::Audio, WakeClientEvent::Audio}));
        QCOMPARE(m_events.last().bytes, 2730); // 1365 samples of 16 bits at 48000 Hz
        QCOMPARE(seen.levels, (QList<double>{0.25, 0.5, 0.5}));
        stream->stop();
    }

    void blocksAt44100HzCarry1486Samples()
    {
        Recorder seen;
        auto stream = std::move(WakeStream::start(settingsFor(bridgeKey), seen.callbacks(), fakeMicrophone(44100))).value();
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyAccepted) == 1; }));
        m_source->feed(0.1f);
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::Audio) == 1; }));
        // 4096 / 2.75625 is about 1486.08, so 1486 samples are picked, at two bytes each.
        QCOMPARE(m_events.last().bytes, 2972);
        stream->stop();
    }

    // Every close is followed by a new connection, whose first message is the key again.
    void reconnectsAfterEveryCloseWithTheKeyFirst()
    {
        Recorder seen;
        // The last argument is the reconnect delay in milliseconds, short here so that three
        // rounds don't take three real delays.
        auto stream = std::move(WakeStream::start(settingsFor(bridgeKey), seen.callbacks(), fakeMicrophone(), 20)).value();
        // Each round waits for the key before feeding, because a block fed while the socket is
        // down is dropped and its audio event would never come. The counts run on over the
        // connections, so in round 2 the second key, the second block and the second loss are
        // awaited.
        for (int round = 1; round <= 3; ++round) {
            QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyAccepted) == round; }));
            m_source->feed(0.3f);
            QVERIFY(waitUntil([&] { return count(WakeClientEvent::Audio) == round; }));
            m_bridge->closeWakeSockets();
            QVERIFY(waitUntil([&] { return seen.statuses.count(QStringLiteral("wake connection lost")) == round; }));
        }
        // The first connection plus one after each of the three closes.
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyAccepted) == 4; }));
        QCOMPARE(stream->connectAttempts(), 4);
        QSet<quint64> clients;
        for (const ClientEvent &e : std::as_const(m_events))
            clients.insert(e.client);
        // Checked for each connection by itself: the whole log would also look right if a later
        // connection had sent audio ahead of its key.
        for (const quint64 client : clients)
            QCOMPARE(eventsOf(client).first(), WakeClientEvent::KeyAccepted);
        stream->stop();
    }

    void theRealReconnectDelayIsThreeSeconds()
    {
        // The other tests that wait for a reconnect pass 10 or 20 ms, so none of them would notice
        // if the real delay changed.
        QCOMPARE(WakeStream::reconnectDelayMs, 3000);
    }

    void wrongKeyGetsAnErrorAndTheStreamKeepsTrying()
    {
        Recorder seen;
        auto stream = std::move(WakeStream::start(settingsFor(QStringLiteral("not-the-key")), seen.callbacks(), fakeMicrophone(), 20)).value();
        // A second rejection proves that the stream came back after the first one.
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyRejected) >= 2; }));
        // Only the first round is compared, since how many more have happened by now depends on
        // timing. It also fixes the order: opened, refused, closed.
        const QStringList firstRound = seen.statuses.mid(0, 3);
        QCOMPARE(firstRound, (QStringList{QStringLiteral("listening for wake word"), QStringLiteral("wake: invalid API key"),
                                          QStringLiteral("wake connection lost")}));
        QVERIFY(stream->connectAttempts() >= 2);
        QCOMPARE(count(WakeClientEvent::Audio), 0);
        // Statuses are shown to the user, so every one collected over all the attempts is searched
        // for the key.
        for (const QString &status : std::as_const(seen.statuses))
            QVERIFY2(!status.contains(QStringLiteral("not-the-key")), "the key must never show in a status");
        stream->stop();
    }

    void unreachableBridgeIsRetriedWithoutEnd()
    {
        Recorder seen;
        Settings s;
        s.bridgeUrl = QStringLiteral("http://127.0.0.1:1"); // nothing listens on port 1
        auto stream = std::move(WakeStream::start(s, seen.callbacks(), fakeMicrophone(), 10)).value();
        // A connection that never opened is reported with the same words as one that was lost,
        // once per attempt.
        QVERIFY(waitUntil([&] { return seen.statuses.count(QStringLiteral("wake connection lost")) >= 3; }));
        QVERIFY(stream->connectAttempts() >= 3);
        QVERIFY(!seen.statuses.contains(QStringLiteral("listening for wake word")));
        // Levels flow while disconnected.
        m_source->feed(0.25f);
        // Compared without waiting: levels come straight from the microphone and need no socket.
        QCOMPARE(seen.levels, QList<double>{0.25});
        stream->stop();
    }

    void pausedStreamSendsNoAudioButLevelsFlow()
    {
        Recorder seen;
        auto stream = std::move(WakeStream::start(settingsFor(bridgeKey), seen.callbacks(), fakeMicrophone())).value();
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyAccepted) == 1; }));
        stream->pause(true);
        m_source->feed(0.5f);
        m_source->feed(0.5f);
        stream->pause(false);
        m_source->feed(0.25f);
        // Messages on one socket arrive in order: once the block sent after the pause is
        // in, the paused ones would have been too.
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::Audio) == 1; }));
        // Three levels for a single audio message: pausing holds back the sending, not the
        // metering.
        QCOMPARE(seen.levels, (QList<double>{0.5, 0.5, 0.25}));
        stream->stop();
    }

    // A wake while paused is dropped, not remembered; one without a command reads as empty.
    void pausedStreamIgnoresWakes()
    {
        // A scripted server takes the Bridge's place because the test has to choose the exact
        // messages and the moment they are sent.
        QWebSocketServer server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QPointer<QWebSocket> peer;
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            peer->setParent(&server); // the server hands its sockets over to whoever takes them
        });
        Recorder seen;
        Settings s;
        s.bridgeUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        auto stream = std::move(WakeStream::start(s, seen.callbacks(), fakeMicrophone())).value();
        // Both ends must be ready: peer is set when the server takes the connection, the status
        // appears when the client sees it open. Sending needs the first, and the pause should fall
        // on an open stream.
        QVERIFY(waitUntil([&] { return peer && seen.statuses.contains(QStringLiteral("listening for wake word")); }));

        stream->pause(true);
        peer->sendTextMessage(QStringLiteral("{\"event\":\"wake\",\"command\":\"while paused\"}"));
        // An error event after it: once its status is in, the wake has been handled too.
        peer->sendTextMessage(QStringLiteral("{\"event\":\"error\",\"message\":\"marker\"}"));
        QVERIFY(waitUntil([&] { return seen.statuses.contains(QStringLiteral("wake: marker")); }));
        QCOMPARE(seen.wakes, QStringList());

        stream->pause(false);
        peer->sendTextMessage(QStringLiteral("{\"event\":\"wake\"}"));
        QVERIFY(waitUntil([&] { return !seen.wakes.isEmpty(); }));
        // One wake with an empty command. Had the paused wake been kept, "while paused" would show
        // up here as well.
        QCOMPARE(seen.wakes, QStringList{QString()});
        stream->stop();
    }

    void stopReleasesTheMicrophoneAndNeverReconnects()
    {
        Recorder seen;
        auto stream = std::move(WakeStream::start(settingsFor(bridgeKey), seen.callbacks(), fakeMicrophone(), 10)).value();
        QVERIFY(waitUntil([&] { return count(WakeClientEvent::KeyAccepted) == 1; }));
        QVERIFY(m_source);
        stream->stop();
        QVERIFY(!m_source); // destroyed: the device is closed
        // Read straight after stop(), so the stream reports the loss itself during the call and
        // does not wait for the socket to close.
        QCOMPARE(seen.statuses.last(), QStringLiteral("wake connection lost"));
        QVERIFY(waitUntil([&] { return m_bridge->wakeClientCount() == 0; }));
        QTest::qWait(100); // ten reconnect delays
        // Still the single first attempt: a close that follows stop() must not start the reconnect
        // timer.
        QCOMPARE(stream->connectAttempts(), 1);
        QCOMPARE(count(WakeClientEvent::KeyAccepted), 1);
    }

    void microphoneFailureFailsTheStart()
    {
        Recorder seen;
        auto started = WakeStream::start(settingsFor(bridgeKey), seen.callbacks(), [](const QString &micId) -> Result<std::unique_ptr<BlockSource>> {
            return Result<std::unique_ptr<BlockSource>>::failure(QStringLiteral("the selected microphone (%1) is not available").arg(micId));
        });
        QVERIFY(!started.ok());
        // The settings name no microphone, so the id in the brackets is empty. The factory's
        // message arrives unchanged as the message of the failed start.
        QCOMPARE(started.message(), QStringLiteral("the selected microphone () is not available"));
    }

    // Whatever a server sends, the stream neither crashes nor wakes on it.
    void garbageFromTheServerIsIgnored()
    {
        QWebSocketServer server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Broken JSON, JSON that is not an object, fields of the wrong type, an unknown event and
        // a very deep nesting that never closes. The wake with the command "last" marks the end:
        // text messages arrive in order, so once it is seen the ones before it have been handled.
        const QStringList messages = {
            QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"event\":5}"),
            QStringLiteral("{\"event\":\"hello\"}"), QStringLiteral("{\"event\":\"wake\",\"command\":42}"),
            QStringLiteral("{\"event\":\"error\"}"), QString(100000, QLatin1Char('{')), QStringLiteral("{\"event\":\"wake\",\"command\":\"last\"}"),
        };
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            QWebSocket *socket = server.nextPendingConnection();
            socket->setParent(&server);
            for (const QString &m : messages)
                socket->sendTextMessage(m);
            socket->sendBinaryMessage(QByteArray(1000, '\xff'));
        });
        Recorder seen;
        Settings s;
        s.bridgeUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        auto stream = std::move(WakeStream::start(s, seen.callbacks(), fakeMicrophone())).value();
        QVERIFY(waitUntil([&] { return seen.wakes.contains(QStringLiteral("last")); }));
        QCOMPARE(seen.wakes, (QStringList{QString(), QStringLiteral("last")})); // a non-text command reads as empty
        // An error event without a message still gives a status, with nothing after the prefix.
        QVERIFY(seen.statuses.contains(QStringLiteral("wake: ")));
        stream->stop();
    }
};

// --- When the stream runs --------------------------------------------------------------

namespace {

/// What was done to one fake stream; outlives the stream, which the controller deletes.
struct StreamLog {
    // The test calls these to play the stream's part. They stay callable after the controller has
    // let the stream go, which is how late reports are tried.
    WakeStream::Callbacks callbacks;
    bool paused = false;
    bool stopped = false;
};

// Does nothing but write to the shared log. stopped is set by stop() alone, not by destruction, so
// a test that checks it proves the controller made the call.
struct FakeStream : WakeStreamHandle {
    explicit FakeStream(std::shared_ptr<StreamLog> log) : log(std::move(log)) {}
    void pause(bool p) override { log->paused = p; }
    void stop() override { log->stopped = true; }
    std::shared_ptr<StreamLog> log;
};

/// Starts fake streams; a start can be held open to let another change overtake it.
struct FakeStarter {
    QList<std::shared_ptr<StreamLog>> streams; // every stream that completed its start
    // Every start asked for, including those still held or failed. Compared with streams, it shows
    // which starts have not completed.
    QList<Settings> startedWith;
    std::optional<QString> failWith;
    // While this is null a start completes without suspending, so tests can look at streams right
    // after the change that caused it.
    std::shared_ptr<Latch> hold;

    WakeWordController::StreamStarter starter()
    {
        // A coroutine lambda reads its captures from the lambda object, so that object has to live
        // as long as a start is held. The settings are taken by value and stay as they were when
        // the start was asked for.
        return [this](Settings settings, WakeStream::Callbacks callbacks) -> QCoro::Task<Result<std::unique_ptr<WakeStreamHandle>>> {
            startedWith << settings;
            // The local copy keeps the latch alive for as long as this start waits on it, even if
            // hold is replaced meanwhile.
            if (const std::shared_ptr<Latch> wait = hold)
                co_await wait->wait();
            if (failWith)
                co_return Result<std::unique_ptr<WakeStreamHandle>>::failure(*failWith);
            auto log = std::make_shared<StreamLog>();
            log->callbacks = std::move(callbacks);
            streams << log;
            co_return std::unique_ptr<WakeStreamHandle>(std::make_unique<FakeStream>(log));
        };
    }
};

} // namespace

class TestWakeWordController : public QObject {
    Q_OBJECT

    Settings m_settings;
    FakeStarter m_starter;
    StatusLine m_statusLine;
    QList<double> m_levels;
    // Declared last and so destroyed first: its services point at the members above.
    std::unique_ptr<WakeWordController> m_controller;

    void makeController()
    {
        m_controller = std::make_unique<WakeWordController>(WakeWordController::Services{
            [this] { return m_settings; }, m_starter.starter(), [this](double l) { m_levels << l; }, &m_statusLine});
    }

    // Edits m_settings before telling the controller, so a stream restarted inside
    // settingsChanged() already reads the new record through the settings service.
    void change(const std::function<void(Settings &)> &edit)
    {
        const Settings before = m_settings;
        edit(m_settings);
        m_controller->settingsChanged(before, m_settings);
    }

private slots:
    void init()
    {
        // The default settings have the wake word on, so in most tests connecting is enough to
        // start a stream.
        m_settings = Settings{};
        m_settings.apiKey = QStringLiteral("k1");
        m_starter = FakeStarter{};
        m_statusLine.clear();
        m_levels.clear();
        makeController();
    }

    void startsOnlyWhenOnAndConnected()
    {
        // Each condition is met alone first: connected with the wake word off starts nothing, and
        // switching it on then starts one.
        m_settings.wakeWord = false;
        m_controller->setConnected(true);
        QCOMPARE(m_starter.startedWith.size(), 0);
        change([](Settings &s) { s.wakeWord = true; });
        QCOMPARE(m_starter.streams.size(), 1);
        QVERIFY(m_controller->running());
        m_controller->setConnected(true); // no change, no restart
        QCOMPARE(m_starter.streams.size(), 1);
    }

    // The key and the two addresses decide where the socket connects and what it sends first;
    // baseUrl counts because the socket address can be derived from it. The last row matches no
    // field, so settingsChanged() gets two equal records.
    void restartsOnTheFieldsItDependsOn_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("apiKey") << "apiKey" << true;
        QTest::newRow("bridgeUrl") << "bridgeUrl" << true;
        QTest::newRow("baseUrl") << "baseUrl" << true;
        QTest::newRow("micId") << "micId" << false;
        QTest::newRow("assistantName") << "assistantName" << false;
        QTest::newRow("a save without change") << "" << false;
    }
    void restartsOnTheFieldsItDependsOn()
    {
        QFETCH(QString, field);
        QFETCH(bool, restarts);
        m_controller->setConnected(true);
        QCOMPARE(m_starter.streams.size(), 1);
        std::shared_ptr<StreamLog> first = m_starter.streams.first();
        change([&](Settings &s) {
            if (field == u"apiKey") s.apiKey = QStringLiteral("k2");
            if (field == u"bridgeUrl") s.bridgeUrl = QStringLiteral("http://10.0.0.9:8643");
            if (field == u"baseUrl") s.baseUrl = QStringLiteral("http://10.0.0.9:8642");
            if (field == u"micId") s.micId = QStringLiteral("usb-mic");
            if (field == u"assistantName") s.assistantName = QStringLiteral("Nova");
        });
        // The old stream has to be stopped exactly when a new one is started; otherwise two would
        // run, or none.
        QCOMPARE(first->stopped, restarts);
        QCOMPARE(m_starter.streams.size(), restarts ? 2 : 1);
        if (restarts)
            QCOMPARE(m_starter.startedWith.last(), m_settings); // the new stream sees the new record
    }

    void switchingOffOrDisconnectingStopsAndEmptiesTheStatus_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::newRow("wake word off") << false;
        QTest::newRow("connection lost") << true;
    }
    void switchingOffOrDisconnectingStopsAndEmptiesTheStatus()
    {
        QFETCH(bool, disconnect);
        m_controller->setConnected(true);
        std::shared_ptr<StreamLog> stream = m_starter.streams.first();
        stream->callbacks.onStatus(QStringLiteral("listening for wake word"));
        QCOMPARE(m_controller->wakeStatus(), QStringLiteral("listening for wake word"));
        if (disconnect)
            m_controller->setConnected(false);
        else
            change([](Settings &s) { s.wakeWord = false; });
        QVERIFY(stream->stopped);
        QVERIFY(!m_controller->running());
        QCOMPARE(m_controller->wakeStatus(), QString());
        // The forgotten stream's last words ("wake connection lost") change nothing.
        stream->callbacks.onStatus(QStringLiteral("wake connection lost"));
        // Called through the log after the controller has dropped the stream, so the controller
        // must tell by itself that these come from a stream it no longer runs.
        stream->callbacks.onWake(QStringLiteral("late"));
        QCOMPARE(m_controller->wakeStatus(), QString());
    }

    void aStartOvertakenByAnotherChangeIsStoppedAtOnce()
    {
        m_starter.hold = std::make_shared<Latch>();
        m_controller->setConnected(true);                        // start #1, held
        // Both starts are now waiting on the same latch, the first holding a record with k1 and
        // the second one with k2.
        change([](Settings &s) { s.apiKey = QStringLiteral("k2"); }); // start #2, held
        QCOMPARE(m_starter.startedWith.size(), 2);
        m_starter.hold->open();
        QVERIFY(waitUntil([&] { return m_starter.streams.size() == 2; }));
        QCOMPARE(m_starter.streams.size(), 2);
        std::shared_ptr<StreamLog> overtaken = m_starter.streams[0];
        std::shared_ptr<StreamLog> current = m_starter.streams[1];
        // Both completed; only the one started with the newest record runs.
        QVERIFY(overtaken->stopped != current->stopped);
        // The order in which the latch wakes its waiters is not assumed: the stopped flag, not the
        // position in the list, tells which stream is running.
        const std::shared_ptr<StreamLog> running = overtaken->stopped ? current : overtaken;
        QVERIFY(m_controller->running());
        running->callbacks.onStatus(QStringLiteral("listening for wake word"));
        QCOMPARE(m_controller->wakeStatus(), QStringLiteral("listening for wake word"));
    }

    void aFailedStartIsReportedAndNotRetried()
    {
        m_starter.failWith = QStringLiteral("no microphone found");
        m_controller->setConnected(true);
        QVERIFY(waitUntil([&] { return !m_controller->wakeStatus().isEmpty(); }));
        QCOMPARE(m_controller->wakeStatus(), QStringLiteral("wake: no microphone found"));
        QCOMPARE(m_statusLine.statusMessage(), QStringLiteral("wake: no microphone found"));
        // Gives a retry the time to show itself before the starts are counted.
        QTest::qWait(50);
        QCOMPARE(m_starter.startedWith.size(), 1);
        QVERIFY(!m_controller->running());
    }

    // The hands-free turn pauses the stream; a second wake during the turn goes nowhere,
    // and a stream restarted during the turn starts paused too.
    void wakesDuringATurnAreIgnored()
    {
        QStringList turns;
        m_controller->setWakeHandler([&](const QString &command) {
            turns << command;
            m_controller->pause(true); // what the turn does first
        });
        m_controller->setConnected(true);
        std::shared_ptr<StreamLog> stream = m_starter.streams.first();
        stream->callbacks.onLevel(0.3);
        stream->callbacks.onWake(QStringLiteral("how are we doing"));
        QVERIFY(stream->paused);
        // The fake stream passes this on although it is paused, unlike the real one, so it is the
        // controller that has to drop the wake.
        stream->callbacks.onWake(QString());
        QCOMPARE(turns, QStringList{QStringLiteral("how are we doing")});

        change([](Settings &s) { s.apiKey = QStringLiteral("k2"); });
        std::shared_ptr<StreamLog> restarted = m_starter.streams.last();
        // The pause belongs to the controller and is handed on to each new stream. Otherwise a
        // settings change during a turn would let the wake word interrupt it.
        QVERIFY(restarted->paused);
        m_controller->pause(false); // the turn is over
        QVERIFY(!restarted->paused);
        restarted->callbacks.onWake(QString());
        QCOMPARE(turns.size(), 2);
        QCOMPARE(m_levels, QList<double>{0.3});
    }

    // Destroys the controller while the starter and status line it uses are still as the test left
    // them; init() replaces the starter afterwards.
    void cleanup() { m_controller.reset(); }
};

// Written out because the file has two test classes, and the usual QTest main macros run just one.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        // The inner scope destroys the first test object, and its Bridge with it, before the
        // second begins.
        TestWakeStream stream;
        status |= QTest::qExec(&stream, argc, argv);
    }
    {
        TestWakeWordController controller;
        // Or-ing keeps a failure of the first run: qExec returns a non-zero value when tests fail,
        // and a clean second run must not hide it.
        status |= QTest::qExec(&controller, argc, argv);
    }
    return status;
}

#include "tst_wakestream.moc"
