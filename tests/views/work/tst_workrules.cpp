/*
 * Checks the rules that turn runs, goals and automations into what the Work pane shows: gauges,
 * the river of the day, row texts, headers and the pause-all plan. The rules are plain functions,
 * so each test builds its input with the small helpers, passes a fixed time where the day matters
 * and compares the result. No Bridge, window or event loop is involved. Most tests are tables,
 * whose rows sit on both sides of a limit, such as 59 and 60 seconds. The process has to run in
 * Amsterdam time, since some results depend on the local zone.
 */
#include "workrules.h"

#include <QTest>

using namespace kelvo;
using namespace kelvo::work;

namespace {

// The fixed present of these tests. Runs dated 2026-03-04 are today's, and automations due later
// that day are still to come.
const QDateTime kNoon = QDateTime::fromString(QStringLiteral("2026-03-04T12:00:00Z"), Qt::ISODate);

// The defaults describe an ordinary successful run of 30 seconds, so a row spells out only what it
// is about.
RunRecord run(const QString &start, const QString &status = QStringLiteral("completed"), const QString &name = QStringLiteral("Inbox triage"),
              std::optional<qint64> dur = 30, const QString &error = {})
{
    return {name, status, start, dur, error, {}};
}

// n runs today with the given status, a minute apart from 08:00 on.
QList<RunRecord> runsToday(int n, const QString &status = QStringLiteral("completed"))
{
    QList<RunRecord> runs;
    // The minute is padded to two digits, so run 0 starts at 08:00 and run 7 at 08:07. The times
    // stay valid up to 60 runs.
    for (int i = 0; i < n; ++i)
        runs.append(run(QStringLiteral("2026-03-04T08:%1:00Z").arg(i, 2, 10, QLatin1Char('0')), status));
    return runs;
}

// enabled has three states: on, off and not given. An empty nextRun stands for an automation with
// no next run.
Automation automation(const QString &id, std::optional<bool> enabled, const QString &nextRun = {},
                      const QString &schedule = QStringLiteral("0 8 * * *"))
{
    Automation a;
    a.id = id;
    a.name = QStringLiteral("Job ") + id;
    a.schedule = schedule;
    a.enabled = enabled;
    a.nextRun = nextRun;
    return a;
}

// Turns used and the maximum may each be missing, which is different from zero: zero turns are
// shown, missing ones are not.
Goal goal(const QString &text, const QString &status, std::optional<qint64> used, std::optional<qint64> max)
{
    return {text, status, used, max, {}};
}

// Picks one text field out of every entry through a pointer to member, so a whole column is
// compared at once and in order.
QStringList column(const QList<RiverEntry> &entries, QString RiverEntry::*field)
{
    QStringList values;
    for (const auto &e : entries)
        values.append(e.*field);
    return values;
}

} // namespace

