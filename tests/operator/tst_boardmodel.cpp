// The board model over the real store and engine, against the in-process development
// Bridge: launching, deleting, loading, selection and copying.
#include "boardmodel.h"
#include "bridgeclient.h"
#include "devbridge.h"
#include "missionengine.h"
#include "missionstore.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

devbridge::Options bridgeOptions()
{
    devbridge::Options options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}};
    options.runStepDelayMs = 0;
    return options;
}

int requestsTo(const devbridge::DevBridge &bridge, const QByteArray &method, const QString &path)
{
    int n = 0;
    for (const auto &r : bridge.requests())
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

QVariantMap rowOf(const BoardModel &board, const QString &id)
{
    for (const QVariant &row : board.rows()) {
        if (row.toMap().value("id").toString() == id)
            return row.toMap();
    }
    return {};
}

} // namespace

class TestBoardModel : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{bridgeOptions()};
    QNetworkAccessManager m_network;
    Settings m_settings;
    BridgeClient m_client{m_network, [this] { return m_settings; }};
    RunStream m_runs{m_network, [this] { return m_settings; }};
    std::unique_ptr<MissionStore> m_store;
    std::unique_ptr<MissionEngine> m_engine;
    std::unique_ptr<BoardModel> m_board;
    QStringList m_asked;      // titles of the confirmations
    bool m_answer = true;     // what every confirmation answers
    bool m_clipboardWorks = true;
    QString m_copied;
    int m_closed = 0;

    void openConnected()
    {
        m_board->setSettings(m_settings);
        m_board->setConnected(true);
        m_board->open();
        QTRY_VERIFY(m_store->snapshot()->loaded);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        // One store and engine for all: their requests may still be on their way when a
        // test ends.
        m_store = std::make_unique<MissionStore>(m_client);
        m_engine = std::make_unique<MissionEngine>(*m_store, m_client, m_runs, [this] { return m_settings; });
    }

    void init()
    {
        m_bridge.clearFaults();
        m_bridge.clearScripts();
        m_bridge.clearRequests();
        m_settings = Settings{};
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = m_bridge.key();
        m_asked.clear();
        m_answer = true;
        m_clipboardWorks = true;
        m_copied.clear();
        m_board = std::make_unique<BoardModel>(*m_store, *m_engine, BoardModel::Services{
            [this](QString title, QString, QString) -> QCoro::Task<bool> {
                m_asked << title;
                co_return m_answer;
            },
            [this](const QString &text) {
                if (m_clipboardWorks)
                    m_copied = text;
                return m_clipboardWorks;
            },
            [this] { ++m_closed; },
            {},
        });
    }

    void cleanup()
    {
        // A mission's run goes on after the board showed what a test looked for.
        QTRY_VERIFY(m_store->snapshot()->running.isEmpty());
        m_board.reset();
    }

    void loadsOnOpenAndOnSettingsChangeWhileOpen()
    {
        m_board->setSettings(m_settings);
        m_board->open();
        QTRY_VERIFY(requestsTo(m_bridge, "GET", "/missions") >= 1);
        const int opened = requestsTo(m_bridge, "GET", "/missions");
        m_settings.assistantName = "Nova";
        m_board->setSettings(m_settings);
        QTRY_VERIFY(requestsTo(m_bridge, "GET", "/missions") > opened);
        QCOMPARE(m_board->teamRows().first().toMap().value("name").toString(), "Nova");

        // The next opening reports a failed load in the notice.
        m_board->leave();
        m_bridge.setFault("GET", "/missions", devbridge::Fault{503, 0, {}, {}});
        m_board->open();
        QTRY_COMPARE(m_board->notice(), "Missions 503");
    }

    void notConnectedCannotLaunch()
    {
        m_board->setSettings(m_settings);
        m_board->open();
        m_board->setBrief("Find leads");
        QVERIFY(!m_board->connected());
        QCOMPARE(m_board->briefPlaceholder(), "Connect to the Core first");
        QVERIFY(!m_board->canLaunch());
        QCoro::waitFor(m_board->launchFlow());
        QCOMPARE(requestsTo(m_bridge, "POST", "/missions"), 0);
        QCOMPARE(m_board->brief(), "Find leads");
    }

    void blankBriefCannotLaunch()
    {
        openConnected();
        m_board->setBrief("  \n\t ");
        QVERIFY(!m_board->canLaunch());
        QCoro::waitFor(m_board->launchFlow());
        QCOMPARE(requestsTo(m_bridge, "POST", "/missions"), 0);
    }

    void launchSelectsTheNewMission()
    {
        openConnected();
        m_board->applyTemplate(1);
        QCOMPARE(m_board->business(), "Quessa");
        QVERIFY(m_board->brief().startsWith("Write 30 ad angles"));
        QCoro::waitFor(m_board->launchFlow());
        QVERIFY(m_board->hasMission());
        QCOMPARE(m_board->mission().value("meta").toString().left(6), "Quessa");
        QVERIFY(m_board->brief().isEmpty());
        QVERIFY(!m_board->launching());
        QCOMPARE(m_board->launchLabel(), "Launch mission");
        QTRY_COMPARE(m_board->mission().value("statusLabel").toString(), "DELIVERED ✓");
        QCOMPARE(m_board->deliveredCount(), 3);
    }

    void launchFailureKeepsTheBrief()
    {
        openConnected();
        m_bridge.setFault("POST", "/missions", devbridge::Fault{500, 0, {}, {}});
        m_board->setBrief("Find leads");
        QCoro::waitFor(m_board->launchFlow());
        QCOMPARE(m_board->notice(), "✗ Creating mission failed (500)");
        QCOMPARE(m_board->brief(), "Find leads");
        QVERIFY(!m_board->hasMission());
        QVERIFY(!m_board->launching());
    }

    void runningMissionOffersNoDelete()
    {
        openConnected();
        m_bridge.scriptMissionStep("plan", {devbridge::MissionStepScript::Kind::Approval, {}});
        m_board->setBrief("Plan a launch");
        QCoro::waitFor(m_board->launchFlow());
        const QString id = m_board->selectedId();
        QVERIFY(m_store->snapshot()->running.contains(id));
        QCOMPARE(rowOf(*m_board, id).value("deletable").toBool(), false);
        QCOMPARE(m_board->mission().value("canStop").toBool(), true);
        QCoro::waitFor(m_board->deleteFlow(id));
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(requestsTo(m_bridge, "DELETE", "/missions/" + id), 0);
        QCoro::waitFor(m_engine->stopMission(id));
    }

    void failedDeleteKeepsTheMission()
    {
        openConnected();
        m_board->selectMission("m-demo-leads");
        m_bridge.setFault("DELETE", "/missions/m-demo-leads", devbridge::Fault{500, 0, {}, {}});
        QCoro::waitFor(m_board->deleteFlow("m-demo-leads"));
        QCOMPARE(m_asked, QStringList{"Delete mission \"20 Dutch agencies for Plumora\"?"});
        QCOMPARE(m_board->notice(), "Deleting mission failed (500)");
        QVERIFY(!rowOf(*m_board, "m-demo-leads").isEmpty());
        QVERIFY(!m_board->hasMission()); // the selection goes all the same
    }

    void deleteRemovesAfterYesOnly()
    {
        openConnected();
        m_answer = false;
        QCoro::waitFor(m_board->deleteFlow("m-demo-leads"));
        QCOMPARE(requestsTo(m_bridge, "DELETE", "/missions/m-demo-leads"), 0);
        m_answer = true;
        QCoro::waitFor(m_board->deleteFlow("m-demo-leads"));
        QVERIFY(rowOf(*m_board, "m-demo-leads").isEmpty());
        QVERIFY(m_board->notice().isEmpty());
    }

    void pausedMissionShowsItsBox()
    {
        openConnected();
        m_board->selectMission("m-demo-youtube");
        const QVariantMap m = m_board->mission();
        QCOMPARE(m.value("statusLabel").toString(), "PAUSED");
        QCOMPARE(m.value("errorTitle").toString(), "Paused");
        QCOMPARE(m.value("errorFailed").toBool(), false);
        QCOMPARE(m.value("resumeLabel").toString(), "▶ Resume");
        QCOMPARE(m.value("canStop").toBool(), false);
        QStringList steps;
        for (const QVariant &step : m.value("steps").toList())
            steps << step.toMap().value("state").toString();
        QCOMPARE(steps.join(u' '), "done done working plain plain");
        QCOMPARE(m_board->nodes().at(3).toMap().value("state").toString(), "working");

        m_board->selectMission("m-demo-adangles");
        QCOMPARE(m_board->mission().value("errorTitle").toString(), "Mission failed");
        QCOMPARE(m_board->mission().value("resumeLabel").toString(), "▶ Retry");
    }

    void orchestratorCardThenCanvasShowsNoDetail()
    {
        openConnected();
        m_board->selectMission("m-demo-referral");
        m_board->toggleSelection("strategist");
        QCOMPARE(m_board->nodeDetail().value("label").toString(), "STRATEGY");
        m_board->setTeamView("list");
        m_board->toggleSelection("orchestrator");
        QVERIFY(m_board->operators().at(0).toMap().value("open").toBool());
        m_board->setTeamView("canvas");
        QVERIFY(m_board->nodeDetail().isEmpty());
        m_board->toggleSelection("reviewer");
        m_board->toggleSelection("reviewer");
        QVERIFY(m_board->nodeDetail().isEmpty());
    }

    void openingForgetsEverything()
    {
        openConnected();
        m_board->selectMission("m-demo-referral");
        m_board->setTeamView("list");
        m_board->setBrief("draft");
        m_board->setBusiness("General");
        m_board->setRevision("shorter");
        m_board->open();
        QVERIFY(m_board->selectedId().isEmpty());
        QCOMPARE(m_board->teamView(), "canvas");
        QVERIFY(m_board->brief().isEmpty());
        QCOMPARE(m_board->business(), "Plumora");
        QVERIFY(m_board->revision().isEmpty());
    }

    void deliverableCardsAndCopy()
    {
        openConnected();
        QVariantMap card;
        for (const QVariant &c : m_board->cards())
            if (c.toMap().value("id") == "m-demo-referral")
                card = c.toMap();
        QVERIFY(card.value("footer").toString().startsWith("PLUMORA · "));
        QVERIFY(card.value("footer").toString().endsWith(" WORDS"));

        m_board->selectMission("m-demo-referral");
        m_board->copyDeliverable();
        QCOMPARE(m_board->notice(), "✓ copied");
        QVERIFY(m_copied.startsWith("# Plumora Agency Referral Programme"));
        m_clipboardWorks = false;
        m_board->copyDeliverable();
        QCOMPARE(m_board->notice(), "✗ copy failed");
    }

    // "■ Stop" asks first; "No" leaves the mission running, "Stop" pauses it, and
    // "▶ Resume" finishes it.
    void stopAsksThenResumeFinishes()
    {
        openConnected();
        m_bridge.scriptMissionStep("builder", {devbridge::MissionStepScript::Kind::Approval, {}});
        m_board->setBrief("Write a landing page");
        QCoro::waitFor(m_board->launchFlow());
        const QString id = m_board->selectedId();
        QTRY_COMPARE(m_store->snapshot()->find(id)->phase(), QString(MissionPhase::build));
        QVERIFY(m_board->mission().value("resumeLabel").toString().isEmpty());

        m_answer = false;
        QCoro::waitFor(m_board->stopFlow());
        QCOMPARE(m_asked, QStringList{"Stop this mission?"});
        QVERIFY(m_store->snapshot()->running.contains(id));

        m_answer = true;
        QCoro::waitFor(m_board->stopFlow());
        QTRY_VERIFY(!m_store->snapshot()->running.contains(id));
        QCOMPARE(m_board->mission().value("statusLabel").toString(), "PAUSED");
        QCOMPARE(m_board->mission().value("resumeLabel").toString(), "▶ Resume");
        QCOMPARE(m_board->mission().value("canStop").toBool(), false);

        m_bridge.clearScripts();
        m_board->resume();
        QVERIFY(m_store->snapshot()->running.contains(id));
        QTRY_COMPARE(m_board->mission().value("statusLabel").toString(), "DELIVERED ✓");
    }

    // The paused demo mission with its builder's node open, its builder streaming again:
    // its live text shows in the node panel, on the node and as the deliverable.
    QString streamIntoPausedBuilder()
    {
        m_board->setSettings(m_settings); // not opened: no load of the board's own lands later
        QCoro::waitFor(m_store->loadMissions());
        m_board->selectMission("m-demo-youtube");
        m_board->toggleSelection("builder");
        const QString key = streamKey("m-demo-youtube", "builder");
        m_store->startStream(key);
        return key;
    }

    // However many times the store publishes streamed text within the window, the board
    // shows it once, and with every piece up to the last.
    void streamedTextShowsOncePerWindowAndComplete()
    {
        const QString key = streamIntoPausedBuilder();
        QSignalSpy changes(m_board.get(), &BoardModel::changed);
        // What streamed text touches is announced once; the rest not at all, so that
        // the Repeaters over it keep their items.
        const QList<std::pair<void (BoardModel::*)(), int>> groups{
            {&BoardModel::missionChanged, 1}, {&BoardModel::nodesChanged, 1}, {&BoardModel::nodeDetailChanged, 1},
            {&BoardModel::operatorsChanged, 1}, {&BoardModel::countsChanged, 0}, {&BoardModel::cardsChanged, 0},
            {&BoardModel::rowsChanged, 0}, {&BoardModel::namesChanged, 0}, {&BoardModel::teamViewChanged, 0},
        };
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto &group : groups)
            spies.push_back(std::make_unique<QSignalSpy>(m_board.get(), group.first));
        QString streamed;
        for (int i = 0; i < 100; ++i) {
            const QString piece = QStringLiteral("piece %1 ").arg(i);
            streamed += piece;
            m_store->appendToken(key, piece);
            m_store->notify(); // what the store's frame timer does, here once a piece
        }
        QCOMPARE(changes.count(), 0);
        QVERIFY(changes.wait());
        QCOMPARE(changes.count(), 1);
        for (qsizetype i = 0; i < groups.size(); ++i)
            QVERIFY2(spies.at(i)->count() == groups.at(i).second, qPrintable(QString::number(i)));
        QCOMPARE(m_board->nodeDetail().value("text").toString(), streamed);
        QCOMPARE(m_board->mission().value("deliverableText").toString(), streamed);
        QVERIFY(m_board->nodes().at(3).toMap().value("textLine").toString().endsWith("piece 99"));

        // One piece alone, after the window closed, opens the next window and lands.
        m_store->appendToken(key, "last");
        m_store->notify();
        QCOMPARE(m_board->nodeDetail().value("text").toString(), streamed);
        QTRY_COMPARE(m_board->nodeDetail().value("text").toString(), streamed + "last");
        m_store->endStream(key);
    }

    // Anything but streamed text shows at once, and takes the text waiting with it.
    void otherStoreChangesShowAtOnceWithTheWaitingText()
    {
        const QString key = streamIntoPausedBuilder();
        const QString saved = m_store->snapshot()->find("m-demo-youtube")->role("builder")->output();
        QCOMPARE(m_board->nodeDetail().value("text").toString(), saved);

        m_store->appendToken(key, "draft");
        m_store->notify();
        QCOMPARE(m_board->nodeDetail().value("text").toString(), saved); // waiting
        m_store->setTool(key, "web_search");
        QCOMPARE(m_board->nodeDetail().value("text").toString(), "draft");

        m_store->appendToken(key, " more");
        m_store->notify();
        m_store->addRunning("m-demo-youtube");
        QCOMPARE(m_board->mission().value("canStop").toBool(), true);
        QCOMPARE(m_board->mission().value("deliverableText").toString(), "draft more");
        m_store->removeRunning("m-demo-youtube");
        QCOMPARE(m_board->mission().value("canStop").toBool(), false);

        m_store->appendToken(key, " dropped");
        m_store->notify();
        m_store->endStream(key);
        QCOMPARE(m_board->nodeDetail().value("text").toString(), saved);
        QVERIFY(m_board->mission().value("deliverableText").toString().isEmpty());
    }

    // Last: a revision changes a demo mission that the tests above read.
    void reviseTakesADeliveredMissionAndNonBlankText_data()
    {
        QTest::addColumn<QString>("mission");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<bool>("reruns");
        QTest::newRow("delivered, text") << "m-demo-referral" << "  Make it shorter " << true;
        QTest::newRow("delivered, blank") << "m-demo-referral" << "   " << false;
        QTest::newRow("paused") << "m-demo-youtube" << "Make it shorter" << false;
        QTest::newRow("failed") << "m-demo-adangles" << "Make it shorter" << false;
    }
    void reviseTakesADeliveredMissionAndNonBlankText()
    {
        QFETCH(QString, mission);
        QFETCH(QString, revision);
        QFETCH(bool, reruns);
        openConnected();
        m_board->selectMission(mission);
        m_board->setRevision(revision);
        QCOMPARE(m_board->canRevise(), !revision.trimmed().isEmpty());
        m_board->revise();
        QCOMPARE(m_store->snapshot()->running.contains(mission), reruns);
        QCOMPARE(m_board->revision().isEmpty(), reruns); // the field empties only when sent
        if (reruns) {
            QTRY_COMPARE(m_board->mission().value("statusLabel").toString(), "DELIVERED ✓");
            QVERIFY(m_store->snapshot()->find(mission)->deliverable().contains("Revised: Make it shorter"));
        }
    }
};

QTEST_GUILESS_MAIN(TestBoardModel)
#include "tst_boardmodel.moc"
