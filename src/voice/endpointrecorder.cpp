/*
 * Runs one capture from start to finish in a single coroutine. While it is suspended, Qt handlers
 * collect chunks in a shared Listening and a 50 ms ticker feeds the level to an EndpointDetector,
 * which says when to transcribe ahead and when the user is done. The coroutine waits for the ended
 * latch, stops the capture, then waits for the stopped latch, so the last chunk is in before
 * everything is joined. A microphone failure opens both latches, so neither wait can hang on it.
 */
#include "endpointrecorder.h"

#include "latch.h"
#include "monotonicclock.h"
#include "earlytranscript.h"

#include <QTimer>

namespace kelvo {

namespace {

// What the tick, the chunk and the failure handlers share with the waiting coroutine.
struct Listening {
    QList<QByteArray> chunks;
    std::shared_ptr<EarlyTranscript> speculation;
    std::optional<QString> failure;
    Latch ended;   // end point reached or microphone failed
    Latch stopped; // the recorder delivered its last chunk

    [[nodiscard]] QByteArray joined(qsizetype count) const
    {
        QByteArray out;
        for (qsizetype i = 0; i < count && i < chunks.size(); ++i)
            out += chunks[i];
        return out;
    }
};

struct CaptureDeleter {
    void operator()(Capture *capture) const
    {
        // Deletion waits for the event loop; until then no signal may reach the handlers.
        capture->disconnect();
        capture->deleteLater(); // it may be the sender of the signal we resumed from
    }
};

} // namespace

EndpointRecorder::EndpointRecorder(CaptureFactory makeCapture, std::function<double()> clock)
    : m_makeCapture(std::move(makeCapture)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = &monotonicMs;
}

QCoro::Task<Result<EndpointRecorder::Recording>> EndpointRecorder::record(Options options) const
{
    // Copies: the coroutine may outlive this recorder object.
    const std::function<double()> clock = m_clock;
    // An empty factory counts as no microphone. release() moves the capture from the factory's
    // pointer into one with the deferred deleter.
    std::unique_ptr<Capture, CaptureDeleter> capture(m_makeCapture ? m_makeCapture(options.micId).release() : nullptr);
    if (!capture)
        co_return Result<Recording>::failure(QStringLiteral("no microphone"));
    const Result<> started = capture->start();
    if (!started.ok())
        co_return started.error();

    const auto state = std::make_shared<Listening>();
    const QString mediaType = capture->mediaType();
    Capture *source = capture.get();
    // The lambdas hold a raw Listening pointer; its own latches are the context objects, so the
    // connections end with it.
    QObject::connect(source, &Capture::chunkReady, &state->ended, [s = state.get()](const QByteArray &chunk) { s->chunks.append(chunk); });
    QObject::connect(source, &Capture::stopped, &state->stopped, [s = state.get()] { s->stopped.open(); });
    QObject::connect(source, &Capture::failed, &state->ended, [s = state.get()](const QString &message) {
        s->failure = message;
        s->ended.open();
        s->stopped.open();
    });

    EndpointDetector detector({double(options.maxMs), double(options.silenceMs)}, clock(), bool(options.transcribe));
    QTimer ticker;
    ticker.setInterval(tickMs);
    // Captures locals of the coroutine frame by reference. The ticker is declared after them and
    // so is destroyed first.
    QObject::connect(&ticker, &QTimer::timeout, &state->ended, [&, s = state.get()] {
        const double level = source->level();
        if (options.onLevel)
            options.onLevel(level);
        const EndpointDetector::Step step = detector.tick(level, clock(), int(s->chunks.size()));
        // A later pause replaces the earlier speculation. If the detector names 12, exactly the
        // first 12 chunks are sent, and the recording goes on.
        if (step.speculate)
            s->speculation = EarlyTranscript::start(*step.speculate, options.transcribe, s->joined(*step.speculate), mediaType);
        if (step.endpoint) {
            ticker.stop();
            s->ended.open();
        }
    });
    ticker.start();

    co_await state->ended.wait();
    // A failure ends the wait with the ticker still running, and its handler reads the capture
    // through source.
    ticker.stop();
    if (state->failure)
        co_return Result<Recording>::failure(*state->failure);

    if (options.onEndpoint)
        options.onEndpoint();
    const std::shared_ptr<EarlyTranscript> speculation = state->speculation;
    // Counted before the stop: with 14 chunks here and 15 after it, the early transcript is judged
    // against 14, while the blob joins all 15.
    const int chunksAtEndpoint = int(state->chunks.size());

    capture->stop();
    co_await state->stopped.wait();
    // The microphone can also fail between the stop and the last chunk; then nothing recorded is
    // returned.
    if (state->failure)
        co_return Result<Recording>::failure(*state->failure);
    capture.reset(); // releases the microphone

    Recording recording{state->joined(state->chunks.size()), mediaType, std::nullopt};
    // The chunk delivered at the stop is not counted: it holds the end of the pause.
    if (speculation && speculationUsable(speculation->chunks(), chunksAtEndpoint)) {
        // A blank or failed early transcript leaves text unset, which tells the caller to
        // transcribe the blob.
        const QString text = co_await speculation->text();
        if (!text.trimmed().isEmpty())
            recording.text = text;
    }
    co_return recording;
}

} // namespace kelvo
