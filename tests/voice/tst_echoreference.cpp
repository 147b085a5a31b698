// The echo canceller's far end and delay, without devices or a wall clock: what the speech
// output hands over lands on one seamless timeline (across clips, jittery hand-overs,
// stalls), the delay estimator finds the echo path in synthetic signals, and the lag
// tracker measures it to a fraction of a sample.

#include "audio/clipdecoder.h"
#include "audio/echodelayestimator.h"
#include "audio/echolagtracker.h"
#include "audio/playedaudio.h"
#include "audio/speechfeed.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>

using namespace kelvo;

namespace {

constexpr int rate = 16000;

std::vector<float> ramp(int count, float from, float step)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[size_t(i)] = from + step * float(i);
    return samples;
}

DecodedClip clipOf(const std::vector<float> &samples)
{
    DecodedClip clip;
    clip.sampleRate = rate;
    clip.channels = 1;
    clip.samples = QList<float>(samples.begin(), samples.end());
    return clip;
}

std::vector<float> readBack(const PlayedAudio &played, double endMs, int count)
{
    std::vector<float> out(static_cast<size_t>(count));
    played.read(out, rate, endMs);
    return out;
}

/// A deterministic stand-in for speech: noise in bursts of 80…300 ms with pauses between.
std::vector<float> babble(int samples, unsigned seed)
{
    std::vector<float> out(static_cast<size_t>(samples));
    unsigned state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    int at = 0;
    while (at < samples) {
        const int burst = int((80 + 220 * next()) * rate / 1000);
        const int pause = int((40 + 200 * next()) * rate / 1000);
        const double loud = 0.1 + 0.3 * next();
        for (int i = 0; i < burst && at < samples; ++i, ++at)
            out[size_t(at)] = float(loud * (2 * next() - 1) * std::sin(M_PI * i / burst));
        at += pause;
    }
    return out;
}

// Band-limited bursts that can be read at any moment, between samples too: a far end
// whose echo lies a fraction of a sample later.
class Tones {
public:
    explicit Tones(unsigned seed)
    {
        unsigned state = seed;
        for (Tone &tone : m_tones) {
            state = state * 1664525u + 1013904223u;
            tone.hz = 150 + 4000 * double(state >> 8) / double(1u << 24);
            state = state * 1664525u + 1013904223u;
            tone.phase = 2 * M_PI * double(state >> 8) / double(1u << 24);
        }
    }
    [[nodiscard]] float at(double seconds) const
    {
        double sum = 0;
        for (const Tone &tone : m_tones)
            sum += std::sin(2 * M_PI * tone.hz * seconds + tone.phase);
        // Syllables of about 200 ms.
        const double envelope = std::max(0.0, std::sin(2 * M_PI * 2.3 * seconds)) + 0.2;
        return float(0.02 * envelope * sum);
    }

private:
    struct Tone {
        double hz = 0;
        double phase = 0;
    };
    std::array<Tone, 24> m_tones;
};

} // namespace

class TestEchoReference : public QObject {
    Q_OBJECT

private slots:
    // Two clips through the feed, pulled in 20 ms reads whose moments jitter: the
    // timeline holds the first clip, the silence after it and the second clip end to end,
    // sample for sample, at the moment of the first hand-over.
    void feedHandsOverClipsWithoutASeam()
    {
        auto played = std::make_shared<PlayedAudio>(10000);
        double now = 1000;
        SpeechFeed feed(played, rate, 1, [&] { return now; });
        feed.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        const std::vector<float> first = ramp(4000, 0.1f, 0.00001f);  // 250 ms
        const std::vector<float> second = ramp(4800, -0.1f, -0.00001f); // 300 ms
        feed.setClip(clipOf(first));

        const int chunk = 320; // 20 ms
        std::vector<qint16> buffer(static_cast<size_t>(chunk));
        const double jitter[] = {0, 7, -4, 12, 3, -6, 9};
        int reads = 0;
        auto pull = [&](int count) {
            for (int i = 0; i < count; ++i, ++reads) {
                now = 1000 + 20.0 * reads + jitter[reads % 7];
                QCOMPARE(feed.read(reinterpret_cast<char *>(buffer.data()), chunk * 2), qint64(chunk * 2));
            }
        };
        pull(15); // the first clip (12.5 reads) and 2.5 reads of silence
        QCOMPARE(feed.clipStartFrame(), 0);
        feed.setClip(clipOf(second));
        QCOMPARE(feed.clipStartFrame(), 15 * chunk);
        pull(20);

        const std::vector<float> heard = readBack(*played, 1000 + 35 * 20, 35 * chunk);
        auto pcm = [](float v) { return float(std::lround(v * 32767.0f)) / 32768.0f; };
        for (size_t i = 0; i < heard.size(); ++i) {
            float expected = 0;
            if (i < first.size())
                expected = pcm(first[i]);
            else if (i >= size_t(15 * chunk) && i - size_t(15 * chunk) < second.size())
                expected = pcm(second[i - size_t(15 * chunk)]);
            if (std::abs(heard[i] - expected) > 1e-6f)
                QFAIL(qPrintable(QStringLiteral("sample %1: %2, expected %3").arg(i).arg(heard[i]).arg(expected)));
        }
        QCOMPARE(played->endMs(), 1000.0 + 35 * 20);
    }

