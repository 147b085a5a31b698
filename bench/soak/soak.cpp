// The soak: the client's own classes (conversation, speech queue with a silent player,
// snapshot refresher, mission store and engine) against a development Bridge in its own
// process whose fault table fails about one request in ten, in every way it can. Run by
// hand; bounded in turns, missions and time; loopback only.
//
//   build/bench/soak [--turns 1000] [--missions 50] [--fault-rate 0.1] [--seed 7] [--minutes 60]
//
// Reports crashes (the Bridge's or ours), memory every 100 turns, turns whose failure text
// does not match the injected fault, and missions left inconsistent. Exits 1 on any.

#include "assistantstatus.h"
#include "audio/clipplayer.h"
#include "bridgeclient.h"
#include "conversationcontroller.h"
#include "keyvaluestore.h"
#include "levelmeter.h"
#include "memorysecretstore.h"
#include "mission.h"
#include "missionengine.h"
#include "missionstore.h"
#include "runstream.h"
#include "settingscontroller.h"
#include "settingsstore.h"
#include "snapshotrefresher.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

using namespace kelvo;

namespace {

const QString kKey = QStringLiteral("soak-key");

/// Resident memory of this process, in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

/// Bytes the allocator has handed out and not had back: unlike the resident size, this
/// does not count freed memory the allocator keeps for later.
long heapInUseKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

/// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

/// A short spoken clip as the Bridge sends it: 16-bit mono WAV, 200 ms of a tone.
QByteArray toneClip()
{
    const int rate = 22050;
    const int samples = rate / 5;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const qint16 value = qint16(8000 * std::sin(2 * M_PI * 220 * i / rate));
        pcm[2 * i] = char(value & 0xff);
        pcm[2 * i + 1] = char((value >> 8) & 0xff);
    }
    auto le32 = [](quint32 v) {
        const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    QByteArray wav = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16);
    wav += QByteArray("\x01\x00\x01\x00", 4) + le32(rate) + le32(rate * 2) + QByteArray("\x02\x00\x10\x00", 4);
    return wav + "data" + le32(pcm.size()) + pcm;
}

/// A player that hears nothing: every clip ends at once.
class SilentPlayer : public ClipPlayer {
public:
    void play() override { QTimer::singleShot(0, this, [this] { finish(); }); }
    void pause() override { finish(); }
    [[nodiscard]] double positionMs() const override { return 0; }
};

