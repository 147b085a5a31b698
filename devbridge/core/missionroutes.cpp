/*
 * Answers the HTTP calls that list, create, overwrite and delete missions, and one that returns
 * the operator role templates. The missions live as one array in the store: creating and saving
 * copy it out, edit the copy and write it back whole, while deleting leaves the edit to the store.
 * Input that fails a check gets its error reply before anything is written. The route handlers
 * keep a reference to the store, so it must outlive the router.
 */
#include "demodata.h"
#include "router.h"
#include "routes.h"
#include "store.h"

#include <QDateTime>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

QString newMissionId()
{
    // The last four digits are a random number from 0 to 65535 in zero-padded hex (255 gives
    // 00ff); they tell apart missions created within the same second.
    return u"m-%1-%2"_s.arg(QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss"_s))
        .arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QLatin1Char('0'));
}

// A new mission is waiting for its plan; the client's engine takes it from there.
ApiReply createMission(Store &store, const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QString brief = stringMember(body.object, u"brief");
    if (brief.isEmpty())
        return ApiReply::error(400, u"brief is empty"_s);
    const QJsonObject mission{
        {u"id"_s, newMissionId()},
        {u"created"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {u"title"_s, brief.left(60)},
        {u"brief"_s, brief},
        {u"business"_s, stringMember(body.object, u"business")},
        {u"status"_s, u"planning"_s},
        {u"phase"_s, u"plan"_s},
        {u"plan"_s, QJsonValue::Null},
        {u"roles"_s, QJsonObject()},
        {u"log"_s, QJsonArray()},
        {u"deliverable"_s, QString()},
        {u"summary"_s, QString()},
        {u"error"_s, QJsonValue::Null},
    };
    QJsonArray missions = store.array(Collection::Missions);
    // New missions go to the front, so the list route returns them newest first.
    missions.prepend(mission);
    store.replace(Collection::Missions, missions);
    return ApiReply::json(mission);
}

// The client sends the whole document without id and created; the Bridge keeps its own
// values of those two whatever the body says.
ApiReply saveMission(Store &store, const ApiRequest &request)
{
    QJsonArray missions = store.array(Collection::Missions);
    // The id is looked up before the body is parsed, so an unknown mission answers 404 even when
    // the body is malformed.
    const qsizetype index = indexOfMember(missions, u"id", request.param(0));
    if (index < 0)
        return ApiReply::error(404, u"unknown mission"_s);
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QJsonObject stored = missions.at(index).toObject();
    // This replaces the stored mission rather than merging into it: a member the body leaves out
    // is lost, apart from the two restored below.
    QJsonObject mission = body.object;
    mission.insert(u"id", stored.value(u"id"));
    mission.insert(u"created", stored.value(u"created"));
    missions.replace(index, mission);
    store.replace(Collection::Missions, missions);
    return ApiReply::ok();
}

ApiReply deleteMission(Store &store, const QString &id)
{
    return store.removeById(Collection::Missions, id) ? ApiReply::ok() : ApiReply::error(404, u"unknown mission"_s);
}

} // namespace

void registerMissionRoutes(Router &router, Store &store)
{
    router.add("GET", u"/missions"_s, [&store](const ApiRequest &) {
        return ApiReply::json(store.array(Collection::Missions));
    });
    router.add("POST", u"/missions"_s, [&store](const ApiRequest &request) { return createMission(store, request); });
    router.add("PUT", u"/missions/{id}"_s, [&store](const ApiRequest &request) { return saveMission(store, request); });
    router.add("DELETE", u"/missions/{id}"_s, [&store](const ApiRequest &request) {
        return deleteMission(store, request.param(0));
    });
    router.add("GET", u"/operator/roles"_s, [](const ApiRequest &) {
        return ApiReply::json(operatorRoleTemplates());
    });
}

} // namespace devbridge
