#include "missionengine.h"

#include "bridgeclient.h"
#include "missionstore.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace kelvo {

namespace {

const QString orchestrator = QStringLiteral("orchestrator");
const QString planStep = QStringLiteral("plan");
const QString deliverStep = QStringLiteral("deliver");
const QString planTemplate = QStringLiteral("orchestrator-plan");
const QString deliverTemplate = QStringLiteral("orchestrator-deliver");

/// Runs its function when the scope is left, whichever way that happens.
template <typename F>
class AtExit {
public:
    explicit AtExit(F f) : m_f(std::move(f)) {}
    ~AtExit() { m_f(); }
    AtExit(const AtExit &) = delete;
    AtExit &operator=(const AtExit &) = delete;

private:
    F m_f;
};

QString stopMessage(const Settings &settings)
{
    return QStringLiteral("Stopped by %1. Resume to continue from the last finished step.").arg(settings.userName);
}

/// A transport error that speaks of an aborted connection is treated like a stop.
bool soundsStopped(const QString &message)
{
    return message.contains(QLatin1String("stopped"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("abort"), Qt::CaseInsensitive);
}

/// Idle with a task: the role still has to run.
bool isReady(const Mission &mission, const QString &role)
{
    const std::optional<RoleRecord> record = mission.role(role);
    return record && record->status() == RoleStatus::idle && record->hasTask();
}

QString roleStatus(const Mission &mission, const QString &role)
{
    const std::optional<RoleRecord> record = mission.role(role);
    return record ? record->status() : QString();
}

QString roleOutput(const Mission &mission, const QString &role)
{
    const std::optional<RoleRecord> record = mission.role(role);
    return record ? record->output() : QString();
}

/// The output of a role that finished; empty for one that failed, was skipped or never ran.
QString doneOutput(const Mission &mission, const QString &role)
{
    return roleStatus(mission, role) == RoleStatus::done ? roleOutput(mission, role) : QString();
}

} // namespace

/// Everything one engine run of one mission works with. The mission is the engine's own
/// working copy; the store only ever receives copies of it.
struct MissionEngine::MissionRun {
    Mission mission;
    QString id;
    Settings settings;
    MissionHandlers handlers;
    CancelHandlePtr cancel;
    TemplateVariables base;
    QJsonObject templates;

