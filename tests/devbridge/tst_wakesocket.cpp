// The development Bridge's wake-word socket: the key check, the test hook, the 426 for a
// plain request, and real detection of a spoken "Hey Kelvo" sent the way the client sends
// it (espeak-ng played at 48 kHz, picked down to 16 kHz in blocks of 4096).

#include "audio/clipdecoder.h"
#include "audio/farendreference.h"
#include "audio/pcmblock.h"
#include "devbridge.h"
#include "phonematch.h"
#include "speechsegmenter.h"
#include "testsupport.h"
#include "wakesocket.h"
#include "wakespotter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWebSocket>
#include <QtEndian>

#include <cmath>

using testsupport::waitUntil;

namespace {

const QString bridgeKey = QStringLiteral("wake-socket-key");

QStringList phones(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QByteArray pcm16(const std::vector<qint16> &samples)
{
    QByteArray bytes(qsizetype(samples.size()) * 2, Qt::Uninitialized);
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    return bytes;
}

std::vector<qint16> tone(int ms, double amplitude)
{
    std::vector<qint16> samples(size_t(16 * ms));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(amplitude * 32767 * std::sin(2 * M_PI * 300 * double(i) / 16000));
    return samples;
}

std::vector<qint16> silence(int ms)
{
    return std::vector<qint16>(size_t(16 * ms), 0);
}

std::vector<qint16> operator+(std::vector<qint16> a, const std::vector<qint16> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// What the client sends for a spoken text: espeak-ng as the sound server would deliver
/// it at 48 kHz, cut into blocks of 4096 and picked down to 16 kHz; then a second of quiet.
QList<QByteArray> clientMessages(const QString &text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--stdout"), text});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return {};
    const std::optional<kelvo::DecodedClip> clip = kelvo::decodeClip(espeak.readAllStandardOutput());
    if (!clip)
        return {};
    const double totalMs = clip->durationMs() + 1500;
    std::vector<float> at48k(size_t(totalMs * 48));
    kelvo::farEndFrame(at48k, 48000, *clip, totalMs); // the whole clip, resampled, then quiet
    QList<QByteArray> messages;
    for (size_t start = 0; start + 4096 <= at48k.size(); start += 4096)
        messages << kelvo::pcmblock::downsample(std::span<const float>(at48k.data() + start, 4096), 48000);
    return messages;
}

/// A client of the wake socket that keeps every event it receives.
struct WakeClient {
    QWebSocket socket;
    QList<QJsonObject> events;
    bool closed = false;

    explicit WakeClient(const QString &url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            events << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(url));
    }
    bool waitOpen() { return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed; }
    void sendKey(const QString &key)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("key"), key}}).toJson()));
    }
};

} // namespace

class TestWakeSocket : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    QNetworkAccessManager m_network;
    QList<devbridge::WakeClientEvent> m_events;

    [[nodiscard]] QString socketUrl() const
    {
        return QStringLiteral("ws://127.0.0.1:%1/wake/ws").arg(m_bridge->port());
    }

    QNetworkReply *request(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        QNetworkRequest req(QUrl(m_bridge->baseUrl() + path));
        req.setRawHeader("Authorization", "Bearer " + bridgeKey.toUtf8());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = m_network.sendCustomRequest(req, method, body);
        waitUntil([reply] { return reply->isFinished(); });
        return reply;
    }

