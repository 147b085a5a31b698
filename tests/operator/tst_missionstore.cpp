/*
 * Runs a MissionStore against a DevBridge listening on the local host, with a BridgeClient and a
 * recording network between them. The Bridge, the network, the settings and the client are shared
 * by all tests, while each test gets a new store. Missions that a test creates on the Bridge are
 * not deleted during cleanup, so tests look up their own id, or replace the listing when they need
 * an exact one. Observers are checked by counting or recording their calls, and requests by what
 * the network issued or the Bridge received.
 */
#include "bridgeclient.h"
#include "devbridge.h"
#include "missionstore.h"
#include "recordingnetwork.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

// Builds a mission in memory only; nothing is sent to the Bridge. The log starts empty, so a test
// can count entries from zero.
Mission mission(const QString &id, const QString &status = MissionStatus::done)
{
    return Mission(QJsonObject{{"id", id}, {"status", status}, {"roles", QJsonObject()}, {"log", QJsonArray()}});
}

// Keeps the snapshot's order, so a comparison checks the places of the missions as well as their
// presence.
QStringList ids(const MissionSnapshot &snapshot)
{
    QStringList list;
    for (const MissionRecord &record : snapshot.missions)
        list << record->id();
    return list;
}

} // namespace

// The members are declared in the order they depend on each other: the client uses the network and
// the settings, and the store is built on the client. Destruction runs in reverse, so the store
// goes first.
class TestMissionStore : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}}};
    // Lists requests such as "PUT /missions/<id>" when they are issued, which can be before the
    // Bridge has received them.
    testsupport::RecordingNetwork m_network;
    Settings m_settings;
    // The settings are fetched through a function because the Bridge's address is filled in only
    // by initTestCase, after this client is constructed.
    BridgeClient m_client{m_network, [this] { return m_settings; }};
    std::unique_ptr<MissionStore> m_store;

    /// A mission stored on the Bridge with the given status and an extra member only the
    /// Bridge knows.
    QString createOnBridge(const QString &status)
    {
        // Goes through the client and not the store, so the store under test knows nothing of the
        // mission until it loads.
        const Result<QJsonObject> created = QCoro::waitFor(m_client.createMission("Brief " + status, "Plumora"));
        if (!created.ok())
            return {};
        QJsonObject document = created.value();
        // An empty status stands for a document saved without that member, not for one holding an
        // empty text.
        if (status.isEmpty())
            document.remove("status");
        else
            document.insert("status", status);
        // Lets a test prove that members unknown to the operator survive a load followed by a
        // save.
        document.insert("bridge_only", QJsonObject{{"kept", true}});
        if (!QCoro::waitFor(m_client.saveMission(document)).ok())
            return {};
        return document.value("id").toString();
    }

    // Collects the parsed bodies of the saves the Bridge received for one mission. A body that is
    // not a JSON object still adds an empty object, so the size equals the number of saves.
    QList<QJsonObject> putBodies(const QString &id) const
    {
        QList<QJsonObject> bodies;
        for (const devbridge::RecordedRequest &request : m_bridge.requests()) {
            if (request.method == "PUT" && request.path == "/missions/" + id)
                bodies << QJsonDocument::fromJson(request.body).object();
        }
        return bodies;
    }

    int requestsTo(const QByteArray &method, const QString &path) const
    {
        int count = 0;
        // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
        for (const devbridge::RecordedRequest &request : m_bridge.requests())
            count += request.method == method && request.path == path;
        return count;
    }

