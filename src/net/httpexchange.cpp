/*
 * Sends one HTTP request and reduces its outcome to a plain HttpReply, with helpers for building
 * URLs and for turning an unsuccessful reply into a Failure. exchange() suspends until the reply
 * ends; the cancel handle and the size limit both work by aborting it, so the code after the wait
 * sorts out which cause applies. An HTTP error status still yields status and body, left to the
 * caller to judge.
 */
#include "httpexchange.h"

#include "replywait.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>
#include <memory>

namespace kelvo {

QCoro::Task<HttpReply> exchange(QNetworkAccessManager &network, HttpRequest request)
{
    QNetworkRequest req(request.url);
    req.setRawHeader("Authorization", "Bearer " + request.apiKey.toUtf8());
    QByteArray body;
    if (request.json) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        body = *request.json;
    }

    // cancelRequested fires once per handle, so a handle cancelled earlier would never abort a
    // request sent now.
    if (request.cancel && request.cancel->isCancelled()) {
        HttpReply cancelled;
        cancelled.cancelled = true;
        co_return cancelled;
    }

    QNetworkReply *raw = request.multipart
        ? network.sendCustomRequest(req, request.method, request.multipart)
        : network.sendCustomRequest(req, request.method, body);
    // The reply now owns the multipart, which must live until the upload is done.
    if (request.multipart)
        request.multipart->setParent(raw);
    // The manager owns its replies; a QPointer notices when it took this one with it.
    const QPointer<QNetworkReply> reply(raw);
    // Runs on each way out from here, including destruction of the waiting coroutine.
    const std::unique_ptr<void, std::function<void(void *)>> cleanup(raw, [reply](void *) {
        if (reply)
            reply->deleteLater();
    });

    bool tooLarge = false;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &tooLarge](qint64 received, qint64) {
        if (received > kMaxReplyBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    });

    if (request.uploadProgress)
        QObject::connect(raw, &QNetworkReply::uploadProgress, raw, request.uploadProgress);

    if (request.cancel)
        QObject::connect(request.cancel.get(), &CancelHandle::cancelRequested, raw, &QNetworkReply::abort);

    co_await ReplyWait(raw, ReplyWait::Until::End);

    HttpReply result;
    // A reply deleted unfinished went with its network manager: nobody waits for it.
    if ((request.cancel && request.cancel->isCancelled()) || !reply) {
        result.cancelled = true;
        co_return result;
    }
    // Checked before the status, which has already arrived with the headers by the time the body
    // grows too large.
    if (tooLarge) {
        result.transportError = QStringLiteral("reply larger than %1 MiB").arg(kMaxReplyBytes / (1024 * 1024));
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.transportError = reply->errorString();
        co_return result;
    }
    result.status = status.toInt();
    result.body = reply->readAll();
    co_return result;
}

Failure replyFailure(const HttpReply &reply, const QString &withStatusPlaceholder)
{
    // A cancelled reply also has status 0, so it must be ruled out before the transport check.
    if (reply.cancelled)
        return Failure::cancellation();
    if (reply.transportFailed())
        return Failure::transportFailure(reply.transportError);
    return Failure{withStatusPlaceholder.arg(reply.status)};
}

QByteArray verb(Method method)
{
    switch (method) {
    case Method::Post:
        return QByteArrayLiteral("POST");
    case Method::Put:
        return QByteArrayLiteral("PUT");
    case Method::Delete:
        return QByteArrayLiteral("DELETE");
    case Method::Get:
        break;
    }
    return QByteArrayLiteral("GET");
}

QString encodePathSegment(const QString &value)
{
    // A slash is encoded too, so "a/b c" stays one segment: "a%2Fb%20c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!*'()")));
}

QUrl joinUrl(const QString &base, const QString &path)
{
    return QUrl(base + path, QUrl::TolerantMode);
}

} // namespace kelvo
