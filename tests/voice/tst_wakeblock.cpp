// The wake stream's block arithmetic (level, index-pick downsampling, 16-bit conversion),
// the cutting of microphone deliveries into 4096-sample blocks, the low-pass ahead of the
// pick, and the far-end frames read from the clip being played.

#include "audio/clipdecoder.h"
#include "audio/farendreference.h"
#include "audio/pcmblock.h"
#include "audio/wakeaudiopipeline.h"

#include <QTest>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace kelvo;

namespace {

// A block whose every sample tells its own index, so a picked sample shows where it came from.
QList<float> indexRamp(int size = pcmblock::blockSamples)
{
    QList<float> block(size);
    for (int i = 0; i < size; ++i)
        block[i] = -float(i) / 32768.0f; // negative values scale by 32768: converts back to exactly −i
    return block;
}

QList<qint16> samplesOf(const QByteArray &pcm)
{
    QList<qint16> samples(pcm.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return samples;
}

} // namespace

class TestWakeBlock : public QObject {
    Q_OBJECT

private slots:
    void downsamplePicksEveryRatioThSample_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("count");
        QTest::newRow("48000 Hz: 0, 3, 6, ... 4092") << 48000 << 1365;
        QTest::newRow("44100 Hz: floor(i x 2.75625)") << 44100 << 1486;
        QTest::newRow("32000 Hz: every second") << 32000 << 2048;
        QTest::newRow("16000 Hz: all of them") << 16000 << 4096;
    }
    void downsamplePicksEveryRatioThSample()
    {
        QFETCH(int, rate);
        QFETCH(int, count);
        const QList<float> block = indexRamp();
        const QByteArray pcm = pcmblock::downsample(block, rate);
        QCOMPARE(pcm.size(), count * 2);
        const QList<qint16> samples = samplesOf(pcm);
        // The expected index is computed exactly, as i × rate / 16000 in rationals.
        for (int i = 0; i < count; ++i) {
            const int expected = int((qint64(i) * rate) / 16000);
            QVERIFY2(-samples[i] == expected, qPrintable(QStringLiteral("sample %1 came from %2, not %3").arg(i).arg(-samples[i]).arg(expected)));
        }
        if (rate == 48000)
            QCOMPARE(samples.last(), -4092);
        if (rate == 44100) {
            QCOMPARE(samples[160], -441); // 160 × 2.75625 is exactly 441: no floating-point slip
            QCOMPARE(samples[1485], -4093);
        }
    }

