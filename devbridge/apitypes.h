#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
QT_END_NAMESPACE

namespace devbridge {

/// One request as the route handlers see it: the path already split and decoded.
struct ApiRequest {
    QByteArray method;                      // upper-case, e.g. "GET"
    QStringList segments;                   // path segments, each percent-decoded on its own
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QStringList params;                     // the {placeholder} segments, filled by the router

    [[nodiscard]] QString path() const { return u'/' + segments.join(u'/'); }
    [[nodiscard]] QString param(qsizetype index) const { return params.value(index); }
};

/// A complete reply: status, body and its media type. A route whose body is produced
/// over time (the run events) sets `stream` instead: it takes the responder and writes
/// status, headers and body itself, so faults and delays still apply before it.
struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::function<void(QHttpServerResponder &&)> stream;

    static ApiReply json(const QJsonValue &value, int status = 200);
    static ApiReply error(int status, const QString &detail);
    static ApiReply ok(); // {"ok":true}
    /// The reply that `answer` gives once the delay is over, as from a server that takes a
    /// moment; nothing is written when the client has gone by then.
    static ApiReply later(int delayMs, std::function<ApiReply()> answer);
};

/// Writes a reply: its status, headers and body, or hands the responder to its stream.
void writeReply(QHttpServerResponder &responder, const ApiReply &reply);

/// The JSON object in a request body, or the 400 reply that explains why there is none.
struct JsonBody {
    QJsonObject object;
    std::optional<ApiReply> error;
};
JsonBody parseJsonObject(const QByteArray &body);

/// The trimmed string member, or an empty string when it is absent or not a string.
QString stringMember(const QJsonObject &object, QStringView name);

/// Index of the first element of a JSON array of objects whose member equals value, or -1.
qsizetype indexOfMember(const QJsonArray &array, QStringView member, const QString &value);

/// UTC now as ISO-8601 with seconds and "Z", e.g. 2026-12-14T09:30:00Z.
QString isoUtc(const class QDateTime &time);

} // namespace devbridge