class TestWorkRules : public QObject {
    Q_OBJECT

private slots:
    // The expected numbers and fractions are in the order of the rings: runs today, success,
    // awaiting. Today's ring fits 0.02 plus 0.12 for each completed run, so 2 give 0.26, 8 give
    // 0.98 and 9 would give 1.10, which is capped at 1. The awaiting ring fits 0.03 plus 0.25 for
    // each approval, so 1 gives 0.28 and 4 would give 1.03, capped as well.
    void gauges_data()
    {
        QTest::addColumn<QList<RunRecord>>("runs");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("bridgeApprovals");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QList<double>>("fractions");

        QList<RunRecord> yesterdayOnly{run("2026-03-03T08:00:00Z"), run("2026-03-03T09:00:00Z", "failed")};
        QList<RunRecord> mixed = runsToday(2);
        mixed << run("2026-03-04T09:00:00Z", "failed") << run("2026-03-04T09:30:00Z", "running");

        // With nothing finished there is no share to work out, and it reads 100. The other two
        // rings keep a small arc at zero so they stay visible.
        QTest::newRow("empty week: full success ring, minimum rings")
            << QList<RunRecord>() << false << 0 << QList<qint64>{0, 100, 0} << QList<double>{0.02, 1.0, 0.03};
        QTest::newRow("only unfinished runs count as 100 %")
            << QList<RunRecord>{run("2026-03-04T09:00:00Z", "running")} << false << 0
            << QList<qint64>{0, 100, 0} << QList<double>{0.02, 1.0, 0.03};
        // One of yesterday's two runs succeeded. The day's ring ignores both, while the success
        // share covers the whole list and gives 50.
        QTest::newRow("yesterday's runs are not today's") << yesterdayOnly << false << 0
                                                          << QList<qint64>{0, 50, 0} << QList<double>{0.02, 0.5, 0.03};
        // Two completed, one failed and one running: the share is 2 of 3, rounded to 67. The day's
        // number is 2 and not 4, because it counts completed runs.
        QTest::newRow("running runs stay out of the share") << mixed << false << 0
                                                            << QList<qint64>{2, 67, 0} << QList<double>{0.26, 0.67, 0.03};
        QTest::newRow("eight today: almost full") << runsToday(8) << false << 0
                                                  << QList<qint64>{8, 100, 0} << QList<double>{0.98, 1.0, 0.03};
        QTest::newRow("nine today: full ring") << runsToday(9) << false << 0
                                               << QList<qint64>{9, 100, 0} << QList<double>{1.0, 1.0, 0.03};
        // 1 of 8 is 12.5 and becomes 13, and the ring follows the rounded number with 0.13, not
        // 0.125.
        QTest::newRow("one of eight: 12.5 rounds up") << runsToday(1) + runsToday(7, "failed") << false << 0
                                                      << QList<qint64>{1, 13, 0} << QList<double>{0.14, 0.13, 0.03};
        QTest::newRow("seven of eight: 87.5 rounds up") << runsToday(7) + runsToday(1, "failed") << false << 0
                                                        << QList<qint64>{7, 88, 0} << QList<double>{0.86, 0.88, 0.03};
        QTest::newRow("live approval alone") << QList<RunRecord>() << true << 0 << QList<qint64>{0, 100, 1}
                                             << QList<double>{0.02, 1.0, 0.28};
        // The pending approval in the application adds one to the three the Bridge reports, which
        // makes four.
        QTest::newRow("four awaiting: full ring") << QList<RunRecord>() << true << 3 << QList<qint64>{0, 100, 4}
                                                  << QList<double>{0.02, 1.0, 1.0};
    }