    void conversionIsAsymmetricAndClamped_data()
    {
        QTest::addColumn<float>("input");
        QTest::addColumn<int>("expected");
        QTest::newRow("-1") << -1.0f << -32768;
        QTest::newRow("+1") << 1.0f << 32767;
        QTest::newRow("0.5") << 0.5f << 16383;
        QTest::newRow("-0.5") << -0.5f << -16384;
        QTest::newRow("0") << 0.0f << 0;
        QTest::newRow("beyond +1") << 1.7f << 32767;
        QTest::newRow("beyond -1") << -3.0f << -32768;
        QTest::newRow("truncated toward zero, positive") << 0.99999f << 32766;
        QTest::newRow("truncated toward zero, negative") << -0.00002f << 0;
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 32767;
        QTest::newRow("NaN is silence") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void conversionIsAsymmetricAndClamped()
    {
        QFETCH(float, input);
        QFETCH(int, expected);
        QCOMPARE(int(pcmblock::toPcm16(input)), expected);
        // And the same value through a whole block: little-endian on the wire.
        const QList<float> block(4096, input);
        const QByteArray pcm = pcmblock::downsample(block, 48000);
        QCOMPARE(qFromLittleEndian<qint16>(pcm.constData()), qint16(expected));
    }

    void levelIsTheRmsOfTheBlock()
    {
        QList<float> block(4096);
        for (int i = 0; i < block.size(); ++i)
            block[i] = (i % 2 ? 0.3f : -0.3f);
        QVERIFY(std::abs(pcmblock::level(block) - 0.3) < 1e-6);
        block.fill(0.0f);
        block[0] = 1.0f;
        QVERIFY(std::abs(pcmblock::level(block) - std::sqrt(1.0 / 4096)) < 1e-9);
        QCOMPARE(pcmblock::level({}), 0.0);
    }

    // Deliveries of any size come out as whole blocks of 4096, in order, nothing lost (at
    // 16 kHz, where nothing is filtered, so that each sample can be followed).
    void pipelineCutsDeliveriesIntoBlocks()
    {
        QList<QList<float>> blocks;
        WakeAudioPipeline pipeline(nullptr, 16000, {}, [&](const QList<float> &b) { blocks.append(b); });
        const QList<float> stream = indexRamp(3 * 4096 + 100);
        const int sizes[] = {1, 4095, 3000, 7, 5000};
        qsizetype at = 0;
        for (int i = 0; at < stream.size(); ++i) {
            const qsizetype n = std::min<qsizetype>(sizes[i % 5], stream.size() - at);
            pipeline.push(std::span<const float>(stream.constData() + at, size_t(n)), 20.0 * i);
            at += n;
        }
        QCOMPARE(blocks.size(), 3);
        for (int b = 0; b < 3; ++b) {
            QCOMPARE(blocks[b].size(), 4096);
            QCOMPARE(blocks[b].first(), stream[b * 4096]);
            QCOMPARE(blocks[b].last(), stream[b * 4096 + 4095]);
        }
    }

    // What the Bridge gets of a tone at the capture rate, after the pipeline and the pick:
    // speech frequencies pass whole, and what lies above 8 kHz does not fold down into
    // the 16 kHz stream (a 12 kHz tone would come out at 4 kHz).
    void pipelineKeepsOnlyWhatSixteenKilohertzCarries_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("minDb");
        QTest::addColumn<double>("maxDb");
        QTest::newRow("48 kHz, 1 kHz passes") << 48000 << 1000.0 << -0.1 << 0.1;
        QTest::newRow("48 kHz, 6.5 kHz passes") << 48000 << 6500.0 << -0.5 << 0.1;
        QTest::newRow("48 kHz, 12 kHz gone") << 48000 << 12000.0 << -1e9 << -60.0;
        QTest::newRow("48 kHz, 20 kHz gone") << 48000 << 20000.0 << -1e9 << -60.0;
        QTest::newRow("32 kHz, 3 kHz passes") << 32000 << 3000.0 << -0.1 << 0.1;
        QTest::newRow("32 kHz, 10 kHz gone") << 32000 << 10000.0 << -1e9 << -60.0;
        QTest::newRow("16 kHz, 7.5 kHz passes untouched") << 16000 << 7500.0 << -0.01 << 0.01;
    }
    void pipelineKeepsOnlyWhatSixteenKilohertzCarries()
    {
        QFETCH(int, rate);
        QFETCH(double, hz);
        QFETCH(double, minDb);
        QFETCH(double, maxDb);
        QList<qint16> stream;
        WakeAudioPipeline pipeline(nullptr, rate, {}, [&](const QList<float> &block) {
            stream += samplesOf(pcmblock::downsample(block, rate));
        });
        const double amplitude = 0.5;
        std::vector<float> tone(static_cast<size_t>(rate)); // a second, delivered in 10 ms pieces
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
        for (size_t at = 0; at < tone.size(); at += size_t(rate / 100))
            pipeline.push(std::span<const float>(tone.data() + at, size_t(rate / 100)), double(at) * 1000 / rate);
        QVERIFY(stream.size() > 8000);
        // After the filter has filled: the level against the tone's own (amplitude / √2).
        double sum = 0;
        for (qsizetype i = 1000; i < stream.size(); ++i)
            sum += double(stream[i]) * stream[i];
        const double rms = std::sqrt(sum / double(stream.size() - 1000)) / 32768;
        const double db = 20 * std::log10(std::max(rms, 1e-12) / (amplitude / std::sqrt(2.0)));
        QVERIFY2(db >= minDb && db <= maxDb, qPrintable(QStringLiteral("%1 dB").arg(db, 0, 'f', 2)));
    }

    // The far end of a frame is the clip around the given position, at the capture rate.
    void farEndFrameReadsTheClipAtThePosition()
    {
        DecodedClip clip;
        clip.sampleRate = 24000;
        clip.channels = 2;
        // Left channel: the sample index; right channel: noise that must never show up.
        for (int i = 0; i < 2400; ++i)
            clip.samples << float(i) / 10000.0f << -1.0f;
        std::vector<float> frame(480); // 10 ms at 48 kHz
        farEndFrame(frame, 48000, clip, 60.0); // the 10 ms that end 60 ms in: 50…60 ms
        QVERIFY(std::abs(frame.front() - 1200.0f / 10000) < 1e-5);        // 50 ms = sample 1200
        QVERIFY(std::abs(frame[1] - 1200.5f / 10000) < 1e-5);             // halfway: interpolated
        QVERIFY(std::abs(frame.back() - 1439.5f / 10000) < 1e-5);

        farEndFrame(frame, 48000, clip, 5.0); // starts 5 ms before the clip
        QCOMPARE(frame.front(), 0.0f);
        QVERIFY(frame.back() > 0);
        farEndFrame(frame, 48000, clip, 500.0); // long after its end
        QVERIFY(std::all_of(frame.begin(), frame.end(), [](float s) { return s == 0.0f; }));
    }
};

QTEST_GUILESS_MAIN(TestWakeBlock)
#include "tst_wakeblock.moc"