    // Deliveries of 10 ms (160 samples of value k for the k-th) at the given moments:
    // where the timeline puts each, read back by its first sample.
    void timelineStartsAgainOnlyWhenItMust_data()
    {
        QTest::addColumn<QList<double>>("handedAt");
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<QList<double>>("startsAt");
        QTest::newRow("on time, jittery") << QList<double>{100, 95, 118, 121} << QList<int>{rate, rate, rate, rate}
                                          << QList<double>{100, 110, 120, 130};
        QTest::newRow("late by less than the slack") << QList<double>{100, 128} << QList<int>{rate, rate}
                                                     << QList<double>{100, 110};
        QTest::newRow("a request more than one late") << QList<double>{100, 110, 141}
                                                      << QList<int>{rate, rate, rate}
                                                      << QList<double>{100, 110, 120};
        QTest::newRow("the stream ran dry") << QList<double>{100, 160, 165} << QList<int>{rate, rate, rate}
                                            << QList<double>{100, 160, 170};
        QTest::newRow("another rate") << QList<double>{100, 105} << QList<int>{rate, 2 * rate}
                                      << QList<double>{100, 110};
    }
    void timelineStartsAgainOnlyWhenItMust()
    {
        QFETCH(QList<double>, handedAt);
        QFETCH(QList<int>, rates);
        QFETCH(QList<double>, startsAt);
        PlayedAudio played(10000);
        for (qsizetype k = 0; k < handedAt.size(); ++k) {
            const std::vector<float> samples(size_t(rates[k] / 100), float(k + 1) / 10);
            played.append(samples, rates[k], handedAt[k]);
        }
        for (qsizetype k = 0; k < startsAt.size(); ++k) {
            // The 1 ms that starts there holds delivery k, the 1 ms before it does not.
            const std::vector<float> at = readBack(played, startsAt[k] + 1, rate / 1000);
            const std::vector<float> before = readBack(played, startsAt[k], rate / 1000);
            QCOMPARE(at.front(), float(k + 1) / 10);
            QVERIFY2(before.back() != float(k + 1) / 10, qPrintable(QStringLiteral("delivery %1 starts early").arg(k)));
        }
    }

    // A stopped output: what it held never sounds, and the next delivery starts anew.
    void interruptionDropsWhatNeverSounded()
    {
        PlayedAudio played(10000);
        played.append(std::vector<float>(1600, 0.5f), rate, 100); // 100…200 ms
        played.interrupt(130);
        QCOMPARE(readBack(played, 130, 160).back(), 0.5f);
        QCOMPARE(readBack(played, 140, 160).back(), 0.0f);
        played.append(std::vector<float>(160, 0.25f), rate, 135); // not a continuation
        QCOMPARE(readBack(played, 136, 16).front(), 0.25f);
        QCOMPARE(played.endMs(), 145.0);
    }

    void oldAudioIsForgotten()
    {
        PlayedAudio played(500);
        for (int k = 0; k < 100; ++k)
            played.append(std::vector<float>(160, 0.5f), rate, 10.0 * k);
        QCOMPARE(readBack(played, 300, 160).back(), 0.0f); // long gone
        QCOMPARE(readBack(played, 900, 160).back(), 0.5f);
    }

