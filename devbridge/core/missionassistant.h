#pragma once

#include "devbridge.h"
#include "runscript.h"

#include <QHash>
#include <QQueue>
#include <QString>

#include <optional>

namespace devbridge {

/// The operator team as the pretend Core plays it: recognises the prompt of each mission
/// step (the six operator role templates of this Bridge) and answers as that role would,
/// with tool events on the way. Tests queue what the next run of a step does instead.
class MissionAssistant
{
public:
    /// A script when the input is one of the operator role prompts, else nothing.
    [[nodiscard]] std::optional<RunScript> reply(const QString &input);

    /// "plan", "researcher", "strategist", "builder", "reviewer" or "deliver" for an
    /// operator prompt, else an empty string.
    [[nodiscard]] static QString stepOf(const QString &input);
    [[nodiscard]] static bool isStep(const QString &step);

    /// The next run of that step plays this instead of its normal reply (oldest first).
    void queue(const QString &step, MissionStepScript script);
    void clear();

private:
    QHash<QString, QQueue<MissionStepScript>> m_queued;
};

/// The /_devbridge/core/mission-step control route; nothing for any other path.
struct ApiReply;
struct ApiRequest;
std::optional<ApiReply> handleMissionControl(MissionAssistant &missions, const ApiRequest &request);

} // namespace devbridge
