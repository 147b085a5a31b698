#include "demodata.h"
#include "router.h"
#include "routes.h"
#include "sourceroutes.h"
#include "store.h"

using namespace Qt::StringLiterals;

namespace devbridge {

void registerDashboardRoutes(Router &router, Store &store)
{
    router.add("GET", u"/core/v1/models"_s, [](const ApiRequest &) { return ApiReply::json(coreModels()); });

    router.add("GET", u"/appconfig"_s, [&store](const ApiRequest &) {
        return ApiReply::json(store.object(Collection::AppConfig));
    });
    // The client sends the whole document back with its changes merged in, so members
    // it does not know survive; the Bridge simply keeps what it gets.
    router.add("PUT", u"/appconfig"_s, [&store](const ApiRequest &request) {
        const JsonBody body = parseJsonObject(request.body);
        if (body.error)
            return *body.error;
        store.replace(Collection::AppConfig, body.object);
        return ApiReply::ok();
    });

    // Everything in the snapshot is computed per request, so ?refresh=1 needs no extra work.
    router.add("GET", u"/state"_s, [&store](const ApiRequest &) {
        return ApiReply::json(stateSnapshot(QDateTime::currentDateTimeUtc(),
                                            publicSources(store.array(Collection::Sources))));
    });

    router.add("GET", u"/runs"_s, [](const ApiRequest &request) {
        int days = 7;
        if (request.query.hasQueryItem(u"days"_s)) {
            bool ok = false;
            days = request.query.queryItemValue(u"days"_s).toInt(&ok);
            if (!ok || days < 1 || days > 366)
                return ApiReply::error(400, u"days must be a whole number from 1 to 366"_s);
        }
        return ApiReply::json(runHistory(QDateTime::currentDateTimeUtc(), days));
    });

    router.add("GET", u"/memories"_s, [](const ApiRequest &) {
        return ApiReply::json(memoryItems(QDateTime::currentDateTimeUtc()));
    });
}

} // namespace devbridge
