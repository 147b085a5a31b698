// The board's pure rules: node states and edge classes, node texts, the step bar, word
// counts and the list view's operator cards, on small mission fixtures.
#include "operatorteam.h"
#include "pipelinestate.h"

#include <QJsonDocument>
#include <QTest>

using namespace kelvo;

namespace {

const QString id = QStringLiteral("m1");

QJsonObject role(const QString &status, const QString &output = {}, const QJsonValue &task = QStringLiteral("a task"))
{
    return {{"status", status}, {"task", task}, {"output", output}};
}

QJsonObject plan(bool researcher = true)
{
    return {{"title", "T"}, {"summary", "Research first, then build."}, {"deliverable", "a list"},
            {"researcher", researcher ? QJsonValue("find facts") : QJsonValue(QJsonValue::Null)},
            {"strategist", "pick an angle"}, {"builder", "build it"}, {"reviewer", "review it"}};
}

/// A mission from its status, phase, plan (or none) and role records.
Mission mission(const QString &status, const QString &phase, const QJsonValue &planJson, const QJsonObject &roles,
                const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id}, {"title", "T"}, {"brief", "The brief"}, {"business", "Plumora"}, {"status", status},
                  {"phase", phase}, {"plan", planJson}, {"roles", roles}, {"deliverable", ""}, {"summary", ""},
                  {"error", QJsonValue::Null}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return Mission(o);
}

MissionSnapshot snapshotOf(const Mission &m, bool running, const QHash<QString, QString> &live = {},
                           const QHash<QString, QString> &tools = {})
{
    MissionSnapshot s;
    s.missions = {std::make_shared<const Mission>(m)};
    s.live = live;
    s.tools = tools;
    if (running)
        s.running.insert(m.id());
    s.loaded = true;
    return s;
}

QJsonObject allRoles(const QString &r, const QString &s, const QString &b, const QString &v)
{
    return {{"researcher", role(r)}, {"strategist", role(s)}, {"builder", role(b)}, {"reviewer", role(v)}};
}

} // namespace

