// From the end of a spoken sentence to the Core receiving its run request, through the
// real microphone path: espeak-ng speaks into the virtual microphone of scripts/test
// ("micfeed" → "vmic"), the client records and asks the development Bridge to
// transcribe, and the transcript is sent as a run. Push-to-talk lets go of the key when
// the sentence has been played; hands-free ends by itself after its silence window.
//
// The end of the sentence is the last moment the microphone's level was above the quiet
// level, read every 5 ms. Run it inside the rig's sound server and session, e.g. with
// the environment scripts/test sets up, or any PulseAudio with those two devices.
#include "assistantstatus.h"
#include "audio/microphonecapture.h"
#include "audiofixtures.h"
#include "bridgeclient.h"
#include "capturefixtures.h"
#include "capturerules.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "endpointrecorder.h"
#include "handsfreeturn.h"
#include "levelmeter.h"
#include "pushtotalk.h"
#include "runstream.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace kelvo;

namespace {

constexpr int rounds = 10;
const QStringList sentences{QStringLiteral("how are we doing"), QStringLiteral("what's on my calendar today")};

/// Runs the event loop until done() or the timeout; false on timeout.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

struct Figures {
    QList<double> ms;
    void print(const char *what) const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        if (n == 0) {
            std::printf("%-14s no runs\n", what);
            return;
        }
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        QStringList all;
        for (double v : ms)
            all << QString::number(v, 'f', 0);
        std::printf("%-14s median %6.0f ms   worst %6.0f ms   (%s)\n", what, median, sorted.last(),
                    qPrintable(all.join(QStringLiteral(" "))));
    }
};

