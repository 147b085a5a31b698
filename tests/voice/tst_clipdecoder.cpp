// Decoding the clips a text-to-speech may return, made here with libsndfile and espeak-ng,
// and the garbage a server might send instead.

#include "audio/clipdecoder.h"
#include "audiofixtures.h"

#include <QRandomGenerator>
#include <QTest>

#include <sndfile.h>

#include <cmath>

using namespace kelvo;

namespace {

double firstChannelRms(const DecodedClip &clip)
{
    double sum = 0;
    for (qsizetype i = 0; i < clip.frames(); ++i)
        sum += double(clip.samples[i * clip.channels]) * clip.samples[i * clip.channels];
    return std::sqrt(sum / double(clip.frames()));
}

} // namespace

class TestClipDecoder : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("frameSlack"); // lossy codecs pad or trim a little

        QTest::newRow("wav 16-bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 24000 << 1 << 0.0;
        QTest::newRow("wav float stereo") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 44100 << 2 << 0.0;
        QTest::newRow("flac") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 22050 << 1 << 0.0;
        QTest::newRow("ogg vorbis") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 44100 << 2 << 0.05;
        QTest::newRow("ogg opus") << (SF_FORMAT_OGG | SF_FORMAT_OPUS) << 48000 << 1 << 0.05;
        QTest::newRow("mp3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 24000 << 1 << 0.1;
    }
    void formats()
    {
        QFETCH(int, format);
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(double, frameSlack);
        const double seconds = 0.8;
        const QByteArray bytes = audiofixtures::sineClip(format, sampleRate, channels, seconds);
        QVERIFY2(!bytes.isEmpty(), "libsndfile could not write the fixture");

        const std::optional<DecodedClip> clip = decodeClip(bytes);
        QVERIFY(clip);
        QCOMPARE(clip->sampleRate, sampleRate);
        QCOMPARE(clip->channels, channels);
        const double expectedFrames = seconds * sampleRate;
        QVERIFY2(std::abs(double(clip->frames()) - expectedFrames) <= expectedFrames * frameSlack,
                 qPrintable(QString::number(clip->frames())));
        // The tone itself came through: a 0.5 sine has an RMS of about 0.354.
        QVERIFY2(std::abs(firstChannelRms(*clip) - 0.5 / std::sqrt(2.0)) < 0.03,
                 qPrintable(QString::number(firstChannelRms(*clip))));
    }

    // espeak-ng streams its WAV with placeholder sizes in the header.
    void espeakStreamedWav()
    {
        const QByteArray wav = audiofixtures::espeakWav(QStringLiteral("Revenue is up twelve percent today."));
        QVERIFY2(!wav.isEmpty(), "espeak-ng did not run (scripts/setup installs it)");
        QCOMPARE(wav.mid(40, 4).toHex(), QByteArray("00f0ff7f")); // really the placeholder
        const std::optional<DecodedClip> clip = decodeClip(wav);
        QVERIFY(clip);
        QCOMPARE(clip->sampleRate, 22050);
        QCOMPARE(clip->frames(), (wav.size() - 44) / 2);
        QVERIFY(clip->durationMs() > 1000);
        QVERIFY(firstChannelRms(*clip) > 0.01);
    }

    void garbage_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray wav = audiofixtures::sineClip(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, 0.1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("Hello there.");
        QTest::newRow("json error") << QByteArray(R"({"detail":"espeak-ng is missing"})");
        QTest::newRow("riff header only") << wav.left(12);
        QTest::newRow("wav header without samples") << wav.left(44);
        QTest::newRow("webm magic") << QByteArray::fromHex("1a45dfa3") + QByteArray(200, '\0');
    }
    void garbage()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!decodeClip(bytes));
    }

    // Random bytes may or may not look like some format; they must never crash, hang or
    // yield samples that are not numbers.
    void randomBytesAreHarmless()
    {
        QRandomGenerator random(4711);
        for (int round = 0; round < 50; ++round) {
            QByteArray bytes(int(random.bounded(1, 8192)), Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            if (round % 5 == 0)
                bytes.replace(0, 4, "RIFF"); // lure the WAV reader
            if (const std::optional<DecodedClip> clip = decodeClip(bytes)) {
                for (const float sample : clip->samples)
                    QVERIFY(std::isfinite(sample));
            }
        }
    }

    // A clip cut off in the middle still plays what arrived.
    void truncatedWavKeepsWhatArrived()
    {
        const QByteArray wav = audiofixtures::sineClip(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, 1.0);
        const std::optional<DecodedClip> clip = decodeClip(wav.left(44 + 2 * 4000));
        QVERIFY(clip);
        QCOMPARE(clip->frames(), 4000);
    }
};

QTEST_APPLESS_MAIN(TestClipDecoder)
#include "tst_clipdecoder.moc"
