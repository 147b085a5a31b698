// How much of a spoken reply's echo is left in what the wake stream sends, with the
// speaker's output looped back into the microphone by the sound server. For each loopback
// latency: a four-sentence reply is spoken through the speech queue and heard on the
// virtual microphone; the microphone's raw signal (the reply, looped back at unit gain)
// is compared with what leaves the echo canceller, over the whole reply and per half
// second: for the first reply after the wake stream opened, and for the one after it.
// Then the user says the wake phrase alone (does the development Bridge hear it at all?),
// and once more over the reply spoken again: the loss of the user's speech, and whether
// the Bridge heard the wake phrase. The Bridge runs in a process of its own, as it does
// beside the application, so that its speech recognition holds up nothing here.
//
// Needs a PulseAudio server with the null devices of scripts/test (vsink, the default
// output; micfeed; vmic, the default input, reading micfeed), pactl, paplay, espeak-ng.
// bench/echo_bench.sh starts such a server of its own and runs this inside it.
//
//     echo_bench [--stall ms] [--trace] [latency_ms ...]          (default: 10 30 80 150)
//
// --stall holds the main thread up for that long five times a second, as a window busy
// drawing does: the output and the microphone must not lose their timing to it.
// --trace writes, four times a second, the echo delay the canceller's far end follows,
// the delay estimate and its match, and how far the far end reaches past now.

#include "assistantstatus.h"
#include "audio/blocksource.h"
#include "audio/clipdecoder.h"
#include "audio/echocanceller.h"
#include "audio/farendreference.h"
#include "audio/microphone.h"
#include "audio/speechbandfilter.h"
#include "audio/wakeaudiopipeline.h"
#include "bridgeprocess.h"
#include "levelmeter.h"
#include "monotonicclock.h"
#include "speechqueue.h"
#include "statusline.h"
#include "wakespotter.h"
#include "wakestream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace kelvo;

namespace {

const QStringList replySentences = {
    QStringLiteral("Revenue today is twelve thousand four hundred euros, up three percent on last week."),
    QStringLiteral("Two invoices are overdue, and Mila asked for the quarterly report by Friday."),
    QStringLiteral("Your calendar has four meetings, the first at half past nine with the design team."),
    QStringLiteral("I also drafted the reply to the supplier; it waits for your approval in the inbox."),
};
const QString wakePhrase = QStringLiteral("Hey Kelvo, stop");
constexpr int frameMs = 10;

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "echo_bench: %s\n", qPrintable(message));
    std::exit(1);
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(u' '),
                                                     QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QByteArray espeak(const QString &text)
{
    QProcess process;
    process.start(QStringLiteral("espeak-ng"), {QStringLiteral("--stdout"), text});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        fail(QStringLiteral("espeak-ng is needed (scripts/setup installs it)"));
    return process.readAllStandardOutput();
}

void waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(10);
    if (!done())
        loop.exec();
}

void waitMs(int ms)
{
    waitFor([] { return false; }, ms);
}

/// The wake microphone as the application builds it, with its raw samples kept as well.
class RecordingMicrophone : public BlockSource {
public:
    RecordingMicrophone(std::shared_ptr<const PlayedAudio> played)
    {
        if (!m_microphone.open({}, rate).ok())
            fail(QStringLiteral("the virtual microphone (vmic) could not be opened at %1 Hz").arg(rate));
        Result<std::unique_ptr<EchoCanceller>> canceller = EchoCanceller::create(rate);
        if (!canceller.ok())
            fail(canceller.message());
        m_pipeline = std::make_unique<WakeAudioPipeline>(std::move(canceller).value(), rate, std::move(played),
                                                         [this](const QList<float> &block) {
                                                             processed.insert(processed.end(), block.begin(), block.end());
                                                             emit blockReady(block);
                                                         });
        connect(&m_microphone, &Microphone::samplesReady, this, [this](const QList<float> &samples) {
            raw.insert(raw.end(), samples.begin(), samples.end());
            m_pipeline->push(samples, monotonicMs());
        });
    }
    [[nodiscard]] int sampleRate() const override { return rate; }
    [[nodiscard]] const WakeAudioPipeline &pipeline() const { return *m_pipeline; }

    /// Marks where a measurement starts. Both recordings hold everything since the
    /// microphone opened, so that sample i of one is sample i of the other.
    void startRecording() { mark = raw.size(); }

    static constexpr int rate = 48000;
    size_t mark = 0;
    std::vector<float> raw;       // what the microphone heard
    std::vector<float> processed; // what the wake stream sends (before the 16 kHz pick)

private:
    Microphone m_microphone;
    std::unique_ptr<WakeAudioPipeline> m_pipeline;
};

