/*
 * Builds three fixed sample missions as JSON, dated by offsets from the `now` the caller passes,
 * so each keeps the same relative age whenever the demo starts. Each builder picks a start time,
 * fills a Plan and hands it to mission() together with role records from roleRecord() and log
 * lines from entry(). Plan texts are reused as role tasks and in the log. Role times and log times
 * are written out separately from the same start, so a change to one has to be matched by hand in
 * the other.
 */
#include "demomissions.h"

#include "apitypes.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// The stamp is local time to the second and carries no zone suffix, so a reader has to take it as
// local. Role and log times use this form, while a mission's `created` goes through isoUtc()
// instead; the two forms must not be compared as plain strings.
QString localStamp(const QDateTime &time)
{
    return time.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// The two defaults decide which keys exist. Without a valid `started` the record has no times, as
// for idle and skipped roles; with a start but no `seconds` it has `started` alone, as for a role
// still working; with both it also gets `ended`. Absent times are left out, not written as null,
// whereas `task` is written even when it is null.
QJsonObject roleRecord(const QString &status, const QJsonValue &task, const QString &output,
                       const QDateTime &started = {}, int seconds = -1)
{
    QJsonObject record{{u"status"_s, status}, {u"task"_s, task}, {u"output"_s, output}};
    if (started.isValid())
        record.insert(u"started"_s, localStamp(started));
    // The default of -1 means "not finished", so a duration of 0 still counts as finished. A role
    // started at start + 30 with 140 seconds ends at start + 170, which is where the log puts its
    // "done" line.
    if (started.isValid() && seconds >= 0)
        record.insert(u"ended"_s, localStamp(started.addSecs(seconds)));
    return record;
}

// One log line; callers list these in time order, as nothing here sorts them.
QJsonObject entry(const QDateTime &time, const QString &who, const QString &text)
{
    return {{u"t"_s, localStamp(time)}, {u"who"_s, who}, {u"text"_s, text}};
}

// The builders fill this by position, so the order of the fields is part of its use: swapping two
// of the strings would still compile and put the texts under the wrong keys. `deliverable`
// describes what the mission is meant to produce; the finished text is a separate argument of
// mission().
struct Plan {
    QString title, summary, deliverable;
    // These two are JSON values because a mission can do without either role: null marks the role
    // as not needed. The matching role record then has the status "skipped" and a null task, and
    // both places have to be set together.
    QJsonValue researcher, strategist;
    QString builder, reviewer;
    [[nodiscard]] QJsonObject json() const
    {
        return {{u"title"_s, title},           {u"summary"_s, summary}, {u"deliverable"_s, deliverable},
                {u"researcher"_s, researcher}, {u"strategist"_s, strategist}, {u"builder"_s, builder},
                {u"reviewer"_s, reviewer}};
    }
};

// Puts the mission document together. The title is taken from the plan, so it appears both at the
// top level and inside `plan` and cannot differ between them. `deliverable` and `summary` are
// empty strings until there is a result, while `error` is null when nothing went wrong. Many
// neighbouring parameters are strings, so the compiler does not notice swapped arguments.
QJsonObject mission(const QString &id, const QDateTime &created, const QString &brief, const QString &business,
                    const QString &status, const QString &phase, const Plan &plan, const QJsonObject &roles,
                    const QJsonArray &log, const QString &deliverable, const QString &summary, const QJsonValue &error)
{
    return {{u"id"_s, id},           {u"created"_s, isoUtc(created)}, {u"title"_s, plan.title},
            {u"brief"_s, brief},     {u"business"_s, business},      {u"status"_s, status},
            {u"phase"_s, phase},     {u"plan"_s, plan.json()},       {u"roles"_s, roles},
            {u"log"_s, log},         {u"deliverable"_s, deliverable}, {u"summary"_s, summary},
            {u"error"_s, error}};
}

// Closed while the builder was writing: the roles that had finished keep their output.
QJsonObject interruptedMission(const QDateTime &now)
{
    // The last event below is at start + 175 seconds, far less than these 40 minutes, so no stamp
    // lies in the future.
    const QDateTime start = now.addSecs(-40 * 60);
    const Plan plan{u"First ten videos for the AI-run business channel"_s,
                    u"Research what Dutch viewers search for, pick a launch arc, then script ten videos."_s,
                    u"video plan: 10 titles, hooks, outlines and thumbnails"_s,
                    u"Find what Dutch viewers search for about AI agents in small businesses."_s,
                    u"Choose the launch arc: which video first, which builds trust, which sells."_s,
                    u"Write the ten videos: title, hook, outline, thumbnail idea."_s,
                    u"Check the order works as a launch and every hook lands in 10 seconds."_s};
    // Adjacent literals join into one string, with the `u` of the first piece and the `_s` of the
    // last applying to the whole. The text stops after the second of the ten videos and becomes
    // the builder's output, not the mission's deliverable.
    const QString partial = u"## 1. I let AI agents run my company for a week\n"
                            "Hook: \"Seven days, zero employees, one question: did anything break?\"\n"
                            "Outline: the setup, day one chaos, the first real sale, what I would never automate.\n\n"
                            "## 2. The three agents every small business needs\n"
                            "Hook: \"You do not need fifty tools. You need three.\""_s;
    // Mission status and role status are separate: the mission is "interrupted" in phase "build",
    // while its builder still says "working" and has no end time. Researcher and strategist both
    // start at 30 seconds and overlap; they end at 170 and 125, so the strategist's "done" comes
    // first in the log. The builder starts at 175, after both have finished.
    return mission(
        u"m-demo-youtube"_s, start,
        u"Plan the first 10 videos for a Dutch YouTube channel about running businesses with AI agents. Per video: "
        "title, hook (first 10 seconds), outline, and thumbnail idea. Order them as a launch sequence."_s,
        u"Tessel Management"_s, u"interrupted"_s, u"build"_s, plan,
        {{u"researcher"_s, roleRecord(u"done"_s, plan.researcher,
                                      u"- \"AI agent business\" searches in NL tripled in a year.\n"
                                      "- Most watched: honest experiments with real numbers."_s,
                                      start.addSecs(30), 140)},
         {u"strategist"_s, roleRecord(u"done"_s, plan.strategist,
                                      u"Open with the experiment, earn trust with the how-to videos, sell in "
                                      "video 8 at the earliest."_s,
                                      start.addSecs(30), 95)},
         {u"builder"_s, roleRecord(u"working"_s, plan.builder, partial, start.addSecs(175))},
         {u"reviewer"_s, roleRecord(u"idle"_s, plan.reviewer, QString())}},
        QJsonArray{entry(start, u"orchestrator"_s, u"planning"_s),
                   entry(start.addSecs(28), u"orchestrator"_s, u"plan: "_s + plan.summary),
                   entry(start.addSecs(30), u"researcher"_s, u"started"_s),
                   entry(start.addSecs(30), u"strategist"_s, u"started"_s),
                   entry(start.addSecs(125), u"strategist"_s, u"done · 96 chars"_s),
                   entry(start.addSecs(170), u"researcher"_s, u"done · 118 chars"_s),
                   entry(start.addSecs(175), u"builder"_s, u"started"_s)},
        QString(), QString(),
        u"Interrupted — the app was closed while the team was working. Resume to continue where it stopped."_s);
}

// The build failed on the Core; research was not needed for this brief.
QJsonObject failedMission(const QDateTime &now)
{
    // The start is taken once and the offsets are added to it, which keeps the role times and the
    // log of this mission in step.
    const QDateTime start = now.addDays(-1).addSecs(-2 * 3600);
    const Plan plan{u"30 ad angles against platform fees"_s,
                    u"Start from the brand book's voice, group the angles by belief, write them in one go."_s,
                    u"30 ad angles in four groups"_s,
                    QJsonValue::Null,
                    u"Set the four beliefs and the tone from the brand book."_s,
                    u"Write 30 angles: hook, 2-line body, CTA."_s,
                    u"Cut anything that sounds like every other platform."_s};
    // The same error text stands in three places: the builder's output, its log line behind
    // "failed: ", and the mission's `error`. The builder does get an end time, 110 + 64 = 174
    // seconds, because a failed role has stopped; the reviewer after it stays idle and has no
    // times.
    return mission(
        u"m-demo-adangles"_s, start,
        u"Write 30 ad angles for Quessa aimed at creators who are tired of platform fees. Group them by belief "
        "(fees, ownership, growth, control). Each angle: hook, 2-line body, CTA."_s,
        u"Quessa"_s, u"failed"_s, u"build"_s, plan,
        {{u"researcher"_s, roleRecord(u"skipped"_s, QJsonValue::Null, QString())},
         {u"strategist"_s, roleRecord(u"done"_s, plan.strategist,
                                      u"Four beliefs: fees are theft, your fans are yours, growth needs no "
                                      "algorithm, you set the rules. Tone: calm, direct, no hype."_s,
                                      start.addSecs(25), 80)},
         {u"builder"_s, roleRecord(u"failed"_s, plan.builder, u"Core run failed: the model is overloaded"_s,
                                   start.addSecs(110), 64)},
         {u"reviewer"_s, roleRecord(u"idle"_s, plan.reviewer, QString())}},
        QJsonArray{entry(start, u"orchestrator"_s, u"planning"_s),
                   entry(start.addSecs(22), u"orchestrator"_s, u"plan: "_s + plan.summary),
                   entry(start.addSecs(25), u"strategist"_s, u"started"_s),
                   entry(start.addSecs(105), u"strategist"_s, u"done · 121 chars"_s),
                   entry(start.addSecs(110), u"builder"_s, u"started"_s),
                   entry(start.addSecs(174), u"builder"_s, u"failed: Core run failed: the model is overloaded"_s)},
        QString(), QString(), u"Core run failed: the model is overloaded"_s);
}

// Delivered this morning, without a strategist.
QJsonObject leadsMission(const QDateTime &now)
{
    const QDateTime start = now.addSecs(-5 * 3600);
    const Plan plan{u"20 Dutch agencies for Plumora"_s,
                    u"Search the agencies, rank them by fit, write a personal opener for each."_s,
                    u"ranked lead list with openers"_s,
                    u"Find Dutch creator management agencies with 5+ creators and a public website."_s,
                    QJsonValue::Null,
                    u"Rank the agencies by fit and write one opener each."_s,
                    u"Check every website and that no opener repeats."_s};
    // Kept in one variable because the text is used as the builder's output, the reviewer's output
    // and the mission's deliverable. The character counts in those two roles' log lines are taken
    // from its size, so they follow when the text is edited.
    const QString deliverable =
        u"# 20 agencies for Plumora, ranked by fit\n\n"
        "1. **Northlight Talent** (Amsterdam) — 9 creators, already sells fan subscriptions. Opener: \"Saw your "
        "spring line-up — Plumora pays out in Stars the same day.\"\n"
        "2. **Velvet Canal Management** (Utrecht) — 14 creators, complains about payout delays on Instagram. "
        "Opener: \"Your creators wait 30 days for payouts; ours wait none.\"\n"
        "3. **Studio Dijk** (Rotterdam) — 6 creators, strong on Telegram. Opener: \"Your channels already live "
        "on Telegram — Plumora is built there.\"\n\n"
        "…and 17 more, each with city, website, fit and opener."_s;
    // A finished mission has "done" as both status and phase, a filled deliverable and summary,
    // and a null error. The reviewer ends at 470 + 90 = 560 seconds; the orchestrator then closes
    // the mission at 561 and delivers at 590.
    return mission(
        u"m-demo-leads"_s, start,
        u"Find 20 Dutch OnlyFans management agencies that could use Plumora. For each: name, city, website, why "
        "they fit, and a one-line personal opener for a DM. Rank by fit."_s,
        u"Plumora"_s, u"done"_s, u"done"_s, plan,
        {{u"researcher"_s, roleRecord(u"done"_s, plan.researcher,
                                      u"- 26 agencies found, 20 with 5+ creators and a website.\n"
                                      "- 11 of them already run Telegram channels."_s,
                                      start.addSecs(30), 190)},
         {u"strategist"_s, roleRecord(u"skipped"_s, QJsonValue::Null, QString())},
         {u"builder"_s, roleRecord(u"done"_s, plan.builder, deliverable, start.addSecs(225), 240)},
         {u"reviewer"_s, roleRecord(u"done"_s, plan.reviewer, deliverable, start.addSecs(470), 90)}},
        QJsonArray{entry(start, u"orchestrator"_s, u"planning"_s),
                   entry(start.addSecs(27), u"orchestrator"_s, u"plan: "_s + plan.summary),
                   entry(start.addSecs(30), u"researcher"_s, u"started"_s),
                   entry(start.addSecs(220), u"researcher"_s, u"done · 112 chars"_s),
                   entry(start.addSecs(225), u"builder"_s, u"started"_s),
                   entry(start.addSecs(465), u"builder"_s, u"done · %1 chars"_s.arg(deliverable.size())),
                   entry(start.addSecs(470), u"reviewer"_s, u"started"_s),
                   entry(start.addSecs(560), u"reviewer"_s, u"done · %1 chars"_s.arg(deliverable.size())),
                   entry(start.addSecs(561), u"orchestrator"_s, u"closing the mission"_s),
                   entry(start.addSecs(590), u"orchestrator"_s, u"delivered"_s)},
        deliverable,
        u"Twenty agencies ranked by fit, the top three already on Telegram. Start with Northlight Talent and "
        "Velvet Canal this week; the openers are ready to paste."_s,
        QJsonValue::Null);
}

} // namespace

// All three builders get the same `now`, so their times relate to one instant.
QJsonArray demoMissions(const QDateTime &now)
{
    return {interruptedMission(now), failedMission(now), leadsMission(now)};
}

} // namespace devbridge
