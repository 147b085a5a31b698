// How the chat copes with a reply that streams fast: the real conversation controller and
// the real chat layer, fed by a local Core that sends message deltas at a fixed rate (50,
// 500 and 5,000 tokens a second) or all at once (a burst, as after a network stall).
// Frames are asked for every 16 ms, as a 60 Hz screen with the world animating behind the
// chat would; a stream that keeps the interface thread busy shows as missed frames.
// Prints, per stream: frames per second while it streams, the longest frame (the longest
// time between two frames shown), the time from the last delta leaving the Core to the
// first frame that shows it, and how busy the interface thread was meanwhile (on a loaded
// machine the first three depend on how much processor the bench gets; this one does not).
// Run it under the virtual display:
//     xvfb-run -a -s '-screen 0 1280x820x24' build-release/bench/stream_bench [stream names...]
#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "levelmeter.h"
#include "runstream.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)

using namespace kelvo;

namespace {

/// One clock for both threads.
QElapsedTimer g_clock;
double nowMs()
{
    return double(g_clock.nsecsElapsed()) / 1e6;
}

struct Stream {
    const char *name;
    QStringList deltas;
    double tokensPerSecond; // 0: all in one write
};

/// A reply as a model writes it: words, sentences, and a paragraph every few sentences.
QString replyText(int words)
{
    static const char *vocabulary[] = {"revenue", "the", "margin", "grew", "in", "March", "while", "costs",
                                       "stayed", "flat", "and", "our", "team", "shipped", "two", "releases"};
    QString text;
    for (int i = 0; i < words; ++i) {
        text += QLatin1String(vocabulary[(i * 7 + i / 3) % 16]);
        if (i % 60 == 59)
            text += QStringLiteral(".\n\n");
        else if (i % 12 == 11)
            text += QStringLiteral(". ");
        else
            text += u' ';
    }
    return text;
}

/// Words with the blank after them, one delta each.
QStringList wordDeltas(const QString &text)
{
    QStringList deltas;
    qsizetype start = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!text.at(i).isSpace() && text.at(i - 1).isSpace()) {
            deltas << text.sliced(start, i - start);
            start = i;
        }
    }
    deltas << text.sliced(start);
    return deltas;
}

QStringList characterDeltas(const QString &text)
{
    QStringList deltas;
    for (const QChar c : text)
        deltas << QString(c);
    return deltas;
}

QByteArray deltaEvent(const QString &delta)
{
    QString escaped;
    for (const QChar c : delta) {
        if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'"' || c == u'\\')
            escaped += u'\\' + QString(c);
        else
            escaped += c;
    }
    return "data: {\"event\":\"message.delta\",\"delta\":\"" + escaped.toUtf8() + "\"}\n\n";
}

QByteArray chunked(const QByteArray &body)
{
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
}

/// The local Core, on its own thread: starts a run, then streams the current stream's
/// deltas on the run's event request and ends the run a second after the last one.
class LocalCore : public QObject {
public:
    std::atomic<double> firstSentMs{-1};
    std::atomic<double> lastSentMs{-1};

    void setStream(const Stream &stream) { m_stream = stream; }
    quint16 port() const { return m_port; }