std::vector<double> frameEnergies(const std::vector<float> &signal, size_t from, size_t count)
{
    const size_t frame = size_t(RecordingMicrophone::rate * frameMs / 1000);
    std::vector<double> energies;
    for (size_t start = from; start + frame <= std::min(signal.size(), from + count); start += frame) {
        double sum = 0;
        for (size_t i = start; i < start + frame; ++i)
            sum += double(signal[i]) * signal[i];
        energies.push_back(sum);
    }
    return energies;
}

double energyOf(const std::vector<float> &signal, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < std::min(to, signal.size()); ++i)
        sum += double(signal[i]) * signal[i];
    return sum;
}

double decibels(double ratio)
{
    return 10 * std::log10(std::max(ratio, 1e-12));
}

struct EchoFigures {
    double wholeDb = 0;
    double worstHalfSecondDb = 0;
    double firstSecondDb = 0;
};

/// Echo reduction over the reply: from the first to the last frame in which the reply was
/// heard, and per half second after its first second (half seconds of pause between
/// sentences, quieter than a hundredth of the average, say nothing and are left out).
EchoFigures echoFigures(const RecordingMicrophone &mic)
{
    const size_t count = std::min(mic.raw.size(), mic.processed.size()) - mic.mark;
    const std::vector<double> in = frameEnergies(mic.raw, mic.mark, count);
    const std::vector<double> out = frameEnergies(mic.processed, mic.mark, count);
    const double loud = *std::max_element(in.begin(), in.end());
    size_t first = in.size(), last = 0;
    for (size_t f = 0; f < in.size(); ++f) {
        if (in[f] > loud * 1e-5) {
            first = std::min(first, f);
            last = f;
        }
    }
    if (loud <= 0 || last <= first)
        fail(QStringLiteral("the reply was not heard on the microphone: is the loopback loaded?"));
    auto sum = [](const std::vector<double> &e, size_t a, size_t b) {
        double s = 0;
        for (size_t f = a; f < std::min(b, e.size()); ++f)
            s += e[f];
        return s;
    };
    EchoFigures figures;
    figures.wholeDb = decibels(sum(in, first, last + 1) / sum(out, first, last + 1));
    const size_t second = 1000 / frameMs, half = 500 / frameMs;
    figures.firstSecondDb = decibels(sum(in, first, first + second) / sum(out, first, first + second));
    const double average = sum(in, first, last + 1) / double(last + 1 - first) * double(half);
    figures.worstHalfSecondDb = 1e9;
    for (size_t f = first + second; f + half <= last + 1; f += half) {
        const double played = sum(in, f, f + half);
        if (played < average / 100)
            continue;
        figures.worstHalfSecondDb = std::min(figures.worstHalfSecondDb, decibels(played / sum(out, f, f + half)));
    }
    return figures;
}

/// The wake stream's 16 kHz samples from 48 kHz ones, picked as it picks them. What left
/// the pipeline is band-limited already; a signal that did not pass it (the raw
/// microphone, the clean phrase) is filtered as the pipeline filters.
std::vector<std::int16_t> wakeSamples(const std::vector<float> &signal, size_t from, size_t to, bool bandLimited)
{
    std::vector<float> part(signal.begin() + std::ptrdiff_t(std::min(from, signal.size())),
                            signal.begin() + std::ptrdiff_t(std::min(to, signal.size())));
    if (!bandLimited)
        SpeechBandFilter(RecordingMicrophone::rate).process(part);
    std::vector<std::int16_t> out;
    for (size_t i = 0; i < part.size(); i += 3) {
        const float s = std::clamp(part[i], -1.0f, 1.0f);
        out.push_back(std::int16_t(s < 0 ? s * 32768 : s * 32767));
    }
    return out;
}

/// What the development Bridge makes of a recording of the wake stream, apart from the
/// timing of a live stream: how many utterances, and the margin by which the clearest
/// detection of the wake phrase passed (0 just, 1 clearly), or "-" when none holds it.
QString spotWakePhrase(const std::vector<std::int16_t> &stream)
{
    qsizetype utterances = 0;
    const auto heard = devbridge::WakeSpotter::instance().findInRecording(stream, QStringLiteral("Kelvo"), &utterances);
    return QStringLiteral("%1 utt., %2").arg(utterances).arg(heard ? QString::number(heard->margin, 'f', 2) : QStringLiteral("-"));
}

