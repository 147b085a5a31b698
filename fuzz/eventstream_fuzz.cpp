// The Core's run events as they arrive: bytes cut into arbitrary pieces go through the
// line reader, and every object through both run readers (conversation and mission).
// The first byte says how many of the following bytes choose the piece sizes.
//
// Beyond "no crash", it checks that the split does not matter: the lines and objects of
// the pieces are those of the whole body, and the cap fails the same way.

#include "fuzzinput.h"
#include "runevents.h"
#include "sselinereader.h"

#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

using namespace kelvo;

namespace {

constexpr qsizetype kMaxLine = 2048; // small, so the fuzzer reaches the cap

struct Reading {
    QList<QByteArray> lines;
    QList<QJsonObject> objects;
    bool failed = false;
};

Reading readAll(const QList<QByteArrayView> &pieces)
{
    Reading reading;
    SseLineReader lines(kMaxLine);
    SseLineReader objects(kMaxLine);
    for (const QByteArrayView piece : pieces) {
        lines.feedLines(piece, [&reading](QByteArrayView line) { reading.lines.append(line.toByteArray()); });
        reading.objects += objects.feed(piece);
    }
    if (lines.failed() != objects.failed()) {
        std::fprintf(stderr, "the two ways of reading disagree on the cap\n");
        std::abort();
    }
    reading.failed = lines.failed();
    return reading;
}

void runThrough(const RunReaderTexts &texts, const QList<QJsonObject> &events)
{
    qsizetype tokens = 0;
    RunCallbacks callbacks;
    callbacks.onToken = [&tokens](const QString &delta) { tokens += delta.size(); };
    callbacks.onApproval = [](const ApprovalRequest &request) {
        if (request.choices.isEmpty() && request.description.isNull())
            (void)request.offersAlways();
    };
    callbacks.onTool = [](const QString &, const QString &phase) {
        if (phase != QLatin1String("started") && phase != QLatin1String("completed"))
            std::abort();
    };
    RunEventReader reader(texts, QStringLiteral("run-fuzz"), callbacks);
    for (const QJsonObject &event : events) {
        if (const std::optional<Result<QString>> ending = reader.handle(event)) {
            (void)ending->message();
            return;
        }
    }
    if (reader.accumulated().size() != tokens)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QByteArrayView seed = input.take(input.byte() % 16);
    const QByteArrayView body = input.rest();

    const Reading whole = readAll({body});
    const Reading split = readAll(fuzz::chunked(body, seed));
    if (whole.failed != split.failed) {
        std::fprintf(stderr, "the cap depends on where the body was cut\n");
        std::abort();
    }
    if (!whole.failed && (whole.lines != split.lines || whole.objects != split.objects)) {
        std::fprintf(stderr, "the lines depend on where the body was cut\n");
        std::abort();
    }
    runThrough(RunReaderTexts::conversation(), split.objects);
    runThrough(RunReaderTexts::mission(), split.objects);
    return 0;
}
