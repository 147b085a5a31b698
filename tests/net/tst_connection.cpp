/*
 * Runs the connection code against a bridge server on the loopback interface that lives in the
 * test object itself. That server is started once for the whole run, and its faults and recorded
 * requests are wiped before each test function or data row. A test that needs application state
 * builds its own App around the shared recording network. It then changes settings or injects a
 * fault, spins the event loop until a condition holds, and reads both the client's state and the
 * requests that arrived at the server.
 */
#include "connectioncontroller.h"
#include "coreprobe.h"
#include "recordingnetwork.h"
#include "settingsrig.h"
#include "snapshotrefresher.h"
#include "statusline.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;
using devbridge::Fault;
using testsupport::requestsTo;
using testsupport::waitUntil;

namespace {
const QString kKey = QStringLiteral("the-key");
} // namespace

class TestConnection : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}}};
    // One recorder serves every App built in the run, so its two logs outlive the tests and have
    // to be emptied in init().
    testsupport::RecordingNetwork m_network;

    // The state the application root owns, wired as the application wires it.
    struct App : testsupport::SettingsRig {
        // Order matters here: connection and refresher are handed status in the constructor, so it
        // must be declared before them, and it is destroyed after them.
        StatusLine status;
        ConnectionController connection;
        SnapshotRefresher refresher;

        App(QNetworkAccessManager &network, const Settings &initial)
            : SettingsRig(network, initial)
            , connection(network, bridge, settings, status)
            , refresher(bridge, settings, status)
        {
        }
    };

    // Without an argument the key is the one the bridge accepts. Tests pass an empty key for a
    // client that is not set up yet, or a wrong one to be refused.
    Settings pointedAtBridge(const QString &key = kKey) const { return testsupport::pointedAt(m_bridge, key); }