    // The microphone hears the far end delayed and quieter, with some noise, optionally the
    // user talking too; the estimate lands within 5 ms of the true delay.
    void estimatorFindsTheEchoPath_data()
    {
        QTest::addColumn<double>("delayMs");
        QTest::addColumn<bool>("userTalks");
        QTest::newRow("20 ms") << 20.0 << false;
        QTest::newRow("80 ms") << 80.0 << false;
        QTest::newRow("150 ms") << 150.0 << false;
        QTest::newRow("137 ms, between frames") << 137.0 << false;
        QTest::newRow("420 ms") << 420.0 << false;
        QTest::newRow("80 ms, user talking") << 80.0 << true;
    }
    void estimatorFindsTheEchoPath()
    {
        QFETCH(double, delayMs);
        QFETCH(bool, userTalks);
        const int total = 8 * rate;
        const std::vector<float> far = babble(total, 7);
        const std::vector<float> user = babble(total, 99);
        const auto delay = int(delayMs * rate / 1000);
        std::vector<float> mic(static_cast<size_t>(total));
        unsigned noise = 1;
        for (int i = 0; i < total; ++i) {
            noise = noise * 1103515245u + 12345u;
            mic[size_t(i)] = (i >= delay ? 0.4f * far[size_t(i - delay)] : 0.0f) + (userTalks ? 0.3f * user[size_t(i)] : 0.0f)
                + 0.002f * (float(noise >> 16 & 0x7fff) / 16384.0f - 1.0f);
        }
        EchoDelayEstimator estimator;
        const int frame = rate / 100;
        for (int at = 0; at + frame <= total; at += frame)
            estimator.push({far.data() + at, size_t(frame)}, {mic.data() + at, size_t(frame)});
        qInfo("match %.2f", estimator.match());
        QVERIFY(estimator.delayMs().has_value());
        QVERIFY2(std::abs(*estimator.delayMs() - delayMs) <= 5,
                 qPrintable(QStringLiteral("found %1 ms (match %2)").arg(*estimator.delayMs()).arg(estimator.match())));
    }

    // Without anything played, or with a microphone that does not follow the far end,
    // there is nothing to find.
    void estimatorFindsNothingWithoutEcho_data()
    {
        QTest::addColumn<bool>("farPlays");
        QTest::newRow("nothing played, the user talks") << false;
        QTest::newRow("played, but no echo of it") << true;
    }
    void estimatorFindsNothingWithoutEcho()
    {
        QFETCH(bool, farPlays);
        const int total = 6 * rate;
        const std::vector<float> far = farPlays ? babble(total, 7) : std::vector<float>(size_t(total), 0.0f);
        const std::vector<float> mic = babble(total, 99);
        EchoDelayEstimator estimator;
        const int frame = rate / 100;
        for (int at = 0; at + frame <= total; at += frame)
            estimator.push({far.data() + at, size_t(frame)}, {mic.data() + at, size_t(frame)});
        QVERIFY2(!estimator.delayMs(), qPrintable(QStringLiteral("%1 ms, match %2").arg(estimator.delayMs().value_or(-1)).arg(estimator.match())));
    }

    // The path changes (another device, a changed buffer): the estimate follows within
    // a window's length.
    void estimatorFollowsAChangedPath()
    {
        const int total = 12 * rate;
        const std::vector<float> far = babble(total, 3);
        const int change = 6 * rate;
        std::vector<float> mic(size_t(total), 0.0f);
        for (int i = 0; i < total; ++i) {
            const int delay = (i < change ? 120 : 40) * rate / 1000;
            mic[size_t(i)] = i >= delay ? 0.5f * far[size_t(i - delay)] : 0.0f;
        }
        EchoDelayEstimator estimator;
        const int frame = rate / 100;
        QList<double> found;
        for (int at = 0; at + frame <= total; at += frame) {
            estimator.push({far.data() + at, size_t(frame)}, {mic.data() + at, size_t(frame)});
            if (at == change - frame || at == total - frame)
                found << estimator.delayMs().value_or(-1);
        }
        QVERIFY2(std::abs(found[0] - 120) <= 5, qPrintable(QString::number(found[0])));
        QVERIFY2(std::abs(found[1] - 40) <= 5, qPrintable(QString::number(found[1])));
    }

