// Echo cancellation on the wake-word microphone, without devices or a wall clock: a
// reply "plays" through the speech output's feed, its echo reaches the simulated
// microphone some unknown delay later, and the pipeline must take it out while leaving
// the user's own speech, well enough that the development Bridge hears the wake phrase
// said over the reply.

#include "audio/clipdecoder.h"
#include "audio/echocanceller.h"
#include "audio/farendreference.h"
#include "audio/pcmblock.h"
#include "audio/playedaudio.h"
#include "audio/speechclip.h"
#include "audio/speechfeed.h"
#include "audio/wakeaudiopipeline.h"
#include "audiofixtures.h"
#include "wakespotter.h"

#include <QTest>

#include <cmath>
#include <cstring>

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

    // A reply of three clips plays through the speech output's feed, pulled in 20 ms reads
    // at jittery moments; its echo reaches the simulated microphone echoDelayMs after the
    // moments of hand-over (output buffer, room, capture: nothing the pipeline is told),
    // and the microphone delivers 20 ms at jittery moments. It is the first reply the
    // pipeline hears: the canceller has learnt nothing yet. The pipeline must find the
    // delay and take the echo out, from the first second on and from clip to clip, follow
    // a path that changes to laterDelayMs from the second clip on, and leave the user's
    // own speech. With catchUpMs, the capture's first deliveries come that much later than
    // the rest and the lateness shrinks by 2 ms a second (a sound server's capture stream
    // catching up): only the moments of delivery move, not the samples against the echo,
    // so the echo must go as far down as with steady deliveries (45–56 dB here), not merely
    // past the bar of 30 dB (each move of the far end against the echo costs about 10 dB).
    // With driftMsPerS, the path shortens that much every second all along, as a sound
    // server's loopback does while it settles on its latency, or grows (below 0), as with a
    // capture clock 200 ppm slower than the output's: a far end that stays put against such
    // a drift, or jumps a sample at a time after it, leaves 35–37 dB of that reply, one that
    // slides along with it over 45. With reopens, the output closes after the first clip and
    // a new stream plays the rest 3 s later, its samples sounding laterDelayMs after
    // hand-over (each stream of a sound server has an offset of its own): the next reply,
    // with a canceller that has learnt the path already. When the delay moved by tens of
    // ms, the canceller must start afresh: one that keeps what it learnt, with its far end
    // moved back, leaves some 35 dB.
    void removesTheEchoOfAReply_data()
    {
        QTest::addColumn<double>("echoDelayMs");
        QTest::addColumn<double>("laterDelayMs");
        QTest::addColumn<double>("catchUpMs");
        QTest::addColumn<double>("driftMsPerS");
        QTest::addColumn<bool>("reopens");
        QTest::addColumn<double>("minWholeDb");
        QTest::newRow("20 ms") << 20.0 << 20.0 << 0.0 << 0.0 << false << 30.0;
        QTest::newRow("80 ms") << 80.0 << 80.0 << 0.0 << 0.0 << false << 30.0;
        QTest::newRow("150 ms") << 150.0 << 150.0 << 0.0 << 0.0 << false << 30.0;
        QTest::newRow("300 ms") << 300.0 << 300.0 << 0.0 << 0.0 << false << 30.0;
        QTest::newRow("40 ms, then 250 ms") << 40.0 << 250.0 << 0.0 << 0.0 << false << 30.0;
        QTest::newRow("250 ms, then 40 ms") << 250.0 << 40.0 << 0.0 << 0.0 << false << 30.0;
        QTest::newRow("30 ms, capture catching up") << 30.0 << 30.0 << 40.0 << 0.0 << false << 42.0;
        QTest::newRow("150 ms, capture catching up") << 150.0 << 150.0 << 40.0 << 0.0 << false << 42.0;
        QTest::newRow("200 ms, shrinking 5 ms a second") << 200.0 << 200.0 << 0.0 << 5.0 << false << 30.0;
        QTest::newRow("30 ms, growing 0.2 ms a second") << 30.0 << 30.0 << 0.0 << -0.2 << false << 42.0;
        QTest::newRow("150 ms, new stream at 115 ms") << 150.0 << 115.0 << 0.0 << 0.0 << true << 40.0;
        QTest::newRow("80 ms, new stream at 105 ms") << 80.0 << 105.0 << 0.0 << 0.0 << true << 40.0;
        QTest::newRow("30 ms, new stream at 29.6 ms") << 30.0 << 29.6 << 0.0 << 0.0 << true << 30.0;
    }
    void removesTheEchoOfAReply()
    {
        QFETCH(double, echoDelayMs);
        QFETCH(double, laterDelayMs);
        QFETCH(double, catchUpMs);
        QFETCH(double, driftMsPerS);
        QFETCH(bool, reopens);
        QFETCH(double, minWholeDb);
        QList<std::shared_ptr<const SpeechClip>> reply;
        for (const char *text : {"Revenue today is twelve thousand four hundred euros, up three percent on last week.",
                                 "Two invoices are overdue and the calendar has four meetings.",
                                 "Mila asked about the quarterly report."})
            reply << speech(QString::fromLatin1(text));
        const auto user = speech(QStringLiteral("Hey there, can you read me my mail please"));
        if (reply.contains(nullptr) || !user)
            QFAIL("espeak-ng is needed for the speech fixtures (scripts/setup installs it)");
        const DecodedClip &near = *user->decoded();
        const int clipRate = reply.first()->decoded()->sampleRate;

        double nowMs = 0;
        auto played = std::make_shared<PlayedAudio>();
        auto openFeed = [&] {
            auto feed = std::make_unique<SpeechFeed>(played, clipRate, 1, [&] { return nowMs; });
            feed->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            return feed;
        };
        std::unique_ptr<SpeechFeed> feed = openFeed();
        std::vector<qint16> pull(static_cast<size_t>(clipRate / 50));
        double pausedMs = 0; // how long the output was closed

        // The user speaks alone, 1 s after the reply's echo has died away.
        double replyEndMs = 0, userStartMs = 1e9, totalMs = 1e9, changeMs = 1e9;
        std::vector<float> input, output;
        WakeAudioPipeline pipeline(EchoCanceller::create(rate).value(), rate, played,
                                   [&](const QList<float> &block) { output.insert(output.end(), block.begin(), block.end()); });

        std::vector<float> echo(chunk), reflection(chunk), voice(chunk);
        qsizetype next = 0;          // the next clip of the reply
        double clipHandedOverMs = 0; // when the feed handed over the last sample of the clip before
        double nextPullMs = 500, capturedEndMs = chunkMs, nextDeliveryMs = capturedEndMs + 9 + catchUpMs;
        double backlogMs = 0; // the longest the output lagged behind the input
        int pulls = 0;
        while (nowMs < totalMs) {
            nowMs = std::min(nextPullMs, nextDeliveryMs);
            if (nowMs == nextPullMs) {
                // A clip starts 150 ms after the one before was handed over completely.
                if (next < reply.size() && nowMs >= clipHandedOverMs + 150) {
                    if (next == 1 && reopens) {
                        // The output closes once the first clip has played out, and opens
                        // anew for the next.
                        if (pausedMs == 0) {
                            played->interrupt(nowMs);
                            pausedMs = 3000;
                            nextPullMs += pausedMs;
                            continue;
                        }
                        feed = openFeed();
                    }
                    const DecodedClip &clip = *reply[next++]->decoded();
                    feed->setClip(clip);
                    if (next == 2)
                        changeMs = nowMs;
                    clipHandedOverMs = nowMs + clip.durationMs();
                    if (next == reply.size()) {
                        replyEndMs = clipHandedOverMs + laterDelayMs;
                        userStartMs = replyEndMs + 1000;
                        totalMs = userStartMs + near.durationMs() + 1000;
                    }
                }
                feed->read(reinterpret_cast<char *>(pull.data()), qint64(pull.size() * 2));
                // The sound server pulls at its own steady pace, each pull a little early or late.
                ++pulls;
                nextPullMs = 500 + pausedMs + 20.0 * pulls + 6 * std::sin(pulls * 0.7);
            } else {
                // The 20 ms captured until 4…14 ms ago: one after the other, as a
                // microphone records, only handed over at uneven moments.
                const double delayMs = (nowMs < changeMs ? echoDelayMs : laterDelayMs) - driftMsPerS * capturedEndMs / 1000;
                played->read(echo, rate, capturedEndMs - delayMs);
                played->read(reflection, rate, capturedEndMs - delayMs - 7);
                farEndFrame(voice, rate, near, capturedEndMs - userStartMs);
                std::vector<float> delivery(chunk);
                for (int i = 0; i < chunk; ++i)
                    delivery[size_t(i)] = 0.5f * echo[size_t(i)] + 0.2f * reflection[size_t(i)] + 0.5f * voice[size_t(i)];
                input.insert(input.end(), delivery.begin(), delivery.end());
                pipeline.push(delivery, nowMs);
                backlogMs = std::max(backlogMs, 1000.0 * double(input.size() - output.size()) / rate);
                capturedEndMs += chunkMs;
                nextDeliveryMs = capturedEndMs + 9 + 5 * std::sin(capturedEndMs * 1.3)
                    + std::max(0.0, catchUpMs - 2 * capturedEndMs / 1000);
            }
        }
        // Held back while the canceller first learnt, but not for longer than that, and
        // nothing lost.
        QVERIFY2(backlogMs <= WakeAudioPipeline::maxWarmUpMs + WakeAudioPipeline::maxHoldMs
                     + 1000.0 * pcmblock::blockSamples / rate + 2 * chunkMs,
                 qPrintable(QStringLiteral("output lagged %1 ms").arg(backlogMs)));
        QVERIFY(!pipeline.warmingUp());
        // Still inside: the frames that wait for their far end, and a block being filled.
        const double pendingMs = 1000.0 * (double(input.size()) - double(output.size())) / rate;
        QVERIFY2(pendingMs <= WakeAudioPipeline::maxHoldMs + chunkMs + 1000.0 * pcmblock::blockSamples / rate,
                 qPrintable(QStringLiteral("%1 ms not out yet").arg(pendingMs)));

        // The input is captured from 0 on without a gap: index = ms × rate.
        auto at = [](double ms) { return qsizetype(ms * rate / 1000); };
        auto reduction = [&](double from, double to) {
            return decibels(energy(input, at(from), at(to)) / std::max(energy(output, at(from), at(to)), 1e-12));
        };
        const double replyStartMs = 500 + echoDelayMs;
        // Over the whole reply, its first second included; after a change of the path
        // within a stream, from when the delay search has seen enough of it (its window) on.
        const bool changed = echoDelayMs != laterDelayMs && !reopens;
        const double fromMs = changed ? changeMs + 2500 : replyStartMs;
        const double whole = reduction(fromMs, replyEndMs);
        qInfo("delay found %.0f ms; echo %.1f dB down over the reply, %.1f dB in its first second",
              pipeline.echoDelayMs(), whole, reduction(replyStartMs, replyStartMs + 1000));
        QVERIFY2(whole >= minWholeDb, qPrintable(QString::number(whole)));
        // Each half second with something in it.
        const double meanIn = energy(input, at(replyStartMs), at(replyEndMs)) / (replyEndMs - replyStartMs) * 500;
        for (double from = replyStartMs; from + 500 <= replyEndMs; from += 500) {
            if (changed && from + 500 > changeMs && from < fromMs)
                continue;
            if (energy(input, at(from), at(from + 500)) < meanIn / 100)
                continue; // a pause between sentences
            const double half = reduction(from, from + 500);
            QVERIFY2(half >= 15, qPrintable(QStringLiteral("%1 dB at %2 ms").arg(half).arg(from - replyStartMs)));
        }

        // The user's speech alone passes nearly unchanged.
        const double voiceIn = energy(input, at(userStartMs), at(userStartMs + near.durationMs()));
        const double voiceOut = energy(output, at(userStartMs), at(userStartMs + near.durationMs()));
        const double change = decibels(voiceOut / voiceIn);
        qInfo("near speech changed by %.1f dB", change);
        QVERIFY2(change > -3, qPrintable(QStringLiteral("near speech lost %1 dB").arg(-change)));
    }

    // The user says the wake phrase over the second sentence of a reply, as loud as its
    // echo. What the wake stream sends (the pipeline's blocks picked down to 16 kHz) goes
    // through the development Bridge's segmenter and spotter, which must hear the phrase.
    // Also with the speaker silent (the reply plays, no echo reaches the microphone), and
    // with nothing played at all: the phrase through the same pipeline alone.
    void theBridgeHearsTheWakePhraseOverTheReply_data()
    {
        QTest::addColumn<double>("echoDelayMs");
        QTest::addColumn<float>("echoGain");
        QTest::addColumn<bool>("replyPlays");
        QTest::newRow("30 ms") << 30.0 << 1.0f << true;
        QTest::newRow("80 ms") << 80.0 << 1.0f << true;
        QTest::newRow("150 ms") << 150.0 << 1.0f << true;
        QTest::newRow("speaker silent") << 30.0 << 0.0f << true;
        QTest::newRow("nothing played") << 30.0 << 0.0f << false;
    }
    void theBridgeHearsTheWakePhraseOverTheReply()
    {
        QFETCH(double, echoDelayMs);
        QFETCH(float, echoGain);
        QFETCH(bool, replyPlays);
        QList<std::shared_ptr<const SpeechClip>> reply;
        for (const char *text : {"Revenue today is twelve thousand four hundred euros, up three percent on last week.",
                                 "Two invoices are overdue, and Mila asked for the quarterly report by Friday."})
            reply << speech(QString::fromLatin1(text));
        const auto user = speech(QStringLiteral("Hey Kelvo, stop"));
        if (reply.contains(nullptr) || !user)
            QFAIL("espeak-ng is needed for the speech fixtures (scripts/setup installs it)");
        const DecodedClip &near = *user->decoded();
        const int clipRate = reply.first()->decoded()->sampleRate;

        double nowMs = 0;
        auto played = std::make_shared<PlayedAudio>();
        SpeechFeed feed(played, clipRate, 1, [&] { return nowMs; });
        feed.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        std::vector<qint16> pull(static_cast<size_t>(clipRate / 50));
        QByteArray stream; // what the wake stream sends
        std::vector<float> input, output;
        WakeAudioPipeline pipeline(EchoCanceller::create(rate).value(), rate, played, [&](const QList<float> &block) {
            output.insert(output.end(), block.begin(), block.end());
            stream += pcmblock::downsample(block, rate);
        });

        std::vector<float> echo(chunk), reflection(chunk), voice(chunk);
        qsizetype next = 0;
        double clipHandedOverMs = 0, userStartMs = 1e9, totalMs = 1e9;
        for (int step = 0; nowMs < totalMs; ++step) {
            nowMs = 500 + 10.0 * step;
            if (step % 2 == 0) { // the sound server pulls 20 ms
                if (next < reply.size() && nowMs >= clipHandedOverMs + 150) {
                    const DecodedClip &clip = *reply[next++]->decoded();
                    if (replyPlays)
                        feed.setClip(clip);
                    if (next == 2) {
                        userStartMs = nowMs + echoDelayMs + 400;
                        totalMs = nowMs + clip.durationMs() + 2500;
                    }
                    clipHandedOverMs = nowMs + clip.durationMs();
                }
                feed.read(reinterpret_cast<char *>(pull.data()), qint64(pull.size() * 2));
            } else { // the microphone delivers the 20 ms captured until 5 ms ago
                const double capturedEndMs = nowMs - 5;
                played->read(echo, rate, capturedEndMs - echoDelayMs);
                played->read(reflection, rate, capturedEndMs - echoDelayMs - 7);
                farEndFrame(voice, rate, near, capturedEndMs - userStartMs);
                std::vector<float> delivery(chunk);
                for (int i = 0; i < chunk; ++i)
                    delivery[size_t(i)] = echoGain * (0.5f * echo[size_t(i)] + 0.2f * reflection[size_t(i)]) + 0.5f * voice[size_t(i)];
                input.insert(input.end(), delivery.begin(), delivery.end());
                pipeline.push(delivery, nowMs);
            }
        }

        // The user's speech against the same speech alone (the residual echo in the
        // window is far below it).
        std::vector<float> alone(static_cast<size_t>(near.durationMs() * rate / 1000));
        farEndFrame(alone, rate, near, near.durationMs());
        const auto userFrom = qsizetype((userStartMs - 500 - 5) * rate / 1000);
        const double kept = decibels(energy(output, userFrom, userFrom + qsizetype(alone.size()))
                                     / (0.25 * energy(alone, 0, qsizetype(alone.size()))));
        qInfo("near speech over the reply changed by %.1f dB", kept);

        std::vector<std::int16_t> samples(size_t(stream.size() / 2));
        std::memcpy(samples.data(), stream.constData(), samples.size() * 2);
        qsizetype utterances = 0;
        const auto heard = devbridge::WakeSpotter::instance().findInRecording(samples, QStringLiteral("Kelvo"), &utterances);
        const QString verdict = heard ? QStringLiteral("heard with a margin of %1").arg(heard->margin, 0, 'f', 2) : QStringLiteral("not heard");
        qInfo("%lld utterances; wake phrase %s", qlonglong(utterances), qPrintable(verdict));
        QVERIFY2(heard, "the wake phrase was not heard over the reply");
    }
};

QTEST_GUILESS_MAIN(TestEchoCanceller)
#include "tst_echocanceller.moc"
