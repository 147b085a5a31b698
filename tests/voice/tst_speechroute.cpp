// The development Bridge's text-to-speech over a real socket: real speech from espeak-ng
// that our decoder reads, honest errors, and the fault hooks the client tests rely on.

#include "audio/clipdecoder.h"
#include "bridgeclient.h"
#include "devbridge.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace kelvo;

namespace {

constexpr auto key = "speech-test-key";

QString outcome(const Result<QByteArray> &result)
{
    return result.ok() ? QStringLiteral("ok") : result.message();
}

} // namespace

class TestSpeechRoute : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QString::fromLatin1(key), {}}};
    QNetworkAccessManager m_network;
    Settings m_settings;
    BridgeClient m_client{m_network, [this] { return m_settings; }};

    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    Reply post(const QByteArray &body)
    {
        QNetworkRequest request(QUrl(m_bridge.baseUrl() + QStringLiteral("/tts")));
        request.setRawHeader("Authorization", QByteArray("Bearer ") + key);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = m_network.post(request, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(30000); // without a reply the status stays 0 and the caller fails
        Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
        reply->deleteLater();
        return result;
    }

    // Notes the text once its clip is back (the list outlives a failed test).
    QCoro::Task<> speakInto(QString text, std::shared_ptr<QStringList> done)
    {
        const Result<QByteArray> result = co_await m_client.synthesizeSpeech(text);
        done->append(text + (result.ok() && decodeClip(result.value()) ? QString() : QStringLiteral(" failed")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QString::fromLatin1(key);
    }
    void init() { m_bridge.clearFaults(); }

    void speaksTextAsWav()
    {
        const Reply reply = post(R"({"text":"Three invoices are still awaiting payment."})");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType, QByteArray("audio/wav"));
        // A plain file: the stream's placeholder sizes are replaced by the real ones.
        QVERIFY(reply.body.startsWith("RIFF"));
        QCOMPARE(qFromLittleEndian<quint32>(reply.body.constData() + 4), quint32(reply.body.size() - 8));

        const std::optional<DecodedClip> clip = decodeClip(reply.body);
        QVERIFY(clip);
        QVERIFY2(clip->durationMs() > 1000, qPrintable(QString::number(clip->durationMs())));
        QVERIFY(std::any_of(clip->samples.cbegin(), clip->samples.cend(), [](float s) { return std::abs(s) > 0.1f; }));
    }

    // The text reaches espeak-ng as text, never as options or a file name.
    void optionLikeTextIsSpoken()
    {
        QFile::remove(QStringLiteral("/tmp/kelvo-tts-probe.wav"));
        const Reply reply = post(R"({"text":"-w /tmp/kelvo-tts-probe.wav --version"})");
        QCOMPARE(reply.status, 200);
        QVERIFY(decodeClip(reply.body));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/kelvo-tts-probe.wav")));
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("empty text") << QByteArray(R"({"text":""})") << 400 << "text is empty";
        QTest::newRow("blank text") << QByteArray(R"({"text":"  \n "})") << 400 << "text is empty";
        QTest::newRow("no text") << QByteArray(R"({"words":"hi"})") << 400 << "text is empty";
        QTest::newRow("text not a string") << QByteArray(R"({"text":42})") << 400 << "text is empty";
        QTest::newRow("not an object") << QByteArray(R"(["hi"])") << 400 << "the body must be a JSON object";
        QTest::newRow("too long") << (QByteArray(R"({"text":")") + QByteArray(10001, 'a') + "\"}") << 413
                                  << "text is longer than 10000 characters";
    }
    void errors()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const Reply reply = post(body);
        QCOMPARE(reply.status, status);
        QCOMPARE(QJsonDocument::fromJson(reply.body).object().value("detail").toString(), detail);
    }

    void missingEspeakIs503()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        const Reply reply = post(R"({"text":"Hello."})");
        qputenv("PATH", path);
        QCOMPARE(reply.status, 503);
        QCOMPARE(QJsonDocument::fromJson(reply.body).object().value("detail").toString(),
                 QStringLiteral("espeak-ng is not installed"));
    }

    // What the client makes of the route and of injected failures.
    void clientOutcome_data()
    {
        QTest::addColumn<int>("faultStatus"); // 0: no fault
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("speech") << 0 << QByteArray() << "ok";
        QTest::newRow("503 with detail") << 503 << QByteArray(R"({"detail":"espeak-ng is not installed"})")
                                         << "espeak-ng is not installed";
        QTest::newRow("503 without body") << 503 << QByteArray() << "TTS 503";
    }
    void clientOutcome()
    {
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(QString, outcome);
        if (faultStatus != 0)
            m_bridge.setFault("POST", QStringLiteral("/tts"), devbridge::Fault{faultStatus, 0, faultBody, "application/json"});
        const QString text = QStringLiteral("Good morning.");
        QCOMPARE(::outcome(QCoro::waitFor(m_client.synthesizeSpeech(text))), outcome);
    }

    // A delay fault holds the requests that arrive while it is set, so a test can make
    // clips come back out of order: the held one answers after a later one.
    void delayHoldsChosenRequests()
    {
        m_bridge.clearRequests();
        m_bridge.setFault("POST", QStringLiteral("/tts"), devbridge::Fault{0, 2000, {}, "application/json"});
        const auto done = std::make_shared<QStringList>();
        speakInto(QStringLiteral("First."), done);
        QTRY_COMPARE(m_bridge.requests().size(), 1); // the fault has been applied to it
        m_bridge.clearFaults();
        speakInto(QStringLiteral("Second."), done);
        QTRY_COMPARE_WITH_TIMEOUT(done->size(), 2, 30000);
        QCOMPARE(*done, (QStringList{"Second.", "First."}));
    }
};

QTEST_GUILESS_MAIN(TestSpeechRoute)
#include "tst_speechroute.moc"
