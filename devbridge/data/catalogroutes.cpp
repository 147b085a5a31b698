#include "router.h"
#include "routes.h"
#include "store.h"

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// Installing restarts the Core, which takes a moment.
constexpr int installMs = 1200;
// The one integration whose server turns the demo's keys down, so that a failed install
// can be seen.
constexpr QStringView refusingIntegration = u"slack";

ApiReply markInstalled(Store &store, const QString &name)
{
    if (name == refusingIntegration)
        return ApiReply::error(502, u"%1 rejected the token: invalid_auth (the Core kept running without it)"_s.arg(name));
    QJsonArray catalog = store.array(Collection::Catalog);
    const qsizetype index = indexOfMember(catalog, u"name", name);
    if (index < 0)
        return ApiReply::error(404, u"unknown integration"_s);
    QJsonObject entry = catalog.at(index).toObject();
    entry.insert(u"installed", true);
    catalog.replace(index, entry);
    store.replace(Collection::Catalog, catalog);
    return ApiReply::ok();
}

// Installing checks that every key the integration needs was given. The dev Bridge has
// no Core to hand the keys to, so they are checked and then dropped, never stored.
ApiReply install(Store &store, const ApiRequest &request)
{
    const QJsonArray catalog = store.array(Collection::Catalog);
    const qsizetype index = indexOfMember(catalog, u"name", request.param(0));
    if (index < 0)
        return ApiReply::error(404, u"unknown integration"_s);
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    if (body.object.contains(u"keys") && !body.object.value(u"keys").isObject())
        return ApiReply::error(400, u"keys must be an object"_s);
    const QJsonObject keys = body.object.value(u"keys").toObject();

    const QJsonObject entry = catalog.at(index).toObject();
    for (const QJsonValue &needed : entry.value(u"needs").toArray()) {
        if (stringMember(keys, needed.toString()).isEmpty())
            return ApiReply::error(400, u"missing key %1"_s.arg(needed.toString()));
    }
    const QString name = request.param(0);
    return ApiReply::later(installMs, [&store, name] { return markInstalled(store, name); });
}

ApiReply uninstall(Store &store, const QString &name)
{
    QJsonArray catalog = store.array(Collection::Catalog);
    const qsizetype index = indexOfMember(catalog, u"name", name);
    if (index < 0)
        return ApiReply::error(404, u"unknown integration"_s);
    QJsonObject entry = catalog.at(index).toObject();
    entry.insert(u"installed", false);
    catalog.replace(index, entry);
    store.replace(Collection::Catalog, catalog);
    return ApiReply::ok();
}

// There is no browser flow behind the dev Bridge: a sign-in succeeds at once.
ApiReply login(const Store &store, const QString &name)
{
    const QJsonArray catalog = store.array(Collection::Catalog);
    const qsizetype index = indexOfMember(catalog, u"name", name);
    if (index < 0)
        return ApiReply::error(404, u"unknown integration"_s);
    if (catalog.at(index).toObject().value(u"auth").toString() != u"oauth")
        return ApiReply::error(400, u"%1 does not sign in through OAuth"_s.arg(name));
    return ApiReply::json(QJsonObject{{u"ok"_s, true}, {u"detail"_s, u"Signed in to %1"_s.arg(name)}});
}

} // namespace

void registerCatalogRoutes(Router &router, Store &store)
{
    router.add("GET", u"/mcp"_s, [&store](const ApiRequest &) {
        return ApiReply::json(store.array(Collection::Catalog));
    });
    router.add("POST", u"/mcp/{name}/install"_s, [&store](const ApiRequest &request) {
        return install(store, request);
    });
    router.add("POST", u"/mcp/{name}/login"_s, [&store](const ApiRequest &request) {
        return login(store, request.param(0));
    });
    router.add("DELETE", u"/mcp/{name}"_s, [&store](const ApiRequest &request) {
        return uninstall(store, request.param(0));
    });
}

} // namespace devbridge
