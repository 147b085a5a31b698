#include "bridgeclient.h"
#include "devbridge.h"
#include "missionassistant.h"
#include "missionengine.h"
#include "missionstore.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

const QString researchBrief = QStringLiteral("Compare our prices with the market and write the spring newsletter for Plumora");
const QString stopText = QStringLiteral("Stopped by Dorrin. Resume to continue from the last finished step.");

devbridge::Options bridgeOptions()
{
    devbridge::Options options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}};
    options.runStepDelayMs = 0; // a whole mission in a moment
    return options;
}

/// "builder=fail:Model overloaded", "researcher=cancel", "deliver=approval", "plan=reply:text"
devbridge::MissionStepScript stepScript(const QString &line, QString *step)
{
    *step = line.section(u'=', 0, 0);
    const QString action = line.section(u'=', 1);
    const QString kind = action.section(u':', 0, 0);
    const QString text = action.section(u':', 1);
    using Kind = devbridge::MissionStepScript::Kind;
    const Kind k = kind == u"fail" ? Kind::Fail : kind == u"cancel" ? Kind::Cancel : kind == u"approval" ? Kind::Approval : Kind::Reply;
    return {k, text};
}

/// A role as a table shows it: its status, and for a failed role its message.
QString roleShown(const Mission &mission, const QString &role)
{
    const std::optional<RoleRecord> record = mission.role(role);
    if (!record)
        return role + QStringLiteral(" none");
    if (record->status() == RoleStatus::failed)
        return role + QStringLiteral(" failed: ") + record->output();
    return role + u' ' + record->status();
}

QStringList rolesShown(const Mission &mission)
{
    QStringList shown;
    for (const QString &role : MissionRole::all())
        shown << roleShown(mission, role);
    return shown;
}

QStringList logShown(const Mission &mission)
{
    QStringList lines;
    for (const QJsonValue &entry : mission.log())
        lines << entry["who"].toString() + QStringLiteral(": ") + entry["text"].toString();
    return lines;
}

} // namespace

