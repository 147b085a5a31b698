/*
 * Turns one GET of the Core's model list into a ConnectionStatus. Failures are sorted from
 * transport to HTTP status to JSON, and the first one found supplies the detail text.
 */
#include "coreprobe.h"

#include "httpexchange.h"
#include "jsonread.h"

namespace kelvo {

QCoro::Task<ConnectionStatus> probeCore(QNetworkAccessManager &network, Settings settings)
{
    HttpRequest request;
    request.url = joinUrl(coreBaseUrl(settings), QStringLiteral("/v1/models"));
    request.apiKey = settings.apiKey;
    const HttpReply reply = co_await exchange(network, std::move(request));

    // Tested before ok(), since status 0 would otherwise be shown as "HTTP 0".
    if (reply.transportFailed())
        co_return ConnectionStatus{false, reply.transportError};
    if (!reply.ok())
        co_return ConnectionStatus{false, QStringLiteral("HTTP %1").arg(reply.status)};

    const auto parsed = json::parse(reply.body);
    if (!parsed.error.isEmpty())
        co_return ConnectionStatus{false, parsed.error};

    QStringList ids;
    // Entries without a string id are skipped and a missing list counts as empty; the probe still
    // succeeds.
    for (const auto &model : json::array(json::object(parsed.value).value(QLatin1String("data")))) {
        if (const auto id = json::string(json::object(model).value(QLatin1String("id"))))
            ids.append(*id);
    }
    const QString joined = ids.join(QStringLiteral(", "));
    co_return ConnectionStatus{true, joined.isEmpty() ? QStringLiteral("verbonden") : joined};
}

} // namespace kelvo
