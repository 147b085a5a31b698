#include "boardmodel.h"

#include "missionengine.h"
#include "operatorteam.h"
#include "pipelinestate.h"

#include <QPointer>

#include <chrono>
#include <cmath>

namespace kelvo {

namespace {

const QString canvasView = QStringLiteral("canvas");
const QString listView = QStringLiteral("list");

const QStringList stepLabels{QStringLiteral("Plan"), QStringLiteral("Research · Strategy"), QStringLiteral("Build"),
                             QStringLiteral("Review"), QStringLiteral("Deliver")};

/// "orchestrator" → "Orchestrator", "lead researcher" → "Lead Researcher".
QString capitalisedWords(const QString &text)
{
    QString result = text;
    bool wordStart = true;
    for (QChar &c : result) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return result;
}

QVariantList logLines(const Mission &mission)
{
    const QJsonArray log = mission.log();
    QVariantList lines;
    for (qsizetype i = std::max<qsizetype>(0, log.size() - 8); i < log.size(); ++i) {
        const QJsonObject entry = log.at(i).toObject();
        lines.append(QVariantMap{
            {QStringLiteral("time"), entry.value(QLatin1String("t")).toString().mid(11, 8)},
            {QStringLiteral("who"), capitalisedWords(entry.value(QLatin1String("who")).toString())},
            {QStringLiteral("text"), entry.value(QLatin1String("text")).toString()},
        });
    }
    return lines;
}

/// The beats on which streamed text is shown: 15 a second, counted from the steady
/// clock's zero. The breathing lights of a working step keep to the same grid (the views'
/// pulse clock paces them so), so the text redraws in a frame that is drawn anyway
/// instead of adding frames of its own between theirs.
constexpr double streamBeatMs = 1000.0 / 15;

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Replaces a value and says whether it changed, so that a property the board announces
/// again is one whose value did change.
template <typename T>
bool replaced(T &current, T next)
{
    if (current == next)
        return false;
    current = std::move(next);
    return true;
}

/// True when the two snapshots differ at most in the text streamed so far by steps that
/// were already streaming: no record, run, tool or stream came or went.
bool onlyStreamedTextDiffers(const MissionSnapshot &before, const MissionSnapshot &after)
{
    if (before.loaded != after.loaded || before.missions != after.missions || before.running != after.running
        || before.tools != after.tools || before.live.size() != after.live.size())
        return false;
    for (auto it = after.live.cbegin(); it != after.live.cend(); ++it) {
        if (!before.live.contains(it.key()))
            return false;
    }
    return true;
}

} // namespace

BoardModel::BoardModel(MissionStore &store, MissionEngine &engine, Services services, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_engine(engine)
    , m_services(std::move(services))
    , m_business(team::businesses().first())
    , m_teamView(canvasView)
{
    // A step streams its text token by token; the store hands the tokens on once a frame,
    // and building every list of the board for each of those frames kept the whole board
    // re-evaluating its bindings while a mission ran. Text that waits a few frames reads
    // the same; a step that starts or ends, a record that changes (a phase, an approval
    // asked, a log line), a run that starts or stops, the selection and the form are not
    // delayed, and take the waiting text along with them.
    m_streamTimer.setSingleShot(true);
    m_streamTimer.setTimerType(Qt::PreciseTimer);
    m_streamTimer.callOnTimeout(this, [this] { refresh(); });
    m_subscription = m_store.subscribe([this] { storeChanged(); });
    refresh();
}

void BoardModel::setSettings(const Settings &settings)
{
    if (settings == m_settings)
        return;
    const bool renamed = settings.assistantName != m_settings.assistantName;
    m_settings = settings;
    if (renamed)
        emit namesChanged();
    refresh();
    if (m_open)
        loadFlow();
}

void BoardModel::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit formChanged();
}

void BoardModel::setBrief(const QString &brief)
{
    if (brief == m_brief)
        return;
    m_brief = brief;
    emit formChanged();
}

QString BoardModel::briefPlaceholder() const
{
    return m_connected ? QStringLiteral("What should the team build, find, or write? Be specific: what, for whom, "
                                        "how many, in which format.")
                       : QStringLiteral("Connect to the Core first");
}

void BoardModel::setBusiness(const QString &business)
{
    if (business == m_business || !team::businesses().contains(business))
        return;
    m_business = business;
    emit formChanged();
}

bool BoardModel::canLaunch() const
{
    return m_connected && !m_launching && !m_brief.trimmed().isEmpty();
}

QString BoardModel::launchLabel() const
{
    return m_launching ? QStringLiteral("Starting…") : QStringLiteral("Launch mission");
}

void BoardModel::setRevision(const QString &revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    emit formChanged();
}

void BoardModel::setTeamView(const QString &view)
{
    if ((view != canvasView && view != listView) || view == m_teamView)
        return;
    m_teamView = view;
    refresh();
    emit teamViewChanged();
}

QStringList BoardModel::businesses()
{
    return team::businesses();
}

QVariantList BoardModel::briefTemplates()
{
    QVariantList list;
    for (const team::BriefTemplate &t : team::briefTemplates())
        list.append(QVariantMap{{QStringLiteral("label"), t.label},
                                {QStringLiteral("business"), t.business},
                                {QStringLiteral("brief"), t.brief}});
    return list;
}

QVariantList BoardModel::nodePlaces()
{
    QVariantList list;
    for (const pipeline::NodePlace &place : pipeline::nodes())
        list.append(QVariantMap{{QStringLiteral("id"), place.id},
                                {QStringLiteral("label"), place.label},
                                {QStringLiteral("x"), place.x},
                                {QStringLiteral("y"), place.y}});
    return list;
}

QVariantList BoardModel::edgePlaces()
{
    QVariantList list;
    for (const pipeline::EdgePlace &edge : pipeline::edges())
        list.append(QVariantMap{{QStringLiteral("x1"), edge.x1},
                                {QStringLiteral("y1"), edge.y1},
                                {QStringLiteral("x2"), edge.x2},
                                {QStringLiteral("y2"), edge.y2},
                                {QStringLiteral("straight"), edge.straight()}});
    return list;
}

QString BoardModel::introLine() const
{
    return QStringLiteral("One brief, five operators: %1 plans, the researcher and strategist prepare, the builder "
                          "produces, the reviewer finalizes. Every step visible, every mission saved.")
        .arg(m_settings.assistantName);
}

QVariantList BoardModel::teamRows() const
{
    QVariantList list;
    for (const team::Operator &op : team::roster())
        list.append(QVariantMap{{QStringLiteral("name"), team::displayName(op, m_settings.assistantName)},
                                {QStringLiteral("job"), leftCharacters(op.job, 34) + QStringLiteral("…")}});
    return list;
}

QString BoardModel::missionsHeading() const
{
    return QStringLiteral("Missions · %1").arg(m_missionCount);
}

MissionRecord BoardModel::selectedRecord() const
{
    return m_selectedId.isEmpty() ? nullptr : m_store.snapshot()->find(m_selectedId);
}

void BoardModel::storeChanged()
{
    if (m_shown && onlyStreamedTextDiffers(*m_shown, *m_store.snapshot())) {
        // Not restarted by later tokens: a steady stream still shows on every beat.
        if (!m_streamTimer.isActive()) {
            const double now = steadyMs();
            double beat = (std::floor(now / streamBeatMs) + 1) * streamBeatMs;
            if (beat <= m_lastBeat) // shown on that beat already (its timer fired a little early)
                beat += streamBeatMs;
            m_lastBeat = beat;
            m_streamTimer.start(std::max(0, int(std::lround(beat - now))));
        }
        return;
    }
    refresh();
}

void BoardModel::refresh()
{
    m_streamTimer.stop(); // what waited is read now, from the latest snapshot
    const std::shared_ptr<const MissionSnapshot> snapshot = m_store.snapshot();
    m_shown = snapshot;
    const auto formatTime = [this](const QString &text) {
        return m_services.formatTime ? m_services.formatTime(text) : text;
    };

    // Everything is built afresh and compared with what is shown: a binding, or a
    // Repeater over a list, re-evaluates only when its own group of properties changed.
    int runningCount = 0;
    int deliveredCount = 0;
    QVariantList cards;
    QVariantList rows;
    for (const MissionRecord &record : snapshot->missions) {
        const Mission &m = *record;
        const bool running = snapshot->running.contains(m.id());
        runningCount += running ? 1 : 0;
        deliveredCount += m.status() == MissionStatus::done ? 1 : 0;
        const QString label = team::statusLabel(m.status());
        const QString tone = team::statusTone(m.status());
        const QString created = formatTime(m.json().value(QLatin1String("created")).toString());

        QStringList footer{m.business().toUpper(), created};
        if (!m.deliverable().trimmed().isEmpty())
            footer << QStringLiteral("%1 WORDS").arg(team::wordCount(m.deliverable()));
        const QStringList states = pipeline::nodeStates(m, running);
        cards.append(QVariantMap{
            {QStringLiteral("id"), m.id()},
            {QStringLiteral("title"), m.title()},
            {QStringLiteral("statusLabel"), label},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("footer"), footer.join(QStringLiteral(" · "))},
            {QStringLiteral("nodes"), states},
            {QStringLiteral("edges"), pipeline::edgeClasses(states)},
        });
        rows.append(QVariantMap{
            {QStringLiteral("id"), m.id()},
            {QStringLiteral("title"), m.title()},
            {QStringLiteral("meta"), QStringLiteral("%1 · %2").arg(m.business(), created)},
            {QStringLiteral("statusLabel"), QString(label).remove(QStringLiteral(" ✓"))},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("deletable"), !running},
            {QStringLiteral("selected"), m.id() == m_selectedId},
        });
    }

    QVariantMap mission;
    QVariantList nodes;
    QStringList edges;
    QVariantMap nodeDetail;
    QVariantList operators;
    if (const MissionRecord record = selectedRecord()) {
        const Mission &m = *record;
        const bool running = snapshot->running.contains(m.id());
        const QString status = m.status();

        QString meta = QStringLiteral("%1 · started %2")
                           .arg(m.business(), formatTime(m.json().value(QLatin1String("created")).toString()));
        if (const std::optional<MissionPlan> plan = m.plan(); plan && !plan->deliverable.isEmpty())
            meta += QStringLiteral(" · ") + leftCharacters(plan->deliverable, 80);

        QVariantList steps;
        const QStringList stepStates = pipeline::stepStates(m);
        for (int i = 0; i < stepStates.size(); ++i)
            steps.append(QVariantMap{{QStringLiteral("number"), i + 1},
                                     {QStringLiteral("label"), stepLabels.at(i)},
                                     {QStringLiteral("state"), stepStates.at(i)}});

        const QString builderLive = snapshot->live.value(streamKey(m.id(), MissionRole::builder));
        const bool hasDeliverable = !m.deliverable().isEmpty();
        QString resumeLabel;
        if (!running && status == MissionStatus::interrupted)
            resumeLabel = QStringLiteral("▶ Resume");
        else if (!running && status == MissionStatus::failed)
            resumeLabel = QStringLiteral("▶ Retry");

        mission = QVariantMap{
            {QStringLiteral("title"), m.title()},
            {QStringLiteral("meta"), meta},
            {QStringLiteral("statusLabel"), team::statusLabel(status)},
            {QStringLiteral("tone"), team::statusTone(status)},
            {QStringLiteral("canStop"), running},
            {QStringLiteral("resumeLabel"), resumeLabel},
            {QStringLiteral("brief"), m.brief()},
            {QStringLiteral("errorTitle"), m.error().isEmpty() ? QString()
                                           : status == MissionStatus::interrupted ? QStringLiteral("Paused")
                                                                                  : QStringLiteral("Mission failed")},
            {QStringLiteral("errorText"), m.error()},
            {QStringLiteral("errorFailed"), status != MissionStatus::interrupted},
            {QStringLiteral("deliverableTitle"), hasDeliverable         ? QStringLiteral("Deliverable")
                                                 : !builderLive.isEmpty() ? QStringLiteral("Building…")
                                                                          : QString()},
            {QStringLiteral("deliverableText"), hasDeliverable ? m.deliverable() : builderLive},
            {QStringLiteral("canCopy"), hasDeliverable},
            {QStringLiteral("summaryTitle"), QStringLiteral("%1's summary").arg(m_settings.assistantName)},
            {QStringLiteral("summary"), m.summary()},
            {QStringLiteral("revisable"), status == MissionStatus::done},
            {QStringLiteral("steps"), steps},
            {QStringLiteral("log"), logLines(m)},
        };

        QStringList states;
        for (const pipeline::NodePlace &place : pipeline::nodes()) {
            const pipeline::NodeView node = pipeline::nodeView(*snapshot, m, place.id, m_settings.assistantName);
            states << node.state;
            nodes.append(QVariantMap{
                {QStringLiteral("id"), node.id},
                {QStringLiteral("label"), node.label},
                {QStringLiteral("operatorName"), node.operatorName},
                {QStringLiteral("state"), node.state},
                {QStringLiteral("textLine"), node.textLine},
                {QStringLiteral("footer"), node.footer},
                {QStringLiteral("selected"), node.id == m_selection},
            });
            if (node.id == m_selection && m_teamView == canvasView) {
                nodeDetail = QVariantMap{
                    {QStringLiteral("operatorName"), node.operatorName},
                    {QStringLiteral("label"), node.label},
                    {QStringLiteral("stateWord"), node.state.toUpper()},
                    {QStringLiteral("canCopy"), !node.finalText.isEmpty()},
                    {QStringLiteral("taskHeading"), node.taskHeading},
                    {QStringLiteral("task"), node.task},
                    {QStringLiteral("text"), node.detailText},
                };
            }
        }
        edges = pipeline::edgeClasses(states);

        for (const team::OperatorCard &card : team::operatorCards(*snapshot, m, m_settings.assistantName))
            operators.append(QVariantMap{
                {QStringLiteral("id"), card.id},
                {QStringLiteral("name"), card.name},
                {QStringLiteral("rosterName"), card.rosterName},
                {QStringLiteral("state"), card.state},
                {QStringLiteral("stateWord"), card.stateWord},
                {QStringLiteral("closedText"), card.closedText},
                {QStringLiteral("task"), card.task},
                {QStringLiteral("openText"), card.openText},
                {QStringLiteral("open"), card.id == m_selection},
            });
    }

    bool counts = replaced(m_runningCount, runningCount);
    counts = replaced(m_deliveredCount, deliveredCount) || counts;
    counts = replaced(m_missionCount, int(snapshot->missions.size())) || counts;
    const bool cardsDiffer = replaced(m_cards, std::move(cards));
    const bool rowsDiffer = replaced(m_rows, std::move(rows));
    bool missionDiffers = replaced(m_mission, std::move(mission));
    missionDiffers = replaced(m_shownSelectedId, m_selectedId) || missionDiffers;
    bool nodesDiffer = replaced(m_nodes, std::move(nodes));
    nodesDiffer = replaced(m_edges, std::move(edges)) || nodesDiffer;
    const bool nodeDetailDiffers = replaced(m_nodeDetail, std::move(nodeDetail));
    const bool operatorsDiffer = replaced(m_operators, std::move(operators));

    // Announced once every group holds its new value.
    if (counts)
        emit countsChanged();
    if (cardsDiffer)
        emit cardsChanged();
    if (rowsDiffer)
        emit rowsChanged();
    if (missionDiffers)
        emit missionChanged();
    if (nodesDiffer)
        emit nodesChanged();
    if (nodeDetailDiffers)
        emit nodeDetailChanged();
    if (operatorsDiffer)
        emit operatorsChanged();
    if (counts || cardsDiffer || rowsDiffer || missionDiffers || nodesDiffer || nodeDetailDiffers || operatorsDiffer)
        emit changed();
}

