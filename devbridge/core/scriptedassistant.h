#pragma once

#include "missionassistant.h"
#include "runscript.h"

#include <QJsonObject>
#include <QString>

namespace devbridge {

/// What the assistant knows of the demo world when a run starts.
struct DemoWorld {
    QJsonObject snapshot; // the dashboard document of this moment
    QString userName;
};

/// The pretend assistant behind the Core runs: reads the request, picks a reply built on
/// the demo world, and turns it into a script that streams at a human pace and uses every
/// kind of event (tools, approvals, completion).
class ScriptedAssistant
{
public:
    [[nodiscard]] RunScript reply(const QString &input, const DemoWorld &world);
    /// The operator team's steps, answered before anything else.
    [[nodiscard]] MissionAssistant &missions() { return m_missions; }

private:
    // Every other approval offers "always"; the others leave the choices out, so the
    // client meets both shapes.
    int m_approvalsAsked = 0;
    MissionAssistant m_missions;
};

/// A run that starts to answer and then fails with `error`.
[[nodiscard]] RunScript failingScript(const QString &error);

} // namespace devbridge