    void gauges()
    {
        QFETCH(QList<RunRecord>, runs);
        QFETCH(bool, pending);
        QFETCH(int, bridgeApprovals);
        QFETCH(QList<qint64>, numbers);
        QFETCH(QList<double>, fractions);

        WorkInputs in;
        in.runs = runs;
        in.approvalPending = pending;
        in.bridgeApprovals = bridgeApprovals;
        // The qualifier is needed: inside this class the plain name finds the test slot gauges(),
        // which hides the function under test.
        const QList<Gauge> g = work::gauges(in, kNoon);
        QCOMPARE(g.size(), 3);
        QCOMPARE(g.at(0).caption, QStringLiteral("RUNS TODAY"));
        QCOMPARE(g.at(1).caption, QStringLiteral("SUCCESS %"));
        QCOMPARE(g.at(2).caption, QStringLiteral("AWAITING"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(g.at(i).number, numbers.at(i));
            // The fractions are sums of decimals that a double cannot hold exactly, so they are
            // compared with a tiny tolerance.
            QVERIFY2(qAbs(g.at(i).fraction - fractions.at(i)) < 1e-9, qPrintable(g.at(i).caption));
        }
    }

    void footer()
    {
        QCOMPARE(weekSummary({}), QStringLiteral("0 runs \u00B7 100% succeeded"));
        // The running run counts among the 5 but not in the share, which is 3 completed out of 4
        // finished.
        QCOMPARE(weekSummary(runsToday(3) + runsToday(1, "failed") + runsToday(1, "running")),
                 QStringLiteral("5 runs \u00B7 75% succeeded"));
    }

    void subtitle_data()
    {
        QTest::addColumn<RunRecord>("run");
        QTest::addColumn<std::optional<QString>>("briefing");
        QTest::addColumn<QString>("expected");

        const std::optional<QString> none;
        // 81 characters, one more than fits. The cut falls between b and c, so the text keeps 79
        // a's and the b and ends in an ellipsis.
        const QString longBriefing = QString(79, u'a') + QStringLiteral("bc");
        QTest::newRow("45 seconds") << run("t", "completed", "Inbox triage", 45) << none
                                    << QStringLiteral("Succeeded in 45s.");
        QTest::newRow("59 seconds") << run("t", "completed", "Sync", 59) << none << QStringLiteral("Succeeded in 59s.");
        QTest::newRow("one minute") << run("t", "completed", "Sync", 60) << none << QStringLiteral("Succeeded in 1m 0s.");
        // 125 seconds are 2 full minutes and 5 left over. From 60 on both parts are written, even
        // when the seconds are 0.
        QTest::newRow("125 seconds") << run("t", "completed", "Sync", 125) << none
                                     << QStringLiteral("Succeeded in 2m 5s.");
        QTest::newRow("no dur") << run("t", "completed", "Sync", std::nullopt) << none << QStringLiteral("Succeeded.");
        // A duration of 0 reads like a missing one, so "in 0s" does not appear.
        QTest::newRow("dur 0") << run("t", "completed", "Sync", 0) << none << QStringLiteral("Succeeded.");
        QTest::newRow("still running") << run("t", "running", "Sync", 12) << none << QStringLiteral("Succeeded in 12s.");
        QTest::newRow("failed with error") << run("t", "failed", "Sync", 12, "Stripe 429") << none
                                           << QStringLiteral("Stripe 429");
        QTest::newRow("failed without error") << run("t", "failed", "Sync", 12) << none << QStringLiteral("failed");
        QTest::newRow("Monitor completed") << run("t", "completed", "Uptime Monitor", 12) << none
                                           << QStringLiteral("Ran \u2014 no alert needed.");
        // A failure comes before the special text for monitors: the error is shown, not the line
        // that no alert was needed.
        QTest::newRow("Monitor failed") << run("t", "failed", "Uptime Monitor", 12, "ping timed out") << none
                                        << QStringLiteral("ping timed out");
        // The name is matched whatever its case, and the briefing text then takes the place of the
        // duration.
        QTest::newRow("briefing with a snapshot briefing")
            << run("t", "completed", "Morning BRIEFING", 74) << std::optional(longBriefing)
            << QString(79, u'a') + QStringLiteral("b\u2026");
        // Without a briefing text the run reads like any other: 74 seconds are 1m 14s.
        QTest::newRow("briefing without one") << run("t", "completed", "Morning briefing", 74) << none
                                              << QStringLiteral("Succeeded in 1m 14s.");
        QTest::newRow("failed briefing shows its error")
            << run("t", "failed", "Morning briefing", 74, "no mail access") << std::optional(longBriefing)
            << QStringLiteral("no mail access");
    }

    void subtitle()
    {
        QFETCH(RunRecord, run);
        QFETCH(std::optional<QString>, briefing);
        QFETCH(QString, expected);
        QCOMPARE(runSubtitle(run, briefing), expected);
    }

    // The entries are spread evenly from 7 to 93 percent, by position in the list and not by clock
    // time. With 7 entries the step is 86 / 6 = 14.3333; with 3 it is 43, which puts the middle
    // one at 50. A single entry stays at 7, where there is no step to divide into.
    void riverPlacement_data()
    {
        QTest::addColumn<int>("runsToday");
        QTest::addColumn<int>("scheduled");
        QTest::addColumn<QList<double>>("percents");

        // Six runs are cut to four and three automations to two; with now that makes the seven
        // positions.
        QTest::newRow("six runs, three automations")
            << 6 << 3 << QList<double>{7, 21.3333, 35.6667, 50, 64.3333, 78.6667, 93};
        QTest::newRow("only now") << 0 << 0 << QList<double>{7};
        QTest::newRow("now and one next") << 0 << 1 << QList<double>{7, 93};
        QTest::newRow("two runs and now") << 2 << 0 << QList<double>{7, 50, 93};
    }

    void riverPlacement()
    {
        QFETCH(int, runsToday);
        QFETCH(int, scheduled);
        QFETCH(QList<double>, percents);

        WorkInputs in;
        // The leading :: is needed because the fetched number runsToday hides the helper of that
        // name.
        in.runs = ::runsToday(runsToday);
        // Gives 15:00, 16:00 and 17:00, all later than the fixed noon, so each one is still to
        // come.
        for (int i = 0; i < scheduled; ++i)
            in.automations.append(automation(QString::number(i), true, QStringLiteral("2026-03-04T1%1:00:00Z").arg(5 + i)));
        const QList<RiverEntry> entries = river(in, kNoon);
        QCOMPARE(entries.size(), percents.size());
        // The expected percentages are rounded to four decimals, so the tolerance has to be wider
        // than for the gauges.
        for (int i = 0; i < entries.size(); ++i)
            QVERIFY2(qAbs(entries.at(i).position * 100 - percents.at(i)) < 1e-3, qPrintable(QString::number(i)));
    }

    void riverRows()
    {
        WorkInputs in;
        in.assistantName = QStringLiteral("Nova");
        // In the Bridge's order, newest first, with yesterday mixed in.
        in.runs = {run("2026-03-04T11:40:00Z", "running", "Chat: reply"),
                   run("2026-03-04T10:05:00Z", "failed", "Plumora sync", 11, "Stripe 429"),
                   run("2026-03-04T09:00:00Z", "completed", "Chargeback Monitor", 8),
                   run("2026-03-03T23:59:00Z", "completed", "Late job"),
                   run("2026-03-04T08:00:00Z", "completed", "Morning briefing", 45),
                   run("2026-03-04T06:15:00Z", "completed", "Health check")};
        // Only two get a place. "paused" is off although it is due first, and "nonext" has no
        // time. Of the remaining three, sorted by time, "tomorrow" comes last and falls away.
        in.automations = {automation("later", true, "2026-03-04T16:00:00Z"),
                          automation("paused", false, "2026-03-04T12:30:00Z"),
                          automation("nonext", true),
                          automation("tomorrow", true, "2026-03-05T08:00:00Z"),
                          automation("soon", true, "2026-03-04T13:45:00Z")};
        const QList<RiverEntry> r = river(in, kNoon);

        // Runs go from oldest to newest, the reverse of the input, then now, then what is coming.
        // Five runs are from today and four fit, so the oldest, at 06:15, is dropped; the one at
        // 23:59 belongs to the day before.
        QCOMPARE(column(r, &RiverEntry::kind), (QStringList{"run", "run", "run", "run", "now", "next", "next"}));
        // Today's times are the hours and minutes as written in UTC, not converted to the local
        // zone.
        QCOMPARE(column(r, &RiverEntry::time), (QStringList{"08:00", "09:00", "10:05", "11:40", "NOW", "13:45", "16:00"}));
        QCOMPARE(column(r, &RiverEntry::title), (QStringList{"Morning briefing", "Chargeback Monitor", "Plumora sync",
                                                            "Chat: reply", "All quiet", "Job soon", "Job later"}));
        QCOMPARE(column(r, &RiverEntry::statusText),
                 (QStringList{"COMPLETED \u2713", "COMPLETED \u2713", "FAILED", "RUNNING", "\u25CF LIVE", "SCHEDULED",
                              "SCHEDULED"}));
        QCOMPARE(r.at(1).sub, QStringLiteral("Ran \u2014 no alert needed."));
        QCOMPARE(r.at(2).sub, QStringLiteral("Stripe 429"));
        QCOMPARE(r.at(4).sub, QStringLiteral("Nova is listening \u2014 say the word."));
        QCOMPARE(r.at(5).sub, QStringLiteral("automation \u00B7 0 8 * * *"));
        QList<bool> failed;
        for (const auto &e : r)
            failed.append(e.failed);
        QCOMPARE(failed, (QList<bool>{false, false, true, false, false, false, false}));
    }

    void nextRunTime_data()
    {
        QTest::addColumn<QString>("nextRun");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("sub");

        QTest::newRow("today: HH:MM as written") << "2026-03-04T23:30:00Z" << "30 23 * * *" << "23:30"
                                                << "automation \u00B7 30 23 * * *";
        // 08:00 UTC is 09:00 in Amsterdam in early March. The schedule is cut to 18 characters,
        // which ends it at "and so".
        QTest::newRow("another day: date and time")
            << "2026-03-06T08:00:00Z" << "0 8 * * 5,6 and some more words"
            << "Mar 6 09:00" // local time, Amsterdam
            << "automation \u00B7 0 8 * * 5,6 and so";
    }

    void nextRunTime()
    {
        QFETCH(QString, nextRun);
        QFETCH(QString, schedule);
        QFETCH(QString, time);
        QFETCH(QString, sub);

        WorkInputs in;
        in.automations = {automation("a", true, nextRun, schedule)};
        const QList<RiverEntry> r = river(in, kNoon);
        // The now entry is always there, so the automation is the second of two.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r.at(1).time, time);
        QCOMPARE(r.at(1).sub, sub);
        // A space in the time marks the form with a date, which must appear exactly when the run
        // is not on the fixed day.
        QVERIFY(r.at(1).time.contains(u' ') == !nextRun.startsWith(QStringLiteral("2026-03-04")));
    }

    // The test runs in Amsterdam, an hour ahead of UTC: at 00:30 there it is still
    // yesterday in UTC, and the runs of that UTC day are today's.
    void todayFollowsUtc_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("runsToday");

        // 00:30 on 5 March in Amsterdam is 23:30 UTC on 4 March, so the runs at 10:00 and 22:50
        // count. An hour later UTC has reached the 5th too, and only the run at 00:10 is left.
        const QDateTime localHalfPastMidnight(QDate(2026, 3, 5), QTime(0, 30), Qt::LocalTime);
        QTest::newRow("after local midnight, before UTC midnight") << localHalfPastMidnight << "2026-03-04" << 2;
        QTest::newRow("after UTC midnight") << localHalfPastMidnight.addSecs(3600) << "2026-03-05" << 1;
    }