void BoardModel::setNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    emit formChanged();
}

void BoardModel::open()
{
    ++m_session;
    m_open = true;
    m_selectedId.clear();
    m_brief.clear();
    m_business = team::businesses().first();
    m_revision.clear();
    m_selection.clear();
    m_notice.clear();
    m_launching = false;
    const bool viewChanged = replaced(m_teamView, canvasView);
    refresh();
    if (viewChanged)
        emit teamViewChanged();
    emit formChanged();
    loadFlow();
}

void BoardModel::close()
{
    if (m_services.close)
        m_services.close();
}

QCoro::Task<> BoardModel::loadFlow()
{
    if (m_settings.apiKey.isEmpty())
        co_return;
    QPointer<BoardModel> self(this);
    const quint64 session = m_session;
    const Result<> loaded = co_await m_store.loadMissions();
    if (self && session == m_session && !loaded.ok() && !loaded.isCancelled())
        setNotice(loaded.message());
}

void BoardModel::applyTemplate(int index)
{
    if (index < 0 || index >= team::briefTemplates().size())
        return;
    const team::BriefTemplate &chosen = team::briefTemplates().at(index);
    m_brief = chosen.brief;
    m_business = chosen.business;
    emit formChanged();
}

void BoardModel::launch()
{
    launchFlow();
}