/// The development Bridge in its own process, and its control routes.
class BridgeProcess {
public:
    bool start(const QString &program, const QString &dataDir)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                                  QStringLiteral("--key"), kKey, QStringLiteral("--data"), dataDir,
                                  QStringLiteral("--step-delay"), QStringLiteral("0")});
        if (!m_process.waitForStarted())
            return false;
        QByteArray output;
        return waitUntil([&] {
            output += m_process.readAllStandardOutput();
            return output.contains("listening");
        }, 10000);
    }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    [[nodiscard]] bool running() const { return m_process.state() == QProcess::Running; }
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    /// A control request; true when the Bridge took it.
    bool control(QNetworkAccessManager &network, const QByteArray &method, const QString &path,
                 const QJsonObject &body = {})
    {
        QNetworkRequest request(QUrl(baseUrl() + path));
        request.setRawHeader("Authorization", "Bearer " + kKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        waitUntil([reply] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status == 200;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

QJsonObject deltaEvent(const QString &text)
{
    return {{QStringLiteral("event"), QStringLiteral("message.delta")}, {QStringLiteral("delta"), text}};
}

QByteArray eventLine(const QJsonObject &event)
{
    return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
}

/// A scripted stream for the Bridge's control route: chunks as base64.
QJsonObject streamScript(const QList<QByteArray> &chunks, bool drop, int delayMs = 0)
{
    QJsonArray encoded;
    for (const QByteArray &chunk : chunks)
        encoded.append(QString::fromLatin1(chunk.toBase64()));
    return {{QStringLiteral("chunks_base64"), encoded}, {QStringLiteral("drop"), drop},
            {QStringLiteral("delay_ms"), delayMs}};
}

const QString kNoConnection = QStringLiteral("No connection to the Core — check that it is running (Settings → Account).");
const QString kRateLimit = QStringLiteral("Rate limit reached on the AI account — try again in a minute.");
const QString kBadKey = QStringLiteral("The Core rejected the API key — check it in Settings → Account.");

/// One way a turn can go wrong, what the Bridge is told to do, and the reply the
/// conversation must show for it.
struct TurnFault {
    QString name;
    std::function<void(BridgeProcess &, QNetworkAccessManager &)> inject;
    QString expected; ///< the assistant's message after the turn
};

QList<TurnFault> turnFaults()
{
    const QJsonObject fault503{{QStringLiteral("method"), QStringLiteral("POST")},
                               {QStringLiteral("path"), QStringLiteral("/core/v1/runs")},
                               {QStringLiteral("status"), 503},
                               {QStringLiteral("body"), QJsonObject{{QStringLiteral("detail"), QStringLiteral("Core down")}}}};
    auto withStatus = [fault503](int status) {
        QJsonObject fault = fault503;
        fault.insert(QStringLiteral("status"), status);
        return fault;
    };
    auto setFault = [](QJsonObject fault) {
        return [fault](BridgeProcess &bridge, QNetworkAccessManager &network) {
            bridge.control(network, "POST", QStringLiteral("/_devbridge/faults"), fault);
        };
    };
    auto script = [](QJsonObject stream) {
        return [stream](BridgeProcess &bridge, QNetworkAccessManager &network) {
            bridge.control(network, "POST", QStringLiteral("/_devbridge/core/script"), stream);
        };
    };
    const QByteArray hello = eventLine(deltaEvent(QStringLiteral("Hello ")));
    const QByteArray there = eventLine(deltaEvent(QStringLiteral("there.")));
    const QByteArray completed = eventLine({{QStringLiteral("event"), QStringLiteral("run.completed")}});
    // "Café € 😀" with every multi-byte character cut between two chunks.
    const QByteArray split = eventLine(deltaEvent(QStringLiteral("Café € 😀")));
    const qsizetype e = split.indexOf("\xc3\xa9") + 1;
    const qsizetype euro = split.indexOf("\xe2\x82\xac") + 2;
    const qsizetype smile = split.indexOf("\xf0\x9f\x98\x80") + 1;
    QJsonObject delayed{{QStringLiteral("method"), QStringLiteral("POST")},
                        {QStringLiteral("path"), QStringLiteral("/core/v1/runs")},
                        {QStringLiteral("status"), 0},
                        {QStringLiteral("delayMs"), 400}};

    return {
        {QStringLiteral("status 429"), setFault(withStatus(429)), kRateLimit},
        {QStringLiteral("status 401"), setFault(withStatus(401)), kBadKey},
        {QStringLiteral("status 403"), setFault(withStatus(403)), kBadKey},
        {QStringLiteral("status 503"), setFault(fault503), QStringLiteral("Core antwoordde 503")},
        {QStringLiteral("status 500"), setFault(withStatus(500)), QStringLiteral("Core antwoordde 500")},
        {QStringLiteral("slow start"), setFault(delayed), QStringLiteral("*reply*")},
        {QStringLiteral("cut stream"), script(streamScript({hello, there, "data: {\"event\":\"message.del"}, false)),
         QStringLiteral("Hello there.")},
        {QStringLiteral("garbage lines"),
         script(streamScript({"data: {not json\n\n", hello, "\x01\x02\xff garbage\n", "data: [1,2]\n\n",
                              ": comment\n", "data: {\"event\":\"message.delta\",\"delta\":7}\n\n", there, completed},
                             false)),
         QStringLiteral("Hello there.")},
        {QStringLiteral("split characters"),
         script(streamScript({split.left(e), split.mid(e, euro - e), split.mid(euro, smile - euro), split.mid(smile),
                              completed},
                             false, 5)),
         QStringLiteral("Café € 😀")},
        {QStringLiteral("dropped connection"), script(streamScript({hello}, true)), kNoConnection},
        {QStringLiteral("run failed"),
         [](BridgeProcess &bridge, QNetworkAccessManager &network) {
             bridge.control(network, "POST", QStringLiteral("/_devbridge/core/fail"),
                            {{QStringLiteral("error"), QStringLiteral("Model overloaded")}});
         },
         QStringLiteral("Model overloaded")},
        {QStringLiteral("cancelled by the Core"),
         script(streamScript({hello, eventLine({{QStringLiteral("event"), QStringLiteral("run.cancelled")}})}, false)),
         QStringLiteral("Hello ")},
        {QStringLiteral("slow stream without an ending"), script(streamScript({hello, there}, false, 50)),
         QStringLiteral("Hello there.")},
    };
}

/// The mission's state, checked once its engine run has ended. Empty when consistent.
QString inconsistency(const Mission &mission, bool running)
{
    const QString status = mission.status();
    if (!running && !MissionStatus::isSettled(status))
        return QStringLiteral("%1 with no run").arg(status);
    if (status == MissionStatus::done && mission.deliverable().trimmed().isEmpty())
        return QStringLiteral("done without a deliverable");
    if (mission.log().size() > 200)
        return QStringLiteral("a log of %1 entries").arg(mission.log().size());
    if (status == MissionStatus::done && !mission.error().isEmpty())
        return QStringLiteral("done with an error: %1").arg(mission.error());
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption turnsOption(QStringLiteral("turns"), QStringLiteral("Conversation turns."), QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption missionsOption(QStringLiteral("missions"), QStringLiteral("Missions."), QStringLiteral("N"), QStringLiteral("50"));
    const QCommandLineOption rateOption(QStringLiteral("fault-rate"), QStringLiteral("Share of faulty turns and mission steps."), QStringLiteral("R"), QStringLiteral("0.1"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"), QStringLiteral("7"));
    const QCommandLineOption minutesOption(QStringLiteral("minutes"), QStringLiteral("Upper bound on the run time."), QStringLiteral("M"), QStringLiteral("60"));
    const QCommandLineOption bridgeOption(QStringLiteral("bridge"), QStringLiteral("The kelvo-devbridge program."), QStringLiteral("PATH"),
                                          QCoreApplication::applicationDirPath() + QStringLiteral("/../devbridge/kelvo-devbridge"));
    parser.addOptions({turnsOption, missionsOption, rateOption, seedOption, minutesOption, bridgeOption});
    parser.addHelpOption();
    parser.process(app);
    const int turns = parser.value(turnsOption).toInt();
    const int missions = parser.value(missionsOption).toInt();
    const double rate = parser.value(rateOption).toDouble();
    QRandomGenerator random(parser.value(seedOption).toUInt());
    QElapsedTimer clock;
    clock.start();
    const qint64 deadlineMs = parser.value(minutesOption).toLongLong() * 60000;

    QTemporaryDir scratch;
    BridgeProcess bridge;
    if (!bridge.start(parser.value(bridgeOption), scratch.filePath(QStringLiteral("bridge")))) {
        std::fprintf(stderr, "soak: the development Bridge did not start\n");
        return 2;
    }

    QNetworkAccessManager network;
    QNetworkAccessManager controlNetwork;
    Settings initial;
    initial.bridgeUrl = bridge.baseUrl();
    initial.apiKey = kKey;
    KeyValueStore storage(scratch.filePath(QStringLiteral("storage.json")));
    MemorySecretStore secrets;
    SettingsStore settingsStore(storage, secrets);
    SettingsController settings(settingsStore, initial);
    auto current = [&settings] { return settings.record(); };
    BridgeClient client(network, current);
    RunStream runs(network, current);
    AssistantStatus assistant;
    StatusLine status;
    LevelMeter meter;
    SpeechQueue speech(
        assistant, status, meter, [] { return true; },
        // Speech is made here: the Bridge's synthesizer takes a process per sentence, which
        // would make the soak measure that instead of the client.
        [clip = toneClip()](QString) -> QCoro::Task<Result<QByteArray>> { co_return clip; },
        [](std::shared_ptr<const SpeechClip>) { return std::make_unique<SilentPlayer>(); });
    SnapshotRefresher refresher(client, settings, status);
    ConversationController conversation({runs, speech, assistant, status, [&refresher] { refresher.refresh(false); }});
    conversation.setConnected(true);
    // An approval is answered as soon as it shows, as a user at the keyboard would.
    QObject::connect(&conversation, &ConversationController::approvalChanged, &conversation, [&conversation] {
        if (conversation.approvalPending())
            QTimer::singleShot(0, &conversation, [&conversation] { conversation.answer(QStringLiteral("once")); });
    });

    const QStringList prompts{QStringLiteral("How are we doing?"), QStringLiteral("hello"),
                              QStringLiteral("What is on my calendar tomorrow?"),
                              QStringLiteral("Tell me something about the spring newsletter"),
                              QStringLiteral("Send the invoice mail to Mila"),
                              QStringLiteral("delegate the weekly report")};
    const QList<TurnFault> faults = turnFaults();
    QHash<QString, int> injected;
    int crashes = 0;
    int mismatches = 0;
    QList<long> memory;

    std::printf("soak: %d turns, %d missions, fault rate %.2f\n", turns, missions, rate);
    memory.append(residentKiB());
    std::printf("soak:    0 turns  resident %6ld KiB  heap in use %6ld KiB\n", memory.constLast(), heapInUseKiB());
    int turn = 0;
    for (; turn < turns && clock.elapsed() < deadlineMs; ++turn) {
        const bool faulty = random.generateDouble() < rate;
        const TurnFault *fault = faulty ? &faults.at(random.bounded(faults.size())) : nullptr;
        if (fault) {
            fault->inject(bridge, controlNetwork);
            ++injected[fault->name];
        }
        const QString prompt = prompts.at(turn % prompts.size());
        QCoro::waitFor(conversation.send(prompt));
        bridge.control(controlNetwork, "DELETE", QStringLiteral("/_devbridge/faults"));
        bridge.control(controlNetwork, "DELETE", QStringLiteral("/_devbridge/core/script"));
        if (!bridge.running()) {
            ++crashes;
            std::printf("soak: the Bridge died at turn %d\n", turn);
            break;
        }
        const QList<ConversationMessage> &messages = conversation.messages();
        const QString shown = messages.isEmpty() ? QString() : messages.constLast().content;
        const bool isFailure = shown == kNoConnection || shown == kRateLimit || shown == kBadKey
            || shown.startsWith(QStringLiteral("Core antwoordde")) || shown == QStringLiteral("Model overloaded");
        const bool matches = fault && fault->expected != QStringLiteral("*reply*") ? shown == fault->expected
                                                                                  : !isFailure && !shown.isEmpty();
        if (!matches) {
            ++mismatches;
            std::printf("soak: turn %d (%s, \"%s\") showed \"%s\"\n", turn,
                        fault ? qPrintable(fault->name) : "no fault", qPrintable(prompt), qPrintable(shown.left(120)));
        }
        // Let spoken replies and the refresh settle before the next turn.
        waitUntil([&speech] { return !speech.playing(); }, 10000);
        if ((turn + 1) % 100 == 0) {
            memory.append(residentKiB());
            // The conversation keeps every message: its text alone grows with the turns.
            qsizetype historyBytes = 0;
            for (const ConversationMessage &message : messages)
                historyBytes += (message.role.size() + message.content.size()) * qsizetype(sizeof(QChar));
            std::printf("soak: %4d turns  resident %6ld KiB  heap in use %6ld KiB  %lld messages holding %lld KiB of text\n",
                        turn + 1, memory.constLast(), heapInUseKiB(), static_cast<long long>(messages.size()),
                        static_cast<long long>(historyBytes / 1024));
            std::fflush(stdout);
        }
    }

    // Missions: launched one after another, each with one of these twists.
    MissionStore store(client);
    MissionEngine engine(store, client, runs, current);
    engine.setHandlers({[&runs](const ApprovalRequest &request) { runs.postApproval(request.runId, QStringLiteral("once")); },
                        {}});
    QCoro::waitFor(store.loadMissions());
    const QStringList briefs{QStringLiteral("Thirty ad angles for the spring sale"),
                             QStringLiteral("Compare our prices with the market and write a short report"),
                             QStringLiteral("A welcome mail for new creators")};
    auto stepFault = [&](const QString &step, const QJsonObject &what) {
        QJsonObject body = what;
        body.insert(QStringLiteral("step"), step);
        bridge.control(controlNetwork, "POST", QStringLiteral("/_devbridge/core/mission-step"), body);
    };
    auto settled = [&store](const QString &id) {
        return waitUntil([&] { return !store.snapshot()->running.contains(id); }, 120000);
    };
    auto record = [&store](const QString &id) {
        const MissionRecord found = store.snapshot()->find(id);
        return found ? *found : Mission();
    };
    int inconsistent = 0;
    int missionsRun = 0;
    QHash<QString, int> twists;
    for (int m = 0; m < missions && clock.elapsed() < deadlineMs; ++m, ++missionsRun) {
        const QString brief = briefs.at(m % briefs.size());
        const bool faulty = random.generateDouble() < rate * 3; // a mission is many requests
        const int twist = faulty ? int(random.bounded(5)) : 5 + int(random.bounded(4));
        static const char *names[] = {"builder fails", "Core cancels research", "plan not JSON",
                                      "mission save refused", "run start refused", "plain",
                                      "stopped and resumed", "revised", "approval asked"};
        ++twists[QString::fromLatin1(names[twist])];
        QString expectedError;
        if (twist == 0) {
            stepFault(QStringLiteral("builder"), {{QStringLiteral("fail"), QStringLiteral("Model overloaded")}});
            expectedError = QStringLiteral("Model overloaded");
        } else if (twist == 1) {
            stepFault(QStringLiteral("researcher"), {{QStringLiteral("cancel"), true}});
        } else if (twist == 2) {
            stepFault(QStringLiteral("plan"), {{QStringLiteral("reply"), QStringLiteral("I have no plan today.")}});
        } else if (twist == 8) {
            stepFault(QStringLiteral("deliver"), {{QStringLiteral("approval"), true}});
        }
        if (twist == 4) {
            // The Core refuses to start the mission's first run.
            const QJsonObject fault{{QStringLiteral("method"), QStringLiteral("POST")},
                                    {QStringLiteral("path"), QStringLiteral("/core/v1/runs")},
                                    {QStringLiteral("status"), 503}};
            bridge.control(controlNetwork, "POST", QStringLiteral("/_devbridge/faults"), fault);
            expectedError = QStringLiteral("Core answered 503");
        }
        const Result<Mission> launched = QCoro::waitFor(engine.launchMission(brief, QStringLiteral("Plumora")));
        if (!launched.ok()) {
            std::printf("soak: mission %d not launched: %s\n", m, qPrintable(launched.message()));
            continue;
        }
        const QString id = launched.value().id();
        if (twist == 3) {
            // Every save of this mission is refused while it runs.
            const QJsonObject fault{{QStringLiteral("method"), QStringLiteral("PUT")},
                                    {QStringLiteral("path"), QStringLiteral("/missions/") + id},
                                    {QStringLiteral("status"), 503}};
            bridge.control(controlNetwork, "POST", QStringLiteral("/_devbridge/faults"), fault);
        }
        if (twist == 6)
            QCoro::waitFor(engine.stopMission(id));
        if (!settled(id)) {
            ++inconsistent;
            std::printf("soak: mission %d (%s) still running after two minutes\n", m, names[twist]);
            continue;
        }
        bridge.control(controlNetwork, "DELETE", QStringLiteral("/_devbridge/faults"));
        bridge.control(controlNetwork, "DELETE", QStringLiteral("/_devbridge/core/mission-step"));
        Mission mission = record(id);
        QString problem = inconsistency(mission, store.snapshot()->running.contains(id));
        if (problem.isEmpty() && !expectedError.isEmpty() && !mission.error().contains(expectedError))
            problem = QStringLiteral("error \"%1\" where \"%2\" was injected").arg(mission.error(), expectedError);
        // Whatever went wrong, a resume finishes the mission; a finished one is revised.
        if (problem.isEmpty() && mission.status() != MissionStatus::done) {
            engine.resumeMission(id);
            settled(id);
            mission = record(id);
            problem = inconsistency(mission, false);
            if (problem.isEmpty() && mission.status() != MissionStatus::done)
                problem = QStringLiteral("%1 after a resume: %2").arg(mission.status(), mission.error());
        }
        if (problem.isEmpty() && twist == 7) {
            engine.reviseMission(id, QStringLiteral("Make it shorter"));
            settled(id);
            mission = record(id);
            problem = inconsistency(mission, false);
            if (problem.isEmpty() && mission.status() != MissionStatus::done)
                problem = QStringLiteral("%1 after a revision").arg(mission.status());
        }
        if (!problem.isEmpty()) {
            ++inconsistent;
            std::printf("soak: mission %d (%s): %s\n", m, names[twist], qPrintable(problem));
        }
        if (!bridge.running()) {
            ++crashes;
            std::printf("soak: the Bridge died at mission %d\n", m);
            break;
        }
    }
    memory.append(residentKiB());
    bridge.stop();

    std::printf("\nsoak: %d turns, %d missions in %.0f s\n", turn, missionsRun, clock.elapsed() / 1000.0);
    std::printf("faults injected into turns:");
    int total = 0;
    for (auto it = injected.cbegin(); it != injected.cend(); ++it) {
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
        total += it.value();
    }
    std::printf(" (%d in all)\nmission twists:", total);
    for (auto it = twists.cbegin(); it != twists.cend(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\nmemory (KiB, start, every 100 turns, after the missions):");
    for (const long kib : std::as_const(memory))
        std::printf(" %ld", kib);
    std::printf("\ncrashes %d, turns with the wrong text %d, inconsistent missions %d\n", crashes, mismatches,
                inconsistent);
    return crashes + mismatches + inconsistent == 0 ? 0 : 1;
}
