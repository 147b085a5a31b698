#pragma once

#include "activeruns.h"
#include "mission.h"
#include "missiontext.h"
#include "result.h"
#include "runstream.h"
#include "settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

class BridgeClient;
class MissionStore;

/// Where a mission's approval requests and tool events go. The operator area knows
/// nothing of the conversation; the application root connects these to it.
struct MissionHandlers {
    std::function<void(const ApprovalRequest &request)> onApproval;
    /// phase is "started" or "completed".
    std::function<void(const QString &tool, const QString &phase)> onTool;
};

/// Runs missions on the client: the orchestrator's plan, research and strategy side by
/// side, the build, the review and the closing summary, each a Core run whose text streams
/// into the store, with the mission saved on the Bridge at every change of its state.
/// Stops, resumes and revises missions.
class MissionEngine {
public:
    using SettingsSource = std::function<Settings()>;

    MissionEngine(MissionStore &store, BridgeClient &bridge, RunStream &runs, SettingsSource settings);
    ~MissionEngine();

    /// Given to every mission run started from now on.
    void setHandlers(MissionHandlers handlers);

    /// Creates the mission on the Bridge and starts it in the background. Yields the new
    /// mission as soon as the Bridge has created it, or the Bridge's message.
    QCoro::Task<Result<Mission>> launchMission(QString brief, QString business);
    /// Continues a stopped or failed mission from its last finished step. Does nothing
    /// for an unknown mission or one that is running.
    void resumeMission(const QString &missionId);
    /// Builds and reviews a delivered mission again with the user's revision.
    void reviseMission(const QString &missionId, const QString &revision);
    /// Abandons the mission's runs and asks the Core to stop every one of them; completes
    /// when all the stop requests have.
    QCoro::Task<> stopMission(QString missionId);

    /// One engine run of a mission, from wherever its record says it is. The revision note
    /// is empty except in a revision.
    QCoro::Task<> runMission(Mission mission, QString revisionNote);

    [[nodiscard]] const ActiveRuns &activeRuns() const { return m_activeRuns; }

private:
    struct MissionRun;

    QCoro::Task<Result<QString>> runStep(MissionRun &run, QString step, QString templateName,
                                         TemplateVariables variables);
    QCoro::Task<Result<QString>> runRole(MissionRun &run, QString role, TemplateVariables stepVariables);
    QCoro::Task<> endEarly(MissionRun &run, Failure failure);
    QCoro::Task<> save(MissionRun &run);

    MissionStore &m_store;
    BridgeClient &m_bridge;
    RunStream &m_runs;
    SettingsSource m_settings;
    MissionHandlers m_handlers;
    ActiveRuns m_activeRuns;
};

} // namespace kelvo
