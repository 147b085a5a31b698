/*
 * Answers the HTTP calls that list, add, test and delete a user's sources, without contacting a
 * real server: results are computed from the stored fields and the host name. The handlers that
 * change a source take a copy of the array from the Store, edit it and hand it back through
 * replace or removeById, so a request refused earlier leaves the stored data as it was. Listing
 * goes through publicSources, which strips the secret members from the copies it returns. The
 * route lambdas hold the Store by reference, so it must outlive the Router.
 */
#include "sourceroutes.h"

#include "router.h"
#include "routes.h"
#include "store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// header_value is the credential the Bridge sends to the source: stored, never shown.
// admin_url holds a database admin password: used once to create the read-only role and
// never stored at all.
constexpr QStringView secretMember = u"header_value";
// addSource does not copy this member into the stored object; publicSources removes it as well, so
// a stored file that contains it still does not show it.
constexpr QStringView oneTimeMember = u"admin_url";

// The role the Bridge creates on a database source: read-only, one per source.
QString readOnlyRole(const QString &id)
{
    // Characters other than letters and digits become an underscore, so the id "Shop-DB 2" gives
    // kelvo_ro_shop_db_2.
    QString role = u"kelvo_ro_"_s;
    for (const QChar c : id)
        role += c.isLetterOrNumber() ? c.toLower() : u'_';
    return role;
}

// The dev Bridge reaches no real server: a host of the reserved test domains, or one
// that says so, stands for a server that does not answer.
bool unreachable(const QString &baseUrl)
{
    // A URL without a scheme has no host for QUrl: "shop.example" parses as a path, so it counts
    // as unreachable. Lower-casing first makes the suffix checks ignore case.
    const QString host = QUrl(baseUrl).host().toLower();
    return host.isEmpty() || host.endsWith(u".invalid") || host.endsWith(u".test") || host.contains(u"unreachable");
}

// Both cases are a 502, and the reply is made at once: the 10 s is only part of the message. An
// empty host gets its own text, which quotes the whole input because there is no host to name.
ApiReply unreachableReply(const QString &baseUrl)
{
    const QString host = QUrl(baseUrl).host();
    return ApiReply::error(502, host.isEmpty() ? u"%1 is not a URL the Bridge can reach"_s.arg(baseUrl)
                                               : u"Could not reach %1: connection timed out after 10 s"_s.arg(host));
}

// Reads its values from the source object, so addSource must have filled in the members before
// calling it.
QString connectedDetail(const QJsonObject &source)
{
    const QString type = source.value(u"type").toString();
    if (type == u"db")
        return u"Connected: %1 through the read-only role %2"_s.arg(source.value(u"name").toString(),
                                                                    readOnlyRole(source.value(u"id").toString()));
    if (type == u"google")
        return u"Connected: Google account %1"_s.arg(source.value(u"account").toString());
    return u"Connected: %1 answered 200"_s.arg(source.value(u"base_url").toString());
}

// What a test of a stored source finds, or the 502 of a server that does not answer.
ApiReply testReply(const QJsonObject &source)
{
    const QString type = source.value(u"type").toString();
    const QString id = source.value(u"id").toString();
    if (type == u"db") {
        // The remainder is taken before the cast, so the count stays between 6 and 25, and one id
        // gives the same count on each test within a run.
        const int tables = 6 + int(qHash(id) % 20);
        return ApiReply::json(QJsonObject{
            {u"detail"_s, u"OK — %1 tables readable with the read-only role %2"_s.arg(tables).arg(readOnlyRole(id))}});
    }
    if (type == u"google")
        return ApiReply::json(QJsonObject{
            {u"detail"_s, u"OK — mail and calendar of %1 readable; sending waits for approval"_s.arg(
                              source.value(u"account").toString())}});
    const QString baseUrl = source.value(u"base_url").toString();
    // Only this branch can fail; db and google sources are answered before the host is looked at.
    if (unreachable(baseUrl))
        return unreachableReply(baseUrl);
    // The made-up time lies between 60 and 239 ms and depends on the URL alone.
    return ApiReply::json(QJsonObject{
        {u"detail"_s, u"OK — %1 answered 200 in %2 ms"_s.arg(baseUrl).arg(60 + int(qHash(baseUrl) % 180))}});
}

ApiReply addSource(Store &store, const ApiRequest &request)
{
    // The checks run from the request itself to the stored data: malformed input gives 400, a
    // taken id 409, and a host that does not answer 502. Nothing is stored until they have passed.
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
    // A source is tested before it is kept: one that does not answer is not added.
    const QString baseUrl = stringMember(body.object, u"base_url");
    if (type == u"api" && baseUrl.isEmpty())
        return ApiReply::error(400, u"base_url is required for a website or API"_s);
    if (type == u"api" && unreachable(baseUrl))
        return unreachableReply(baseUrl);

    // The object is built from named members rather than copied from the body, so other members a
    // client sends are not stored.
    QJsonObject source{{u"type"_s, type}, {u"id"_s, id}, {u"name"_s, name}};
    for (QStringView member : {u"business", u"base_url", u"header_name", u"account"})
        source.insert(member, stringMember(body.object, member));
    // A missing or non-string value is stored as an empty string.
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
    QJsonObject source = sources.at(index).toObject();
    // The reply serves twice: its detail text is read back from the JSON body and kept with the
    // source, and the reply itself goes to the client. A failed test is therefore stored too, as
    // status "error".
    const ApiReply reply = testReply(source);
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    source.insert(u"status", reply.status == 200 ? u"ok"_s : u"error"_s);
    source.insert(u"detail", answer.value(u"detail").toString());
    sources.replace(index, source);
    store.replace(Collection::Sources, sources);
    return reply;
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
        // This is a copy, so removing members here leaves the stored source, with its header
        // value, untouched. Removing an absent member does nothing.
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
    // param(0) is the value matched by the {id} placeholder.
    router.add("POST", u"/sources/{id}/test"_s,
               [&store](const ApiRequest &request) { return testSource(store, request.param(0)); });
    router.add("DELETE", u"/sources/{id}"_s,
               [&store](const ApiRequest &request) { return removeSource(store, request.param(0)); });
}

} // namespace devbridge
