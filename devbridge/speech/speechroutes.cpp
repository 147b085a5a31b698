#include "router.h"
#include "routes.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// espeak-ng needs a few tens of milliseconds for a sentence. The route runs it to the end
// on the server's thread, which is fine for a development tool; the limit only keeps a
// wedged process from holding the server.
constexpr int synthesisTimeoutMs = 10000;
constexpr qsizetype maxTextChars = 10000;

// espeak-ng writes its WAV as a stream, with placeholder sizes in the RIFF and data
// headers; fill in the real ones so that every player reads the reply as a plain file.
void fixWavSizes(QByteArray &wav)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return;
    qToLittleEndian<quint32>(quint32(wav.size() - 8), wav.data() + 4);
    qsizetype chunk = 12;
    while (chunk + 8 <= wav.size()) {
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + chunk + 4);
        if (wav.mid(chunk, 4) == "data") {
            qToLittleEndian<quint32>(quint32(wav.size() - chunk - 8), wav.data() + chunk + 4);
            return;
        }
        chunk += 8 + qsizetype(size) + (size & 1);
    }
}

ApiReply synthesize(const ApiRequest &request)
{
    const JsonBody body = parseJsonObject(request.body);
    if (body.error)
        return *body.error;
    const QString text = stringMember(body.object, u"text");
    if (text.isEmpty())
        return ApiReply::error(400, u"text is empty"_s);
    if (text.size() > maxTextChars)
        return ApiReply::error(413, u"text is longer than %1 characters"_s.arg(maxTextChars));

    const QString program = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (program.isEmpty())
        return ApiReply::error(503, u"espeak-ng is not installed"_s);

    // The text goes in on standard input: as an argument, a text starting with "-" would
    // be read as an option.
    QProcess espeak;
    espeak.start(program, {u"--stdout"_s, u"-b"_s, u"1"_s, u"--stdin"_s});
    if (!espeak.waitForStarted(synthesisTimeoutMs))
        return ApiReply::error(503, u"espeak-ng could not be started: %1"_s.arg(espeak.errorString()));
    espeak.write(text.toUtf8());
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(synthesisTimeoutMs)) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return ApiReply::error(504, u"espeak-ng did not finish within %1 s"_s.arg(synthesisTimeoutMs / 1000));
    }
    if (espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0) {
        const QString why = QString::fromUtf8(espeak.readAllStandardError()).trimmed();
        return ApiReply::error(500, u"espeak-ng failed: %1"_s.arg(why.isEmpty() ? u"exit code %1"_s.arg(espeak.exitCode()) : why));
    }

    QByteArray wav = espeak.readAllStandardOutput();
    if (!wav.startsWith("RIFF"))
        return ApiReply::error(500, u"espeak-ng produced no audio"_s);
    fixWavSizes(wav);
    ApiReply reply;
    reply.body = wav;
    reply.contentType = "audio/wav";
    return reply;
}

} // namespace

void registerSpeechRoutes(Router &router)
{
    router.add("POST", u"/tts"_s, &synthesize);
}

} // namespace devbridge
