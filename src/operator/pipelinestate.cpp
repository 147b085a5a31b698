#include "pipelinestate.h"

#include <QRegularExpression>

#include <algorithm>

namespace kelvo::pipeline {

namespace {

const QString planNode = QStringLiteral("plan");
const QString deliverNode = QStringLiteral("deliver");
const QStringList phaseOrder{MissionPhase::plan, MissionPhase::research, MissionPhase::build,
                             MissionPhase::review, MissionPhase::deliver, MissionPhase::done};

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString finalTextOf(const Mission &mission, const QString &node)
{
    if (node == planNode) {
        const std::optional<MissionPlan> plan = mission.plan();
        return plan ? plan->summary : QString();
    }
    if (node == deliverNode)
        return mission.summary();
    const std::optional<RoleRecord> record = mission.role(node);
    return record ? record->output() : QString();
}

QString footerOf(const QString &state)
{
    if (state == RoleStatus::working)
        return QStringLiteral("WORKING");
    if (state == RoleStatus::done)
        return QStringLiteral("DONE ✓");
    if (state == RoleStatus::failed)
        return QStringLiteral("FAILED");
    if (state == RoleStatus::skipped)
        return QStringLiteral("SKIPPED");
    return QStringLiteral("IDLE");
}

} // namespace

QString EdgePlace::svgPath() const
{
    const QString start = QStringLiteral("M%1 %2 ").arg(number(x1), number(y1));
    if (straight())
        return start + QStringLiteral("L%1 %2").arg(number(x2), number(y2));
    return start + QStringLiteral("C%1 %2 %1 %3 %4 %3").arg(number(midX()), number(y1), number(y2), number(x2));
}

const QList<NodePlace> &nodes()
{
    static const QList<NodePlace> places{
        {planNode, QStringLiteral("PLAN"), 1, 38},
        {MissionRole::researcher, QStringLiteral("RESEARCH"), 22, 4},
        {MissionRole::strategist, QStringLiteral("STRATEGY"), 22, 72},
        {MissionRole::builder, QStringLiteral("BUILD"), 43, 38},
        {MissionRole::reviewer, QStringLiteral("REVIEW"), 64, 38},
        {deliverNode, QStringLiteral("DELIVER"), 85, 38},
    };
    return places;
}

const QList<EdgePlace> &edges()
{
    static const QList<EdgePlace> places = [] {
        const QList<std::pair<int, int>> ends{{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 4}, {4, 5}};
        QList<EdgePlace> built;
        for (const auto &[source, target] : ends) {
            const NodePlace &from = nodes().at(source);
            const NodePlace &to = nodes().at(target);
            built.append({source, target, from.x + nodeWidth, from.y + nodeHeight / 2, to.x, to.y + nodeHeight / 2});
        }
        return built;
    }();
    return places;
}

QString nodeState(const Mission &mission, bool running, const QString &node)
{
    const QString status = mission.status();
    const QString phase = mission.phase();
    if (node == planNode) {
        if (running && phase == MissionPhase::plan)
            return RoleStatus::working;
        if (mission.plan())
            return RoleStatus::done;
        if (status == MissionStatus::failed)
            return RoleStatus::failed;
        return RoleStatus::idle;
    }
    if (node == deliverNode) {
        if (running && phase == MissionPhase::deliver)
            return RoleStatus::working;
        if (status == MissionStatus::done)
            return RoleStatus::done;
        if (status == MissionStatus::failed && phase == MissionPhase::deliver)
            return RoleStatus::failed;
        return RoleStatus::idle;
    }
    const std::optional<RoleRecord> record = mission.role(node);
    const QString recorded = record ? record->status() : QString();
    return recorded.isEmpty() ? RoleStatus::idle : recorded;
}

QStringList nodeStates(const Mission &mission, bool running)
{
    QStringList states;
    for (const NodePlace &place : nodes())
        states << nodeState(mission, running, place.id);
    return states;
}

QString edgeClass(const QString &sourceState, const QString &targetState)
{
    if (targetState == RoleStatus::working)
        return EdgeClass::on;
    if (targetState == RoleStatus::done)
        return EdgeClass::done;
    if (targetState == RoleStatus::skipped)
        return EdgeClass::skip;
    if (targetState == RoleStatus::failed)
        return EdgeClass::failed;
    if (sourceState == RoleStatus::done)
        return EdgeClass::next;
    return EdgeClass::none;
}

QStringList edgeClasses(const QStringList &nodeStates)
{
    QStringList classes;
    for (const EdgePlace &edge : edges())
        classes << edgeClass(nodeStates.value(edge.source), nodeStates.value(edge.target));
    return classes;
}

QStringList stepStates(const Mission &mission)
{
    const qsizetype p = mission.phase().isEmpty() ? -1 : phaseOrder.indexOf(mission.phase());
    const QString status = mission.status();
    QStringList states;
    for (qsizetype i = 0; i < 5; ++i) {
        if (status == MissionStatus::failed && i == p)
            states << StepState::failed;
        else if ((p >= 0 && i < p) || status == MissionStatus::done)
            states << StepState::done;
        else if (i == p)
            states << StepState::working;
        else
            states << StepState::plain;
    }
    return states;
}

QString rightCharacters(const QString &text, qsizetype count)
{
    const qsizetype total = characterCount(text);
    if (total <= count)
        return text;
    // Walk from the end so that a surrogate pair is never split.
    qsizetype index = text.size();
    for (qsizetype seen = 0; seen < count && index > 0; ++seen)
        index -= (index >= 2 && text.at(index - 1).isLowSurrogate() && text.at(index - 2).isHighSurrogate()) ? 2 : 1;
    return text.mid(index);
}

QString cleanNodeText(const QString &text)
{
    static const QRegularExpression marks(QStringLiteral("[#*`{}\"]"));
    QString cleaned = text;
    cleaned.remove(marks);
    return rightCharacters(cleaned.trimmed(), 90);
}

NodeView nodeView(const MissionSnapshot &snapshot, const Mission &mission, const QString &node,
                  const QString &assistantName)
{
    NodeView view;
    const auto place = std::find_if(nodes().cbegin(), nodes().cend(), [&](const NodePlace &p) { return p.id == node; });
    if (place == nodes().cend())
        return view;
    const bool running = snapshot.running.contains(mission.id());
    const QString key = streamKey(mission.id(), node);
    const QString live = snapshot.live.value(key);
    const QString tool = snapshot.tools.value(key);
    const std::optional<RoleRecord> record = mission.role(node);

    view.id = node;
    view.label = place->label;
    view.operatorName = (node == planNode || node == deliverNode) ? assistantName
        : node == MissionRole::researcher                         ? QStringLiteral("Researcher")
        : node == MissionRole::strategist                         ? QStringLiteral("Strategist")
        : node == MissionRole::builder                            ? QStringLiteral("Builder")
                                                                  : QStringLiteral("Reviewer");
    view.state = nodeState(mission, running, node);
    view.footer = footerOf(view.state);
    view.finalText = finalTextOf(mission, node);

    if (view.state == RoleStatus::skipped) {
        view.textLine = QStringLiteral("not needed for this brief");
    } else if (view.state == RoleStatus::idle) {
        view.textLine = QStringLiteral("waiting");
    } else if (!live.isEmpty()) {
        view.textLine = cleanNodeText(live);
    } else if (!tool.isEmpty()) {
        view.textLine = QStringLiteral("using %1…").arg(QString(tool).replace(u'_', u' '));
    } else {
        view.textLine = cleanNodeText(view.finalText);
        if (view.textLine.isEmpty() && view.state == RoleStatus::working)
            view.textLine = QStringLiteral("working…");
        else if (view.textLine.isEmpty() && view.state == RoleStatus::done)
            view.textLine = QStringLiteral("done");
        else if (view.textLine.isEmpty() && view.state == RoleStatus::failed)
            // A failed plan or delivery keeps no text of its own: say what went wrong.
            view.textLine = mission.error().isEmpty() ? QStringLiteral("failed") : cleanNodeText(mission.error());
    }

    if (node == planNode) {
        view.taskHeading = QStringLiteral("BRIEF");
        view.task = mission.brief();
    } else if (node == deliverNode) {
        view.taskHeading = QStringLiteral("TASK");
        view.task = QStringLiteral("Close the mission: summary, next steps, memory.");
    } else if (record && record->hasTask()) {
        view.taskHeading = QStringLiteral("TASK");
        view.task = record->task();
    }
    if (view.task.isEmpty())
        view.taskHeading.clear();

    if (!live.isEmpty())
        view.detailText = live;
    else if (!view.finalText.isEmpty())
        view.detailText = view.finalText;
    else if (view.state == RoleStatus::skipped)
        view.detailText = QStringLiteral("The orchestrator decided this role was not needed for this brief.");
    else
        view.detailText = QStringLiteral("Nothing yet.");
    return view;
}

} // namespace kelvo::pipeline