    void listen()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.first(headerEnd);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        buffer.remove(0, headerEnd + 4 + length);
        const QByteArray requestLine = head.left(head.indexOf('\r'));
        if (requestLine.startsWith("POST") && requestLine.contains("/runs ")) {
            const QByteArray body = R"({"run_id":"bench-run"})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        } else if (requestLine.startsWith("GET") && requestLine.contains("/events")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n");
            socket->flush();
            stream(socket);
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    }

    void stream(QTcpSocket *socket)
    {
        const QPointer<QTcpSocket> target(socket);
        const auto finish = [this, target] {
            lastSentMs = nowMs();
            QTimer::singleShot(1000, this, [target] {
                if (target) {
                    target->write(chunked("data: {\"event\":\"run.completed\"}\n\n") + "0\r\n\r\n");
                    target->flush();
                }
            });
        };
        const QStringList deltas = m_stream.deltas;
        if (m_stream.tokensPerSecond <= 0) {
            // A burst: every delta in one write, a moment after the run started.
            QTimer::singleShot(200, this, [this, target, deltas, finish] {
                QByteArray events;
                for (const QString &delta : deltas)
                    events += deltaEvent(delta);
                if (!target)
                    return;
                firstSentMs = nowMs();
                target->write(chunked(events));
                target->flush();
                finish();
            });
            return;
        }
        // Paced: every millisecond or so, the deltas that are due by then.
        auto *pacer = new QTimer(this);
        pacer->setTimerType(Qt::PreciseTimer);
        pacer->setInterval(std::max(1, int(1000.0 / m_stream.tokensPerSecond / 2)));
        auto sent = std::make_shared<qsizetype>(0);
        const double rate = m_stream.tokensPerSecond;
        const double start = nowMs();
        firstSentMs = start;
        connect(pacer, &QTimer::timeout, this, [=] {
            if (!target) {
                pacer->deleteLater();
                return;
            }
            const qsizetype due = std::min<qsizetype>(deltas.size(), qsizetype((nowMs() - start) * rate / 1000.0) + 1);
            QByteArray events;
            for (; *sent < due; ++*sent)
                events += deltaEvent(deltas.at(*sent));
            if (!events.isEmpty()) {
                target->write(chunked(events));
                target->flush();
            }
            if (*sent == deltas.size()) {
                pacer->stop();
                pacer->deleteLater();
                finish();
            }
        });
        pacer->start();
    }

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    Stream m_stream;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

/// What the streaming bubble shows now, counted in characters of the reply: its texts
/// but the heading, and a line feed between two of them (one per paragraph).
qsizetype shownCharacters(QQuickItem *item, const QString &heading)
{
    qsizetype characters = 0, texts = 0;
    const auto walk = [&](auto &&self, QQuickItem *at, bool inBubble) -> void {
        if (!at->isVisible())
            return;
        inBubble = inBubble || at->objectName() == QLatin1String("streamingBubble");
        if (inBubble && at->inherits("QQuickText")) {
            const QString text = at->property("text").toString();
            if (text != heading) {
                characters += text.size();
                ++texts;
            }
        }
        for (QQuickItem *child : at->childItems())
            self(self, child, inBubble);
    };
    walk(walk, item, false);
    return characters + std::max<qsizetype>(0, texts - 1);
}

/// Processor time of the interface thread, in ms: what the stream costs, however busy the
/// machine is.
double threadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Figures {
    double fps = 0;
    double longestFrameMs = 0;
    double latencyMs = -1;
    int frames = 0;
    double busyPercent = 0; // interface thread's processor time over the wall time
};

