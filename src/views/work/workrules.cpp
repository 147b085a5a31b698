/*
 * Computes the figures, labels and rows of the Work pane from its inputs and a given time, without
 * state of its own. Times are handled as text: a run is today's if its start begins with the UTC
 * date, and sorting by text equals sorting by time only while the texts share one ISO layout and
 * zone. river() joins today's runs, a fixed row for the present and the upcoming automations, then
 * spaces them evenly. The pause button's label and its plan both rest on enabledCount, so they
 * agree on the direction.
 */
#include "workrules.h"

#include "formatdatetime.h"

#include <algorithm>

namespace kelvo::work {

namespace {

const QString kCompleted = QStringLiteral("completed");
const QString kFailed = QStringLiteral("failed");

bool enabled(const Automation &automation)
{
    return automation.enabled == true;
}

// Characters 12–16 of a date-time text: its HH:MM as written.
QString clockOf(const QString &dateTime)
{
    // The 11 characters skipped are the date and its separator. No time zone is converted, and a
    // text that ends before the clock part gives an empty string.
    return dateTime.mid(11, 5);
}

QString runStatusText(const QString &status)
{
    if (status == kFailed)
        return QStringLiteral("FAILED");
    if (status == kCompleted)
        return QStringLiteral("COMPLETED \u2713");
    // Any other status is shown as it came, in capitals.
    return status.toUpper();
}

} // namespace

QString todayUtc(const QDateTime &now)
{
    return now.toUTC().date().toString(Qt::ISODate);
}

QList<RunRecord> todaysRuns(const QList<RunRecord> &runs, const QDateTime &now)
{
    const QString today = todayUtc(now);
    QList<RunRecord> result;
    std::copy_if(runs.begin(), runs.end(), std::back_inserter(result),
                 [&today](const RunRecord &run) { return run.start.startsWith(today); });
    // Stable, so runs with the same start text keep the order in which they came.
    std::stable_sort(result.begin(), result.end(),
                     [](const RunRecord &a, const RunRecord &b) { return a.start < b.start; });
    return result;
}

// Runs that are neither completed nor failed count on neither side.
int successPercent(const QList<RunRecord> &runs)
{
    qint64 completed = 0;
    qint64 finished = 0;
    for (const RunRecord &run : runs) {
        const bool ok = run.status == kCompleted;
        completed += ok ? 1 : 0;
        finished += ok || run.status == kFailed ? 1 : 0;
    }
    if (finished == 0)
        return 100;
    // Whole-number arithmetic, so that halves round up exactly.
    return int((200 * completed + finished) / (2 * finished));
}

qsizetype awaitingCount(const WorkInputs &in)
{
    return (in.approvalPending ? 1 : 0) + in.bridgeApprovals;
}

// The first ring gains 12 points per completed run on top of 2, so 3 runs draw 0.38 and 9 fill it.
// The last gains 25 on top of 3, so one approval draws 0.28 and 4 fill it. The success figure
// covers all the runs given, not just today's.
QList<Gauge> gauges(const WorkInputs &in, const QDateTime &now)
{
    const QList<RunRecord> today = todaysRuns(in.runs, now);
    const qint64 completedToday = std::count_if(today.begin(), today.end(),
                                                [](const RunRecord &run) { return run.status == kCompleted; });
    const int success = successPercent(in.runs);
    const qint64 awaiting = awaitingCount(in);
    // A small minimum keeps an empty ring visible as a dot at twelve o'clock.
    return {
        {QStringLiteral("RUNS TODAY"), completedToday, std::min<qint64>(100, 12 * completedToday + 2) / 100.0},
        {QStringLiteral("SUCCESS %"), success, success / 100.0},
        {QStringLiteral("AWAITING"), awaiting, std::min<qint64>(100, 25 * awaiting + 3) / 100.0},
    };
}

// Hours are not split off: 3725 seconds read "62m 5s".
QString formatRunDuration(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
}

// The first matching case wins, so the order matters: a failed briefing shows its error and not
// the briefing text. A briefing run without a text at hand falls through to the cases below.
QString runSubtitle(const RunRecord &run, const std::optional<QString> &briefingText)
{
    if (run.status == kFailed)
        return run.error.isEmpty() ? QStringLiteral("failed") : run.error;
    if (briefingText && run.name.contains(QStringLiteral("briefing"), Qt::CaseInsensitive))
        return briefingText->left(80) + QStringLiteral("\u2026");
    if (run.name.contains(QStringLiteral("monitor"), Qt::CaseInsensitive))
        return QStringLiteral("Ran \u2014 no alert needed.");
    // An unknown duration and one of zero both lead to the plain sentence.
    if (run.durationSeconds && *run.durationSeconds != 0)
        return QStringLiteral("Succeeded in %1.").arg(formatRunDuration(*run.durationSeconds));
    return QStringLiteral("Succeeded.");
}

QList<Automation> upcomingAutomations(const QList<Automation> &automations)
{
    QList<Automation> result;
    std::copy_if(automations.begin(), automations.end(), std::back_inserter(result),
                 [](const Automation &a) { return enabled(a) && !a.nextRun.isEmpty(); });
    std::stable_sort(result.begin(), result.end(),
                     [](const Automation &a, const Automation &b) { return a.nextRun < b.nextRun; });
    // Cut after sorting; cutting earlier would keep the first ones listed instead of the soonest.
    return result.mid(0, kUpcomingRows);
}

double riverPosition(int index, int count)
{
    // A single row has no gaps to share out, and count - 1 would be a zero divisor.
    if (count <= 1)
        return 0.07;
    // Of three rows the middle one gets (7 + 1 * 86 / 2) / 100 = 0.50. The literal 86.0 keeps the
    // division from truncating.
    return (7 + index * 86.0 / (count - 1)) / 100.0;
}

// Rows run from past to future, at most seven: four runs, the present and two automations.
QList<RiverEntry> river(const WorkInputs &in, const QDateTime &now)
{
    QList<RiverEntry> entries;
    const QList<RunRecord> today = todaysRuns(in.runs, now);
    // Keeps the end of the ascending list: of 6 runs the oldest 2 are skipped. The lower bound of
    // 0 covers days with fewer runs than rows.
    for (const RunRecord &run : today.mid(std::max<qsizetype>(0, today.size() - kRiverRunRows))) {
        entries.append({QStringLiteral("run"), clockOf(run.start), run.name, runSubtitle(run, in.briefingText),
                        runStatusText(run.status), run.status == kFailed});
    }
    entries.append({QStringLiteral("now"), QStringLiteral("NOW"), QStringLiteral("All quiet"),
                    QStringLiteral("%1 is listening \u2014 say the word.").arg(in.assistantName),
                    QStringLiteral("\u25CF LIVE"), false});
    const QString todayText = todayUtc(now);
    for (const Automation &automation : upcomingAutomations(in.automations)) {
        // A next run dated today in UTC shows just its clock time; for any other day the time
        // alone would mislead, so formatDateTime words it.
        const QString time = automation.nextRun.startsWith(todayText) ? clockOf(automation.nextRun)
                                                                      : formatDateTime(automation.nextRun, now);
        entries.append({QStringLiteral("next"), time, automation.name,
                        QStringLiteral("automation \u00B7 ") + automation.schedule.left(18),
                        QStringLiteral("SCHEDULED"), false});
    }
    // A second pass, because each position depends on the final number of rows.
    for (int i = 0; i < entries.size(); ++i)
        entries[i].position = riverPosition(i, int(entries.size()));
    return entries;
}

QString goalsHeader(const QList<Goal> &goals)
{
    QString header = QStringLiteral("\u25CE GOALS");
    // With goals but none running the header says "0 ACTIVE"; the count is left out only for an
    // empty list.
    if (!goals.isEmpty()) {
        const auto active = std::count_if(goals.begin(), goals.end(), [](const Goal &g) { return g.active(); });
        header += QStringLiteral(" \u00B7 %1 ACTIVE").arg(active);
    }
    return header;
}

GoalRow goalRow(const Goal &goal)
{
    QString state = goal.active() ? QStringLiteral("\u25CF running") : QStringLiteral("\u23F8 paused");
    // Turn 3 of at most 10 reads "turn 3/10". A limit without a known turn is not shown.
    if (goal.turnsUsed) {
        state += QStringLiteral(" \u00B7 turn %1").arg(*goal.turnsUsed);
        // A goal without a limit shows the turns it has used, not a made-up total.
        if (goal.maxTurns)
            state += QStringLiteral("/%1").arg(*goal.maxTurns);
    }
    return {QStringLiteral("\u25CE ") + goal.goal.left(80), state, goal.active()};
}

qsizetype enabledCount(const QList<Automation> &automations)
{
    return std::count_if(automations.begin(), automations.end(), enabled);
}

QString automationsHeader(const QList<Automation> &automations)
{
    return QStringLiteral("\u26A1 AUTOMATIONS \u00B7 %1").arg(enabledCount(automations));
}

// The count includes unfinished runs, the percentage does not: 10 runs with 6 completed and 2
// failed read "10 runs · 75% succeeded". An empty list reads 0 runs and 100%.
QString weekSummary(const QList<RunRecord> &runs)
{
    return QStringLiteral("%1 runs \u00B7 %2% succeeded").arg(runs.size()).arg(successPercent(runs));
}

QString pauseAllLabel(const QList<Automation> &automations)
{
    return enabledCount(automations) > 0 ? QStringLiteral("\u23F8 PAUSE EVERYTHING")
                                         : QStringLiteral("\u25B6 RESUME EVERYTHING");
}

// One enabled automation is enough to make this a pause, and then only the enabled ones are
// listed. With none enabled, all of them are resumed without a question; an empty list gives a
// plan without ids.
PauseAllPlan pauseAllPlan(const QList<Automation> &automations)
{
    PauseAllPlan plan;
    const qsizetype count = enabledCount(automations);
    plan.action = count > 0 ? QStringLiteral("pause") : QStringLiteral("resume");
    if (count > 0)
        plan.question = QStringLiteral("Pause all %1 automations?").arg(count);
    for (const Automation &automation : automations) {
        if (count == 0 || enabled(automation))
            plan.ids.append(automation.id);
    }
    return plan;
}

} // namespace kelvo::work
