/*
 * Serves the automations and the goals of the demo: listing them and changing their state, with no
 * actual work being run. Automations are stored without a computed next run; listAutomations
 * derives the run times from the cron schedule for each reply and does not save them. Goals form a
 * list whose first element is the current one, an order that startGoal sets up and goalAction
 * relies on. Changes are made on a copy of the array, which replaces the stored one at the end.
 */
#include "cronschedule.h"
#include "router.h"
#include "routes.h"
#include "store.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Adds next_run (while enabled) and, unless a run by hand stored one, last_run: both
// follow from the schedule, so the demo automations look right on any day.
QJsonObject withRunTimes(QJsonObject automation, const QDateTime &now)
{
    const std::optional<CronSchedule> schedule = CronSchedule::parse(automation.value(u"schedule").toString());
    // Without a schedule that parses there is nothing to compute, so the automation is returned as
    // stored.
    if (!schedule)
        return automation;
    if (automation.value(u"enabled").toBool()) {
        // A schedule may have no next time; the member is then left out rather than sent empty.
        if (const auto next = schedule->nextAfter(now))
            automation.insert(u"next_run", isoUtc(*next));
    }
    if (!automation.contains(u"last_run")) {
        if (const auto last = schedule->lastAtOrBefore(now))
            automation.insert(u"last_run", isoUtc(*last));
    }
    return automation;
}

ApiReply listAutomations(const Store &store)
{
    // One time is taken for the whole list, so the entries are computed against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray result;
    for (const QJsonValue &automation : store.array(Collection::Automations))
        result.append(withRunTimes(automation.toObject(), now));
    return ApiReply::json(result);
}

// The id is looked up before the action is checked, so an unknown id gives 404 even with a wrong
// action.
ApiReply automationAction(Store &store, const QString &id, const QString &action)
{
    QJsonArray automations = store.array(Collection::Automations);
    const qsizetype index = indexOfMember(automations, u"id", id);
    if (index < 0)
        return ApiReply::error(404, u"unknown automation"_s);
    QJsonObject automation = automations.at(index).toObject();
    if (action == u"pause") {
        automation.insert(u"enabled", false);
    } else if (action == u"resume") {
        automation.insert(u"enabled", true);
    } else if (action == u"run") {
        // Nothing is executed: the run is recorded as done and successful. The stored last_run
        // then takes the place of the one withRunTimes would compute. "enabled" is left alone, so
        // a paused automation can be run and stays paused.
        automation.insert(u"last_run", isoUtc(QDateTime::currentDateTimeUtc()));
        automation.insert(u"last_status", u"ok"_s);
    } else {
        // Returns before replace, so a wrong action changes nothing.
        return ApiReply::error(400, u"unknown action %1 (run, pause or resume)"_s.arg(action));
    }
    automations.replace(index, automation);
    store.replace(Collection::Automations, automations);
    return ApiReply::ok();
}

ApiReply startGoal(Store &store, const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QString text = stringMember(body.object, u"text");
    if (text.isEmpty())
        return ApiReply::error(400, u"the goal text is empty"_s);
    // One goal is pursued at a time: the newest one, listed first.
    QJsonArray goals;
    for (const QJsonValue &value : store.array(Collection::Goals)) {
        QJsonObject goal = value.toObject();
        // Only active goals change; other statuses are kept. With A active and B paused, starting
        // C gives C active, A paused, B paused.
        if (goal.value(u"status").toString() == u"active")
            goal.insert(u"status", u"paused"_s);
        goals.append(goal);
    }
    // Must go to the front, because goalAction works on element 0.
    goals.prepend(QJsonObject{{u"goal"_s, text}, {u"status"_s, u"active"_s}, {u"turns_used"_s, 0},
                              {u"max_turns"_s, 30}});
    store.replace(Collection::Goals, goals);
    return ApiReply::json(QJsonObject{{u"note"_s, u"Goal started"_s}});
}

// The actions apply to the current goal, the first one in the list.
ApiReply goalAction(Store &store, const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QString action = stringMember(body.object, u"action");
    // Checked before the list is read, so a wrong action gives 400 even when there are no goals.
    if (action != u"pause" && action != u"resume" && action != u"clear")
        return ApiReply::error(400, u"action must be pause, resume or clear"_s);
    QJsonArray goals = store.array(Collection::Goals);
    if (goals.isEmpty())
        return ApiReply::error(404, u"there is no current goal"_s);
    if (action == u"clear") {
        // The next goal moves to the front and becomes the current one, but keeps its status: a
        // paused goal stays paused until it is resumed.
        goals.removeAt(0);
    } else {
        QJsonObject goal = goals.at(0).toObject();
        // Only pause and resume are left at this point, so anything but pause means resume.
        goal.insert(u"status", action == u"pause" ? u"paused"_s : u"active"_s);
        goals.replace(0, goal);
    }
    store.replace(Collection::Goals, goals);
    return ApiReply::ok();
}

} // namespace

// The lambdas keep a reference to the store, which must live as long as the router.
void registerWorkRoutes(Router &router, Store &store)
{
    router.add("GET", u"/cron"_s, [&store](const ApiRequest &) { return listAutomations(store); });
    router.add("POST", u"/cron/{id}/{action}"_s, [&store](const ApiRequest &request) {
        return automationAction(store, request.param(0), request.param(1));
    });
    router.add("GET", u"/goals"_s, [&store](const ApiRequest &) {
        return ApiReply::json(store.array(Collection::Goals));
    });
    router.add("POST", u"/goals"_s, [&store](const ApiRequest &request) { return startGoal(store, request); });
    router.add("POST", u"/goals/action"_s, [&store](const ApiRequest &request) { return goalAction(store, request); });
}

} // namespace devbridge