class Bench {
public:
    bool start()
    {
        if (QMediaDevices::defaultAudioInput().isNull()) {
            std::fprintf(stderr, "no audio input: start the sound server with the virtual microphone first\n");
            return false;
        }
        if (!m_bridge.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(m_bridge.errorString()));
            return false;
        }
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("bench-key");
        for (const QString &sentence : sentences) {
            const QByteArray wav = audiofixtures::espeakWav(sentence);
            if (wav.isEmpty()) {
                std::fprintf(stderr, "espeak-ng is needed\n");
                return false;
            }
            const QString path = m_dir.filePath(QString::number(m_wavs.size()) + QStringLiteral(".wav"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
                return false;
            m_wavs << path;
        }
        QObject::connect(&m_bridge, &devbridge::DevBridge::requestRecorded, [this](const devbridge::RecordedRequest &r) {
            if (r.method == "POST" && r.path == QLatin1String("/core/v1/runs"))
                m_runAt = m_clock.elapsed();
        });
        m_clock.start();
        m_levelPoll.setInterval(5);
        QObject::connect(&m_levelPoll, &QTimer::timeout, [this] {
            if (m_capture && m_capture->level() >= PushToTalkRules::quietLevel)
                m_lastVoiceAt = m_clock.elapsed();
        });
        m_levelPoll.start();
        return true;
    }

    void reset()
    {
        m_conversation.reset();
        m_speech.reset();
        m_client = std::make_unique<BridgeClient>(m_network, [this] { return m_settings; });
        m_runs = std::make_unique<RunStream>(m_network, [this] { return m_settings; });
        m_speech = std::make_unique<SpeechQueue>(
            m_assistant, m_status, m_meter, [] { return false; },
            [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>::failure(QStringLiteral("off")); });
        m_conversation = std::make_unique<ConversationController>(
            ConversationController::Services{*m_runs, *m_speech, m_assistant, m_status, [] {}});
        m_conversation->setConnected(true);
        m_assistant.setState(AssistantState::Idle);
        m_runAt = -1;
        m_lastVoiceAt = -1;
    }

    /// Loads the recognizers of the Bridge's workers, so that no round pays for it.
    void warmUp()
    {
        reset();
        const QByteArray silence = capturefixtures::webmOf(std::vector<float>(48000, 0.0f));
        std::vector<QCoro::Task<Result<QString>>> pending;
        // One request per worker, at the same time, so that every worker loads its models.
        for (int i = 0; i < 4; ++i)
            pending.push_back(m_client->transcribe(silence, QStringLiteral("audio/webm")));
        for (auto &task : pending)
            QCoro::waitFor(std::move(task));
    }

    std::optional<double> pushToTalkRound(const QString &wav)
    {
        reset();
        PushToTalk talk({*m_conversation, *m_speech, m_assistant, m_status, m_meter, microphone(), transcriber(),
                         [] { return QString(); }, {}});
        talk.press();
        if (!waitFor([this] { return m_capture && m_capture->heardAnything(); }, 10000))
            return std::nullopt;
        if (!play(wav))
            return std::nullopt;
        talk.release(); // at the end of the clip's own trailing quiet, as a hand lets go
        return untilRun();
    }

    std::optional<double> handsFreeRound(const QString &wav)
    {
        reset();
        EndpointRecorder recorder(microphone());
        HandsFreeTurn turn({*m_conversation, *m_speech, m_assistant, m_status, m_meter, recorder, transcriber(),
                            [] { return QString(); }, {}});
        auto task = turn.runHandsFreeTurn(QString());
        if (!waitFor([this] { return m_capture && m_capture->heardAnything(); }, 10000))
            return std::nullopt;
        if (!play(wav))
            return std::nullopt;
        const std::optional<double> latency = untilRun();
        QCoro::waitFor(std::move(task));
        return latency;
    }

    const QStringList &wavs() const { return m_wavs; }

private:
    CaptureFactory microphone()
    {
        return [this](const QString &micId) -> std::unique_ptr<Capture> {
            auto capture = std::make_unique<MicrophoneCapture>(micId);
            m_capture = capture.get();
            return capture;
        };
    }

    Transcriber transcriber()
    {
        return [this](QByteArray audio, QString mediaType) { return m_client->transcribe(std::move(audio), std::move(mediaType)); };
    }

    bool play(const QString &wav)
    {
        QProcess paplay;
        paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), wav});
        if (!paplay.waitForStarted(10000))
            return false;
        return waitFor([&] { return paplay.state() == QProcess::NotRunning; }, 30000) && paplay.exitCode() == 0;
    }

    std::optional<double> untilRun()
    {
        if (!waitFor([this] { return m_runAt >= 0; }, 90000) || m_lastVoiceAt < 0)
            return std::nullopt;
        const double latency = double(m_runAt - m_lastVoiceAt);
        // Let the reply stream to its end before the next round.
        waitFor([this] { return m_assistant.stateName() == QLatin1String("idle"); }, 60000);
        return latency;
    }

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("bench-key"), {}}};
    QTemporaryDir m_dir;
    QStringList m_wavs;
    QNetworkAccessManager m_network;
    Settings m_settings;
    AssistantStatus m_assistant;
    StatusLine m_status;
    LevelMeter m_meter;
    std::unique_ptr<BridgeClient> m_client;
    std::unique_ptr<RunStream> m_runs;
    std::unique_ptr<SpeechQueue> m_speech;
    std::unique_ptr<ConversationController> m_conversation;
    QPointer<MicrophoneCapture> m_capture;
    QElapsedTimer m_clock;
    QTimer m_levelPoll;
    qint64 m_runAt = -1;
    qint64 m_lastVoiceAt = -1;
};

} // namespace

/// The machine's load average over the last minute: the figures scale with it.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 0) : QStringLiteral("?");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.start())
        return 1;
    bench.warmUp();
    const QString startLoad = loadAverage();

    Figures pushToTalk;
    Figures handsFree;
    for (int i = 0; i < rounds; ++i) {
        const QString &wav = bench.wavs().at(i % bench.wavs().size());
        if (const auto ms = bench.pushToTalkRound(wav))
            pushToTalk.ms << *ms;
        else
            std::fprintf(stderr, "push-to-talk round %d: no run reached the Core\n", i + 1);
        if (const auto ms = bench.handsFreeRound(wav))
            handsFree.ms << *ms;
        else
            std::fprintf(stderr, "hands-free round %d: no run reached the Core\n", i + 1);
    }
    std::printf("End of a spoken sentence to the run request at the Core, %d rounds each"
                " (load average %s at the start, %s at the end, %d cores):\n",
                rounds, qPrintable(startLoad), qPrintable(loadAverage()), QThread::idealThreadCount());
    pushToTalk.print("push-to-talk");
    handsFree.print("hands-free");
    return pushToTalk.ms.size() == rounds && handsFree.ms.size() == rounds ? 0 : 1;
}
