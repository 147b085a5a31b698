// The Core run API under /core: start a run, read its events, answer its approval, stop
// it; and the /_devbridge/core control routes that script what the next runs do.

#include "apitypes.h"
#include "corerun.h"
#include "coreruns.h"
#include "router.h"
#include "routes.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

ApiReply unknownRun(const QString &id)
{
    return ApiReply::error(404, u"no run with id %1"_s.arg(id));
}

// The history as the client sends it: a list of {role, content}, nothing else.
std::optional<ApiReply> checkHistory(const QJsonValue &history)
{
    if (history.isUndefined())
        return std::nullopt; // no history is an empty history
    // An explicit null is not the same as a missing member, so it is refused here.
    if (!history.isArray())
        return ApiReply::error(400, u"conversation_history must be a list of {role, content}"_s);
    const QJsonArray messages = history.toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QJsonObject message = messages.at(i).toObject();
        const QString role = message.value(u"role").toString();
        // Values of the wrong type read as empty text, so a numeric role fails the comparison too.
        // The index in the message counts from 0: a bad second entry is reported as
        // conversation_history[1].
        if (!messages.at(i).isObject() || !message.value(u"content").isString()
            || (role != u"user" && role != u"assistant" && role != u"system")) {
            return ApiReply::error(400, u"conversation_history[%1] must be {role: \"user\" or \"assistant\", "
                                        "content: text}"_s.arg(i));
        }
    }
    return std::nullopt;
}

// A request body that must be a JSON object; an empty body counts as {}.
JsonBody objectOrEmpty(const QByteArray &body)
{
    // The default JsonBody holds an empty object and no error, which callers read as success.
    if (body.trimmed().isEmpty())
        return {};
    return parseJsonObject(body);
}

// Everything is checked before create() is called, so a refused request leaves no run behind.
ApiReply startRun(CoreRuns &runs, const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QJsonValue input = body.object.value(u"input");
    if (!input.isString())
        return ApiReply::error(400, u"input must be a text"_s);
    const QJsonValue history = body.object.value(u"conversation_history");
    if (const std::optional<ApiReply> error = checkHistory(history))
        return *error;
    // A missing history turns into an empty array here, so create() gets an array in either case.
    return ApiReply::json(QJsonObject{{u"run_id"_s, runs.create(input.toString(), history.toArray())}});
}

ApiReply openEvents(CoreRuns &runs, const ApiRequest &request)
{
    CoreRun *run = runs.find(request.param(0));
    if (!run)
        return unknownRun(request.param(0));
    // The events of a run can be read once. This check answers a late reader with 409 straight
    // away; the stream below repeats it for the time when the reply is really written.
    if (run->wasRead())
        return ApiReply::error(409, u"the events of run %1 have already been read"_s.arg(run->id()));
    ApiReply reply;
    // The run could be forgotten between now and the call, should the reply be delayed.
    reply.stream = [run = QPointer<CoreRun>(run)](QHttpServerResponder &&responder) {
        // Two readers can both pass the check above while their replies are delayed. The run is
        // therefore looked at again here, and a reader who finds it gone or already read gets 410
        // instead of events.
        if (run && !run->wasRead())
            run->attach(std::move(responder));
        else
            responder.write(QJsonDocument(QJsonObject{{u"detail"_s, u"the run has ended meanwhile"_s}}),
                            QHttpServerResponder::StatusCode::Gone);
    };
    return reply;
}

// The checks go from the run to the body to the run's state: 404 for an unknown id, 400 for a bad
// body or choice, and 409 only for a well-formed answer that nobody is waiting for.
ApiReply answerApproval(CoreRuns &runs, const ApiRequest &request)
{
    CoreRun *run = runs.find(request.param(0));
    if (!run)
        return unknownRun(request.param(0));
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QString choice = body.object.value(u"choice").toString();
    if (choice != u"once" && choice != u"always" && choice != u"deny")
        return ApiReply::error(400, u"choice must be \"once\", \"always\" or \"deny\""_s);
    // answer() both delivers the choice and reports whether the run was waiting, so no separate
    // check comes before it.
    if (run->answer(choice) == CoreRun::Answer::NotWaiting)
        return ApiReply::error(409, u"run %1 is not waiting for an approval"_s.arg(run->id()));
    return ApiReply::ok();
}

ApiReply stopRun(CoreRuns &runs, const ApiRequest &request)
{
    CoreRun *run = runs.find(request.param(0));
    if (!run)
        return unknownRun(request.param(0));
    // The members of the body are not used, but a body that is neither empty nor a JSON object is
    // refused before the run is stopped.
    if (const JsonBody body = objectOrEmpty(request.body); body.error)
        return *body.error;
    run->stop(); // stopping a run that is over changes nothing and is no error
    return ApiReply::ok();
}

