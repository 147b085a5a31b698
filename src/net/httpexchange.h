#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "cancelhandle.h"
#include "result.h"

#include <functional>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace kelvo {

/// What came back from one HTTP request.
struct HttpReply {
    int status = 0;           ///< 0 when the request failed before any HTTP status arrived
    QByteArray body;
    QString transportError;   ///< the transport's message when status is 0
    bool cancelled = false;   ///< the request's cancel handle aborted it

    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299; }
    [[nodiscard]] bool transportFailed() const { return status == 0; }
};

enum class Method { Get, Post, Put, Delete };
QByteArray verb(Method method);

/// One request to the Bridge or the Core: method, absolute URL and an optional body.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QString apiKey;
    std::optional<QByteArray> json;    ///< sent with Content-Type application/json
    QHttpMultiPart *multipart = nullptr; ///< taken over by the exchange
    CancelHandlePtr cancel;             ///< optional; cancelling it aborts the request
    std::function<void(qint64 sent, qint64 total)> uploadProgress; ///< optional; bytes of the body sent so far
};

/// Replies larger than this are abandoned with a clear message instead of filling memory.
inline constexpr qint64 kMaxReplyBytes = 64LL * 1024 * 1024;

/// Sends the request with the Bearer key and waits for the whole reply. No time limit,
/// no retry, as every request of this client.
QCoro::Task<HttpReply> exchange(QNetworkAccessManager &network, HttpRequest request);

/// The failure of a reply that was not a success: its cancellation, the transport's own
/// message (marked as a transport failure), or the given text with the status for %1.
Failure replyFailure(const HttpReply &reply, const QString &withStatusPlaceholder);

/// Percent-encodes a value for one path segment as a URI component: everything but ASCII
/// letters, digits and - _ . ! ~ * ' ( ) becomes %XX of its UTF-8 bytes.
QString encodePathSegment(const QString &value);

/// Joins a base URL text and a path exactly (no slash added or removed).
QUrl joinUrl(const QString &base, const QString &path);

} // namespace kelvo
