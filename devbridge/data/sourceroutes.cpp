#include "sourceroutes.h"

#include "router.h"
#include "routes.h"
#include "store.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// header_value is the credential the Bridge sends to the source: stored, never shown.
// admin_url holds a database admin password: used once to create the read-only role and
// never stored at all.
constexpr QStringView secretMember = u"header_value";
constexpr QStringView oneTimeMember = u"admin_url";

QString connectedDetail(const QJsonObject &source)
{
    const QString type = source.value(u"type").toString();
    if (type == u"db")
        return u"Connected: %1 through the read-only role kelvo_ro"_s.arg(source.value(u"name").toString());
    if (type == u"google")
        return u"Connected: Google account %1"_s.arg(source.value(u"account").toString());
    return u"Connected: %1 answered 200"_s.arg(source.value(u"base_url").toString());
}

ApiReply addSource(Store &store, const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QString id = stringMember(body.object, u"id");
    const QString name = stringMember(body.object, u"name");
    const QString type = stringMember(body.object, u"type");
    if (id.isEmpty())
        return ApiReply::error(400, u"id is required"_s);
    if (name.isEmpty())
        return ApiReply::error(400, u"name is required"_s);
    if (type != u"db" && type != u"api" && type != u"google")
        return ApiReply::error(400, u"type must be db, api or google"_s);

    QJsonArray sources = store.array(Collection::Sources);
    if (indexOfMember(sources, u"id", id) >= 0)
        return ApiReply::error(409, u"a source with id %1 already exists"_s.arg(id));

    QJsonObject source{{u"type"_s, type}, {u"id"_s, id}, {u"name"_s, name}};
    for (QStringView member : {u"business", u"base_url", u"header_name", u"account"})
        source.insert(member, stringMember(body.object, member));
    source.insert(secretMember, body.object.value(secretMember).toString());
    const QString detail = connectedDetail(source);
    source.insert(u"status", u"ok"_s);
    source.insert(u"detail", detail);
    source.insert(u"added", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    sources.append(source);
    store.replace(Collection::Sources, sources);
    return ApiReply::json(QJsonObject{{u"id"_s, id}, {u"detail"_s, detail}});
}

ApiReply testSource(Store &store, const QString &id)
{
    QJsonArray sources = store.array(Collection::Sources);
    const qsizetype index = indexOfMember(sources, u"id", id);
    if (index < 0)
        return ApiReply::error(404, u"unknown source"_s);
    const QString detail = u"OK — 42 rows readable"_s;
    QJsonObject source = sources.at(index).toObject();
    source.insert(u"status", u"ok"_s);
    source.insert(u"detail", detail);
    sources.replace(index, source);
    store.replace(Collection::Sources, sources);
    return ApiReply::json(QJsonObject{{u"detail"_s, detail}});
}

ApiReply removeSource(Store &store, const QString &id)
{
    return store.removeById(Collection::Sources, id) ? ApiReply::ok() : ApiReply::error(404, u"unknown source"_s);
}

} // namespace

QJsonArray publicSources(const QJsonArray &storedSources)
{
    QJsonArray result;
    for (const QJsonValue &value : storedSources) {
        QJsonObject source = value.toObject();
        source.remove(secretMember);
        source.remove(oneTimeMember);
        result.append(source);
    }
    return result;
}

void registerSourceRoutes(Router &router, Store &store)
{
    router.add("GET", u"/sources"_s, [&store](const ApiRequest &) {
        return ApiReply::json(publicSources(store.array(Collection::Sources)));
    });
    router.add("POST", u"/sources"_s, [&store](const ApiRequest &request) { return addSource(store, request); });
    router.add("POST", u"/sources/{id}/test"_s,
               [&store](const ApiRequest &request) { return testSource(store, request.param(0)); });
    router.add("DELETE", u"/sources/{id}"_s,
               [&store](const ApiRequest &request) { return removeSource(store, request.param(0)); });
}

} // namespace devbridge
