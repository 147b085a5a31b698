// The specialist windows' behaviour over real controllers and a development Bridge:
// the chat addressed to the specialist, quick actions, automation actions, the lit-up
// specialists, and the removal of a user-created specialist from the team canvas.
#include "deskrig.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using devbridge::Fault;
using testsupport::waitUntil;

namespace {

const QString kKey = QStringLiteral("desk-key");

bool listsSpecialist(const Roster &roster, const QString &id)
{
    return roster.findSpecialist(id).has_value();
}

std::optional<Automation> automationNamed(const SnapshotRefresher &refresher, const QString &id)
{
    for (const Automation &a : refresher.automations()) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

} // namespace

class TestFocusDesk : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}, 0}};
    QNetworkAccessManager m_network;
    std::unique_ptr<testsupport::DeskRig> m_rig;

private slots:
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    void init()
    {
        m_bridge.clearFaults();
        m_rig = std::make_unique<testsupport::DeskRig>(m_network, m_bridge, kKey);
    }
    void cleanup() { m_rig.reset(); }

    void focusClearsTheChatInput()
    {
        FrameState &frame = m_rig->frame;
        frame.focusSpecialist(QStringLiteral("financien"));
        frame.setSpecialistInput(QStringLiteral("half a question"));
        // Ignored ids leave everything as it was, the input too.
        frame.focusSpecialist(QStringLiteral("marketing"));
        frame.focusSpecialist(QStringLiteral("no-such-specialist"));
        QCOMPARE(frame.focusedSpecialist(), QStringLiteral("financien"));
        QCOMPARE(frame.specialistInput(), QStringLiteral("half a question"));

        frame.focusSpecialist(QStringLiteral("communicatie"));
        QCOMPARE(frame.focusedSpecialist(), QStringLiteral("communicatie"));
        QVERIFY(frame.specialistInput().isEmpty());
        QCOMPARE(m_rig->desk.windows().size(), 4);

        frame.setSpecialistInput(QStringLiteral("x"));
        frame.focusSpecialist(QStringLiteral("communicatie"));
        QVERIFY(frame.focusedSpecialist().isEmpty());
        QVERIFY(frame.specialistInput().isEmpty());
        QVERIFY(m_rig->desk.windows().isEmpty());
    }

    void chatIsAddressedToTheSpecialist()
    {
        FocusDesk &desk = m_rig->desk;
        ConversationController &conversation = m_rig->conversation;
        m_rig->frame.focusSpecialist(QStringLiteral("financien"));
        QVERIFY(desk.chatEmpty());
        QCOMPARE(desk.emptyChatText(), QStringLiteral("Ask Finance anything \u2014 e.g. \u201CHow are we doing?\u201D"));
        QCOMPARE(desk.chatPlaceholder(), QStringLiteral("Ask Finance anything\u2026"));

        m_rig->frame.setSpecialistInput(QStringLiteral("   "));
        QVERIFY(!desk.canSend());
        desk.sendChat();
        QVERIFY(conversation.messages().isEmpty());

        m_rig->frame.setSpecialistInput(QStringLiteral("  any refunds today?  "));
        QVERIFY(desk.canSend());
        desk.sendChat();
        QVERIFY(!conversation.messages().isEmpty());
        QCOMPARE(conversation.messages().first().content,
                 QStringLiteral("[To the Finance specialist] any refunds today?"));
        QVERIFY(m_rig->frame.specialistInput().isEmpty());
        QVERIFY(!conversation.chatOpen());
        QVERIFY(!desk.chatEmpty());
        QVERIFY(waitUntil([&] { return conversation.messages().size() >= 2; }));
        const QVariantMap reply = desk.chatMessages().last().toMap();
        QCOMPARE(reply.value("role").toString(), QStringLiteral("assistant"));
        QCOMPARE(reply.value("author").toString(), QStringLiteral("Kelvo"));
    }

    void chatShowsTheLastSixMessages()
    {
        m_rig->frame.focusSpecialist(QStringLiteral("financien"));
        for (int i = 0; i < 4; ++i) {
            m_rig->conversation.sendText(QStringLiteral("question %1").arg(i));
            QVERIFY(waitUntil([&] { return m_rig->conversation.messages().size() == 2 * (i + 1); }));
        }
        const QVariantList shown = m_rig->desk.chatMessages();
        QCOMPARE(shown.size(), 6);
        QCOMPARE(shown.first().toMap().value("content").toString(), QStringLiteral("question 1"));
    }

    void offlineChatIsDisabled()
    {
        m_rig->conversation.setConnected(false);
        m_rig->frame.focusSpecialist(QStringLiteral("ops-plumora"));
        m_rig->frame.setSpecialistInput(QStringLiteral("status?"));
        QVERIFY(!m_rig->desk.chatEnabled());
        QVERIFY(!m_rig->desk.canSend());
        QCOMPARE(m_rig->desk.chatPlaceholder(), QStringLiteral("Connect to the Core first"));
        m_rig->desk.sendChat();
        QVERIFY(m_rig->conversation.messages().isEmpty());
    }

    void quickActions()
    {
        m_rig->frame.focusSpecialist(QStringLiteral("ops-quessa"));
        m_rig->desk.quickAction(QString());
        QVERIFY(m_rig->frame.addSourceOpen());
        QVERIFY(!m_rig->conversation.chatOpen());
        QVERIFY(m_rig->conversation.messages().isEmpty());

        m_rig->desk.quickAction(QStringLiteral("How are we doing financially?"));
        QVERIFY(m_rig->conversation.chatOpen());
        QCOMPARE(m_rig->conversation.messages().first().content, QStringLiteral("How are we doing financially?"));
    }

    void runNowReportsInTheStatusLine_data()
    {
        QTest::addColumn<int>("failStatus");
        QTest::addColumn<QString>("message");
        QTest::newRow("started") << 0 << "\u25B6 Morning briefing started";
        QTest::newRow("failed") << 503 << "run failed (503)";
    }
    void runNowReportsInTheStatusLine()
    {
        QFETCH(int, failStatus);
        QFETCH(QString, message);
        if (failStatus)
            m_bridge.setFault("POST", QStringLiteral("/cron/morning-briefing/run"), Fault{failStatus, 0, "{}", "application/json"});
        QCoro::waitFor(m_rig->refresher.refreshSnapshot(true));
        QSignalSpy spy(&m_rig->status, &StatusLine::statusMessageChanged);
        m_rig->desk.runNow(QStringLiteral("morning-briefing"));
        QVERIFY(waitUntil([&] { return m_rig->status.statusMessage() == message; }));
    }

    void switchPausesAndRefreshes()
    {
        QCoro::waitFor(m_rig->refresher.refreshSnapshot(true));
        const QString id = QStringLiteral("plumora-revenue-sync");
        QCOMPARE(automationNamed(m_rig->refresher, id)->paused(), false);
        m_rig->desk.setEnabled(id, false);
        QVERIFY(waitUntil([&] { return automationNamed(m_rig->refresher, id)->paused(); }));
        m_rig->desk.setEnabled(id, true);
        QVERIFY(waitUntil([&] { return !automationNamed(m_rig->refresher, id)->paused(); }));

        m_bridge.setFault("POST", QStringLiteral("/cron/%1/pause").arg(id), Fault{500, 0, "{}", "application/json"});
        m_rig->desk.setEnabled(id, false);
        QVERIFY(waitUntil([&] { return m_rig->status.statusMessage() == QStringLiteral("pause failed (500)"); }));
        QCOMPARE(automationNamed(m_rig->refresher, id)->paused(), false);
    }

    // Tools the Core starts light up the specialists they belong to.
    void toolsLightUpSpecialists_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("kpis") << "plumora_kpis" << QStringList{"financien", "ops-plumora"};
        QTest::newRow("gmail") << "gmail_search" << QStringList{"communicatie"};
        QTest::newRow("subagent") << "spawn_subagent_task" << QStringList{"chief-of-staff"};
        QTest::newRow("cronjob") << "list_cronjobs" << QStringList{"ochtendbriefing"};
        QTest::newRow("business_sql with more") << "business_sql_query" << QStringList{};
        QTest::newRow("unknown") << "web_search" << QStringList{};
    }
    void toolsLightUpSpecialists()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, ids);
        m_rig->conversation.missionToolStarted(tool);
        QStringList lit = m_rig->frame.worldActiveIds();
        lit.sort();
        ids.sort();
        QCOMPARE(lit, ids);
        // The Chief of Staff's own window tells who works now.
        m_rig->frame.focusSpecialist(QStringLiteral("chief-of-staff"));
        const QString team = QJsonDocument::fromVariant(m_rig->desk.contents().value("team")).toJson();
        QCOMPARE(team.count(QStringLiteral("working now")), ids.size());
    }

    void lightsGoOutAfterFourSeconds()
    {
        QElapsedTimer clock;
        clock.start();
        m_rig->conversation.missionToolStarted(QStringLiteral("plumora_kpis"));
        QVERIFY(!m_rig->conversation.activeSpecialists().isEmpty());
        QVERIFY(waitUntil([&] { return m_rig->conversation.activeSpecialists().isEmpty(); }, 8000));
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 3800, qPrintable(QString::number(clock.elapsed())));
    }

    void removeUserCreatedSpecialist()
    {
        Roster &roster = m_rig->roster;
        QCoro::waitFor(roster.refreshRoster());
        const QString id = QStringLiteral("chargeback-watch");
        QVERIFY(listsSpecialist(roster, id));

        // Declined: nothing is deleted.
        m_rig->team.remove(id);
        QVERIFY(m_rig->dialogs.shown());
        QCOMPARE(m_rig->dialogs.title(), QStringLiteral("Remove specialist 'Chargeback Watch'?"));
        QCOMPARE(m_rig->dialogs.body(), QStringLiteral("Its generated skill is deleted too."));
        QCOMPARE(m_rig->dialogs.confirmLabel(), QStringLiteral("Remove"));
        QVERIFY(m_rig->dialogs.danger());
        m_rig->dialogs.cancel();
        QTest::qWait(0);
        QCOMPARE(testsupport::requestsTo(m_bridge, QStringLiteral("/specialists/") + id), 0);

        // A failure reaches the notice line and keeps the card.
        m_bridge.setFault("DELETE", QStringLiteral("/specialists/") + id, Fault{500, 0, "{}", "application/json"});
        m_rig->team.remove(id);
        m_rig->dialogs.accept();
        QVERIFY(waitUntil([&] { return m_rig->frame.notice() == QStringLiteral("\u2717 delete failed (500)"); }));
        QVERIFY(listsSpecialist(roster, id));

        // Confirmed: gone from the list at once, and from the Bridge.
        m_bridge.clearFaults();
        m_rig->team.remove(id);
        m_rig->dialogs.accept();
        QVERIFY(waitUntil([&] { return !listsSpecialist(roster, id); }));
        QCoro::waitFor(roster.refreshRoster());
        QVERIFY(!listsSpecialist(roster, id));

        // Built-in specialists cannot be removed.
        m_rig->team.remove(QStringLiteral("financien"));
        QVERIFY(!m_rig->dialogs.shown());
    }
};

QTEST_GUILESS_MAIN(TestFocusDesk)
#include "tst_focusdesk.moc"
