// The microphone for real: scripts/test runs a sound server whose default input "vmic"
// hears whatever is played into the null sink "micfeed". espeak-ng speaks a phrase into
// it, the client records it, the development Bridge transcribes it, and the turn reaches
// the Core run API. Without an audio input the test fails and says so.

#include "assistantstatus.h"
#include "audio/microphonecapture.h"
#include "audiofixtures.h"
#include "bridgeclient.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "endpointrecorder.h"
#include "handsfreeturn.h"
#include "levelmeter.h"
#include "pushtotalk.h"
#include "runstream.h"
#include "speechqueue.h"
#include "statusline.h"
#include "testsupport.h"
#include "webmopusreader.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;
using testsupport::waitUntil;

namespace {

constexpr auto key = "capture-test-key";
const QString phrase = QStringLiteral("how are we doing");

// A capture whose microphone cannot be opened.
class DeadCapture : public Capture {
public:
    Result<> start() override { return Result<>::failure(QStringLiteral("the microphone could not be opened")); }
    void stop() override {}
    [[nodiscard]] double level() const override { return 0; }
    [[nodiscard]] QString mediaType() const override { return QStringLiteral("audio/webm"); }
};

} // namespace

class TestVoiceCapture : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QString::fromLatin1(key), {}}};
    QNetworkAccessManager m_network;
    Settings m_settings;
    QTemporaryDir m_dir;
    QString m_phraseWav;

    std::unique_ptr<BridgeClient> m_client;
    std::unique_ptr<RunStream> m_runs;
    std::unique_ptr<AssistantStatus> m_assistant;
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<LevelMeter> m_meter;
    std::unique_ptr<SpeechQueue> m_speech;
    std::unique_ptr<ConversationController> m_conversation;
    int m_capturesMade = 0;
    QPointer<MicrophoneCapture> m_lastCapture;

    // Which transcriptions were asked for before and after the button was released.
    bool m_released = false;
    int m_transcribedBefore = 0;
    int m_transcribedAfter = 0;
    // Called after a transcription asked for while the button is held.
    std::function<void()> m_whileHeld;

    Transcriber transcriber()
    {
        return [this](QByteArray audio, QString mediaType) {
            ++(m_released ? m_transcribedAfter : m_transcribedBefore);
            if (!m_released && m_whileHeld)
                m_whileHeld();
            return m_client->transcribe(std::move(audio), std::move(mediaType));
        };
    }

    CaptureFactory realMicrophone()
    {
        return [this](const QString &micId) -> std::unique_ptr<Capture> {
            ++m_capturesMade;
            auto capture = std::make_unique<MicrophoneCapture>(micId);
            m_lastCapture = capture.get();
            return capture;
        };
    }

    CaptureFactory deadMicrophone()
    {
        return [this](const QString &) -> std::unique_ptr<Capture> {
            ++m_capturesMade;
            return std::make_unique<DeadCapture>();
        };
    }

    // Plays the phrase into the virtual microphone and returns when it has been played.
    // The event loop keeps running meanwhile: the capture reads and chunks as it goes.
    bool speakIntoMicrophone()
    {
        QProcess play;
        play.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), m_phraseWav});
        if (!play.waitForStarted(10000))
            return false;
        return waitUntil([&] { return play.state() == QProcess::NotRunning; }, 30000) && play.exitCode() == 0;
    }

    // The first bytes come some time after the device starts; what is played before that is lost.
    bool waitForMicrophone()
    {
        return waitUntil([this] { return m_lastCapture && m_lastCapture->heardAnything(); }, 10000);
    }

    PushToTalk::Services pushToTalkServices(CaptureFactory factory)
    {
        return {*m_conversation, *m_speech, *m_assistant, *m_status, *m_meter, std::move(factory), transcriber(),
                [] { return QString(); }, {}};
    }