    // The lag tracker measures the echo's lag behind the far end to a twentieth of a sample
    // at 48 kHz, between samples and while the path drifts (a capture clock 200 ppm slow);
    // with the user talking over the echo as loud as it, to a quarter of a sample.
    void lagTrackerMeasuresTheLag_data()
    {
        QTest::addColumn<double>("lagMs");
        QTest::addColumn<double>("driftMsPerS");
        QTest::addColumn<bool>("userTalks");
        QTest::addColumn<double>("toleranceMs");
        // A sample lasts 0.021 ms.
        QTest::newRow("100 ms") << 100.0 << 0.0 << false << 0.001;
        QTest::newRow("97.31 ms, between samples") << 97.31 << 0.0 << false << 0.001;
        QTest::newRow("100 ms, growing 0.2 ms a second") << 100.0 << 0.2 << false << 0.001;
        QTest::newRow("100 ms, user talking") << 100.0 << 0.0 << true << 0.005;
    }
    void lagTrackerMeasuresTheLag()
    {
        QFETCH(double, lagMs);
        QFETCH(double, driftMsPerS);
        QFETCH(bool, userTalks);
        QFETCH(double, toleranceMs);
        constexpr int trackerRate = 48000;
        const int frame = trackerRate / 100;
        const Tones far(7), user(99);
        auto lagAt = [&](double seconds) { return lagMs + driftMsPerS * seconds; };
        EchoLagTracker tracker(trackerRate);
        std::vector<float> farFrame(static_cast<size_t>(frame)), micFrame(static_cast<size_t>(frame));
        int measured = 0;
        double worst = 0;
        for (int at = 0; at < 3 * trackerRate; at += frame) {
            for (int i = 0; i < frame; ++i) {
                const double t = double(at + i) / trackerRate;
                farFrame[size_t(i)] = far.at(t);
                micFrame[size_t(i)] = 0.5f * far.at(t - lagAt(t) / 1000) + (userTalks ? 0.5f * user.at(t) : 0.0f);
            }
            // The expected lag is what a coarser search would say: a ms or two off.
            const std::optional<double> lag = tracker.push(farFrame, micFrame, lagMs + 1.7);
            if (!lag)
                continue;
            ++measured;
            // Somewhere in what it was over the window that just ended.
            const double windowEnd = (at + frame) / double(trackerRate);
            const double lowest = lagAt(windowEnd - EchoLagTracker::windowMs / 1000), highest = lagAt(windowEnd);
            worst = std::max({worst, std::min(lowest, highest) - *lag, *lag - std::max(lowest, highest)});
            QVERIFY2(*lag > std::min(lowest, highest) - toleranceMs && *lag < std::max(lowest, highest) + toleranceMs,
                     qPrintable(QStringLiteral("%1 ms for %2…%3").arg(*lag, 0, 'f', 4).arg(lowest, 0, 'f', 4).arg(highest, 0, 'f', 4)));
        }
        qInfo("%d measured, %.4f ms off at worst", measured, worst);
        QVERIFY2(measured >= 8, qPrintable(QString::number(measured)));
    }

    // Nothing is measured where the microphone does not follow the far end there: the
    // user talks alone, or the echo lies further off than the search reaches.
    void lagTrackerMeasuresNothingWithoutEcho_data()
    {
        QTest::addColumn<double>("echoLagMs");
        QTest::newRow("no echo, the user talks") << -1.0;
        QTest::newRow("echo 12 ms off") << 112.0;
    }
    void lagTrackerMeasuresNothingWithoutEcho()
    {
        QFETCH(double, echoLagMs);
        constexpr int trackerRate = 48000;
        const int frame = trackerRate / 100;
        const Tones far(7), user(99);
        EchoLagTracker tracker(trackerRate);
        std::vector<float> farFrame(static_cast<size_t>(frame)), micFrame(static_cast<size_t>(frame));
        for (int at = 0; at < 3 * trackerRate; at += frame) {
            for (int i = 0; i < frame; ++i) {
                const double t = double(at + i) / trackerRate;
                farFrame[size_t(i)] = far.at(t);
                micFrame[size_t(i)] = echoLagMs < 0 ? user.at(t) : 0.5f * far.at(t - echoLagMs / 1000);
            }
            const std::optional<double> lag = tracker.push(farFrame, micFrame, 100.0);
            QVERIFY2(!lag, qPrintable(QStringLiteral("%1 ms").arg(lag.value_or(0))));
        }
    }
};

QTEST_GUILESS_MAIN(TestEchoReference)
#include "tst_echoreference.moc"