// {"chunks": ["text", ...]} or {"chunks_base64": ["...", ...]}, "delay_ms", "drop"
ApiReply queueScriptFromJson(CoreRuns &runs, const QByteArray &json)
{
    // The stream is put together locally and queued only at the end, so an error in any field,
    // even the last, queues nothing.
    const JsonBody body = parseJsonObject(json);
    if (body.error)
        return *body.error;
    const QJsonObject &fields = body.object;
    // When both lists are given, chunks_base64 wins and chunks is not looked at. An empty list is
    // accepted and gives a stream without chunks.
    const bool base64 = fields.contains(u"chunks_base64");
    const QJsonValue list = fields.value(base64 ? u"chunks_base64" : u"chunks");
    if (!list.isArray())
        return ApiReply::error(400, u"chunks (texts) or chunks_base64 (base64 texts) must be a list"_s);

    ScriptedStream stream;
    for (const QJsonValue &chunk : list.toArray()) {
        if (!chunk.isString())
            return ApiReply::error(400, u"every chunk must be a text"_s);
        // Texts become UTF-8, so a chunk made this way holds whole characters. Base64 can hold any
        // bytes, for example C3 in one chunk and A9 in the next, which splits one two-byte
        // character over two chunks.
        if (!base64) {
            stream.chunks.append(chunk.toString().toUtf8());
            continue;
        }
        // Without the abort option, characters outside the alphabet would be skipped and a damaged
        // chunk would pass as different bytes.
        const auto decoded = QByteArray::fromBase64Encoding(chunk.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return ApiReply::error(400, u"chunks_base64 holds a chunk that is not base64"_s);
        stream.chunks.append(*decoded);
    }
    const QJsonValue delay = fields.value(u"delay_ms");
    if (!delay.isUndefined() && (!delay.isDouble() || delay.toDouble() < 0 || delay.toDouble() > 60'000))
        return ApiReply::error(400, u"delay_ms must be a number from 0 to 60000"_s);
    stream.delayMs = delay.toInt(0);
    const QJsonValue drop = fields.value(u"drop");
    if (!drop.isUndefined() && !drop.isBool())
        return ApiReply::error(400, u"drop must be true or false"_s);
    stream.dropConnection = drop.toBool(false);

    runs.queueScriptedStream(stream);
    return ApiReply::ok();
}

// Only the type of error is checked, so an empty text is passed on as well.
ApiReply failFromJson(CoreRuns &runs, const QByteArray &json)
{
    const JsonBody body = parseJsonObject(json);
    if (body.error)
        return *body.error;
    const QJsonValue error = body.object.value(u"error");
    if (!error.isString())
        return ApiReply::error(400, u"error must be a text"_s);
    runs.failNextRun(error.toString());
    return ApiReply::ok();
}

} // namespace

// The handlers keep a reference to runs, so it must outlive the router. The {id} segment reaches
// them as param(0).
void registerCoreRunRoutes(Router &router, CoreRuns &runs)
{
    router.add("POST", u"/core/v1/runs"_s, [&runs](const ApiRequest &request) { return startRun(runs, request); });
    router.add("GET", u"/core/v1/runs/{id}/events"_s,
               [&runs](const ApiRequest &request) { return openEvents(runs, request); });
    router.add("POST", u"/core/v1/runs/{id}/approval"_s,
               [&runs](const ApiRequest &request) { return answerApproval(runs, request); });
    router.add("POST", u"/core/v1/runs/{id}/stop"_s,
               [&runs](const ApiRequest &request) { return stopRun(runs, request); });
}

// An empty result means that the path is not one of these two, and the caller may try elsewhere. A
// known path with another method is answered here with 405, so GET on the script path does not
// fall through.
std::optional<ApiReply> handleCoreControl(CoreRuns &runs, const ApiRequest &request)
{
    const QString path = request.path();
    if (path == u"/_devbridge/core/script") {
        if (request.method == "POST")
            return queueScriptFromJson(runs, request.body);
        if (request.method == "DELETE") {
            runs.clearScripts();
            return ApiReply::ok();
        }
        return ApiReply::error(405, u"method not allowed"_s);
    }
    if (path == u"/_devbridge/core/fail") {
        if (request.method == "POST")
            return failFromJson(runs, request.body);
        return ApiReply::error(405, u"method not allowed"_s);
    }
    return std::nullopt;
}

} // namespace devbridge
