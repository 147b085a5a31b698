#pragma once

#include "missionsnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::team {

/// One of the five operators of the team.
struct Operator {
    QString id;
    QString name;
    QString job;
};

/// A ready-made brief offered under the form.
struct BriefTemplate {
    QString label;
    QString business;
    QString brief;
};

/// orchestrator, researcher, strategist, builder, reviewer.
[[nodiscard]] const QList<Operator> &roster();
/// The businesses a mission can belong to; the first is the form's default.
[[nodiscard]] const QStringList &businesses();
[[nodiscard]] const QList<BriefTemplate> &briefTemplates();

/// The name an operator is shown under: the orchestrator goes by the assistant's name.
[[nodiscard]] QString displayName(const Operator &op, const QString &assistantName);

/// "DELIVERED ✓" for done and so on; empty for a status without a label.
[[nodiscard]] QString statusLabel(const QString &status);
/// The colour family of a status: "done", "failed", "paused", "running" or "" (grey).
[[nodiscard]] QString statusTone(const QString &status);
/// Whitespace-separated words of the trimmed text; runs of whitespace count once.
[[nodiscard]] int wordCount(const QString &text);

/// One card of the team list.
struct OperatorCard {
    QString id;
    QString name;       ///< shown name
    QString rosterName; ///< the roster's own name, shown in capitals
    QString state;
    QString stateWord;
    QString closedText;
    QString task;       ///< empty when the card shows no task block
    QString openText;
};

/// The five cards for a mission in a snapshot.
[[nodiscard]] QList<OperatorCard> operatorCards(const MissionSnapshot &snapshot, const Mission &mission,
                                                const QString &assistantName);

} // namespace kelvo::team