class TestMissionEngine : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{bridgeOptions()};
    QNetworkAccessManager m_network;
    Settings m_settings;
    BridgeClient m_client{m_network, [this] { return m_settings; }};
    RunStream m_runs{m_network, [this] { return m_settings; }};
    std::unique_ptr<MissionStore> m_store;
    std::unique_ptr<MissionEngine> m_engine;
    QList<ApprovalRequest> m_approvals;
    QStringList m_tools;
    qsizetype m_runsSeen = 0;

    void script(const QStringList &steps)
    {
        for (const QString &line : steps) {
            QString step;
            const devbridge::MissionStepScript stepped = stepScript(line, &step);
            m_bridge.scriptMissionStep(step, stepped);
        }
    }

    QString launch(const QString &brief)
    {
        const Result<Mission> launched = QCoro::waitFor(m_engine->launchMission(brief, QStringLiteral("Plumora")));
        return launched.ok() ? launched.value().id() : QString();
    }

    /// Runs the event loop until the condition holds (false after 30 s). Unlike
    /// QTest::qWaitFor, which sleeps 10 ms between rounds, this keeps a fast run fast.
    static bool waitUntil(const std::function<bool()> &condition)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (condition())
                loop.quit();
        });
        poll.start(1);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!condition())
            loop.exec();
        return condition();
    }

    /// The mission's record once its engine run has ended.
    Mission settled(const QString &id)
    {
        const bool ended = waitUntil([&] { return !m_store->snapshot()->running.contains(id); });
        const MissionRecord record = m_store->snapshot()->find(id);
        return ended && record ? *record : Mission();
    }

    /// The steps of the Core runs started since the last call, in the order they started,
    /// with their inputs.
    QList<std::pair<QString, QString>> newRuns()
    {
        const QList<devbridge::CoreRunRecord> runs = m_bridge.coreRuns();
        QList<std::pair<QString, QString>> steps;
        for (qsizetype i = m_runsSeen; i < runs.size(); ++i)
            steps.append({devbridge::MissionAssistant::stepOf(runs.at(i).input), runs.at(i).input});
        m_runsSeen = runs.size();
        return steps;
    }

    /// The steps of the runs started since the last call. Research and strategy start
    /// together, so the Core may see either first: they are listed researcher first.
    QStringList newSteps()
    {
        return stepsOf(newRuns());
    }

    static QStringList stepsOf(const QList<std::pair<QString, QString>> &runs)
    {
        QStringList steps;
        for (const auto &[step, input] : runs)
            steps << step;
        const qsizetype strategist = steps.indexOf("strategist");
        if (strategist >= 0 && steps.value(strategist + 1) == u"researcher")
            steps.swapItemsAt(strategist, strategist + 1);
        return steps;
    }

    static QString inputOf(const QList<std::pair<QString, QString>> &runs, const QString &step)
    {
        for (const auto &[name, input] : runs) {
            if (name == step)
                return input;
        }
        return {};
    }

    /// status/phase of each save of the mission, repeats folded.
    QStringList statesSaved(const QString &id) const
    {
        QStringList states;
        for (const devbridge::RecordedRequest &request : m_bridge.requests()) {
            if (request.method != "PUT" || request.path != "/missions/" + id)
                continue;
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QString state = body["status"].toString() + u'/' + body["phase"].toString();
            if (states.isEmpty() || states.constLast() != state)
                states << state;
        }
        return states;
    }

    QStringList stopsRequested() const
    {
        QStringList runIds;
        for (const devbridge::RecordedRequest &request : m_bridge.requests()) {
            if (request.method == "POST" && request.path.endsWith("/stop"))
                runIds << request.path.section(u'/', -2, -2);
        }
        return runIds;
    }

    QJsonObject onBridge(const QString &id)
    {
        const Result<QList<QJsonObject>> listed = QCoro::waitFor(m_client.listMissions());
        for (const QJsonObject &mission : listed.value())
            if (mission["id"].toString() == id)
                return mission;
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("test-key");
    }

    void init()
    {
        m_store = std::make_unique<MissionStore>(m_client);
        m_engine = std::make_unique<MissionEngine>(*m_store, m_client, m_runs, [this] { return m_settings; });
        m_approvals.clear();
        m_tools.clear();
        m_engine->setHandlers({[this](const ApprovalRequest &request) { m_approvals << request; },
                               [this](const QString &tool, const QString &phase) { m_tools << tool + u' ' + phase; }});
        m_runsSeen = m_bridge.coreRuns().size();
    }

    void cleanup()
    {
        QVERIFY(waitUntil([this] { return m_store->snapshot()->running.isEmpty(); }));
        QVERIFY(m_engine->activeRuns().isEmpty());
        m_bridge.clearScripts();
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    void wholeMission()
    {
        // Both research runs ask for an approval and wait until the test answers.
        script({"researcher=approval", "strategist=approval"});
        QSet<QString> toolsSeen;
        const auto subscription = m_store->subscribe([&] {
            for (const QString &tool : m_store->snapshot()->tools)
                toolsSeen << tool;
        });

        const QString id = launch(QStringLiteral("  ") + researchBrief + QStringLiteral("\n"));
        QVERIFY(!id.isEmpty());

        // Research and strategy run side by side: both wait for an answer at the same
        // time, which one step after the other could never do.
        QVERIFY(waitUntil([this] { return m_approvals.size() == 2; }));
        const MissionRecord waiting = m_store->snapshot()->find(id);
        QCOMPARE(waiting->role("researcher")->status(), RoleStatus::working);
        QCOMPARE(waiting->role("strategist")->status(), RoleStatus::working);
        QVERIFY(m_store->snapshot()->live.contains(streamKey(id, "researcher")));
        QVERIFY(m_store->snapshot()->live.contains(streamKey(id, "strategist")));
        for (const ApprovalRequest &approval : std::as_const(m_approvals))
            QVERIFY(QCoro::waitFor(m_runs.postApproval(approval.runId, "once")).ok());

        const Mission mission = settled(id);

        QCOMPARE(mission.status(), MissionStatus::done);
        QCOMPARE(mission.phase(), MissionPhase::done);
        QCOMPARE(mission.brief(), researchBrief);
        QCOMPARE(mission.error(), QString());
        QCOMPARE(rolesShown(mission), QStringList({"researcher done", "strategist done", "builder done", "reviewer done"}));
        const QList<std::pair<QString, QString>> runs = newRuns();
        QCOMPARE(stepsOf(runs), QStringList({"plan", "researcher", "strategist", "builder", "reviewer", "deliver"}));

        // The templates were filled: names, brief, notes of the earlier steps.
        for (const auto &[step, input] : runs)
            QVERIFY2(!input.contains("{{"), qPrintable(step));
        QVERIFY(inputOf(runs, "researcher").contains(researchBrief));
        QVERIFY(inputOf(runs, "researcher").contains("working for Dorrin on Plumora"));
        QVERIFY(inputOf(runs, "builder").contains(mission.role("strategist")->output()));
        QVERIFY(inputOf(runs, "reviewer").contains(mission.role("builder")->output()));

        const std::optional<MissionPlan> plan = mission.plan();
        QVERIFY(plan);
        QCOMPARE(mission.title(), plan->title);
        QVERIFY(plan->researcher);
        const QString review = mission.role("reviewer")->output();
        QVERIFY(review.contains("## Final deliverable"));
        QCOMPARE(mission.deliverable(), extractFinalDeliverable(review));
        QVERIFY(mission.deliverable().startsWith("# "));
        QVERIFY(!mission.summary().isEmpty());

        const QStringList log = logShown(mission);
        QCOMPARE(log.first(), QStringLiteral("orchestrator: planning"));
        QCOMPARE(log.at(1), QStringLiteral("orchestrator: plan: ") + plan->summary);
        QVERIFY(log.contains(QStringLiteral("researcher: done · %1 chars").arg(characterCount(mission.role("researcher")->output()))));
        QVERIFY(log.contains("orchestrator: closing the mission"));
        QCOMPARE(log.last(), QStringLiteral("orchestrator: delivered"));

        // Every change of state went to the Bridge, and the Bridge has the end result.
        QCOMPARE(statesSaved(id), QStringList({"planning/plan", "working/research", "working/build", "reviewing/review",
                                               "delivering/deliver", "done/done"}));
        const QJsonObject stored = onBridge(id);
        QCOMPARE(stored["status"].toString(), MissionStatus::done);
        QCOMPARE(stored["deliverable"].toString(), mission.deliverable());
        QCOMPARE(stored["log"].toArray().size(), mission.log().size());

        // Tools reached the handler and the store; nothing of the run is left behind.
        QVERIFY(m_tools.contains("web_search started"));
        QVERIFY(m_tools.contains("drive_create_document completed"));
        QVERIFY(toolsSeen.contains("web_search"));
        QVERIFY(toolsSeen.contains("drive_search"));
        QVERIFY(m_store->snapshot()->live.isEmpty());
        QVERIFY(m_store->snapshot()->tools.isEmpty());
    }

    void planShapes_data()
    {
        QTest::addColumn<QString>("planReply");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("fallback");

        const QStringList withoutResearch{"plan", "builder", "reviewer", "deliver"};
        const QStringList onlyBuild{"researcher skipped", "strategist skipped", "builder done", "reviewer done"};
        QTest::newRow("strategist only")
            << R"({"title":"T","researcher":null,"strategist":"Pick the angle","builder":"Write it","reviewer":"Check it"})"
            << QStringList({"plan", "strategist", "builder", "reviewer", "deliver"})
            << QStringList({"researcher skipped", "strategist done", "builder done", "reviewer done"}) << false;
        QTest::newRow("neither") << R"(Plan: {"title":"T","builder":"Write it"} done.)" << withoutResearch << onlyBuild << false;
        QTest::newRow("not JSON") << "I would rather just start writing." << withoutResearch << onlyBuild << true;
        QTest::newRow("two objects") << R"({"builder":"a"} {"builder":"b"})" << withoutResearch << onlyBuild << true;
    }

    void planShapes()
    {
        QFETCH(QString, planReply);
        QFETCH(bool, fallback);
        const QString brief = researchBrief + QStringLiteral(", three subject lines to choose and a P.S."); // 120 characters
        QCOMPARE(brief.size(), 120);
        script({"plan=reply:" + planReply});

        const Mission mission = settled(launch(brief));
        QCOMPARE(mission.status(), MissionStatus::done);
        const QList<std::pair<QString, QString>> runs = newRuns();
        QTEST(stepsOf(runs), "steps");
        QTEST(rolesShown(mission), "roles");
        if (fallback) {
            QCOMPARE(mission.title(), brief.left(50));
            QCOMPARE(mission.role("builder")->task(), brief);
            QVERIFY(logShown(mission).contains(
                "orchestrator: plan was not valid JSON — running builder + reviewer on the brief"));
        }
        // Without research or strategy the mission goes from the plan straight to the build,
        // with empty notes.
        const bool anyResearch = mission.role("researcher")->hasTask() || mission.role("strategist")->hasTask();
        QCOMPARE(statesSaved(mission.id()).contains("working/research"), anyResearch);
        if (!anyResearch)
            QVERIFY(inputOf(runs, "builder").contains("Research notes:\n\n\nStrategy notes:\n\n\n"));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<bool>("rolesDown");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("lastLog");

        const QStringList allDone{"researcher done", "strategist done", "builder done", "reviewer done"};
        QTest::newRow("researcher fails, strategist succeeds")
            << QStringList({"researcher=fail:Search quota used up"}) << false << "done" << "" << "done"
            << QStringList({"researcher failed: Search quota used up", "strategist done", "builder done", "reviewer done"})
            << "orchestrator: delivered";
        QTest::newRow("the Core cancels the researcher")
            << QStringList({"researcher=cancel"}) << false << "done" << "" << "done"
            << QStringList({"researcher failed: stopped", "strategist done", "builder done", "reviewer done"})
            << "orchestrator: delivered";
        QTest::newRow("both research roles fail")
            << QStringList({"researcher=fail:No sources", "strategist=fail:No brand book"}) << false << "failed"
            << "research and strategy both failed" << "research"
            << QStringList({"researcher failed: No sources", "strategist failed: No brand book", "builder idle", "reviewer idle"})
            << "orchestrator: failed: research and strategy both failed";
        QTest::newRow("builder fails") << QStringList({"builder=fail:Model overloaded"}) << false << "failed"
                                       << "Model overloaded" << "build"
                                       << QStringList({"researcher done", "strategist done", "builder failed: Model overloaded", "reviewer idle"})
                                       << "orchestrator: failed: Model overloaded";
        QTest::newRow("builder fails with an abort")
            << QStringList({"builder=fail:Connection ABORTED by peer"}) << false << "interrupted" << stopText << "build"
            << QStringList({"researcher done", "strategist done", "builder failed: Connection ABORTED by peer", "reviewer idle"})
            << "orchestrator: stopped";
        QTest::newRow("the Core cancels the reviewer")
            << QStringList({"reviewer=cancel"}) << false << "interrupted" << stopText << "review"
            << QStringList({"researcher done", "strategist done", "builder done", "reviewer failed: stopped"})
            << "orchestrator: stopped";
        QTest::newRow("planning fails") << QStringList({"plan=fail:Core busy"}) << false << "failed" << "Core busy"
                                        << "plan" << QStringList({"researcher none", "strategist none", "builder none", "reviewer none"})
                                        << "orchestrator: failed: Core busy";
        QTest::newRow("the Core cancels the planning")
            << QStringList({"plan=cancel"}) << false << "interrupted" << stopText << "plan"
            << QStringList({"researcher none", "strategist none", "builder none", "reviewer none"}) << "orchestrator: stopped";
        QTest::newRow("delivery fails") << QStringList({"deliver=fail:Out of tokens"}) << false << "failed"
                                        << "Out of tokens" << "deliver" << allDone << "orchestrator: failed: Out of tokens";
        QTest::newRow("no role templates") << QStringList() << true << "failed" << "Operator roles 503" << "plan"
                                           << QStringList({"researcher none", "strategist none", "builder none", "reviewer none"})
                                           << "orchestrator: failed: Operator roles 503";
    }

    void failures()
    {
        QFETCH(QStringList, scripts);
        QFETCH(bool, rolesDown);
        QFETCH(QString, phase);
        script(scripts);
        if (rolesDown)
            m_bridge.setFault("GET", "/operator/roles", devbridge::Fault{503, 0, {}, {}});

        const QString id = launch(researchBrief);
        const Mission mission = settled(id);
        QTEST(mission.status(), "status");
        QTEST(mission.error(), "error");
        QTEST(rolesShown(mission), "roles");
        QTEST(logShown(mission).last(), "lastLog");
        if (!rolesDown) // the Bridge's own phase stays until the first step
            QCOMPARE(mission.phase(), phase);
        QCOMPARE(mission.plan().has_value(), phase != u"plan");
        if (phase == u"deliver") {
            QVERIFY(!mission.deliverable().isEmpty());
            QCOMPARE(mission.summary(), QString());
        }
        QCOMPARE(onBridge(id)["status"].toString(), mission.status());
    }

    void stopAndResume_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("stepsAfterResume");

        QTest::newRow("planning") << "plan" << "plan"
                                  << QStringList({"researcher none", "strategist none", "builder none", "reviewer none"})
                                  << QStringList({"plan", "researcher", "strategist", "builder", "reviewer", "deliver"});
        QTest::newRow("build") << "builder" << "build"
                               << QStringList({"researcher done", "strategist done", "builder idle", "reviewer idle"})
                               << QStringList({"builder", "reviewer", "deliver"});
        QTest::newRow("delivery") << "deliver" << "deliver"
                                  << QStringList({"researcher done", "strategist done", "builder done", "reviewer done"})
                                  << QStringList({"deliver"});
    }

    void stopAndResume()
    {
        QFETCH(QString, step);
        QFETCH(QString, phase);
        script({step + "=approval"});
        const QString id = launch(researchBrief);

        // The step waits for an approval, which reaches the handler unchanged.
        QVERIFY(waitUntil([this] { return !m_approvals.isEmpty(); }));
        const ApprovalRequest approval = m_approvals.constFirst();
        QCOMPARE(approval.description, QStringLiteral("The %1 wants to save a file to the shared drive").arg(step));
        QVERIFY(approval.offersAlways());
        QCOMPARE(m_store->snapshot()->find(id)->phase(), phase);

        // Resume and revise do nothing while the mission runs.
        m_engine->resumeMission(id);
        m_engine->reviseMission(id, "not now");
        QVERIFY(!logShown(*m_store->snapshot()->find(id)).contains("Dorrin: resumed"));

        QCoro::waitFor(m_engine->stopMission(id));
        QVERIFY(stopsRequested().contains(approval.runId));
        Mission mission = settled(id);
        QCOMPARE(mission.status(), MissionStatus::interrupted);
        QCOMPARE(mission.error(), stopText);
        QCOMPARE(mission.phase(), phase);
        QTEST(rolesShown(mission), "roles");
        QCOMPARE(mission.role(step).value_or(RoleRecord()).output(), QString());
        QCOMPARE(logShown(mission).last(), QStringLiteral("orchestrator: stopped"));
        QCOMPARE(mission.plan().has_value(), step != u"plan");
        QCOMPARE(!mission.deliverable().isEmpty(), step == u"deliver");
        QCOMPARE(onBridge(id)["status"].toString(), MissionStatus::interrupted);

        newRuns();
        m_engine->resumeMission(id);
        mission = settled(id);
        QCOMPARE(mission.status(), MissionStatus::done);
        QCOMPARE(mission.error(), QString());
        QTEST(newSteps(), "stepsAfterResume");
        QVERIFY(logShown(mission).contains("Dorrin: resumed"));
    }

    void stopDuringResearchStopsBothRuns()
    {
        script({"researcher=approval", "strategist=approval"});
        const QString id = launch(researchBrief);
        QVERIFY(waitUntil([this] { return m_approvals.size() == 2; }));
        QCOMPARE(m_engine->activeRuns().entry(id)->runIds.size(), 2);

        QCoro::waitFor(m_engine->stopMission(id));
        QStringList stopped = stopsRequested();
        QStringList expected{m_approvals.at(0).runId, m_approvals.at(1).runId};
        stopped.sort();
        expected.sort();
        QCOMPARE(stopped, expected);

        const Mission mission = settled(id);
        QCOMPARE(mission.status(), MissionStatus::interrupted);
        QCOMPARE(mission.phase(), MissionPhase::research);
        QCOMPARE(rolesShown(mission), QStringList({"researcher idle", "strategist idle", "builder idle", "reviewer idle"}));
        QVERIFY(!logShown(mission).contains("researcher: failed: stopped"));

        // Nothing to stop any more.
        QCoro::waitFor(m_engine->stopMission(id));
        QCOMPARE(stopsRequested().size(), 2);
    }

    void retryAfterAFailedBuildSkipsResearch()
    {
        script({"builder=fail:Model overloaded"});
        const QString id = launch(researchBrief);
        const Mission failed = settled(id);
        QCOMPARE(failed.status(), MissionStatus::failed);
        const QString research = failed.role("researcher")->output();

        newRuns();
        m_engine->resumeMission(id);
        const Mission retried = settled(id);
        QCOMPARE(retried.status(), MissionStatus::done);
        QCOMPARE(newSteps(), QStringList({"builder", "reviewer", "deliver"}));
        QCOMPARE(retried.role("researcher")->output(), research);
        QCOMPARE(retried.error(), QString());
    }

    void revisionsKeepOnlyTheLatestText()
    {
        const QString id = launch(researchBrief);
        const Mission delivered = settled(id);
        QCOMPARE(delivered.status(), MissionStatus::done);
        const QString builderTask = delivered.plan()->builder;
        const QString strategy = delivered.role("strategist")->output();

        newRuns();
        m_engine->reviseMission(id, "  Make it shorter  ");
        QCOMPARE(m_store->snapshot()->find(id)->status(), MissionStatus::working);
        QCOMPARE(m_store->snapshot()->find(id)->summary(), QString());
        QCOMPARE(settled(id).status(), MissionStatus::done);
        QCOMPARE(newSteps(), QStringList({"builder", "reviewer", "deliver"}));

        m_engine->reviseMission(id, "Add a price table");
        const Mission revised = settled(id);
        QCOMPARE(revised.status(), MissionStatus::done);
        const QList<std::pair<QString, QString>> runs = newRuns();
        QCOMPARE(runs.size(), 3);
        const QString expectedTask = builderTask
            + "\n\nRevision requested by Dorrin: Add a price table\nStart from the previous version and apply the revision fully.";
        QCOMPARE(revised.role("builder")->task(), expectedTask);
        const QString build = inputOf(runs, "builder");
        const QString delivery = inputOf(runs, "deliver");
        QVERIFY(build.contains(expectedTask));
        QVERIFY(!build.contains("shorter"));
        QVERIFY(build.contains(strategy)); // the earlier research and strategy feed the new build
        QVERIFY(delivery.contains("Revision that was applied in this round: Add a price table"));
        QVERIFY(!delivery.contains("shorter"));
        QVERIFY(revised.deliverable().contains("Revised: Add a price table"));
        QVERIFY(logShown(revised).contains("Dorrin: Revision: Make it shorter"));
        QVERIFY(logShown(revised).contains("Dorrin: Revision: Add a price table"));
    }

    void launchFailureAddsNothing()
    {
        m_bridge.setFault("POST", "/missions", devbridge::Fault{400, 0, R"({"detail":"brief is empty"})"});
        const Result<Mission> launched = QCoro::waitFor(m_engine->launchMission("   ", "Plumora"));
        QCOMPARE(launched.message(), QStringLiteral("brief is empty"));
        QVERIFY(m_store->snapshot()->missions.isEmpty());
        QVERIFY(newRuns().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMissionEngine)
#include "tst_missionengine.moc"
