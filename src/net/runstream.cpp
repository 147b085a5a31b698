#include "runstream.h"

#include "httpexchange.h"
#include "jsonread.h"
#include "replywait.h"
#include "runevents.h"
#include "sselinereader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace kelvo {

namespace {

/// Deletes a reply later unless its manager has already taken it along.
struct ReplyOwner {
    QPointer<QNetworkReply> reply;
    ~ReplyOwner()
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

RunStream::RunStream(QNetworkAccessManager &network, SettingsSource settings)
    : m_network(network), m_settings(std::move(settings))
{
}

HttpRequest RunStream::postRequest(const QString &path, const QJsonObject &body) const
{
    const Settings settings = m_settings();
    HttpRequest request;
    request.method = verb(Method::Post);
    request.url = joinUrl(coreBaseUrl(settings), path);
    request.apiKey = settings.apiKey;
    request.json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

QCoro::Task<Result<QString>> RunStream::streamConversationRun(QList<ConversationMessage> messages,
                                                               RunCallbacks callbacks)
{
    QString input;
    if (!messages.isEmpty())
        input = messages.takeLast().content;
    QJsonArray history;
    for (const ConversationMessage &message : std::as_const(messages)) {
        if (message.role == QLatin1String("system"))
            continue;
        history.append(QJsonObject{{QStringLiteral("role"), message.role},
                                   {QStringLiteral("content"), message.content}});
    }
    co_return co_await runAndRead(RunReaderTexts::conversation(), std::move(input), std::move(history),
                                  std::move(callbacks));
}

QCoro::Task<Result<QString>> RunStream::streamMissionRun(QString input, RunCallbacks callbacks)
{
    co_return co_await runAndRead(RunReaderTexts::mission(), std::move(input), QJsonArray(), std::move(callbacks));
}

QCoro::Task<Result<QString>> RunStream::runAndRead(const RunReaderTexts &texts, QString input,
                                                   QJsonArray history, RunCallbacks callbacks)
{
    if (!callbacks.signal)
        callbacks.signal = makeCancelHandle();
    const QJsonObject body{{QStringLiteral("input"), input},
                           {QStringLiteral("conversation_history"), history}};
    HttpRequest start = postRequest(QStringLiteral("/v1/runs"), body);
    start.cancel = callbacks.signal;
    const HttpReply started = co_await exchange(m_network, std::move(start));
    if (!started.ok())
        co_return replyFailure(started, texts.startFailed);

    const QJsonValue idValue = json::objectOrEmpty(started.body).value(QLatin1String("run_id"));
    const QString runId = (idValue.isString() || idValue.isDouble()) ? runValueText(idValue) : QString();
    if (runId.isEmpty())
        co_return Failure{QStringLiteral("The Core started a run without a run id")};

    if (callbacks.onRun)
        callbacks.onRun(runId);
    if (callbacks.signal->isCancelled())
        co_return Failure::cancellation();
    co_return co_await readEvents(texts, runId, callbacks);
}

QCoro::Task<Result<QString>> RunStream::readEvents(const RunReaderTexts &texts, QString runId,
                                                   const RunCallbacks &callbacks)
{
    const Settings settings = m_settings();
    QNetworkRequest request(joinUrl(coreBaseUrl(settings),
                                    QStringLiteral("/v1/runs/%1/events").arg(encodePathSegment(runId))));
    request.setRawHeader("Authorization", "Bearer " + settings.apiKey.toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    const CancelHandlePtr signal = callbacks.signal;

    QNetworkReply *reply = m_network.get(request);
    const ReplyOwner owner{reply};
    QObject::connect(signal.get(), &CancelHandle::cancelRequested, reply, &QNetworkReply::abort);

    SseLineReader lines;
    RunEventReader events(texts, runId, callbacks);
    bool statusChecked = false;
    for (;;) {
        co_await ReplyWait(reply, ReplyWait::Until::DataOrEnd);
        // A reply deleted unfinished went with its network manager: nobody waits for it.
        if (signal->isCancelled() || !owner.reply)
            co_return Failure::cancellation();

        if (!statusChecked) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid()) {
                const int code = status.toInt();
                if (code < 200 || code > 299)
                    co_return Failure{QStringLiteral("Core events %1").arg(code)};
                statusChecked = true;
            } else if (reply->isFinished()) {
                co_return Failure::transportFailure(reply->errorString());
            }
        }

        for (const QJsonObject &event : lines.feed(reply->readAll())) {
            if (std::optional<Result<QString>> ending = events.handle(event)) {
                reply->abort();
                co_return std::move(*ending);
            }
            // A callback may have abandoned the run; nothing more of it is handled then.
            if (signal->isCancelled())
                co_return Failure::cancellation();
        }

        if (lines.failed()) {
            reply->abort();
            co_return Failure{lines.error()};
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0) {
            if (reply->error() != QNetworkReply::NoError)
                co_return Failure::transportFailure(reply->errorString());
            co_return events.accumulated();
        }
    }
}

QCoro::Task<Result<>> RunStream::postApproval(QString runId, QString choice)
{
    const QJsonObject body{{QStringLiteral("choice"), choice}};
    HttpRequest request = postRequest(QStringLiteral("/v1/runs/%1/approval").arg(encodePathSegment(runId)), body);
    const HttpReply reply = co_await exchange(m_network, std::move(request));
    if (!reply.ok())
        co_return replyFailure(reply, QStringLiteral("Approval failed (%1)"));
    co_return Result<>();
}

QCoro::Task<> RunStream::stopRun(QString runId)
{
    HttpRequest request = postRequest(QStringLiteral("/v1/runs/%1/stop").arg(encodePathSegment(runId)), QJsonObject());
    co_await exchange(m_network, std::move(request)); // whatever happens, the run is the Core's now
}

} // namespace kelvo
