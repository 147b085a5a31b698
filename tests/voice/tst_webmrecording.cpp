// The recorder's WebM/Opus stream: every prefix of whole chunks must be a complete file,
// read by Debian's WebM parser and decoded by libopus, because speculative transcription
// uploads such prefixes.

#include "audio/webmopusencoder.h"
#include "audio/webmwriter.h"
#include "capturefixtures.h"
#include "webmopusreader.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace kelvo;

namespace {

double rms(const std::vector<std::int16_t> &samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from)) / 32768;
}

} // namespace

class TestWebmRecording : public QObject {
    Q_OBJECT

    // Records the signal in blocks of irregular size, as a microphone delivers them,
    // taking a chunk every 250 ms of audio; the stop delivers the rest.
    static QList<QByteArray> record(const std::vector<float> &signal, quint32 seed)
    {
        auto encoder = WebmOpusEncoder::create();
        if (!encoder.ok())
            return {};
        QRandomGenerator random(seed);
        QList<QByteArray> chunks;
        std::size_t written = 0;
        std::size_t nextChunkAt = 12000;
        while (written < signal.size()) {
            const std::size_t block = std::min<std::size_t>(signal.size() - written, 1 + random.bounded(4096));
            encoder.value()->write(signal.data() + written, qsizetype(block));
            written += block;
            if (written >= nextChunkAt) {
                if (QByteArray chunk = encoder.value()->takeChunk(); !chunk.isEmpty())
                    chunks << chunk;
                nextChunkAt += 12000;
            }
        }
        if (QByteArray last = encoder.value()->finish(); !last.isEmpty())
            chunks << last;
        return chunks;
    }

private slots:
    void everyChunkPrefixDecodes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("2.37 s") << 2.37 << 1u;
        QTest::newRow("exactly 1 s") << 1.0 << 2u;
        QTest::newRow("shorter than one chunk") << 0.1 << 3u;
        QTest::newRow("shorter than one packet") << 0.005 << 4u;
        QTest::newRow("6.1 s") << 6.1 << 5u;
    }
    void everyChunkPrefixDecodes()
    {
        QFETCH(double, seconds);
        QFETCH(quint32, seed);
        const std::vector<float> signal = capturefixtures::tone48k(seconds, 440, 0.5);
        const QList<QByteArray> chunks = record(signal, seed);
        QVERIFY(!chunks.isEmpty());

        QByteArray prefix;
        int previousPackets = 0;
        for (qsizetype n = 1; n <= chunks.size(); ++n) {
            prefix += chunks[n - 1];
            const devbridge::DecodedAudio audio = devbridge::decodeWebmOpus(prefix, 48000);
            QVERIFY2(audio.ok(), qPrintable(QStringLiteral("prefix of %1 chunks: %2").arg(n).arg(audio.error)));
            QVERIFY2(audio.packets > previousPackets, "every chunk adds packets");
            // Whole 20 ms packets, less the encoder's look-ahead.
            QVERIFY(std::llabs(qint64(audio.samples.size()) - (qint64(audio.packets) * 960 - 312)) <= 312);
            previousPackets = audio.packets;
        }
        // The whole recording is as long as the signal, rounded up to a packet.
        QCOMPARE(previousPackets, int(std::ceil(double(signal.size()) / 960)));
    }

    // The decoded sound is the tone, not just something decodable.
    void decodesToTheTone()
    {
        const std::vector<float> signal = capturefixtures::tone48k(1.5, 440, 0.5);
        const devbridge::DecodedAudio audio = devbridge::decodeWebmOpus(capturefixtures::webmOf(signal), 16000);
        QVERIFY2(audio.ok(), qPrintable(audio.error));
        QCOMPARE(audio.sampleRate, 16000);
        QVERIFY(std::abs(qint64(audio.samples.size()) - 24000) <= 320);
        const double level = rms(audio.samples, 4000, 20000);
        QVERIFY2(std::abs(level - 0.5 / std::sqrt(2.0)) < 0.05, qPrintable(QString::number(level)));
    }

    // Only the first chunk carries the header; later chunks are clusters only.
    void headerOnlyInTheFirstChunk()
    {
        const QList<QByteArray> chunks = record(capturefixtures::tone48k(1.0), 7);
        QVERIFY(chunks.size() >= 4);
        QVERIFY(chunks.first().startsWith(QByteArray::fromHex("1A45DFA3")));
        for (qsizetype i = 1; i < chunks.size(); ++i)
            QVERIFY(chunks[i].startsWith(QByteArray::fromHex("1F43B675")));
    }

    void opusHeadLayout()
    {
        const QByteArray head = webm::opusHead({48000, 1, 312});
        QCOMPARE(head.size(), 19);
        QCOMPARE(head.left(8), QByteArray("OpusHead"));
        QCOMPARE(int(head[9]), 1);                                   // channels
        QCOMPARE(quint8(head[10]) | (quint8(head[11]) << 8), 312);   // pre-skip
    }

    // What a server receives may be cut or garbage: an error, never a crash.
    void brokenInputIsAnError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = capturefixtures::webmOf(capturefixtures::tone48k(0.6));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut inside a block") << whole.left(whole.size() - 7);
        QTest::newRow("header only, cut") << whole.left(40);
        QByteArray noise(5000, Qt::Uninitialized);
        QRandomGenerator random(11);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("noise") << noise;
        QByteArray otherCodec = whole;
        otherCodec.replace("A_OPUS", "A_VORB");
        QTest::newRow("no Opus track") << otherCodec;
    }
    void brokenInputIsAnError()
    {
        QFETCH(QByteArray, bytes);
        const devbridge::DecodedAudio audio = devbridge::decodeWebmOpus(bytes, 16000);
        QVERIFY(!audio.ok());
        QVERIFY(!audio.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWebmRecording)
#include "tst_webmrecording.moc"