QCoro::Task<> BoardModel::launchFlow()
{
    if (!canLaunch())
        co_return;
    QPointer<BoardModel> self(this);
    const quint64 session = m_session;
    m_launching = true;
    m_notice.clear();
    emit formChanged();
    const Result<Mission> launched = co_await m_engine.launchMission(m_brief, m_business);
    if (!self)
        co_return;
    if (session != m_session) {
        // The board was closed and opened again meanwhile: only the flag belongs to it.
        m_launching = false;
        emit formChanged();
        co_return;
    }
    m_launching = false;
    if (launched.ok()) {
        m_selectedId = launched.value().id();
        m_brief.clear();
        m_selection.clear();
        refresh();
    } else if (!launched.isCancelled()) {
        m_notice = QStringLiteral("✗ ") + launched.message();
    }
    emit formChanged();
}

void BoardModel::selectMission(const QString &id)
{
    m_selectedId = id;
    m_selection.clear();
    refresh();
}

void BoardModel::newMission()
{
    m_selectedId.clear();
    m_selection.clear();
    refresh();
}

void BoardModel::toggleSelection(const QString &id)
{
    m_selection = m_selection == id ? QString() : id;
    refresh();
}

void BoardModel::clearSelection()
{
    m_selection.clear();
    refresh();
}