    void log(const QString &who, const QString &text) { MissionStore::appendLog(mission, who, text); }
    void setState(const QString &status, const QString &phase)
    {
        mission.setStatus(status);
        mission.setPhase(phase);
    }
};

MissionEngine::MissionEngine(MissionStore &store, BridgeClient &bridge, RunStream &runs, SettingsSource settings)
    : m_store(store)
    , m_bridge(bridge)
    , m_runs(runs)
    , m_settings(std::move(settings))
{
}

MissionEngine::~MissionEngine() = default;

void MissionEngine::setHandlers(MissionHandlers handlers)
{
    m_handlers = std::move(handlers);
}

QCoro::Task<> MissionEngine::save(MissionRun &run)
{
    m_store.upsertMission(run.mission);
    // A failed save changes nothing: the next one sends the whole record again.
    co_await m_store.saveMission(run.mission);
}

QCoro::Task<> MissionEngine::runMission(Mission mission, QString revisionNote)
{
    // 1. Running from here on, with a fresh token for all of this run's Core runs.
    MissionRun run{std::move(mission), {}, m_settings(), m_handlers, {}, {}, {}};
    run.id = run.mission.id();
    m_store.addRunning(run.id);
    run.cancel = m_activeRuns.begin(run.id);
    const AtExit cleanup([this, id = run.id] {
        m_activeRuns.end(id);
        m_store.removeRunning(id);
    });
    run.base = {
        {QStringLiteral("assistant"), run.settings.assistantName},
        {QStringLiteral("user"), run.settings.userName},
        {QStringLiteral("business"), run.mission.business()},
        {QStringLiteral("brief"), run.mission.brief()},
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)},
    };

    // 2. The role templates.
    const Result<QJsonObject> templates = co_await m_store.roleTemplates();
    if (!templates.ok())
        co_return co_await endEarly(run, templates.error());
    run.templates = templates.value();

    // 3. The orchestrator plans, unless a plan was read in an earlier run.
    if (!run.mission.plan()) {
        run.setState(MissionStatus::planning, MissionPhase::plan);
        run.log(orchestrator, QStringLiteral("planning"));
        co_await save(run);

        const TemplateVariables planning{{QStringLiteral("context"), QString()}};
        const Result<QString> reply = co_await runStep(run, planStep, planTemplate, planning);
        if (!reply.ok())
            co_return co_await endEarly(run, reply.error());

        const PlanReading reading = extractPlan(reply.value(), run.mission.brief());
        run.mission.setPlan(reading.plan);
        run.mission.setTitle(reading.plan.title);
        if (!reading.usable)
            run.log(orchestrator, QStringLiteral("plan was not valid JSON — running builder + reviewer on the brief"));
        else
            run.log(orchestrator, QStringLiteral("plan: ") + (reading.plan.summary.isEmpty() ? reading.plan.title : reading.plan.summary));
        const auto optionalRole = [](const std::optional<QString> &task) {
            return RoleRecord::fresh(task ? RoleStatus::idle : RoleStatus::skipped, task);
        };
        run.mission.setRole(MissionRole::researcher, optionalRole(reading.plan.researcher));
        run.mission.setRole(MissionRole::strategist, optionalRole(reading.plan.strategist));
        run.mission.setRole(MissionRole::builder, RoleRecord::fresh(RoleStatus::idle, reading.plan.builder));
        run.mission.setRole(MissionRole::reviewer, RoleRecord::fresh(RoleStatus::idle, reading.plan.reviewer));
        co_await save(run);
    }
    const MissionPlan plan = run.mission.plan().value_or(MissionPlan{});

    // 4. Research and strategy side by side; one of them failing is not the end.
    const bool researchReady = isReady(run.mission, MissionRole::researcher);
    const bool strategyReady = isReady(run.mission, MissionRole::strategist);
    if (researchReady || strategyReady) {
        run.setState(MissionStatus::working, MissionPhase::research);
        co_await save(run);

        // Tasks start at once, so both Core runs are under way before either is awaited.
        std::vector<QCoro::Task<Result<QString>>> started;
        if (researchReady)
            started.push_back(runRole(run, MissionRole::researcher, {}));
        if (strategyReady)
            started.push_back(runRole(run, MissionRole::strategist, {}));
        qsizetype failed = 0;
        for (auto &role : started) {
            if (!(co_await std::move(role)).ok())
                ++failed;
        }
        if (run.cancel->isCancelled())
            co_return co_await endEarly(run, Failure{QStringLiteral("stopped")});
        if (failed == qsizetype(started.size()))
            co_return co_await endEarly(run, Failure{QStringLiteral("research and strategy both failed")});
    }

    // 5. What the research step left for the build.
    const QString research = doneOutput(run.mission, MissionRole::researcher);
    const QString strategy = doneOutput(run.mission, MissionRole::strategist);

    // 6. The build.
    if (roleStatus(run.mission, MissionRole::builder) != RoleStatus::done) {
        run.setState(MissionStatus::working, MissionPhase::build);
        co_await save(run);
        const TemplateVariables building{{QStringLiteral("deliverable"), plan.deliverable},
                                         {QStringLiteral("research"), research},
                                         {QStringLiteral("strategy"), strategy}};
        const Result<QString> built = co_await runRole(run, MissionRole::builder, building);
        if (!built.ok())
            co_return co_await endEarly(run, built.error());
    }
    // 7.
    const QString build = roleOutput(run.mission, MissionRole::builder);

    // 8. The review.
    if (roleStatus(run.mission, MissionRole::reviewer) != RoleStatus::done) {
        run.setState(MissionStatus::reviewing, MissionPhase::review);
        co_await save(run);
        const TemplateVariables reviewing{{QStringLiteral("research"), research},
                                          {QStringLiteral("strategy"), strategy},
                                          {QStringLiteral("build"), build}};
        const Result<QString> reviewed = co_await runRole(run, MissionRole::reviewer, reviewing);
        if (!reviewed.ok())
            co_return co_await endEarly(run, reviewed.error());
    }

    // 9. The reviewer's final version is the deliverable; without one, the build is.
    const QString review = roleOutput(run.mission, MissionRole::reviewer);
    const QString finalVersion = extractFinalDeliverable(review);
    run.mission.setDeliverable(finalVersion.isEmpty() ? build : finalVersion);

    // 10. The orchestrator's closing summary.
    if (run.mission.summary().isEmpty()) {
        run.setState(MissionStatus::delivering, MissionPhase::deliver);
        run.log(orchestrator, QStringLiteral("closing the mission"));
        co_await save(run);
        const QString note = revisionNote.isEmpty()
            ? QString()
            : QStringLiteral("Revision that was applied in this round: ") + revisionNote;
        const TemplateVariables delivering{{QStringLiteral("title"), run.mission.title()},
                                           {QStringLiteral("review"), review},
                                           {QStringLiteral("note"), note}};
        const Result<QString> summary = co_await runStep(run, deliverStep, deliverTemplate, delivering);
        if (!summary.ok())
            co_return co_await endEarly(run, summary.error());
        run.mission.setSummary(summary.value());
    }

    // 11. Delivered.
    run.setState(MissionStatus::done, MissionPhase::done);
    run.log(orchestrator, QStringLiteral("delivered"));
    co_await save(run);
}

