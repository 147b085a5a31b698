#pragma once

#include "missionsnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::pipeline {

/// Edge classes of the pipeline diagram; "" is the plain edge.
namespace EdgeClass {
inline const QString none;
inline const QString next = QStringLiteral("next");
inline const QString on = QStringLiteral("on");
inline const QString done = QStringLiteral("done");
inline const QString skip = QStringLiteral("skip");
inline const QString failed = QStringLiteral("failed");
} // namespace EdgeClass

/// Step-bar states.
namespace StepState {
inline const QString plain = QStringLiteral("plain");
inline const QString working = QStringLiteral("working");
inline const QString done = QStringLiteral("done");
inline const QString failed = QStringLiteral("failed");
} // namespace StepState

/// One node of the diagram, placed by its top-left corner in a 100 × 100 box.
struct NodePlace {
    QString id;    ///< also the stream step of the node
    QString label; ///< "PLAN", "RESEARCH", ...
    double x = 0;
    double y = 0;
};

/// One edge: a cubic from `from` to `to` whose control points sit at the horizontal
/// middle, or a straight line when both ends are at one height.
struct EdgePlace {
    int source = 0; ///< index into nodes()
    int target = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    [[nodiscard]] bool straight() const { return y1 == y2; }
    [[nodiscard]] double midX() const { return (x1 + x2) / 2; }
    /// The edge in SVG path notation ("M15 50 C18.5 50 18.5 16 22 16").
    [[nodiscard]] QString svgPath() const;
};

inline constexpr double nodeWidth = 14;
inline constexpr double nodeHeight = 24;

/// plan, researcher, strategist, builder, reviewer, deliver.
[[nodiscard]] const QList<NodePlace> &nodes();
/// plan→researcher, plan→strategist, researcher→builder, strategist→builder,
/// builder→reviewer, reviewer→deliver.
[[nodiscard]] const QList<EdgePlace> &edges();

/// The state of a node ("idle", "working", "done", "failed", "skipped").
[[nodiscard]] QString nodeState(const Mission &mission, bool running, const QString &node);
/// The six node states in the order of nodes().
[[nodiscard]] QStringList nodeStates(const Mission &mission, bool running);
/// An edge's class from the states of its two ends; the first rule that matches wins.
[[nodiscard]] QString edgeClass(const QString &sourceState, const QString &targetState);
/// The six edge classes in the order of edges(), from the six node states.
[[nodiscard]] QStringList edgeClasses(const QStringList &nodeStates);

/// The five step-bar states (plan, research, build, review, deliver).
[[nodiscard]] QStringList stepStates(const Mission &mission);

/// Markdown and JSON marks removed, trimmed, the last 90 characters.
[[nodiscard]] QString cleanNodeText(const QString &text);
/// The last `count` characters (code points) of a text.
[[nodiscard]] QString rightCharacters(const QString &text, qsizetype count);

/// Everything one node of the canvas and its detail panel show.
struct NodeView {
    QString id;
    QString label;
    QString operatorName;
    QString state;
    QString textLine;
    QString footer;
    QString finalText;
    QString taskHeading; ///< "BRIEF", "TASK", or empty when the node has no task text
    QString task;
    QString detailText;
};

/// The node as the canvas shows it for a mission in a snapshot.
[[nodiscard]] NodeView nodeView(const MissionSnapshot &snapshot, const Mission &mission, const QString &node,
                                const QString &assistantName);

} // namespace kelvo::pipeline
