// The development Bridge's routes with whatever body a client sends: every route that
// reads a body (and the test hooks that take JSON) gets the fuzzer's bytes. Each input
// starts from a fresh in-memory store, so a finding replays on its own.
//
// Input: one byte picks the route, the next line is the {placeholder} value, the next
// the Content-Type, the rest is the body.

#include "apitypes.h"
#include "coreruns.h"
#include "devbridge.h"
#include "documentlibrary.h"
#include "faulttable.h"
#include "fuzzinput.h"
#include "router.h"
#include "routes.h"
#include "store.h"
#include "wakesocket.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdlib>
#include <memory>

using namespace devbridge;

namespace {

struct RouteCase {
    const char *method;
    const char *path; // "{}" is replaced by the placeholder line
};

constexpr RouteCase kRoutes[] = {
    {"PUT", "/appconfig"},
    {"POST", "/documents"},
    {"POST", "/rules/remove"},
    {"POST", "/sources"},
    {"POST", "/sources/{}/test"},
    {"DELETE", "/sources/{}"},
    {"POST", "/cron/{}/run"},
    {"POST", "/cron/{}/{}"},
    {"POST", "/goals"},
    {"POST", "/goals/action"},
    {"POST", "/mcp/{}/install"},
    {"POST", "/mcp/{}/login"},
    {"DELETE", "/mcp/{}"},
    {"POST", "/core/v1/runs"},
    {"POST", "/core/v1/runs/{}/approval"},
    {"POST", "/core/v1/runs/{}/stop"},
    {"POST", "/missions"},
    {"PUT", "/missions/{}"},
    {"DELETE", "/missions/{}"},
    {"DELETE", "/specialists/{}"},
    {"DELETE", "/documents/{}"},
    {"GET", "/documents/{}/text"},
    {"GET", "/runs"},
    {"POST", "/_devbridge/faults"},
    {"POST", "/_devbridge/core/script"},
    {"POST", "/_devbridge/core/fail"},
    {"POST", "/_devbridge/wake"},
};
constexpr int kRouteCount = int(sizeof(kRoutes) / sizeof(kRoutes[0]));

QStringList segmentsOf(const QString &path)
{
    QStringList segments = path.split(u'/');
    segments.removeFirst();
    return segments;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Timers and deferred deletes of the runs need an application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvo::fuzz::FuzzInput input(data, size);
    const RouteCase &route = kRoutes[input.byte() % kRouteCount];
    const QString param = QString::fromUtf8(input.line());
    const QByteArray contentType = input.line().toByteArray();

    ApiRequest request;
    request.method = route.method;
    QString path = QString::fromLatin1(route.path);
    path.replace(QStringLiteral("{}"), param);
    request.segments = segmentsOf(path);
    request.headers.insert("content-type", contentType);
    request.body = input.rest().toByteArray();
    // The query some list routes read.
    request.query.setQuery(QString::fromUtf8(request.body.left(64)));

    Store store{QString()};
    QString error;
    if (!store.open(QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC), &error))
        std::abort();
    DocumentLibrary documents(store);
    CoreRuns runs;
    Router router;
    registerDashboardRoutes(router, store);
    registerSourceRoutes(router, store);
    registerWorkRoutes(router, store);
    registerCatalogRoutes(router, store);
    registerKnowledgeRoutes(router, store, documents);
    registerMissionRoutes(router, store);
    registerCoreRunRoutes(router, runs);

    ApiReply reply;
    if (path == QLatin1String("/_devbridge/faults")) {
        FaultTable faults;
        reply = faults.setFromJson(request.body);
    } else if (path.startsWith(QLatin1String("/_devbridge/core/"))) {
        reply = handleCoreControl(runs, request).value_or(ApiReply::error(404, QStringLiteral("not found")));
    } else if (path == QLatin1String("/_devbridge/wake")) {
        WakeSockets sockets([](const QByteArray &) { return false; }, [] { return QStringLiteral("Kelvo"); });
        reply = handleWakeControl(sockets, request).value_or(ApiReply::error(404, QStringLiteral("not found")));
    } else {
        reply = router.dispatch(request);
    }
    if (reply.status < 100 || reply.status > 599)
        std::abort();
    // A refusal always says why, as JSON the client can read.
    if (reply.status >= 400 && !reply.stream && !reply.body.contains("detail"))
        std::abort();
    // Whatever the body, the store can still list everything it holds.
    (void)router.dispatch(ApiRequest{"GET", {QStringLiteral("missions")}, {}, {}, {}, {}});
    (void)router.dispatch(ApiRequest{"GET", {QStringLiteral("sources")}, {}, {}, {}, {}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