QCoro::Task<> MissionEngine::endEarly(MissionRun &run, Failure failure)
{
    const bool interruption = run.cancel->isCancelled() || soundsStopped(failure.message);
    const QString error = interruption ? stopMessage(run.settings)
        : failure.message.isEmpty()    ? QStringLiteral("the step failed without a message")
                                       : failure.message;
    run.mission.setStatus(interruption ? MissionStatus::interrupted : MissionStatus::failed);
    run.mission.setError(error);
    for (const QString &role : MissionRole::all()) {
        std::optional<RoleRecord> record = run.mission.role(role);
        if (!record || record->status() != RoleStatus::working)
            continue;
        // A stopped role can simply run again; a failed one shows what it had.
        record->setStatus(interruption ? RoleStatus::idle : RoleStatus::failed);
        if (interruption)
            record->setOutput(QString());
        run.mission.setRole(role, *record);
    }
    run.log(orchestrator, interruption ? QStringLiteral("stopped") : QStringLiteral("failed: ") + error);
    co_await save(run);
}

QCoro::Task<Result<QString>> MissionEngine::runRole(MissionRun &run, QString role, TemplateVariables stepVariables)
{
    // 1. Working from now; the record is replaced, never edited where the store sees it.
    RoleRecord record = run.mission.role(role).value_or(RoleRecord::fresh(RoleStatus::idle, std::nullopt));
    record.setStatus(RoleStatus::working);
    record.setStarted(localTimestamp());
    record.setOutput(QString());
    run.mission.setRole(role, record);
    run.log(role, QStringLiteral("started"));
    co_await save(run);

    // 2. Base variables, then the step's own, then the task.
    TemplateVariables variables = run.base;
    variables.insert(stepVariables);
    variables.insert(QStringLiteral("task"), record.task());
    const Result<QString> result = co_await runStep(run, role, role, variables);

    // 3. Done.
    if (result.ok()) {
        record.setStatus(RoleStatus::done);
        record.setEnded(localTimestamp());
        record.setOutput(result.value());
        run.mission.setRole(role, record);
        run.log(role, QStringLiteral("done · %1 chars").arg(characterCount(result.value())));
        co_await save(run);
        co_return result;
    }
    // 4. Stopped: the role can run again from the start; the mission's closing save
    // records it.
    if (run.cancel->isCancelled()) {
        record.setStatus(RoleStatus::idle);
        record.setOutput(QString());
        run.mission.setRole(role, record);
        co_return Failure{QStringLiteral("stopped")};
    }
    // 5. Failed.
    record.setStatus(RoleStatus::failed);
    record.setEnded(localTimestamp());
    record.setOutput(result.message());
    run.mission.setRole(role, record);
    run.log(role, QStringLiteral("failed: ") + result.message());
    co_await save(run);
    co_return result;
}