private slots:
    void initTestCase()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QFAIL("no audio input: run under scripts/test, which starts a sound server with a virtual microphone");
        if (QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
            QFAIL("paplay is needed (pulseaudio-utils)");
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QString::fromLatin1(key);

        const QByteArray wav = audiofixtures::espeakWav(phrase);
        QVERIFY2(!wav.isEmpty(), "espeak-ng is needed");
        m_phraseWav = m_dir.filePath(QStringLiteral("phrase.wav"));
        QFile file(m_phraseWav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wav);
    }

    void init()
    {
        m_bridge.clearFaults();
        m_bridge.forceTranscript(std::nullopt);
        m_capturesMade = 0;
        m_released = false;
        m_transcribedBefore = m_transcribedAfter = 0;
        m_whileHeld = nullptr;
        m_client = std::make_unique<BridgeClient>(m_network, [this] { return m_settings; });
        m_runs = std::make_unique<RunStream>(m_network, [this] { return m_settings; });
        m_assistant = std::make_unique<AssistantStatus>();
        m_status = std::make_unique<StatusLine>();
        m_meter = std::make_unique<LevelMeter>();
        m_speech = std::make_unique<SpeechQueue>(
            *m_assistant, *m_status, *m_meter, [] { return false; },
            [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>::failure(QStringLiteral("off")); });
        m_conversation = std::make_unique<ConversationController>(
            ConversationController::Services{*m_runs, *m_speech, *m_assistant, *m_status, [] {}});
        m_conversation->setConnected(true);
        m_assistant->setState(AssistantState::Idle);
    }

    void unknownMicrophoneFails()
    {
        MicrophoneCapture capture(QStringLiteral("no-such-device"));
        const Result<> started = capture.start();
        QVERIFY(!started.ok());
        QVERIFY2(started.message().contains(QLatin1String("no-such-device")), qPrintable(started.message()));
    }

    // The recording itself: a phrase spoken into the default microphone, recorded in
    // chunks, each prefix decodable, and the whole transcribed by the Bridge.
    void recordsAndTranscribesThePhrase()
    {
        MicrophoneCapture capture(QString{});
        m_lastCapture = &capture;
        QList<QByteArray> chunks;
        connect(&capture, &Capture::chunkReady, this, [&](const QByteArray &chunk) { chunks << chunk; });
        bool stopped = false;
        connect(&capture, &Capture::stopped, this, [&] { stopped = true; });
        QVERIFY2(capture.start().ok(), "the default microphone opens");
        QVERIFY(waitForMicrophone());
        QVERIFY(speakIntoMicrophone());
        QTest::qWait(400); // the tail still travels through the sound server
        capture.stop();
        QVERIFY(stopped);
        QVERIFY2(chunks.size() >= 6, qPrintable(QString::number(chunks.size())));

        QByteArray prefix;
        for (const QByteArray &chunk : std::as_const(chunks)) {
            prefix += chunk;
            const devbridge::DecodedAudio audio = devbridge::decodeWebmOpus(prefix, 16000);
            QVERIFY2(audio.ok(), qPrintable(audio.error));
        }
        const Result<QString> text = QCoro::waitFor(m_client->transcribe(prefix, capture.mediaType()));
        QVERIFY2(text.ok(), qPrintable(text.message()));
        QCOMPARE(text.value(), phrase);
    }

    // Holding the button while speaking sends the transcript as a turn to the Core.
    void pushToTalkEndToEnd()
    {
        PushToTalk talk(pushToTalkServices(realMicrophone()));
        QObject::connect(m_conversation.get(), &ConversationController::pushToTalkPressed, &talk, &PushToTalk::press);
        QObject::connect(m_conversation.get(), &ConversationController::pushToTalkReleased, &talk, &PushToTalk::release);
        const qsizetype runsBefore = m_bridge.coreRuns().size();

        m_conversation->pushToTalkPress();
        QVERIFY(m_conversation->recording());
        QCOMPARE(m_assistant->stateName(), QStringLiteral("listening"));
        QVERIFY(waitForMicrophone());
        QVERIFY(speakIntoMicrophone());
        // The pause after the phrase: the recording so far is transcribed ahead, and the
        // button is let go right then. Quiet before the phrase may have been transcribed
        // ahead too; only a request made after the phrase covers it.
        m_whileHeld = [this] {
            m_released = true;
            QMetaObject::invokeMethod(
                m_conversation.get(), [this] { m_conversation->pushToTalkRelease(); }, Qt::QueuedConnection);
        };
        QVERIFY(waitUntil([&] { return m_released && !m_conversation->recording(); }, 5000));

        QVERIFY(waitUntil([&] { return m_bridge.coreRuns().size() > runsBefore; }, 30000));
        QCOMPARE(m_bridge.coreRuns().last().input, phrase);
        QVERIFY(m_meter->target() == 0);
        // The speculation covered all but the last chunk: no second transcription.
        QCOMPARE(m_transcribedAfter, 0);
    }

    void pushToTalkMicrophoneFailure()
    {
        PushToTalk talk(pushToTalkServices(deadMicrophone()));
        talk.press();
        QCOMPARE(m_status->statusMessage(), QStringLiteral("Microphone: the microphone could not be opened"));
        QVERIFY(!m_conversation->recording());
        QCOMPARE(m_assistant->stateName(), QStringLiteral("idle"));
        talk.release(); // nothing records: nothing happens
        QCOMPARE(m_capturesMade, 1);
    }

    void pushToTalkFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("statusMessage");
        QTest::newRow("empty transcript") << 0 << QString() << QString();
        QTest::newRow("transcription fails") << 503 << QString() << QStringLiteral("Speech: STT 503");
    }
    void pushToTalkFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, forced);
        QFETCH(QString, statusMessage);
        if (status) {
            devbridge::Fault fault;
            fault.status = status;
            m_bridge.setFault("POST", QStringLiteral("/stt"), fault);
        } else {
            m_bridge.forceTranscript(forced);
        }
        PushToTalk talk(pushToTalkServices(realMicrophone()));
        QSignalSpy finished(&talk, &PushToTalk::finished);
        const qsizetype runsBefore = m_bridge.coreRuns().size();
        talk.press();
        QVERIFY(waitForMicrophone());
        QTest::qWait(300);
        talk.release();
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_assistant->stateName(), QStringLiteral("idle"));
        QCOMPARE(m_status->statusMessage(), statusMessage);
        QCOMPARE(m_bridge.coreRuns().size(), runsBefore);
    }

    // A wake that carries its command sends it at once, trimmed, without recording.
    void wakeWithCommand()
    {
        EndpointRecorder recorder(realMicrophone());
        HandsFreeTurn turn({*m_conversation, *m_speech, *m_assistant, *m_status, *m_meter, recorder, transcriber(),
                            [] { return QString(); }, {}});
        QList<bool> pauses;
        turn.setWakePause([&](bool paused) { pauses << paused; });
        QCoro::waitFor(turn.runHandsFreeTurn(QStringLiteral("  what's on my calendar today \n")));
        QCOMPARE(m_capturesMade, 0);
        QCOMPARE(m_bridge.coreRuns().last().input, QStringLiteral("what's on my calendar today"));
        QCOMPARE(pauses, (QList<bool>{true, false}));
        QVERIFY(!turn.running());
    }

    // A hands-free capture whose microphone cannot be opened, then push-to-talk still works.
    void handsFreeMicrophoneFailure()
    {
        EndpointRecorder recorder(deadMicrophone());
        HandsFreeTurn turn({*m_conversation, *m_speech, *m_assistant, *m_status, *m_meter, recorder, transcriber(),
                            [] { return QString(); }, {}});
        QList<bool> pauses;
        turn.setWakePause([&](bool paused) { pauses << paused; });
        QCoro::waitFor(turn.runHandsFreeTurn(QString()));
        QCOMPARE(m_status->statusMessage(), QStringLiteral("Speech: the microphone could not be opened"));
        QCOMPARE(m_assistant->stateName(), QStringLiteral("idle"));
        QVERIFY(!m_conversation->recording());
        QCOMPARE(pauses, (QList<bool>{true, false}));

        PushToTalk talk(pushToTalkServices(realMicrophone()));
        talk.press();
        QVERIFY(m_conversation->recording());
        QCOMPARE(m_assistant->stateName(), QStringLiteral("listening"));
        talk.release();
        QVERIFY(waitUntil([&] { return !m_conversation->recording(); }));
    }

    // Hands-free on the real microphone: the phrase, then silence ends the capture.
    void handsFreeEndToEnd()
    {
        EndpointRecorder recorder(realMicrophone());
        HandsFreeTurn turn({*m_conversation, *m_speech, *m_assistant, *m_status, *m_meter, recorder, transcriber(),
                            [] { return QString(); }, {}});
        const qsizetype runsBefore = m_bridge.coreRuns().size();
        auto task = turn.runHandsFreeTurn(QString());
        QVERIFY(turn.running());
        QCOMPARE(m_assistant->stateName(), QStringLiteral("listening"));
        QVERIFY(waitForMicrophone());
        QVERIFY(speakIntoMicrophone());
        QVERIFY(waitUntil([&] { return !turn.running(); }, 30000));
        QCOMPARE(m_bridge.coreRuns().size(), runsBefore + 1);
        QCOMPARE(m_bridge.coreRuns().last().input, phrase);
    }
};

QTEST_GUILESS_MAIN(TestVoiceCapture)
#include "tst_voicecapture.moc"
