#pragma once

#include "apitypes.h"

#include <QList>

#include <functional>

namespace devbridge {

/// Splits an encoded path on "/" first and percent-decodes each segment afterwards,
/// so that an encoded "%2F" stays inside its segment. The leading "/" yields no segment.
QStringList decodedSegments(QByteArrayView encodedPath);

/// The route table: patterns of literal segments and {placeholders} that each match
/// exactly one non-empty segment. Answers 404 for an unknown path and 405 for a known
/// path with another method.
class Router
{
public:
    using Handler = std::function<ApiReply(const ApiRequest &)>;

    void add(const QByteArray &method, const QString &pattern, Handler handler);
    [[nodiscard]] ApiReply dispatch(ApiRequest request) const;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Handler handler;
    };
    static bool matches(const QStringList &pattern, const QStringList &segments,
                        QStringList *params);

    QList<Route> m_routes;
};

} // namespace devbridge
