#pragma once

#include "mission.h"

#include <QHash>
#include <QString>

// The engine's work on text: filling the role templates, reading the orchestrator's plan
// and finding the final version in the reviewer's reply. Pure functions.
namespace kelvo {

/// Values for the {{name}} placeholders of a template.
using TemplateVariables = QHash<QString, QString>;

/// Replaces every {{name}} (a letter, digit or underscore, then letters, digits,
/// underscores or hyphens, nothing else between the braces) by its variable; unknown
/// names become empty. One pass: braces inside a value stay as they are.
[[nodiscard]] QString fillTemplate(const QString &text, const TemplateVariables &variables);

/// The plan in an orchestrator reply, and whether the reply held one.
struct PlanReading {
    MissionPlan plan;
    bool usable = false;
};

/// Reads the JSON object from the reply's first `{` to its last `}`. A reply without a
/// usable builder task gets the fallback plan: builder and reviewer on the brief alone.
[[nodiscard]] PlanReading extractPlan(const QString &reply, const QString &brief);

/// The text below the first "## Final deliverable" line of a review, or the whole review
/// when it has no such line.
[[nodiscard]] QString extractFinalDeliverable(const QString &review);

} // namespace kelvo