void BoardModel::stop()
{
    stopFlow();
}

QCoro::Task<> BoardModel::stopFlow()
{
    const QString id = m_selectedId;
    if (id.isEmpty() || !m_store.snapshot()->running.contains(id) || !m_services.confirm)
        co_return;
    QPointer<BoardModel> self(this);
    // The question is built outside the co_await: GCC 12 destroys temporaries of an
    // awaited call twice.
    auto asking = m_services.confirm(QStringLiteral("Stop this mission?"),
                                     QStringLiteral("Finished steps are kept; you can resume later."),
                                     QStringLiteral("Stop"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    co_await m_engine.stopMission(id);
}

void BoardModel::resume()
{
    const MissionRecord record = selectedRecord();
    if (!record || m_store.snapshot()->running.contains(record->id()))
        return;
    if (record->status() == MissionStatus::interrupted || record->status() == MissionStatus::failed)
        m_engine.resumeMission(record->id());
}

void BoardModel::revise()
{
    const MissionRecord record = selectedRecord();
    const QString text = m_revision.trimmed();
    if (!record || text.isEmpty() || record->status() != MissionStatus::done)
        return;
    m_engine.reviseMission(record->id(), text);
    m_revision.clear();
    emit formChanged();
}

void BoardModel::requestDelete(const QString &id)
{
    deleteFlow(id);
}

QCoro::Task<> BoardModel::deleteFlow(QString id)
{
    const MissionRecord record = m_store.snapshot()->find(id);
    if (!record || m_store.snapshot()->running.contains(id) || !m_services.confirm)
        co_return;
    QPointer<BoardModel> self(this);
    auto asking = m_services.confirm(QStringLiteral("Delete mission \"%1\"?").arg(record->title()), QString(),
                                     QStringLiteral("Delete"));
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    const quint64 session = m_session;
    const auto deleting = m_store.deleteMission(id);
    if (m_selectedId == id) {
        m_selectedId.clear();
        m_selection.clear();
        refresh();
    }
    const Result<> deleted = co_await deleting;
    if (self && session == m_session && !deleted.ok() && !deleted.isCancelled())
        setNotice(deleted.message());
}

void BoardModel::copyText(const QString &text)
{
    const bool copied = m_services.copy && m_services.copy(text);
    setNotice(copied ? QStringLiteral("✓ copied") : QStringLiteral("✗ copy failed"));
}

void BoardModel::copyDeliverable()
{
    if (const MissionRecord record = selectedRecord(); record && !record->deliverable().isEmpty())
        copyText(record->deliverable());
}

void BoardModel::copyNodeText()
{
    const MissionRecord record = selectedRecord();
    if (!record || m_selection.isEmpty())
        return;
    const pipeline::NodeView node = pipeline::nodeView(*m_store.snapshot(), *record, m_selection, m_settings.assistantName);
    if (!node.finalText.isEmpty())
        copyText(node.finalText);
}

} // namespace kelvo