private slots:
    void initTestCase()
    {
        devbridge::Options options;
        options.port = 0;
        options.key = bridgeKey;
        m_bridge = std::make_unique<devbridge::DevBridge>(options);
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
        connect(m_bridge.get(), &devbridge::DevBridge::wakeClientEvent, this,
                [this](quint64, devbridge::WakeClientEvent event, qint64) { m_events << event; });
    }
    void init() { m_events.clear(); }
    void cleanup() { QVERIFY(waitUntil([this] { return m_bridge->wakeClientCount() == 0; })); }

    void phoneSearchFindsApproximateOccurrences_data()
    {
        QTest::addColumn<QStringList>("pattern");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<double>("errorRate");
        QTest::addColumn<int>("end");
        const QStringList wake = phones("HH EY K EH L V OW");
        QTest::newRow("exact, in the middle") << wake << phones("S IH HH EY K EH L V OW HH AW") << 0.0 << 9;
        QTest::newRow("one phone heard wrong") << wake << phones("HH EY T EH L V OW") << 1.0 / 7 << 7;
        QTest::newRow("one phone missing") << wake << phones("HH EY K L V OW AA") << 1.0 / 7 << 6;
        QTest::newRow("one phone extra") << wake << phones("HH EY K EH EH L V OW") << 1.0 / 7 << 8;
        QTest::newRow("nothing alike") << wake << phones("S AA M") << 1.0 << 0;
        QTest::newRow("nothing heard") << wake << QStringList() << 1.0 << 0;
    }
    void phoneSearchFindsApproximateOccurrences()
    {
        QFETCH(QStringList, pattern);
        QFETCH(QStringList, heard);
        QFETCH(double, errorRate);
        QFETCH(int, end);
        const devbridge::PhoneMatch match = devbridge::findPhones(pattern, heard);
        QVERIFY2(std::abs(match.errorRate - errorRate) < 1e-9, qPrintable(QString::number(match.errorRate)));
        if (errorRate < 0.5)
            QCOMPARE(match.end, end);
    }

    void ipaBecomesArpabet()
    {
        QCOMPARE(devbridge::WakeSpotter::phonesFromIpa(QStringLiteral("hˈeɪ kˈɛlvəʊ")), phones("HH EY K EH L V OW"));
        QCOMPARE(devbridge::WakeSpotter::phonesFromIpa(QStringLiteral("dʒˈɑːvɪs")), phones("JH AA V IH S"));
    }

    // The spotter on its own, one utterance each: the phrase wakes it, names and words
    // that sound near it do not, nor does quiet.
    void spotterHearsThePhraseAndNotItsNearMisses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("heard");
        QTest::newRow("the phrase") << QStringLiteral("Hey Kelvo") << true;
        QTest::newRow("the phrase and a command") << QStringLiteral("Hey Kelvo, stop") << true;
        QTest::newRow("another name") << QStringLiteral("Hey Kevin, call me later.") << false;
        QTest::newRow("a name close to it") << QStringLiteral("Hey Calvin, stop.") << false;
        QTest::newRow("a command alone") << QStringLiteral("how are we doing") << false;
        QTest::newRow("a sentence of a reply")
            << QStringLiteral("Two invoices are overdue, and Mila asked for the quarterly report by Friday.") << false;
        QTest::newRow("quiet") << QString() << false;
    }
    void spotterHearsThePhraseAndNotItsNearMisses()
    {
        QFETCH(QString, text);
        QFETCH(bool, heard);
        std::vector<std::int16_t> speech;
        if (!text.isEmpty()) {
            speech = devbridge::synthesizeAt16k(text);
            if (speech.empty())
                QFAIL("espeak-ng is needed to speak the phrase (scripts/setup installs it)");
        }
        // With the quiet around it that the segmenter keeps.
        std::vector<std::int16_t> utterance(size_t(16 * 300), 0);
        utterance.insert(utterance.end(), speech.begin(), speech.end());
        utterance.resize(utterance.size() + size_t(16 * 700), 0);
        devbridge::WakeSpotter &spotter = devbridge::WakeSpotter::instance();
        QVERIFY2(spotter.loadError().isEmpty(), qPrintable(spotter.loadError()));
        const std::optional<devbridge::WakeSpotter::Detection> found = spotter.find(utterance, QStringLiteral("Kelvo"));
        QCOMPARE(found.has_value(), heard);
        if (found) {
            qInfo("heard with a margin of %.2f", found->margin);
            // It ends after the phrase began and before the quiet after the speech.
            QVERIFY(found->endSample > 16 * 300 + 16 * 400);
            QVERIFY(found->endSample <= qsizetype(16 * 300 + speech.size()));
        }
    }

    void segmenterCutsUtterancesAtQuiet()
    {
        devbridge::SpeechSegmenter segmenter;
        // Digital silence, a click, then two words a second apart, then quiet.
        const std::vector<qint16> stream = silence(500) + tone(60, 0.5) + silence(1000) + tone(600, 0.3)
            + silence(1000) + tone(400, 0.3) + silence(1000);
        QList<std::vector<qint16>> utterances;
        const QByteArray bytes = pcm16(stream);
        for (qsizetype at = 0; at < bytes.size(); at += 2731) // odd sizes: samples split across pushes
            utterances += segmenter.push(bytes.mid(at, 2731));
        QCOMPARE(utterances.size(), 2);
        // Each keeps some quiet around its speech: 300 ms before, 700 ms after.
        QCOMPARE(utterances[0].size(), size_t(16 * (300 + 600 + 700)));
        QCOMPARE(utterances[1].size(), size_t(16 * (300 + 400 + 700)));
    }

    void plainRequestGets426()
    {
        QNetworkReply *reply = request("GET", QStringLiteral("/wake/ws"));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 426);
        reply->deleteLater();
    }

    void upgradeElsewhereIsRefused()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("WebSocket received but no slots connected")));
        WakeClient client(QStringLiteral("ws://127.0.0.1:%1/state").arg(m_bridge->port()));
        QVERIFY(!client.waitOpen());
    }

    void wrongKeyGetsAnErrorAndTheSocketCloses_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("wrong key") << QStringLiteral("{\"key\":\"guess\"}");
        QTest::newRow("key of the wrong type") << QStringLiteral("{\"key\":12}");
        QTest::newRow("not JSON") << QStringLiteral("hello");
        QTest::newRow("audio before the key") << QString();
    }
    void wrongKeyGetsAnErrorAndTheSocketCloses()
    {
        QFETCH(QString, first);
        WakeClient client(socketUrl());
        QVERIFY(client.waitOpen());
        if (first.isNull())
            client.socket.sendBinaryMessage(QByteArray(2730, '\0'));
        else
            client.socket.sendTextMessage(first);
        QVERIFY(waitUntil([&] { return client.closed; }));
        QCOMPARE(client.events.size(), 1);
        QCOMPARE(client.events[0].value(QStringLiteral("event")).toString(), QStringLiteral("error"));
        QCOMPARE(client.events[0].value(QStringLiteral("message")).toString(), QStringLiteral("invalid API key"));
        QCOMPARE(m_events, QList<devbridge::WakeClientEvent>{devbridge::WakeClientEvent::KeyRejected});
    }

    void testHookSendsWakeEvents()
    {
        WakeClient listening(socketUrl());
        WakeClient silent(socketUrl()); // connected, but has not given the key
        QVERIFY(listening.waitOpen() && silent.waitOpen());
        listening.sendKey(bridgeKey);
        QVERIFY(waitUntil([&] { return m_events.contains(devbridge::WakeClientEvent::KeyAccepted); }));

        QNetworkReply *reply = request("POST", QStringLiteral("/_devbridge/wake"), R"({"command":"how are we doing"})");
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("sent")).toInt(), 1);
        reply->deleteLater();
        QCOMPARE(m_bridge->emitWake(), 1);
        QVERIFY(waitUntil([&] { return listening.events.size() == 2; }));
        QCOMPARE(listening.events[0], (QJsonObject{{QStringLiteral("event"), QStringLiteral("wake")}, {QStringLiteral("command"), QStringLiteral("how are we doing")}}));
        QCOMPARE(listening.events[1], (QJsonObject{{QStringLiteral("event"), QStringLiteral("wake")}})); // no command: no member
        QVERIFY(silent.events.isEmpty());

        reply = request("POST", QStringLiteral("/_devbridge/wake"), R"({"command":5})");
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        reply->deleteLater();
    }

    // The phrase spoken, then something else and the phrase again: exactly the utterances
    // with the phrase wake the client, and the words after it come along as the command.
    void hearsTheWakePhraseAndTheCommand()
    {
        const QList<QByteArray> wake = clientMessages(QStringLiteral("Hey Kelvo, how are we doing?"));
        const QList<QByteArray> other = clientMessages(QStringLiteral("Hey Kevin, call me later."));
        if (wake.isEmpty() || other.isEmpty())
            QFAIL("espeak-ng is needed to speak the phrase (scripts/setup installs it)");
        QStringList heard;
        connect(m_bridge.get(), &devbridge::DevBridge::wakeHeard, this, [&](const QString &c) { heard << c; });

        WakeClient client(socketUrl());
        QVERIFY(client.waitOpen());
        client.sendKey(bridgeKey);
        for (const QList<QByteArray> *utterance : {&other, &wake}) {
            for (const QByteArray &block : *utterance)
                client.socket.sendBinaryMessage(block);
        }
        // Recognition takes seconds on two cores.
        QVERIFY(waitUntil([&] { return !client.events.isEmpty(); }, 120000));
        QCOMPARE(client.events.size(), 1);
        QCOMPARE(client.events[0].value(QStringLiteral("event")).toString(), QStringLiteral("wake"));
        const QString command = client.events[0].value(QStringLiteral("command")).toString();
        qInfo("command heard: \"%s\"", qPrintable(command));
        QVERIFY2(command.contains(QStringLiteral("how")) || command.contains(QStringLiteral("doing")), qPrintable(command));
        QCOMPARE(heard, QStringList{command});
    }
};

QTEST_GUILESS_MAIN(TestWakeSocket)
#include "tst_wakesocket.moc"
