// Playback on the system's default output. scripts/test starts a sound server whose
// default output is a null sink; without any audio output the test fails and says so.

#include "assistantstatus.h"
#include "audio/audioclipplayer.h"
#include "audio/clipdecoder.h"
#include "audio/playedaudio.h"
#include "audio/speechclip.h"
#include "audio/speechoutput.h"
#include "audiofixtures.h"
#include "bridgeclient.h"
#include "devbridge.h"
#include "levelmeter.h"
#include "monotonicclock.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sndfile.h>

using namespace kelvo;

namespace {

std::shared_ptr<const SpeechClip> tone(double seconds)
{
    return std::make_shared<const SpeechClip>(
        audiofixtures::sineClip(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 24000, 1, seconds));
}

} // namespace

class TestAudioPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QFAIL("no audio output: run under scripts/test, which starts a sound server with a null sink");
    }

    // The clip ends when it has been heard to its end, not when the last byte was handed over.
    void playsToTheEnd()
    {
        AudioClipPlayer player(tone(0.4));
        QSignalSpy finished(&player, &ClipPlayer::finished);
        player.play();
        QVERIFY(!player.isFinished());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QVERIFY2(player.positionMs() >= 395, qPrintable(QString::number(player.positionMs())));
    }

    void pauseFinishesAtOnce()
    {
        AudioClipPlayer player(tone(5));
        QSignalSpy finished(&player, &ClipPlayer::finished);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 50, 20000);
        player.pause();
        QCOMPARE(finished.count(), 1);
        QVERIFY(player.isFinished());
        QTest::qWait(100); // nothing more arrives from the stopped output
        QCOMPARE(finished.count(), 1);
    }

    void undecodableClipFinishesWithoutPlaying()
    {
        AudioClipPlayer player(std::make_shared<const SpeechClip>(QByteArray("<html>502 Bad Gateway</html>")));
        QSignalSpy finished(&player, &ClipPlayer::finished);
        player.play();
        QCOMPARE(finished.count(), 1);
    }

    // The output is fed from a thread of its own: a main thread held up for far longer
    // than the sound server holds ahead leaves no hole in what was played, nor in its far end.
    void busyMainThreadLeavesNoGap()
    {
        const std::optional<DecodedClip> clip = decodeClip(audiofixtures::sineClip(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 24000, 1, 3));
        QVERIFY(clip);
        auto played = std::make_shared<PlayedAudio>();
        SpeechOutput output(played);
        QVERIFY(output.play(*clip));
        QTRY_VERIFY_WITH_TIMEOUT(output.clipPositionMs() > 100, 20000);

        const double busyFromMs = monotonicMs();
        QThread::msleep(500); // drawing, decoding: anything but the event loop
        const double busyToMs = monotonicMs();
        QVERIFY2(output.clipPositionMs() + 100 < clip->durationMs(), "the tone ended while the main thread was busy");
        QTRY_VERIFY_WITH_TIMEOUT(played->endMs() > busyToMs + 50, 20000);

        constexpr int rate = 16000, frame = rate / 100;
        std::vector<float> heard(size_t((busyToMs - busyFromMs) * rate / 1000));
        played->read(heard, rate, busyToMs);
        int silentFrames = 0, longestSilence = 0;
        for (size_t at = 0; at + frame <= heard.size(); at += frame) {
            const float loudest = std::abs(*std::max_element(heard.begin() + std::ptrdiff_t(at), heard.begin() + std::ptrdiff_t(at + frame),
                                                             [](float a, float b) { return std::abs(a) < std::abs(b); }));
            silentFrames = loudest < 0.1f ? silentFrames + 1 : 0;
            longestSilence = std::max(longestSilence, silentFrames);
        }
        // A sink read from the busy thread goes silent for all but its own buffer's worth.
        QVERIFY2(longestSilence * 10 < 100, qPrintable(QStringLiteral("%1 ms of silence").arg(longestSilence * 10)));
    }

    // The whole road: the queue asks the development Bridge for speech, plays it on the
    // output in order, shows its level while it sounds and goes idle when done.
    void speaksRepliesThroughTheBridge()
    {
        devbridge::DevBridge bridge(devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("k"), {}});
        QVERIFY2(bridge.start(), qPrintable(bridge.errorString()));
        QNetworkAccessManager network;
        Settings settings;
        settings.bridgeUrl = bridge.baseUrl();
        settings.apiKey = QStringLiteral("k");
        BridgeClient client(network, [&] { return settings; });

        AssistantStatus assistant;
        assistant.setState(AssistantState::Thinking);
        StatusLine statusLine;
        LevelMeter meter;
        SpeechQueue queue(assistant, statusLine, meter, [] { return true; },
                          [&](QString text) { return client.synthesizeSpeech(std::move(text)); });

        QList<AssistantState> states;
        connect(&assistant, &AssistantStatus::stateChanged, this, [&] { states.append(assistant.state()); });
        QVERIFY(queue.enqueue(QStringLiteral("Good morning.")));
        QVERIFY(queue.enqueue(QStringLiteral("Two invoices are due.")));

        QTRY_VERIFY_WITH_TIMEOUT(meter.target() > 0.1, 20000); // real levels from the real position
        QCOMPARE(assistant.state(), AssistantState::Speaking);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.playing(), 60000);
        QCOMPARE(assistant.state(), AssistantState::Idle);
        QCOMPARE(meter.target(), 0.0); // reset when the last clip ended
        QCOMPARE(statusLine.statusMessage(), QString());
        // Speaking once per clip, and idle only at the very end.
        QCOMPARE(states, (QList<AssistantState>{AssistantState::Speaking, AssistantState::Idle}));
    }
};

QTEST_GUILESS_MAIN(TestAudioPlayback)
#include "tst_audioplayback.moc"
