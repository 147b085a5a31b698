#pragma once

#include "records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the Work pane shows, computed from the lists it reads. Every rule takes "now" as an
// argument, so the day boundary and the river's placement are tested without a clock.
namespace kelvo::work {

/// Everything the pane's figures are computed from.
struct WorkInputs {
    QList<RunRecord> runs; ///< the last seven days, in the Bridge's order
    QList<Goal> goals;
    QList<Automation> automations;
    std::optional<QString> briefingText; ///< the latest briefing, already stripped of Markdown
    qsizetype bridgeApprovals = 0;
    bool approvalPending = false; ///< the live approval of the conversation
    QString assistantName;
};

/// One tile of the gauges: the number in the ring, and how much of the ring is drawn
/// (0…1 of the circumference).
struct Gauge {
    QString caption;
    qint64 number = 0;
    double fraction = 0;
};

/// One row of the river. `position` is the row's centre as a share of the river's height.
struct RiverEntry {
    QString kind; ///< "run", "now" or "next"
    QString time;
    QString title;
    QString sub;
    QString statusText;
    bool failed = false;
    double position = 0.07;
};

struct GoalRow {
    QString line;
    QString state;
    bool active = false;
};

/// What "pause everything" or "resume everything" does: whether to ask first, and which
/// action goes to which automations, in list order.
struct PauseAllPlan {
    std::optional<QString> question; ///< none: act without asking
    QString action;                  ///< "pause" or "resume"
    QStringList ids;
};

inline constexpr int kRiverRunRows = 4;
inline constexpr int kUpcomingRows = 2;
inline constexpr int kGoalRows = 2;

/// Today's date in UTC as "YYYY-MM-DD": runs count as today's by this text, whatever the
/// local time zone says.
QString todayUtc(const QDateTime &now);

/// Today's runs, sorted by their start text, oldest first.
QList<RunRecord> todaysRuns(const QList<RunRecord> &runs, const QDateTime &now);

/// The share of completed runs among the finished ones, rounded half up; 100 without any.
int successPercent(const QList<RunRecord> &runs);

/// Live approval plus the Bridge's approvals.
qsizetype awaitingCount(const WorkInputs &in);

/// "RUNS TODAY", "SUCCESS %" and "AWAITING", in that order.
QList<Gauge> gauges(const WorkInputs &in, const QDateTime &now);

/// "45s" below a minute, "2m 5s" from a minute on.
QString formatRunDuration(qint64 seconds);

/// The second line of a run's card.
QString runSubtitle(const RunRecord &run, const std::optional<QString> &briefingText);

/// The enabled automations with a next run, soonest first, at most two.
QList<Automation> upcomingAutomations(const QList<Automation> &automations);

/// Where row `index` of `count` sits: 7 % for the first, 93 % for the last, evenly between.
double riverPosition(int index, int count);

/// The latest runs of today, the present moment and the next scheduled runs.
QList<RiverEntry> river(const WorkInputs &in, const QDateTime &now);

QString goalsHeader(const QList<Goal> &goals);
GoalRow goalRow(const Goal &goal);
QString automationsHeader(const QList<Automation> &automations);
qsizetype enabledCount(const QList<Automation> &automations);

/// The bold part of the footer: "{n} runs · {p}% succeeded".
QString weekSummary(const QList<RunRecord> &runs);
QString pauseAllLabel(const QList<Automation> &automations);
PauseAllPlan pauseAllPlan(const QList<Automation> &automations);

} // namespace kelvo::work