private slots:
    // If this fails, Qt Test runs none of the test functions, so a bridge that cannot listen shows
    // up as one clear error.
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    // Qt Test calls this before each data row too, so a fault set for one row cannot reach the
    // next, and request counts and indexes start from zero.
    void init()
    {
        m_bridge.clearFaults();
        m_bridge.clearRequests();
        m_network.issued.clear();
        m_network.settled.clear();
    }

    void probe_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("faultStatus"); // 0 = the devbridge's own answer
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("detail"); // "*" = any non-empty text
        QTest::newRow("two models") << kKey << false << 0 << QByteArray() << true << "kelvo-core, kelvo-core-fast";
        // With no usable model id to list, the detail falls back to a fixed word, and the probe
        // still counts as a success.
        QTest::newRow("empty list") << kKey << false << 200 << QByteArray(R"({"data":[]})") << true << "verbonden";
        QTest::newRow("no data member") << kKey << false << 200 << QByteArray("{}") << true << "verbonden";
        // The numeric id and the bare string drop out without failing the probe, which leaves "m1,
        // m2".
        QTest::newRow("odd entries skipped") << kKey << false << 200 << QByteArray(R"({"data":[{"id":"m1"},{"id":5},"x",{"id":"m2"}]})") << true << "m1, m2";
        QTest::newRow("wrong key") << "wrong" << false << 0 << QByteArray() << false << "HTTP 401";
        QTest::newRow("server error") << kKey << false << 502 << QByteArray() << false << "HTTP 502";
        QTest::newRow("invalid JSON") << kKey << false << 200 << QByteArray("<html>") << false << "*";
        QTest::newRow("unreachable") << kKey << true << 0 << QByteArray() << false << "*";
    }
    void probe()
    {
        QFETCH(QString, key);
        QFETCH(bool, unreachable);
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(QString, detail);
        // At zero no fault is set and the bridge answers by itself: two models for the right key,
        // a 401 for the wrong one.
        if (faultStatus)
            m_bridge.setFault("GET", QStringLiteral("/core/v1/models"), Fault{faultStatus, 0, faultBody, "application/json"});
        Settings s = pointedAtBridge(key);
        // No server is expected on this port, so the probe ends in a network error without any
        // HTTP status.
        if (unreachable)
            s.bridgeUrl = QStringLiteral("http://127.0.0.1:1");

        const ConnectionStatus status = QCoro::waitFor(probeCore(m_network, s));
        QTEST(status.ok, "ok");
        // The wording of parser and network errors is not pinned down. There must be some text,
        // and it must not look like the "HTTP 502" form kept for status codes.
        if (detail == QStringLiteral("*"))
            QVERIFY(!status.detail.isEmpty() && !status.detail.startsWith(QStringLiteral("HTTP")));
        else
            QCOMPARE(status.detail, detail);
        // The unreachable row leaves nothing in the bridge's log. In the other rows the key must
        // arrive as typed, also when it is wrong.
        if (!unreachable) {
            const auto sent = m_bridge.requests().value(0);
            QCOMPARE(sent.rawTarget, QByteArray("/core/v1/models"));
            QCOMPARE(sent.headers.value("authorization"), ("Bearer " + key).toUtf8());
        }
    }

    // The key has seven characters, so seven cycles start: six must be dropped and one may report
    // its result.
    void keyTypedCharacterByCharacterAppliesOnlyTheLastCycle()
    {
        // Every probe takes a while, so that all cycles overlap.
        m_bridge.setFault("GET", QStringLiteral("/core/v1/models"), Fault{0, 150, {}, {}});
        // start() is not called: the key begins empty and the key changes alone set off the
        // cycles.
        App app(m_network, pointedAtBridge(QString()));
        QSignalSpy probes(&app.connection, &ConnectionController::probeFinished);
        QSignalSpy dropped(&app.connection, &ConnectionController::cycleDropped);
        for (qsizetype i = 1; i <= kKey.size(); ++i)
            app.settings.setApiKey(kKey.left(i)); // "t", "th", ... are all wrong keys

        // Every older cycle has ended, dropped, and the last one has loaded the AppConfig.
        QVERIFY(waitUntil([&] { return dropped.size() == kKey.size() - 1 && app.connection.appConfig(); }));
        // Dropping a cycle silences its result but does not save its request, so the bridge sees
        // all seven probes.
        QCOMPARE(requestsTo(m_bridge, QStringLiteral("/core/v1/models")), kKey.size());
        QCOMPARE(probes.size(), 1);
        QCOMPARE(probes.first().first().toBool(), true);
        QVERIFY(app.connection.connected());
        QCOMPARE(app.connection.detail(), QStringLiteral("kelvo-core, kelvo-core-fast"));
    }

    void saveWithoutAddressChangeDoesNotProbeAgain()
    {
        App app(m_network, pointedAtBridge());
        app.connection.start();
        // The whole cycle, so that its name merge cannot land in the middle.
        QVERIFY(waitUntil([&] { return app.connection.appConfig().has_value(); }));
        m_bridge.clearRequests();

        app.settings.setUserName(QStringLiteral("Ana")); // not an address: refresh only
        app.settings.save();
        // The name change and the save account for one refresh each.
        QVERIFY(waitUntil([&] { return requestsTo(m_bridge, QStringLiteral("/state")) == 2; }));
        QVERIFY(waitUntil([&] { return app.secrets.writes == 1; }));
        // Checked after both waits, because a count of zero straight after the save would prove
        // little: a stray probe needs time to arrive.
        QCOMPARE(requestsTo(m_bridge, QStringLiteral("/core/v1/models")), 0);

        // The same Bridge under another name is a new address: a new cycle.
        app.settings.setBridgeUrl(QStringLiteral("http://localhost:%1").arg(m_bridge.port()));
        QVERIFY(waitUntil([&] { return requestsTo(m_bridge, QStringLiteral("/core/v1/models")) == 1; }));
    }

    // "Nova" from the bridge replaces the assistant name, but the empty user name must not wipe
    // out "Ana". The merged names stay out of storage, since nobody asked for a save.
    void appConfigNamesMergeInMemoryOnly()
    {
        m_bridge.setFault("GET", QStringLiteral("/appconfig"),
                          Fault{200, 0, R"({"assistantName":"Nova","userName":"","onboarded":false})", "application/json"});
        Settings initial = pointedAtBridge();
        initial.userName = QStringLiteral("Ana");
        App app(m_network, initial);
        QSignalSpy onboarding(&app.connection, &ConnectionController::onboardingNeeded);
        app.connection.start();
        // The names are compared as soon as this wait ends, so the merge has to be complete by the
        // time onboarding is announced.
        QVERIFY(waitUntil([&] { return onboarding.size() == 1; }));
        QCOMPARE(app.settings.assistantName(), QStringLiteral("Nova"));
        QCOMPARE(app.settings.userName(), QStringLiteral("Ana"));
        QVERIFY(!app.storage.value(QStringLiteral("kelvo.settings.v1")).has_value());
    }

    void appConfigFailureLeavesTheClientConnected()
    {
        m_bridge.setFault("GET", QStringLiteral("/appconfig"), Fault{500, 0, {}, {}});
        App app(m_network, pointedAtBridge());
        QSignalSpy onboarding(&app.connection, &ConnectionController::onboardingNeeded);
        app.connection.start();
        // Waits for the reply to settle on the client side. The bridge's own log would already
        // show the request before the client has handled the failure.
        QVERIFY(waitUntil([&] { return m_network.settledTo(QStringLiteral("/appconfig")) == 1; }));
        QVERIFY(app.connection.connected());
        QVERIFY(!app.connection.appConfig());
        QCOMPARE(onboarding.size(), 0);
        QCOMPARE(app.settings.assistantName(), QStringLiteral("Kelvo"));
    }

    // Even a refresh with true, which normally adds refresh=1 to the request, must end without
    // traffic when there is no key.
    void refreshWithoutKeySendsNothing()
    {
        App app(m_network, pointedAtBridge(QString()));
        QCoro::waitFor(app.refresher.refreshSnapshot(true));
        QVERIFY(m_bridge.requests().isEmpty());
        QVERIFY(!app.refresher.hasSnapshot());
    }

    // The three refreshes build on each other: the first fills the snapshot and the automations,
    // the second must preserve both, and the third must replace the automations with nothing.
    void refreshRules()
    {
        App app(m_network, pointedAtBridge());

        QCoro::waitFor(app.refresher.refreshSnapshot(false));
        QVERIFY(app.refresher.hasSnapshot());
        const QJsonObject first = app.refresher.snapshot()->document();
        const qsizetype automationCount = app.refresher.automations().size();
        QVERIFY(automationCount > 0);

        // A failing /state keeps both the snapshot and the automations, and says why.
        m_bridge.setFault("GET", QStringLiteral("/state"), Fault{401, 0, {}, {}});
        QCoro::waitFor(app.refresher.refreshSnapshot(false));
        QCOMPARE(app.status.statusMessage(), QStringLiteral("Bridge 401"));
        QCOMPARE(app.refresher.snapshot()->document(), first);
        QCOMPARE(app.refresher.automations().size(), automationCount);

        // A failing /cron alone empties the automations and clears the message.
        m_bridge.clearFaults();
        m_bridge.setFault("GET", QStringLiteral("/cron"), Fault{500, 0, {}, {}});
        // Emptied so that entry 0 below is the first request of this refresh and not one from the
        // earlier two.
        m_bridge.clearRequests();
        QCoro::waitFor(app.refresher.refreshSnapshot(true));
        QCOMPARE(app.status.statusMessage(), QString());
        QVERIFY(app.refresher.hasSnapshot());
        QVERIFY(app.refresher.automations().isEmpty());
        QCOMPARE(m_bridge.requests().value(0).rawTarget, QByteArray("/state?refresh=1"));
    }

    // Both changes happen before the event loop runs again, and still they are not merged: each
    // brings its own /state and /cron request.
    void everySettingsChangeRefreshesAtOnce()
    {
        App app(m_network, pointedAtBridge());
        app.settings.setWakeWord(false);
        app.settings.setMicId(QStringLiteral("mic-2"));
        QVERIFY(waitUntil([&] { return requestsTo(m_bridge, QStringLiteral("/state")) == 2
                                       && requestsTo(m_bridge, QStringLiteral("/cron")) == 2; }));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
