// Echo cancellation on the wake-word microphone, without devices: a clip "plays" (the
// speech output's position advances), its echo reaches the simulated microphone some
// latency later, and the pipeline must take it out while leaving the user's own speech.

#include "audio/clipdecoder.h"
#include "audio/echocanceller.h"
#include "audio/farendreference.h"
#include "audio/speechclip.h"
#include "audio/wakeaudiopipeline.h"
#include "audiofixtures.h"

#include <QTest>

#include <cmath>

using namespace kelvo;

namespace {

constexpr int rate = 48000;
constexpr int chunkMs = 20; // the microphone delivers 20 ms at a time
constexpr int chunk = rate * chunkMs / 1000;

double energy(const std::vector<float> &signal, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min<qsizetype>(to, qsizetype(signal.size())); ++i)
        sum += double(signal[size_t(i)]) * signal[size_t(i)];
    return sum;
}

double decibels(double ratio)
{
    return 10 * std::log10(ratio);
}

std::shared_ptr<const SpeechClip> speech(const QString &text)
{
    auto clip = std::make_shared<const SpeechClip>(audiofixtures::espeakWav(text));
    return clip->decoded() ? clip : nullptr;
}

} // namespace

class TestEchoCanceller : public QObject {
    Q_OBJECT

private slots:
    void refusesRatesItCannotCancelAt()
    {
        QVERIFY(!EchoCanceller::create(44100).ok());
        QVERIFY(EchoCanceller::create(48000).ok());
        QVERIFY(EchoCanceller::create(16000).ok());
    }

    // latencyMs: how much later than the player's position says the echo really arrives;
    // the pipeline assumes WakeAudioPipeline::defaultEchoDelayMs.
    void removesTheEchoOfTheClipThatPlays_data()
    {
        QTest::addColumn<int>("latencyMs");
        QTest::newRow("as assumed") << WakeAudioPipeline::defaultEchoDelayMs;
        // The canceller tolerates an echo that comes later than assumed far better than
        // one that comes earlier (about −20…+100 ms; at +150 ms it fails): hence the
        // assumed delay sits at the early end of what was measured.
        QTest::newRow("20 ms earlier") << WakeAudioPipeline::defaultEchoDelayMs - 20;
        QTest::newRow("100 ms later") << WakeAudioPipeline::defaultEchoDelayMs + 100;
    }
    void removesTheEchoOfTheClipThatPlays()
    {
        QFETCH(int, latencyMs);
        const auto played = speech(QStringLiteral("Revenue today is twelve thousand four hundred euros, up three percent on last week. "
                                                  "Two invoices are overdue and the calendar has four meetings."));
        const auto user = speech(QStringLiteral("Hey there, can you read me my mail please"));
        if (!played || !user)
            QFAIL("espeak-ng is needed for the speech fixtures (scripts/setup installs it)");
        const DecodedClip &far = *played->decoded();
        const DecodedClip &near = *user->decoded();

        // The timeline: the clip plays from 0.5 s; the user speaks 1 s after it ended.
        const double clipStartMs = 500;
        const double clipEndMs = clipStartMs + far.durationMs();
        const double userStartMs = clipEndMs + latencyMs + 1000;
        const double totalMs = userStartMs + near.durationMs() + 500;

        // What the microphone hears at capture time t (ms): the clip as it sounded
        // latencyMs earlier than the player reports, with one wall reflection, plus the user.
        auto micSignal = [&](std::vector<float> &out, double endMs) {
            std::vector<float> direct(out.size()), reflection(out.size()), voice(out.size());
            farEndFrame(direct, rate, far, endMs - clipStartMs - latencyMs);
            farEndFrame(reflection, rate, far, endMs - clipStartMs - latencyMs - 7);
            farEndFrame(voice, rate, near, endMs - userStartMs);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = 0.5f * direct[i] + 0.2f * reflection[i] + 0.5f * voice[i];
        };

        double nowMs = 0;
        std::vector<float> input, output;
        Result<std::unique_ptr<EchoCanceller>> canceller = EchoCanceller::create(rate);
        QVERIFY(canceller.ok());
        WakeAudioPipeline pipeline(std::move(canceller).value(), rate,
                                   [&]() -> std::optional<PlayingAudio> {
                                       if (nowMs < clipStartMs || nowMs > clipEndMs)
                                           return std::nullopt;
                                       // The sound server's position jitters by ±15 ms from one delivery to the next.
                                       const double jitter = 15.0 * std::sin(nowMs * 0.37) * std::cos(nowMs * 0.011);
                                       return PlayingAudio{played, nowMs - clipStartMs + jitter};
                                   },
                                   [&](const QList<float> &block) { output.insert(output.end(), block.begin(), block.end()); });
        std::vector<float> delivery(chunk);
        for (nowMs = chunkMs; nowMs <= totalMs; nowMs += chunkMs) {
            micSignal(delivery, nowMs);
            input.insert(input.end(), delivery.begin(), delivery.end());
            pipeline.push(delivery);
        }

        auto at = [](double ms) { return qsizetype(ms * rate / 1000); };
        // The echo, once the canceller has had 2 s to converge, until the clip has died away.
        const double echoIn = energy(input, at(clipStartMs + 2000), at(clipEndMs));
        const double echoOut = energy(output, at(clipStartMs + 2000), at(clipEndMs));
        const double suppression = decibels(echoIn / std::max(echoOut, 1e-12));
        qInfo("echo suppressed by %.1f dB", suppression);
        QVERIFY2(suppression >= 30, qPrintable(QStringLiteral("only %1 dB").arg(suppression)));

        // The user's speech alone passes nearly unchanged.
        const double voiceIn = energy(input, at(userStartMs), at(userStartMs + near.durationMs()));
        const double voiceOut = energy(output, at(userStartMs), at(userStartMs + near.durationMs()));
        const double change = decibels(voiceOut / voiceIn);
        qInfo("near speech changed by %.1f dB", change);
        QVERIFY2(change > -3, qPrintable(QStringLiteral("near speech lost %1 dB").arg(-change)));
    }
};

QTEST_GUILESS_MAIN(TestEchoCanceller)
#include "tst_echocanceller.moc"