    void todayFollowsUtc()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, today);
        QFETCH(int, runsToday);

        // The rows are built from local time, so under another zone they would mean other moments.
        // This check makes that visible at once instead of as a wrong day; the variable has to be
        // set before the program starts.
        QCOMPARE(QString::fromUtf8(qgetenv("TZ")), QStringLiteral("Europe/Amsterdam"));
        QCOMPARE(todayUtc(now), today);
        const QList<RunRecord> runs{run("2026-03-05T00:10:00Z"), run("2026-03-04T22:50:00Z"),
                                    run("2026-03-04T10:00:00Z")};
        QCOMPARE(todaysRuns(runs, now).size(), runsToday);
    }

    void goalRows_data()
    {
        QTest::addColumn<Goal>("goal");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("state");

        QTest::newRow("active with turns") << goal("Grow Plumora", "active", 14, 40) << "\u25CE Grow Plumora"
                                           << "\u25CF running \u00B7 turn 14/40";
        // The turn part needs both numbers. With the used turns missing it is left out, although
        // the maximum is known.
        QTest::newRow("paused without turns_used") << goal("Cut chargebacks", "paused", std::nullopt, 25)
                                                   << "\u25CE Cut chargebacks" << "\u23F8 paused";
        QTest::newRow("another status reads paused") << goal("Old", "done", 0, 10) << "\u25CE Old"
                                                     << "\u23F8 paused \u00B7 turn 0/10";
        // 85 characters are cut to 80 without an ellipsis, unlike the briefing text of a run.
        QTest::newRow("long text cut at 80") << goal(QString(85, u'x'), "active", std::nullopt, std::nullopt)
                                             << "\u25CE " + QString(80, u'x') << "\u25CF running";
    }

    void goalRows()
    {
        QFETCH(Goal, goal);
        QFETCH(QString, line);
        QFETCH(QString, state);
        const GoalRow row = goalRow(goal);
        QCOMPARE(row.line, line);
        QCOMPARE(row.state, state);
        QCOMPARE(row.active, goal.status == QStringLiteral("active"));
    }

    void headers()
    {
        QCOMPARE(goalsHeader({}), QStringLiteral("\u25CE GOALS"));
        // The count is left out for an empty list, but a list in which no goal is active still
        // says 0.
        QCOMPARE(goalsHeader({goal("a", "paused", {}, {})}), QStringLiteral("\u25CE GOALS \u00B7 0 ACTIVE"));
        QCOMPARE(goalsHeader({goal("a", "active", {}, {}), goal("b", "paused", {}, {}), goal("c", "active", {}, {})}),
                 QStringLiteral("\u25CE GOALS \u00B7 2 ACTIVE"));
        // An automation whose switch is not given counts as not enabled, so the number is 1.
        QCOMPARE(automationsHeader({automation("a", true), automation("b", false), automation("c", std::nullopt)}),
                 QStringLiteral("\u26A1 AUTOMATIONS \u00B7 1"));
    }

    // One enabled automation is enough to make the plan a pause, which takes in just the enabled
    // ones and asks first with their number. Otherwise the plan is to resume the whole list, with
    // no question set.
    void pauseAll_data()
    {
        QTest::addColumn<QList<Automation>>("automations");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<QString>>("question");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("no automations: only refreshes")
            << QList<Automation>() << "\u25B6 RESUME EVERYTHING" << std::optional<QString>() << "resume" << QStringList();
        // The automation without a given switch is resumed along with the one that is off.
        QTest::newRow("all paused: resume every one without asking")
            << QList<Automation>{automation("a", false), automation("b", std::nullopt)} << "\u25B6 RESUME EVERYTHING"
            << std::optional<QString>() << "resume" << QStringList{"a", "b"};
        QTest::newRow("some enabled: pause those after asking")
            << QList<Automation>{automation("a", true), automation("b", false), automation("c", true)}
            << "\u23F8 PAUSE EVERYTHING" << std::optional<QString>("Pause all 2 automations?") << "pause"
            << QStringList{"a", "c"};
    }

    void pauseAll()
    {
        QFETCH(QList<Automation>, automations);
        QFETCH(QString, label);
        QFETCH(std::optional<QString>, question);
        QFETCH(QString, action);
        QFETCH(QStringList, ids);

        // The label and the plan are worked out by separate functions from the same list. They
        // have to agree, or the button would say one thing and do another.
        QCOMPARE(pauseAllLabel(automations), label);
        const PauseAllPlan plan = pauseAllPlan(automations);
        QCOMPARE(plan.question, question);
        QCOMPARE(plan.action, action);
        QCOMPARE(plan.ids, ids);
    }
};

QTEST_GUILESS_MAIN(TestWorkRules)
#include "tst_workrules.moc"