private slots:
    void initTestCase()
    {
        // The base URL is read only after the start has succeeded. The key below must equal the
        // one given to the Bridge's options.
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("test-key");
    }

    // Qt Test calls this before each test function and each data row, so no missions, streams or
    // cached templates carry over from one store to the next.
    void init() { m_store = std::make_unique<MissionStore>(m_client); }

    // Runs after a failed test too, so a fault set before a failing check cannot reach the next
    // test. The network's issued list is not emptied here; tests that check it clear it
    // themselves.
    void cleanup()
    {
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    void loadMarksUnfinishedMissionsInterruptedAndSavesThem_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("marked");
        // The invented status shows that the rule is not a list of known working states: whatever
        // is not done, failed or interrupted gets marked.
        for (const char *status : {"planning", "working", "reviewing", "delivering", "paused-by-someone"})
            QTest::newRow(status) << QString(status) << true;
        QTest::newRow("empty") << QString() << true;
        for (const char *status : {"done", "failed", "interrupted"})
            QTest::newRow(status) << QString(status) << false;
    }

    void loadMarksUnfinishedMissionsInterruptedAndSavesThem()
    {
        QFETCH(QString, status);
        QFETCH(bool, marked);
        const QString id = createOnBridge(status);
        QVERIFY(!id.isEmpty());
        // createOnBridge has itself sent a PUT to this path. Without clearing both records, that
        // save would be taken for the one made by the load.
        m_bridge.clearRequests();
        m_network.issued.clear();

        QVERIFY(QCoro::waitFor(m_store->loadMissions()).ok());
        const MissionRecord loaded = m_store->snapshot()->find(id);
        QVERIFY(loaded);
        QVERIFY(m_store->snapshot()->loaded);
        if (!marked) {
            QCOMPARE(loaded->status(), status);
            // Checks the issued list and not the Bridge's, because a save still on its way would
            // be missing from the latter.
            QVERIFY(!m_network.issued.contains("PUT /missions/" + id));
            return;
        }
        QCOMPARE(loaded->status(), MissionStatus::interrupted);
        QCOMPARE(loaded->error(), QStringLiteral("Interrupted — the app was closed while the team was working. "
                                                 "Resume to continue where it stopped."));
        // The save back is not awaited by the load: wait for it here.
        QTRY_COMPARE(putBodies(id).size(), 1);
        const QJsonObject body = putBodies(id).constFirst();
        QCOMPARE(body.value("status").toString(), MissionStatus::interrupted);
        // The id travels in the path, so the body carries neither it nor the creation time, while
        // the Bridge's own extra member is sent back.
        QVERIFY(!body.contains("id"));
        QVERIFY(!body.contains("created"));
        QCOMPARE(body.value("bridge_only").toObject().value("kept"), QJsonValue(true));

        // The Bridge now has it interrupted: a second load leaves it alone. A save would
        // have been issued before the load returned.
        m_network.issued.clear();
        QVERIFY(QCoro::waitFor(m_store->loadMissions()).ok());
        QCOMPARE(m_store->snapshot()->find(id)->status(), MissionStatus::interrupted);
        QVERIFY(!m_network.issued.contains("PUT /missions/" + id));
    }

    // The Bridge still says "working" while the store is already at "reviewing". Being marked as
    // running is what protects the newer record; otherwise the load would mark the mission
    // interrupted and save it.
    void loadKeepsTheRecordOfARunningMission()
    {
        const QString id = createOnBridge("working");
        Mission progressed = mission(id, MissionStatus::reviewing);
        progressed.setPhase(MissionPhase::review);
        m_store->upsertMission(progressed);
        m_store->addRunning(id);
        const MissionRecord inMemory = m_store->snapshot()->find(id);
        m_network.issued.clear();

        QVERIFY(QCoro::waitFor(m_store->loadMissions()).ok());
        // Compares the record pointers, so the load must keep the very same object and not an
        // equal copy.
        QCOMPARE(m_store->snapshot()->find(id), inMemory);
        QCOMPARE(m_store->snapshot()->find(id)->status(), MissionStatus::reviewing);
        QVERIFY(!m_network.issued.contains("PUT /missions/" + id));
    }

    void loadFollowsTheBridgeOrderAndDropsOtherMissions()
    {
        m_store->upsertMission(mission("only-here"));
        // The ids are deliberately not in alphabetical order, so sorting would be noticed. Both
        // statuses are finished ones, so the load has nothing to save back.
        QJsonArray listed{QJsonObject{{"id", "b"}, {"status", "done"}}, QJsonObject{{"id", "a"}, {"status", "failed"}}};
        // A fault with status 200 serves as a canned answer and hides the missions left by other
        // tests.
        m_bridge.setFault("GET", "/missions", devbridge::Fault{200, 0, QJsonDocument(listed).toJson(), "application/json"});
        QVERIFY(QCoro::waitFor(m_store->loadMissions()).ok());
        QCOMPARE(ids(*m_store->snapshot()), QStringList({"b", "a"}));
    }

    void failedLoadChangesNothing()
    {
        m_store->upsertMission(mission("m1"));
        const auto before = m_store->snapshot();
        int calls = 0;
        const auto subscription = m_store->subscribe([&calls] { ++calls; });
        m_bridge.setFault("GET", "/missions", devbridge::Fault{500, 0, {}, {}});

        const Result<> loaded = QCoro::waitFor(m_store->loadMissions());
        QCOMPARE(loaded.message(), QStringLiteral("Missions 500"));
        // The same snapshot object is expected: a failed load neither replaces the list, nor sets
        // the loaded flag, nor calls observers.
        QCOMPARE(m_store->snapshot(), before);
        QVERIFY(!before->loaded);
        QCOMPARE(calls, 0);
    }

    void upsertKeepsPlacesAndCopies()
    {
        m_store->upsertMission(mission("a"));
        m_store->upsertMission(mission("b"));
        m_store->upsertMission(mission("c"));
        // A new mission goes to the front, so adding a, b, c gives c, b, a. Saving a known id
        // again replaces the record where it stands.
        QCOMPARE(ids(*m_store->snapshot()), QStringList({"c", "b", "a"}));

        Mission changed = mission("b", MissionStatus::failed);
        m_store->upsertMission(changed);
        QCOMPARE(ids(*m_store->snapshot()), QStringList({"c", "b", "a"}));
        QCOMPARE(m_store->snapshot()->find("b")->status(), MissionStatus::failed);

        // Later changes to the caller's object do not reach the store.
        changed.setStatus(MissionStatus::working);
        MissionStore::appendLog(changed, "orchestrator", "later");
        QCOMPARE(m_store->snapshot()->find("b")->status(), MissionStatus::failed);
        QCOMPARE(m_store->snapshot()->find("b")->log().size(), 0);
    }

    void snapshotsAreSharedUntilTheNextChange()
    {
        m_store->upsertMission(mission("a"));
        m_store->upsertMission(mission("b"));
        const auto first = m_store->snapshot();
        // Compares pointers: repeated reads return one object until something changes.
        QCOMPARE(m_store->snapshot(), first); // no change, same object

        m_store->startStream("b:builder");
        m_store->appendToken("b:builder", "Hel");
        const auto second = m_store->snapshot();
        QVERIFY(second != first);
        // The records are shared, not copied; the older snapshot did not change.
        QCOMPARE(second->missions.at(0).get(), first->missions.at(0).get());
        QCOMPARE(second->missions.at(1).get(), first->missions.at(1).get());
        QVERIFY(!first->live.contains("b:builder"));
        QCOMPARE(second->live.value("b:builder"), QStringLiteral("Hel"));
    }

    void streamBookkeeping()
    {
        const QString key = streamKey("m1", "researcher");
        QCOMPARE(key, QStringLiteral("m1:researcher"));
        m_store->addRunning("m1");
        m_store->startStream(key);
        // The default "absent" tells a started stream with no text yet from one that has no entry
        // at all.
        QCOMPARE(m_store->snapshot()->live.value(key, "absent"), QString());
        m_store->appendToken(key, "Hello ");
        m_store->appendToken(key, "there");
        m_store->setTool(key, "web_search");
        QCOMPARE(m_store->snapshot()->live.value(key), QStringLiteral("Hello there"));
        QCOMPARE(m_store->snapshot()->tools.value(key), QStringLiteral("web_search"));
        m_store->clearTool(key);
        QVERIFY(!m_store->snapshot()->tools.contains(key));
        // Set again so that endStream has both a text and a tool to remove. The running mark is
        // separate and stays until removeRunning.
        m_store->setTool(key, "business_sql");
        m_store->endStream(key);
        QVERIFY(!m_store->snapshot()->live.contains(key));
        QVERIFY(!m_store->snapshot()->tools.contains(key));
        QVERIFY(m_store->snapshot()->running.contains("m1"));
        m_store->removeRunning("m1");
        QVERIFY(m_store->snapshot()->running.isEmpty());
    }

    // A fast stream is published once per frame; a change of state is published at once,
    // with the tokens that came before it.
    void tokensArePublishedTogether()
    {
        const QString key = streamKey("m1", "builder");
        m_store->startStream(key);
        QStringList seen;
        const auto subscription = m_store->subscribe([&] { seen << m_store->snapshot()->live.value(key); });

        QString text;
        for (int i = 0; i < 500; ++i) {
            const QString token = QStringLiteral("t%1 ").arg(i);
            m_store->appendToken(key, token);
            text += token;
        }
        // The loop never returned to the event loop, so no frame could pass and no observer has
        // been called.
        QCOMPARE(seen, QStringList());
        QCOMPARE(m_store->snapshot()->live.value(key), text); // readers see every token at once
        QTRY_COMPARE(seen, QStringList{text});

        m_store->appendToken(key, "more");
        m_store->setTool(key, "web_search");
        // No waiting here: setTool notifies before it returns, and the pending "more" goes out in
        // that same call and not in one of its own.
        QCOMPARE(seen, (QStringList{text, text + "more"}));
        m_store->appendToken(key, "!");
        QTRY_COMPARE(seen, (QStringList{text, text + "more", text + "more!"}));

        // A snapshot taken before more tokens arrived keeps its text.
        const auto before = m_store->snapshot();
        m_store->appendToken(key, "?");
        QCOMPARE(before->live.value(key), text + "more!");
        QVERIFY(m_store->snapshot() != before);
        m_store->endStream(key);
        // Three calls came before. The pending "?" and the end of the stream together add just
        // one.
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen.last(), QString()); // the stream ended: its live text is gone
    }

    void observersRunInOrderAndStopWhenReleased()
    {
        QStringList calls;
        MissionStore::Subscription third;
        auto first = m_store->subscribe([&] { calls << "first"; });
        auto second = m_store->subscribe([&] {
            calls << "second";
            // The third observer was still subscribed when the round began, yet it must not be
            // called. This line runs again in each later round, so releasing twice must do no
            // harm.
            third.release(); // released while the store is notifying
        });
        third = m_store->subscribe([&] { calls << "third"; });
        m_store->notify();
        QCOMPARE(calls, QStringList({"first", "second"}));

        calls.clear();
        first.release();
        {
            const auto scoped = m_store->subscribe([&] { calls << "scoped"; });
            m_store->notify();
        }
        m_store->notify();
        // After the first observer is released, one round reaches "second" and "scoped". Leaving
        // the block ends the scoped subscription, so the last round reaches only "second".
        QCOMPARE(calls, QStringList({"second", "scoped", "second"}));
    }

    // Reads the store from inside the callback, which shows that the change is already in place
    // when observers are called.
    void observersSeeTheNewSnapshot()
    {
        std::shared_ptr<const MissionSnapshot> seen;
        const auto subscription = m_store->subscribe([&] { seen = m_store->snapshot(); });
        m_store->upsertMission(mission("a"));
        QVERIFY(seen);
        QCOMPARE(ids(*seen), QStringList({"a"}));
    }

    void logTextsAreCutAndStamped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("short") << "started" << "started";
        QTest::newRow("250 characters") << QString(250, u'x') << QString(200, u'x');
        const QString emoji = QStringLiteral("🙂");
        // Each emoji takes two UTF-16 code units. 199 letters and one emoji are 200 characters but
        // 201 units, so the first emoji is kept whole and the second is cut.
        QTest::newRow("characters, not code units") << QString(199, u'x') + emoji + emoji
                                                    << QString(199, u'x') + emoji;
    }

    void logTextsAreCutAndStamped()
    {
        QFETCH(QString, text);
        Mission working = mission("m1");
        int calls = 0;
        const auto subscription = m_store->subscribe([&calls] { ++calls; });
        // Works on the caller's mission without a store, which is why no observer is called.
        MissionStore::appendLog(working, "researcher", text);
        QCOMPARE(calls, 0);

        const QJsonObject entry = working.log().last().toObject();
        QTEST(entry.value("text").toString(), "stored");
        QCOMPARE(entry.value("who").toString(), QStringLiteral("researcher"));
        const QString t = entry.value("t").toString();
        // The form is 2024-01-31T09:05:00: ten characters of date, the T and eight of time, with
        // no fraction or zone.
        QCOMPARE(t.size(), 19);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(t).hasMatch(), qPrintable(t));
    }

    void deleteRemovesOnlyOnSuccess()
    {
        const QString id = createOnBridge("done");
        // The mission was created past the store, so it must be loaded before the store can delete
        // it. Subscribing afterwards keeps the load out of the count.
        QVERIFY(QCoro::waitFor(m_store->loadMissions()).ok());
        QVERIFY(m_store->snapshot()->find(id));
        int calls = 0;
        const auto subscription = m_store->subscribe([&calls] { ++calls; });

        m_bridge.setFault("DELETE", "/missions/" + id, devbridge::Fault{500, 0, {}, {}});
        QCOMPARE(QCoro::waitFor(m_store->deleteMission(id)).message(), QStringLiteral("Deleting mission failed (500)"));
        QVERIFY(m_store->snapshot()->find(id));
        QCOMPARE(calls, 0);

        m_bridge.clearFaults();
        QVERIFY(QCoro::waitFor(m_store->deleteMission(id)).ok());
        QVERIFY(!m_store->snapshot()->find(id));
        QCOMPARE(calls, 1);
    }

    void roleTemplatesAreKeptAfterTheFirstSuccessOnly()
    {
        m_bridge.setFault("GET", "/operator/roles", devbridge::Fault{503, 0, R"({"detail":"roles missing"})"});
        // The text comes from the "detail" member of the answer, unlike the failed delete above,
        // whose empty body leads to a message with the status code.
        QCOMPARE(QCoro::waitFor(m_store->roleTemplates()).message(), QStringLiteral("roles missing"));

        m_bridge.clearFaults();
        const Result<QJsonObject> first = QCoro::waitFor(m_store->roleTemplates());
        QVERIFY(first.ok());
        QVERIFY(first.value().value("orchestrator-plan").isString());
        // One request failed and one succeeded, so a failure is not remembered and the next call
        // asks again.
        QCOMPARE(requestsTo("GET", "/operator/roles"), 2);

        // Changed on the Bridge: no effect until the store is made anew.
        m_bridge.setFault("GET", "/operator/roles", devbridge::Fault{200, 0, R"({"builder":"changed"})"});
        // The changed answer would show up if the store asked again; equal values and an unchanged
        // request count both prove that it did not.
        for (int read = 0; read < 2; ++read) {
            const Result<QJsonObject> later = QCoro::waitFor(m_store->roleTemplates());
            QCOMPARE(later.value(), first.value());
        }
        QCOMPARE(requestsTo("GET", "/operator/roles"), 2);
    }
};

// Starts a core application without a GUI, which gives the network calls and the timed publishing
// their event loop.
QTEST_GUILESS_MAIN(TestMissionStore)
#include "tst_missionstore.moc"
