/*
 * Builds HTTP replies as plain values, writes them to a responder, and reads and searches JSON for
 * the route handlers. writeReply() either sends status, headers and body at once or gives the
 * responder away to the reply's stream. A delayed reply passes through it twice: its stream waits
 * on a timer, then calls writeReply() again with whatever the answer function returns.
 */
#include "apitypes.h"

#include <QDateTime>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace devbridge {

ApiReply ApiReply::json(const QJsonValue &value, int status)
{
    ApiReply reply;
    reply.status = status;
    // Anything that is not an array is written as an object, so null or a bare text comes out as
    // {}.
    if (value.isArray())
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::error(int status, const QString &detail)
{
    return json(QJsonObject{{u"detail"_s, detail}}, status);
}

ApiReply ApiReply::ok()
{
    return json(QJsonObject{{u"ok"_s, true}});
}

ApiReply ApiReply::later(int delayMs, std::function<ApiReply()> answer)
{
    ApiReply reply;
    reply.stream = [delayMs, answer = std::move(answer)](QHttpServerResponder &&responder) {
        // A std::function must be copyable and a responder can only be moved, so it is held by
        // shared pointer. With the socket as the timer's context, the callback is dropped if the
        // socket is destroyed first.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        const QPointer<QTcpSocket> socket = held->socket();
        QTimer::singleShot(delayMs, socket, [held, socket, answer] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            writeReply(*held, answer());
        });
    };
    return reply;
}

void writeReply(QHttpServerResponder &responder, const ApiReply &reply)
{
    // A stream takes over completely: status, contentType, headers and body of this reply are
    // ignored.
    if (reply.stream) {
        reply.stream(std::move(responder));
        return;
    }
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

JsonBody parseJsonObject(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return {{}, ApiReply::error(400, u"invalid JSON body: %1 at offset %2"_s
                                             .arg(parseError.errorString())
                                             .arg(parseError.offset))};
    }
    // Valid JSON such as [1] gets past the parser and is refused here.
    if (!document.isObject())
        return {{}, ApiReply::error(400, u"the body must be a JSON object"_s)};
    return {document.object(), std::nullopt};
}

QString stringMember(const QJsonObject &object, QStringView name)
{
    return object.value(name).toString().trimmed();
}

qsizetype indexOfMember(const QJsonArray &array, QStringView member, const QString &value)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i).toObject().value(member).toString() == value)
            return i;
    }
    return -1;
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace devbridge