Figures run(LocalCore &core, const Stream &stream, double timeoutS, const QString &screenshot)
{
    QMetaObject::invokeMethod(&core, [&] { core.setStream(stream); core.firstSentMs = -1; core.lastSentMs = -1; },
                              Qt::BlockingQueuedConnection);

    QNetworkAccessManager network;
    Settings settings;
    settings.bridgeUrl = QStringLiteral("http://127.0.0.1:%1").arg(core.port());
    settings.apiKey = QStringLiteral("bench");
    RunStream runs(network, [&settings] { return settings; });
    AssistantStatus assistant;
    StatusLine status;
    LevelMeter meter;
    SpeechQueue speech(assistant, status, meter, [] { return false; },
                       [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>(); });
    ConversationController conversation({runs, speech, assistant, status, {}});
    conversation.setConnected(true);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setInitialProperties({{QStringLiteral("conversation"), QVariant::fromValue(&conversation)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 820);
    view.setColor(Qt::black);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Voice/ChatLayer.qml")));
    if (!view.rootObject()) {
        std::fprintf(stderr, "stream_bench: the chat layer did not load\n");
        std::exit(1);
    }
    view.show();

    // A 60 Hz screen: a frame is asked for every 16 ms.
    QTimer screen;
    screen.setTimerType(Qt::PreciseTimer);
    screen.setInterval(16);
    QObject::connect(&screen, &QTimer::timeout, &view, [&view] { view.update(); });
    screen.start();

    const qsizetype replyChars = stream.deltas.join(QString()).size();
    std::vector<double> swaps;
    double shownAt = -1, cpuAtFirst = -1, cpuAtShown = -1;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        const double now = nowMs();
        swaps.push_back(now);
        if (cpuAtFirst < 0 && core.firstSentMs >= 0)
            cpuAtFirst = threadCpuMs();
        if (shownAt < 0 && core.lastSentMs >= 0
            && shownCharacters(view.rootObject(), conversation.assistantName().toUpper()) >= replyChars) {
            shownAt = now;
            cpuAtShown = threadCpuMs();
            if (!screenshot.isEmpty())
                QTimer::singleShot(0, &view, [&view, screenshot] { view.grabWindow().save(screenshot); });
        }
    }, Qt::DirectConnection);

    QEventLoop loop;
    QObject::connect(&conversation, &ConversationController::messagesChanged, &loop, [&] {
        if (conversation.messages().size() == 2)
            loop.quit();
    });
    QTimer::singleShot(int(timeoutS * 1000), &loop, &QEventLoop::quit);
    QTimer::singleShot(300, &conversation, [&] { conversation.sendText(QStringLiteral("Stream, please")); });
    loop.exec();
    screen.stop();

    Figures figures;
    const double from = core.firstSentMs, to = shownAt;
    if (from < 0 || to < 0)
        return figures;
    figures.latencyMs = to - core.lastSentMs;
    double previous = from;
    for (const double swap : swaps) {
        if (swap <= from || swap > to)
            continue;
        ++figures.frames;
        figures.longestFrameMs = std::max(figures.longestFrameMs, swap - previous);
        previous = swap;
    }
    figures.fps = 1000.0 * figures.frames / std::max(1.0, to - from);
    figures.busyPercent = 100.0 * (cpuAtShown - cpuAtFirst) / std::max(1.0, to - from);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    // Everything on the interface thread, as llvmpipe runs it here: a busy interface thread
    // is a frame missed.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Frames while a reply streams into the chat"));
    parser.addPositionalArgument(QStringLiteral("streams"), QStringLiteral("names of the streams to run (default all)"));
    parser.addOption({QStringLiteral("timeout"), QStringLiteral("seconds one stream may take (default 180)"),
                      QStringLiteral("seconds"), QStringLiteral("180")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("saves the window when a stream is shown whole"),
                      QStringLiteral("file")});
    parser.addHelpOption();
    parser.process(app);

    const QString words500 = replyText(500), words5000 = replyText(5000), words20000 = replyText(20000);
    const QList<Stream> streams = {
        {"50/s", wordDeltas(words500), 50},
        {"500/s", wordDeltas(words5000), 500},
        {"5000/s", wordDeltas(words20000), 5000},
        {"burst-2000-words", wordDeltas(replyText(2000)), 0},
        {"burst-20000-chars", characterDeltas(words20000.left(20000)), 0},
    };

    LocalCore core;
    QThread coreThread;
    core.moveToThread(&coreThread);
    coreThread.start();
    QMetaObject::invokeMethod(&core, &LocalCore::listen, Qt::BlockingQueuedConnection);

    const QStringList wanted = parser.positionalArguments();
    std::printf("%-18s %8s %7s %8s %13s %18s %10s\n", "stream", "deltas", "frames", "fps", "longest frame",
                "last delta shown", "busy");
    for (const Stream &stream : streams) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(stream.name)))
            continue;
        const Figures f = run(core, stream, parser.value(QStringLiteral("timeout")).toDouble(),
                                parser.value(QStringLiteral("screenshot")));
        if (f.latencyMs < 0) {
            std::printf("%-18s %8lld   (not shown within the time allowed)\n", stream.name,
                        static_cast<long long>(stream.deltas.size()));
            continue;
        }
        std::printf("%-18s %8lld %7d %8.1f %10.1f ms %15.1f ms %8.0f %%\n", stream.name,
                    static_cast<long long>(stream.deltas.size()), f.frames, f.fps, f.longestFrameMs, f.latencyMs,
                    f.busyPercent);
        std::fflush(stdout);
    }

    QMetaObject::invokeMethod(&core, [&core] { core.moveToThread(QCoreApplication::instance()->thread()); },
                              Qt::BlockingQueuedConnection);
    coreThread.quit();
    coreThread.wait();
    return 0;
}