struct Session {
    std::shared_ptr<const PlayedAudio> played;
    RecordingMicrophone *microphone = nullptr;
    std::unique_ptr<WakeStream> stream;
    QStringList wakes;
    QString status;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> latencies;
    int stallMs = 0;
    bool trace = false;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--stall") && i + 1 < arguments.size())
            stallMs = arguments[++i].toInt();
        else if (arguments[i] == QStringLiteral("--trace"))
            trace = true;
        else
            latencies << arguments[i].toInt();
    }
    if (latencies.isEmpty())
        latencies = {10, 30, 80, 150};
    QTimer stalls;
    stalls.setInterval(200);
    QObject::connect(&stalls, &QTimer::timeout, [stallMs] { QThread::msleep(stallMs); });
    if (stallMs > 0) {
        stalls.start();
        std::printf("The main thread is held up %d ms every 200 ms.\n", stallMs);
    }

    const QString sinks = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    if (!sinks.contains(QStringLiteral("vsink")) || !sinks.contains(QStringLiteral("micfeed")))
        fail(QStringLiteral("the null sinks vsink and micfeed are missing: run bench/echo_bench.sh"));

    QList<QByteArray> clips;
    for (const QString &sentence : replySentences)
        clips << espeak(sentence);
    QTemporaryDir scratch;
    const QString wakeFile = scratch.filePath(QStringLiteral("wake.wav"));
    const QByteArray wakeBytes = espeak(wakePhrase);
    {
        QFile file(wakeFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(wakeBytes) != wakeBytes.size())
            fail(QStringLiteral("cannot write %1").arg(wakeFile));
    }
    const std::optional<DecodedClip> wakeClip = decodeClip(wakeBytes);
    std::vector<float> wakeAtMicRate(size_t(wakeClip->durationMs() * RecordingMicrophone::rate / 1000));
    farEndFrame(wakeAtMicRate, RecordingMicrophone::rate, *wakeClip, wakeClip->durationMs());

    BridgeProcess bridge(QStringLiteral("bench-key"));
    if (!bridge.start(scratch.filePath(QStringLiteral("bridge"))))
        fail(QStringLiteral("the development Bridge did not start (%1)").arg(QStringLiteral(KELVO_DEVBRIDGE_BINARY)));

    AssistantStatus assistant;
    StatusLine statusLine;
    LevelMeter meter;
    SpeechQueue queue(assistant, statusLine, meter, [] { return true; },
                      [&](QString text) -> QCoro::Task<Result<QByteArray>> {
                          co_return Result<QByteArray>(clips.value(replySentences.indexOf(text)));
                      });

    auto speakReply = [&] {
        for (const QString &sentence : replySentences)
            queue.enqueue(sentence);
        waitFor([&] { return !queue.playing(); }, 60000);
        waitMs(800); // the echo's tail
    };

    {
        // The clean phrase, picked as the wake stream picks, with quiet either side: the
        // best the spotter does with this voice.
        std::vector<float> clean(wakeAtMicRate);
        clean.resize(clean.size() + RecordingMicrophone::rate / 2, 0.0f);
        clean.insert(clean.begin(), RecordingMicrophone::rate / 2, 0.0f);
        std::printf("The wake phrase alone, offline: %s\n", qPrintable(spotWakePhrase(wakeSamples(clean, 0, clean.size(), false))));
    }
    std::printf("Echo below what was played, first reply / later replies\n");
    std::printf("loopback  delay found    whole reply     worst 1/2 s    first second  near speech  wake phrase\n");
    for (const int latency : latencies) {
        const QString module = run(QStringLiteral("pactl"),
                                   {QStringLiteral("load-module"), QStringLiteral("module-loopback"),
                                    QStringLiteral("source=vsink.monitor"), QStringLiteral("sink=micfeed"),
                                    QStringLiteral("latency_msec=%1").arg(latency)});
        Settings settings;
        settings.bridgeUrl = bridge.url();
        settings.apiKey = bridge.key();
        Session session;
        session.played = queue.playedAudio();
        WakeStream::Callbacks callbacks{[&](const QString &command) { session.wakes << command; },
                                        [&](const QString &status) { session.status = status; }, {}};
        Result<std::unique_ptr<WakeStream>> started = WakeStream::start(
            settings, callbacks, [&](const QString &) -> Result<std::unique_ptr<BlockSource>> {
                auto microphone = std::make_unique<RecordingMicrophone>(session.played);
                session.microphone = microphone.get();
                return std::unique_ptr<BlockSource>(std::move(microphone));
            });
        if (!started.ok())
            fail(started.message());
        session.stream = std::move(started).value();
        waitFor([&] { return session.status == QStringLiteral("listening for wake word"); }, 10000);
        QTimer tracer;
        QObject::connect(&tracer, &QTimer::timeout, [&] {
            const WakeAudioPipeline &pipeline = session.microphone->pipeline();
            std::fprintf(stderr, "%5d ms  at %.0f ms: delay %.1f ms, estimate %.1f ms (match %.2f), far end %+.0f ms\n",
                         latency, monotonicMs(), pipeline.echoDelayMs(), pipeline.estimator().delayMs().value_or(-1),
                         pipeline.estimator().match(), session.played->endMs() - monotonicMs());
        });
        if (trace)
            tracer.start(250);
        waitMs(1500); // the capture's first data and the loopback settle

        // The reply alone, twice: the first right after the stream opened (the canceller
        // and the delay search start from nothing), the second as every later reply: once
        // the output has closed, on a stream of its own.
        session.microphone->startRecording();
        speakReply();
        const EchoFigures cold = echoFigures(*session.microphone);
        waitFor([&] { return session.played->endMs() < monotonicMs() - 1000; }, 15000);
        session.microphone->startRecording();
        speakReply();
        const EchoFigures echo = echoFigures(*session.microphone);
        const double delayFound = session.microphone->pipeline().echoDelayMs();

        // The wake phrase alone, to tell a Bridge that does not hear it at all from one
        // that does not hear it over the reply.
        session.wakes.clear();
        const size_t aloneFrom = session.microphone->processed.size();
        {
            QProcess alone;
            alone.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), wakeFile});
            alone.waitForFinished(10000);
            // Decoding takes seconds on a busy machine; a wake that came after this wait
            // would count for the next pass.
            waitFor([&] { return !session.wakes.isEmpty(); }, 30000);
        }
        const bool heardAlone = !session.wakes.isEmpty();
        const size_t aloneTo = session.microphone->processed.size();

        // The reply again, the user saying the wake phrase over its second sentence.
        session.wakes.clear();
        session.microphone->startRecording();
        const double replyStartMs = monotonicMs();
        for (const QString &sentence : replySentences)
            queue.enqueue(sentence);
        waitMs(3000);
        const double wakeStartMs = monotonicMs();
        QProcess paplay;
        paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), wakeFile});
        waitFor([&] { return !queue.playing(); }, 60000);
        paplay.waitForFinished(10000);
        waitFor([&] { return !session.wakes.isEmpty(); }, 30000); // the Bridge hears an utterance once it is followed by quiet
        // The user's speech as it left the canceller, against the same speech alone: a
        // window sure to hold all of it (the residual echo in it is some 30 dB down).
        const double nearIn = energyOf(wakeAtMicRate, 0, wakeAtMicRate.size());
        const size_t from = session.microphone->mark
            + size_t((wakeStartMs - replyStartMs - 200) * RecordingMicrophone::rate / 1000);
        const double nearOut = energyOf(session.microphone->processed, from,
                                        from + wakeAtMicRate.size() + size_t(RecordingMicrophone::rate));

        std::printf("%5d ms  %8.0f ms  %5.1f / %4.1f dB  %5.1f / %4.1f dB  %5.1f / %4.1f dB  %8.1f dB  %s\n", latency,
                    delayFound, cold.wholeDb, echo.wholeDb, cold.worstHalfSecondDb, echo.worstHalfSecondDb,
                    cold.firstSecondDb, echo.firstSecondDb, decibels(nearOut / nearIn),
                    qPrintable((session.wakes.isEmpty() ? QStringLiteral("not heard") : QStringLiteral("heard"))
                               + (heardAlone ? QStringLiteral(" (alone: heard)") : QStringLiteral(" (alone: not heard)"))));
        std::fflush(stdout);

        // The same recording through the Bridge's segmenter and spotter, with the Bridge
        // idle: what the canceller let through, and the microphone without it.
        const size_t spotFrom = session.microphone->mark, spotTo = from + wakeAtMicRate.size() + size_t(RecordingMicrophone::rate);
        std::printf("          offline: over the reply cancelled %s, raw %s; alone %s\n",
                    qPrintable(spotWakePhrase(wakeSamples(session.microphone->processed, spotFrom, spotTo, true))),
                    qPrintable(spotWakePhrase(wakeSamples(session.microphone->raw, spotFrom, spotTo, false))),
                    qPrintable(spotWakePhrase(wakeSamples(session.microphone->processed, aloneFrom, aloneTo, true))));
        std::fflush(stdout);
        tracer.stop();
        session.stream->stop();
        session.stream.reset();
        run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    }
    return 0;
}
