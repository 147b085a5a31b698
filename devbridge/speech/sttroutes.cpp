/*
 * Answers an uploaded recording with the text spoken in it. transcribe() checks the form and,
 * unless a forced transcript is set, gives the WebM bytes to onWorker(), whose job decodes and
 * recognises them in the pool; the reply is then written on the thread that made the pool.
 * handleSttControl() sets or clears the forced transcript, which takes effect on uploads only when
 * both are given the same hooks object.
 */
#include "multipart.h"
#include "recognitionpool.h"
#include "router.h"
#include "routes.h"
#include "speechrecognizer.h"
#include "webmopusreader.h"

#include <QJsonObject>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// pocketsphinx models speech at 16 kHz; Opus decodes straight to it.
constexpr int recognitionRate = 16000;
// A spoken request is seconds long; a minute is far beyond anything the client records.
constexpr qsizetype maxSeconds = 120;

// Either sign is enough: a part with a generic content type still passes when its file name ends
// in .webm.
bool isWebm(const FormPart &part)
{
    return part.contentType.toLower().contains("webm")
        || (part.fileName && part.fileName->endsWith(u".webm"_s, Qt::CaseInsensitive));
}

// Decoding and recognising take the time of the speech itself or more: they run on a
// worker, so the server goes on answering meanwhile.
ApiReply recognize(const QByteArray &webm, SpeechRecognizer &recognizer)
{
    const DecodedAudio decoded = decodeWebmOpus(webm, recognitionRate);
    if (!decoded.ok())
        return ApiReply::error(422, decoded.error);
    // The limit is 120 × 16000 = 1,920,000 samples, counted after decoding; exactly that many
    // still pass.
    if (qsizetype(decoded.samples.size()) > maxSeconds * recognitionRate)
        return ApiReply::error(413, u"the recording is longer than %1 s"_s.arg(maxSeconds));
    const SpeechRecognizer::Outcome heard = recognizer.recognize(decoded.samples);
    if (!heard.error.isEmpty())
        return ApiReply::error(503, heard.error);
    return ApiReply::json(QJsonObject{{u"text"_s, heard.text}});
}

ApiReply onWorker(RecognitionPool &pool, QByteArray webm)
{
    ApiReply reply;
    reply.stream = [&pool, webm = std::move(webm)](QHttpServerResponder &&responder) {
        // The responder can only be moved, but a std::function must be copyable, so both it and
        // the answer are held through shared pointers.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        const QPointer<QTcpSocket> socket = held->socket();
        // The worker fills this before done reads it on the pool's home thread; the two never
        // touch it at the same time, so it needs no lock.
        auto answer = std::make_shared<ApiReply>();
        pool.submit(
            [webm, answer](SpeechRecognizer *recognizer) {
                *answer = recognizer ? recognize(webm, *recognizer)
                                     : ApiReply::error(503, u"no speech recognizer"_s);
            },
            [held, socket, answer] {
                // The client may have hung up during recognition. The QPointer turns null when the
                // socket is destroyed, and the answer is then dropped.
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    writeReply(*held, *answer);
            });
    };
    return reply;
}

ApiReply transcribe(const SpeechToTextHooks &hooks, RecognitionPool &pool, const ApiRequest &request)
{
    QString error;
    const auto parts = parseFormData(request.headers.value("content-type"), request.body, &error);
    if (!parts)
        return ApiReply::error(400, error);
    const auto audio = std::find_if(parts->cbegin(), parts->cend(), [](const FormPart &p) { return p.name == "audio"; });
    if (audio == parts->cend())
        return ApiReply::error(400, u"the form has no \"audio\" field"_s);
    // This comes after the check for the field but before the checks of its content, so a test may
    // send an empty or non-WebM recording and still get its transcript.
    if (hooks.forcedTranscript)
        return ApiReply::json(QJsonObject{{u"text"_s, *hooks.forcedTranscript}});
    if (audio->data.isEmpty())
        return ApiReply::error(400, u"the recording is empty"_s);
    if (!isWebm(*audio))
        return ApiReply::error(415, u"only audio/webm with Opus is understood here"_s);

    return onWorker(pool, audio->data);
}

} // namespace

void registerSttRoutes(Router &router, const SpeechToTextHooks &hooks, RecognitionPool &pool)
{
    // Both are captured by reference and must outlive the route; a transcript forced later
    // therefore reaches the next request.
    router.add("POST", u"/stt"_s,
               [&hooks, &pool](const ApiRequest &request) { return transcribe(hooks, pool, request); });
}

std::optional<ApiReply> handleSttControl(SpeechToTextHooks &hooks, const ApiRequest &request)
{
    if (request.path() != u"/_devbridge/stt")
        return std::nullopt;
    if (request.method == "DELETE") {
        hooks.forcedTranscript.reset();
        return ApiReply::ok();
    }
    if (request.method != "POST")
        return ApiReply::error(405, u"method not allowed"_s);
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QJsonValue text = body.object.value(u"text"_s);
    if (!text.isString())
        return ApiReply::error(400, u"text must be a string"_s);
    // An empty string is also a forced transcript: the optional is then set, and only DELETE
    // brings recognition back.
    hooks.forcedTranscript = text.toString();
    return ApiReply::ok();
}

} // namespace devbridge