QCoro::Task<Result<QString>> MissionEngine::runStep(MissionRun &run, QString step, QString templateName,
                                                    TemplateVariables variables)
{
    const QJsonValue text = run.templates.value(templateName);
    if (!text.isString())
        co_return Failure{QStringLiteral("The Bridge has no operator template \"%1\"").arg(templateName)};

    // 1. The step's live text starts empty.
    const QString key = streamKey(run.id, step);
    m_store.startStream(key);

    // 2. One Core run; everything it reports goes to the store and the handlers.
    QString runId;
    RunCallbacks callbacks;
    callbacks.signal = run.cancel;
    callbacks.onToken = [this, key](const QString &token) { m_store.appendToken(key, token); };
    callbacks.onApproval = [handler = run.handlers.onApproval](const ApprovalRequest &request) {
        if (handler)
            handler(request);
    };
    callbacks.onTool = [this, key, handler = run.handlers.onTool](const QString &tool, const QString &phase) {
        // Any completion clears the step's tool, whichever tool it names.
        if (phase == QLatin1String("started"))
            m_store.setTool(key, tool);
        else
            m_store.clearTool(key);
        if (handler)
            handler(tool, phase);
    };
    callbacks.onRun = [this, &runId, id = run.id](const QString &reported) {
        runId = reported;
        m_activeRuns.addRun(id, reported);
    };
    // Base variables first, so that the step's own (and a role's task) win.
    TemplateVariables filled = run.base;
    filled.insert(variables);
    const QString input = fillTemplate(text.toString(), filled);
    const Result<QString> result = co_await m_runs.streamMissionRun(input, std::move(callbacks));

    // 4. Succeeded or not, the run is over: forget it and end the stream.
    if (!runId.isEmpty())
        m_activeRuns.removeRun(run.id, runId);
    m_store.endStream(key);

    // 3.
    if (!result.ok())
        co_return result.error();
    co_return result.value().trimmed();
}

QCoro::Task<Result<Mission>> MissionEngine::launchMission(QString brief, QString business)
{
    const Result<QJsonObject> created = co_await m_bridge.createMission(brief.trimmed(), business);
    if (!created.ok())
        co_return created.error();
    Mission mission(created.value());
    // Every later save goes to /missions/{id}: a document without one cannot be run.
    if (mission.id().isEmpty())
        co_return Failure{QStringLiteral("The Bridge created a mission without an id")};
    mission.setRoles({});
    mission.setLog(mission.log());
    m_store.upsertMission(mission);
    runMission(mission, QString()); // runs on in the background
    co_return mission;
}

void MissionEngine::resumeMission(const QString &missionId)
{
    const auto snapshot = m_store.snapshot();
    const MissionRecord stored = snapshot->find(missionId);
    if (!stored || snapshot->running.contains(missionId))
        return;

    Mission mission = *stored;
    mission.setError(QString());
    for (const QString &role : MissionRole::all()) {
        std::optional<RoleRecord> record = mission.role(role);
        if (!record || (record->status() != RoleStatus::working && record->status() != RoleStatus::failed))
            continue;
        // Task and times stay: the role simply runs again.
        record->setStatus(RoleStatus::idle);
        record->setOutput(QString());
        mission.setRole(role, *record);
    }
    MissionStore::appendLog(mission, m_settings().userName, QStringLiteral("resumed"));
    m_store.upsertMission(mission);
    runMission(mission, QString());
}

void MissionEngine::reviseMission(const QString &missionId, const QString &revision)
{
    const auto snapshot = m_store.snapshot();
    const MissionRecord stored = snapshot->find(missionId);
    if (!stored || snapshot->running.contains(missionId))
        return;
    const std::optional<MissionPlan> plan = stored->plan();
    if (!plan)
        return;
    const QString text = revision.trimmed();
    const QString userName = m_settings().userName;

    Mission mission = *stored;
    mission.setStatus(MissionStatus::working);
    mission.setPhase(MissionPhase::build);
    mission.setError(QString());
    // Always from the plan's own task, so that only the latest revision stands in it.
    const QString builderTask = plan->builder + QStringLiteral("\n\nRevision requested by %1: %2\n").arg(userName, text)
        + QStringLiteral("Start from the previous version and apply the revision fully.");
    mission.setRole(MissionRole::builder, RoleRecord::fresh(RoleStatus::idle, builderTask));
    mission.setRole(MissionRole::reviewer, RoleRecord::fresh(RoleStatus::idle, plan->reviewer));
    mission.setSummary(QString());
    MissionStore::appendLog(mission, userName, QStringLiteral("Revision: ") + text);
    m_store.upsertMission(mission);
    runMission(mission, text);
}

QCoro::Task<> MissionEngine::stopMission(QString missionId)
{
    const std::optional<ActiveRuns::Entry> entry = m_activeRuns.entry(missionId);
    if (!entry)
        co_return;
    // The ids are taken before the cancellation lets the steps forget theirs.
    const QSet<QString> runIds = entry->runIds;
    entry->cancel->cancel();
    std::vector<QCoro::Task<>> stops;
    for (const QString &runId : runIds)
        stops.push_back(m_runs.stopRun(runId));
    for (auto &stop : stops)
        co_await std::move(stop);
}

} // namespace kelvo