class TestPipelineState : public QObject {
    Q_OBJECT

private slots:
    void edgesRunAsDrawn_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QString>("path");
        QTest::newRow("plan→researcher") << 0 << "M15 50 C18.5 50 18.5 16 22 16";
        QTest::newRow("plan→strategist") << 1 << "M15 50 C18.5 50 18.5 84 22 84";
        QTest::newRow("researcher→builder") << 2 << "M36 16 C39.5 16 39.5 50 43 50";
        QTest::newRow("strategist→builder") << 3 << "M36 84 C39.5 84 39.5 50 43 50";
        QTest::newRow("builder→reviewer") << 4 << "M57 50 L64 50";
        QTest::newRow("reviewer→deliver") << 5 << "M78 50 L85 50";
    }
    void edgesRunAsDrawn()
    {
        QFETCH(int, edge);
        QFETCH(QString, path);
        QCOMPARE(pipeline::edges().at(edge).svgPath(), path);
    }

    void nodeStatesAndEdgeClasses_data()
    {
        QTest::addColumn<Mission>("m");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("states"); // plan researcher strategist builder reviewer deliver
        QTest::addColumn<QString>("edges");  // in edge order, "-" for none

        QTest::newRow("planning") << mission("planning", "plan", QJsonValue::Null, {}) << true
                                  << "working idle idle idle idle idle" << "- - - - - -";
        QTest::newRow("plan without researcher")
            << mission("working", "research", plan(false),
                       {{"researcher", role("skipped", {}, QJsonValue::Null)}, {"strategist", role("working")},
                        {"builder", role("idle")}, {"reviewer", role("idle")}})
            << true << "done skipped working idle idle idle" << "skip on - - - -";
        QTest::newRow("builder streams") << mission("working", "build", plan(), allRoles("done", "done", "working", "idle"))
                                         << true << "done done done working idle idle" << "done done on on - -";
        QTest::newRow("build done, review next")
            << mission("working", "build", plan(), allRoles("done", "done", "done", "idle")) << true
            << "done done done done idle idle" << "done done done done next -";
        QTest::newRow("paused in the build")
            << mission("interrupted", "build", plan(), allRoles("done", "done", "working", "idle")) << false
            << "done done done working idle idle" << "done done on on - -";
        QTest::newRow("delivering") << mission("delivering", "deliver", plan(), allRoles("done", "done", "done", "done"))
                                    << true << "done done done done done working" << "done done done done done on";
        QTest::newRow("delivered") << mission("done", "done", plan(), allRoles("done", "done", "done", "done")) << false
                                   << "done done done done done done" << "done done done done done done";
        QTest::newRow("failed planning") << mission("failed", "plan", QJsonValue::Null, {}) << false
                                         << "failed idle idle idle idle idle" << "- - - - - -";
        QTest::newRow("failed delivery")
            << mission("failed", "deliver", plan(), allRoles("done", "done", "done", "done")) << false
            << "done done done done done failed" << "done done done done done failed";
        QTest::newRow("failed build") << mission("failed", "build", plan(), allRoles("done", "done", "failed", "idle"))
                                      << false << "done done done failed idle idle" << "done done failed failed - -";
        QTest::newRow("a role without a record is idle") << mission("working", "research", plan(), {}) << true
                                                         << "done idle idle idle idle idle" << "next next - - - -";
    }
    void nodeStatesAndEdgeClasses()
    {
        QFETCH(Mission, m);
        QFETCH(bool, running);
        QFETCH(QString, states);
        QFETCH(QString, edges);
        const QStringList nodeStates = pipeline::nodeStates(m, running);
        QCOMPARE(nodeStates.join(u' '), states);
        QStringList classes = pipeline::edgeClasses(nodeStates);
        for (QString &c : classes)
            c = c.isEmpty() ? QStringLiteral("-") : c;
        QCOMPARE(classes.join(u' '), edges);
    }

    void nodeTexts_data()
    {
        QTest::addColumn<Mission>("m");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("liveText"); // "-" for no live entry
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("textLine");
        QTest::addColumn<QString>("footer");

        const Mission noResearcher = mission("working", "research", plan(false),
                                             {{"researcher", role("skipped", {}, QJsonValue::Null)},
                                              {"strategist", role("working")}});
        const Mission building = mission("working", "build", plan(), allRoles("done", "done", "working", "idle"));
        const QString longText = QStringLiteral("## Angle 1\n**Hook:** \"Fees\" `eat` {your} ") + QString(100, u'x') + QStringLiteral(" end  ");
        QTest::newRow("skipped") << noResearcher << "researcher" << "-" << "" << "not needed for this brief" << "SKIPPED";
        QTest::newRow("idle") << building << "reviewer" << "-" << "" << "waiting" << "IDLE";
        QTest::newRow("tool before the first token")
            << building << "builder" << "" << "business_sql" << "using business sql…" << "WORKING";
        QTest::newRow("streamed text wins over the tool")
            << building << "builder" << "Angle one" << "business_sql" << "Angle one" << "WORKING";
        QTest::newRow("last 90 cleaned characters")
            << building << "builder" << longText << "" << QString(86, u'x') + QStringLiteral(" end") << "WORKING";
        QTest::newRow("marks removed") << building << "builder" << "## **Hook:** \"{fees}\" `now`" << ""
                                       << "Hook: fees now" << "WORKING";
        QTest::newRow("working without text") << building << "builder" << "" << "" << "working…" << "WORKING";
        QTest::newRow("done with its output")
            << mission("working", "build", plan(),
                       {{"researcher", role("done", "# Facts\n* 37 agencies")}, {"strategist", role("done")}})
            << "researcher" << "-" << "" << "Facts\n 37 agencies" << "DONE ✓";
        QTest::newRow("done without output") << building << "strategist" << "-" << "" << "done" << "DONE ✓";
        QTest::newRow("plan shows its summary") << building << "plan" << "-" << "" << "Research first, then build."
                                                << "DONE ✓";
        QTest::newRow("failed planning shows the error")
            << mission("failed", "plan", QJsonValue::Null, {}, {{"error", "Core events 502"}}) << "plan" << "-" << ""
            << "Core events 502" << "FAILED";
    }
    void nodeTexts()
    {
        QFETCH(Mission, m);
        QFETCH(QString, node);
        QFETCH(QString, liveText);
        QFETCH(QString, tool);
        QFETCH(QString, textLine);
        QFETCH(QString, footer);
        QHash<QString, QString> live, tools;
        if (liveText != u"-")
            live.insert(streamKey(id, node), liveText);
        if (!tool.isEmpty())
            tools.insert(streamKey(id, node), tool);
        const pipeline::NodeView view = pipeline::nodeView(snapshotOf(m, !MissionStatus::isSettled(m.status()), live, tools), m, node, "Kelvo");
        QCOMPARE(view.textLine, textLine);
        QCOMPARE(view.footer, footer);
    }

    void nodeDetail()
    {
        const Mission m = mission("working", "research", plan(false),
                                  {{"researcher", role("skipped", {}, QJsonValue::Null)}, {"strategist", role("working")}});
        const MissionSnapshot s = snapshotOf(m, true, {{streamKey(id, "strategist"), "Angle: calm"}});

        const pipeline::NodeView skipped = pipeline::nodeView(s, m, "researcher", "Kelvo");
        QCOMPARE(skipped.taskHeading, QString());
        QCOMPARE(skipped.detailText, "The orchestrator decided this role was not needed for this brief.");

        const pipeline::NodeView planNode = pipeline::nodeView(s, m, "plan", "Nova");
        QCOMPARE(planNode.operatorName, "Nova");
        QCOMPARE(planNode.taskHeading, "BRIEF");
        QCOMPARE(planNode.task, "The brief");
        QCOMPARE(planNode.detailText, "Research first, then build.");

        const pipeline::NodeView strategist = pipeline::nodeView(s, m, "strategist", "Kelvo");
        QCOMPARE(strategist.taskHeading, "TASK");
        QCOMPARE(strategist.detailText, "Angle: calm");
        QVERIFY(strategist.finalText.isEmpty()); // nothing to copy yet

        const pipeline::NodeView deliver = pipeline::nodeView(s, m, "deliver", "Kelvo");
        QCOMPARE(deliver.task, "Close the mission: summary, next steps, memory.");
        QCOMPARE(deliver.detailText, "Nothing yet.");
    }

    void stepBar_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("steps");
        QTest::newRow("planning") << "planning" << "plan" << "working plain plain plain plain";
        QTest::newRow("building") << "working" << "build" << "done done working plain plain";
        QTest::newRow("paused keeps its step working") << "interrupted" << "review" << "done done done working plain";
        QTest::newRow("failed in research") << "failed" << "research" << "done failed plain plain plain";
        QTest::newRow("delivered") << "done" << "done" << "done done done done done";
        QTest::newRow("unknown phase") << "working" << "dreaming" << "plain plain plain plain plain";
        QTest::newRow("no phase, done") << "done" << "" << "done done done done done";
    }
    void stepBar()
    {
        QFETCH(QString, status);
        QFETCH(QString, phase);
        QFETCH(QString, steps);
        QCOMPARE(pipeline::stepStates(mission(status, phase, plan(), {})).join(u' '), steps);
    }

    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("runs of whitespace") << "one  two\n\nthree" << 3;
        QTest::newRow("padded") << "  \t one two \n" << 2;
        QTest::newRow("blank") << " \n " << 0;
        QTest::newRow("tabs and no-break spaces") << "a\tb\u00a0c" << 3;
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(team::wordCount(text), words);
    }

    void statusLabelsAndTones_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tone");
        QTest::newRow("done") << "done" << "DELIVERED ✓" << "done";
        QTest::newRow("interrupted") << "interrupted" << "PAUSED" << "paused";
        QTest::newRow("failed") << "failed" << "FAILED" << "failed";
        QTest::newRow("reviewing") << "reviewing" << "REVIEWING" << "running";
        QTest::newRow("unknown") << "queued" << "" << "";
    }
    void statusLabelsAndTones()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, tone);
        QCOMPARE(team::statusLabel(status), label);
        QCOMPARE(team::statusTone(status), tone);
    }

    void operatorCards()
    {
        const QString longOutput = QStringLiteral("# ") + QString(200, u'y');
        const Mission m = mission("working", "build", plan(false),
                                  {{"researcher", role("skipped", {}, QJsonValue::Null)},
                                   {"strategist", role("done", longOutput)},
                                   {"builder", role("working")}},
                                  {{"summary", ""}});
        const MissionSnapshot s = snapshotOf(m, true, {{streamKey(id, "plan"), ""}}, {{streamKey(id, "builder"), "web_search"}});
        const QList<team::OperatorCard> cards = team::operatorCards(s, m, "Kelvo");
        QCOMPARE(cards.size(), 5);

        QCOMPARE(cards[0].name, "Kelvo");
        QCOMPARE(cards[0].rosterName, "ORCHESTRATOR");
        QCOMPARE(cards[0].stateWord, "DONE"); // has a plan, phase is build
        // The planning step streams nothing yet: the closed card falls back to the job.
        QCOMPARE(cards[0].closedText, "reads the brief, plans the mission, closes it with a summary");

        QCOMPARE(cards[1].stateWord, "NOT NEEDED");
        QCOMPARE(cards[1].openText, "—");
        QVERIFY(cards[1].task.isEmpty());

        QCOMPARE(cards[2].closedText, QString(170, u'y'));
        QCOMPARE(cards[3].closedText, "using web search…");
        QCOMPARE(cards[3].task, "a task");
        QCOMPARE(cards[4].stateWord, "IDLE");
        QCOMPARE(cards[4].closedText, "checks against the brief, fixes what is weak, returns the final version");
    }

    void orchestratorCard_data()
    {
        QTest::addColumn<Mission>("m");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("finalText");
        Mission delivered = mission("done", "done", plan(), {}, {{"summary", "All set."}});
        QTest::newRow("planning") << mission("planning", "plan", QJsonValue::Null, {}) << true << "working" << "";
        QTest::newRow("delivering") << mission("delivering", "deliver", plan(), {}) << true << "working"
                                    << "Plan: Research first, then build.";
        QTest::newRow("delivered") << delivered << false << "done" << "Plan: Research first, then build.\n\nAll set.";
        QTest::newRow("failed") << mission("failed", "build", plan(), {}) << false << "failed"
                                << "Plan: Research first, then build.";
        QTest::newRow("paused before planning") << mission("interrupted", "plan", QJsonValue::Null, {}) << false
                                                << "idle" << "";
    }
    void orchestratorCard()
    {
        QFETCH(Mission, m);
        QFETCH(bool, running);
        QFETCH(QString, state);
        QFETCH(QString, finalText);
        const team::OperatorCard card = team::operatorCards(snapshotOf(m, running), m, "Kelvo").first();
        QCOMPARE(card.state, state);
        QCOMPARE(card.openText, finalText.isEmpty() ? QStringLiteral("—") : finalText);
    }
};

Q_DECLARE_METATYPE(kelvo::Mission)

QTEST_GUILESS_MAIN(TestPipelineState)
#include "tst_pipelinestate.moc"
