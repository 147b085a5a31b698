/*
 * Finds the route for a request and calls its handler. Patterns are split and decoded by
 * decodedSegments when they are added, then compared with the request's segments one by one.
 * dispatch tries routes in the order they were added and stops at the first whose pattern and
 * method both fit, so where a literal and a placeholder overlap, the one added first wins.
 */
#include "router.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace devbridge {

QStringList decodedSegments(QByteArrayView encodedPath)
{
    QStringList segments;
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> result;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= encodedPath.size(); ++i) {
            if (i == encodedPath.size() || encodedPath.at(i) == '/') {
                result.append(encodedPath.sliced(start, i - start));
                start = i + 1;
            }
        }
        return result;
    }();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Only the first empty part is dropped: "/state/" gives "state" and "", so it does not
        // match the pattern "/state".
        if (i == 0 && parts.at(i).isEmpty())
            continue; // the leading "/"
        segments.append(QUrl::fromPercentEncoding(parts.at(i).toByteArray()));
    }
    return segments;
}

void Router::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.append({method, decodedSegments(pattern.toUtf8()), std::move(handler)});
}

ApiReply Router::dispatch(ApiRequest request) const
{
    QList<QByteArray> allowed;
    for (const Route &route : m_routes) {
        // Fresh for each route, because matches may append values before it fails on a later
        // segment.
        QStringList params;
        if (!matches(route.pattern, request.segments, &params))
            continue;
        if (route.method != request.method) {
            // The path is known under another method, but a later route may still fit, so the
            // search goes on.
            allowed.append(route.method);
            continue;
        }
        request.params = params;
        return route.handler(request);
    }
    if (allowed.isEmpty())
        return ApiReply::error(404, u"not found"_s);
    ApiReply reply = ApiReply::error(405, u"method not allowed"_s);
    reply.headers.append({"Allow", allowed.join(", ")});
    return reply;
}

bool Router::matches(const QStringList &pattern, const QStringList &segments, QStringList *params)
{
    if (pattern.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &expected = pattern.at(i);
        if (expected.startsWith(u'{') && expected.endsWith(u'}')) {
            if (segments.at(i).isEmpty())
                return false;
            params->append(segments.at(i));
        } else if (expected != segments.at(i)) {
            return false;
        }
    }
    return true;
}

} // namespace devbridge
