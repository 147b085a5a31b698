// What the whole application costs: the real window, built by the application root with
// every view, against a development Bridge in a process of its own (its processor time is
// not counted), driven through the states a user leaves it in for a while. For each state:
// this process's processor time per second of wall time, frames per second, processor
// milliseconds per frame drawn (less swayed by a busy machine), the frame interval and the frame's work (from the animation step to the swap), p50 and p95; at the
// end the proportional memory (PSS). Run it under the virtual display:
//     xvfb-run -a -s '-screen 0 1280x820x24' build/bench/app_bench [--seconds 5] [--settle 1.5]
//         [--states idle,speaking,...] [--screenshots DIR] [--hide objectName,...]
// --hide takes items out of the picture by name (the rail, the key figures, ...), to see what
// each layer costs.
#include "appdescription.h"
#include "approot.h"
#include "assistantstatus.h"
#include "boardmodel.h"
#include "conversationcontroller.h"
#include "framestate.h"
#include "levelmeter.h"
#include "monotonicclock.h"
#include "onboarding.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "bridgeprocess.h"
#include "memorymap.h"
#include "processtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "qmlmodules.h"

using namespace kelvo;

namespace {

// Proportional set size in MB, from the kernel's summary of this process's mappings.
double pssMegabytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::clamp(p * double(values.size() - 1), 0.0, double(values.size() - 1)))];
}

// Frame times as the window reports them: the animation step on the interface thread,
// the swap on the render thread.
class FrameRecorder {
public:
    explicit FrameRecorder(QQuickWindow &window)
    {
        QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] {
            std::lock_guard lock(m_mutex);
            if (m_started < 0)
                m_started = now();
        }, Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
            std::lock_guard lock(m_mutex);
            const double t = now();
            if (m_measuring) {
                if (m_started >= 0)
                    m_work.push_back(t - m_started);
                if (m_lastSwap >= 0)
                    m_intervals.push_back(t - m_lastSwap);
                ++m_frames;
            }
            m_lastSwap = t;
            m_started = -1;
        }, Qt::DirectConnection);
        m_clock.start();
    }

    void begin()
    {
        std::lock_guard lock(m_mutex);
        m_measuring = true;
        m_work.clear();
        m_intervals.clear();
        m_frames = 0;
        m_lastSwap = -1;
    }

    struct Figures {
        int frames = 0;
        std::vector<double> work, intervals;
    };
    Figures end()
    {
        std::lock_guard lock(m_mutex);
        m_measuring = false;
        return {m_frames, m_work, m_intervals};
    }

private:
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    std::mutex m_mutex;
    QElapsedTimer m_clock;
    bool m_measuring = false;
    double m_started = -1, m_lastSwap = -1;
    int m_frames = 0;
    std::vector<double> m_work, m_intervals;
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// One state the window is left in: how to enter it and how to leave it again.
struct State {
    QString name;
    std::function<void()> enter;
    std::function<void()> leave = [] {};
    double settleSeconds = 0; // on top of the common settling time
};

} // namespace

int main(int argc, char **argv)
{
    // An isolated home: the bench must not read or write the user's settings or key.
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit() + '/' + variable);

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Processor time, frames and memory of the whole application."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("measured time per state (default 5)"), QStringLiteral("s"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("time before each measurement (default 1.5)"),
                      QStringLiteral("s"), QStringLiteral("1.5")});
    parser.addOption({QStringLiteral("states"), QStringLiteral("comma-separated states to measure (default all)"),
                      QStringLiteral("names")});
    parser.addOption({QStringLiteral("screenshots"), QStringLiteral("save the window of each state into DIR"),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("hide"), QStringLiteral("hide the items of these object names"), QStringLiteral("names")});
    parser.addOption({QStringLiteral("smaps"), QStringLiteral("copy this process's list of mappings at the end into FILE"),
                      QStringLiteral("file")});
    parser.process(app);
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const double settle = parser.value(QStringLiteral("settle")).toDouble();
    const QStringList only = parser.value(QStringLiteral("states")).split(u',', Qt::SkipEmptyParts);
    const QString shots = parser.value(QStringLiteral("screenshots"));

    BridgeProcess bridge(QStringLiteral("app-bench-key"));
    if (!bridge.start(home.path() + QStringLiteral("/bridge"))) {
        std::fprintf(stderr, "app_bench: the development Bridge did not start (%s)\n", KELVO_DEVBRIDGE_BINARY);
        return 1;
    }

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    AppRoot root(describeApplication());
    root.start();
    QQuickWindow *window = root.window();
    auto *settings = window->property("settings").value<QObject *>();
    auto *frame = window->property("frame").value<FrameState *>();
    auto *conversation = window->property("conversation").value<ConversationController *>();
    auto *board = window->property("board").value<BoardModel *>();
    auto *onboarding = window->property("onboarding").value<Onboarding *>();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "app_bench: the window was not shown\n");
        return 1;
    }

    // Connected to the Bridge, without sound: the wake word and spoken replies would need
    // a sound server, and their cost is the audio's, not the screen's.
    settings->setProperty("bridgeUrl", bridge.url());
    settings->setProperty("apiKey", bridge.key());
    settings->setProperty("wakeWord", false);
    settings->setProperty("voiceReplies", false);
    QMetaObject::invokeMethod(settings, "save");
    frame->setConnectionDialogOpen(false);
    if (!waitFor([&] { return conversation->connected(); })) {
        std::fprintf(stderr, "app_bench: no connection to the development Bridge\n");
        return 1;
    }
    // A fresh Bridge asks for the onboarding once; the states are measured without it.
    if (!waitFor([&] { return frame->onboardingShowing(); }, 20000)) {
        std::fprintf(stderr, "app_bench: the onboarding did not open\n");
        return 1;
    }
    onboarding->next();
    onboarding->next();
    onboarding->skip(); // "skip for now" on its last step
    if (!waitFor([&] { return !frame->onboardingShowing(); })) {
        std::fprintf(stderr, "app_bench: the onboarding did not close\n");
        return 1;
    }
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        std::fprintf(stderr, "app_bench: the window did not become active\n");
    // The items of a view exist only while it is open: what is named is hidden at the start
    // and again in every state.
    const QStringList hiddenNames = parser.value(QStringLiteral("hide")).split(u',', Qt::SkipEmptyParts);
    QStringList neverFound = hiddenNames;
    const auto hideNamed = [&] {
        // Through the visual tree: a repeater's items are not QObject children of the window.
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (hiddenNames.contains(item->objectName())) {
                item->setVisible(false);
                neverFound.removeAll(item->objectName());
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(window->contentItem());
    };
    hideNamed();

    // A voice: syllables of about 180 ms over a slow phrase envelope, fed to the level
    // meter as the speech queue feeds it while a reply plays.
    QElapsedTimer voiceClock;
    QTimer voice;
    voice.setInterval(20);
    QObject::connect(&voice, &QTimer::timeout, &app, [&] {
        const double t = double(voiceClock.elapsed()) / 1000.0;
        root.levelMeter().feedSpeech(std::clamp(0.35 + 0.3 * std::sin(2 * M_PI * t / 0.18) * (0.6 + 0.4 * std::sin(t)), 0.0, 1.0),
                                     monotonicMs());
    });

    // The pointer drawing slow circles over the world, as a hand resting on the mouse does.
    QTimer pointer;
    pointer.setInterval(33);
    QObject::connect(&pointer, &QTimer::timeout, &app, [&] {
        const double t = double(voiceClock.elapsed()) / 1000.0;
        QTest::mouseMove(window, QPoint(640 + int(200 * std::cos(t)), 420 + int(120 * std::sin(t))));
    });

    // The chat: a question, and the next one as soon as the reply has ended.
    QMetaObject::Connection asking;
    const auto ask = [conversation] { conversation->sendText(QStringLiteral("Tell me something about the week ahead")); };

    // Another window that takes the focus.
    QRasterWindow other;
    other.resize(320, 200);

    const auto view = [&](const QString &id) {
        return State{id, [&, id] {
            frame->toggleView(id);
            if (id == u"operator") {
                board->applyTemplate(0);
                board->launch();
            }
        }, [&] { frame->showWorld(); }, 4.0}; // past the plane's opening light
    };
    const QList<State> states{
        {QStringLiteral("idle"), [] {}},
        {QStringLiteral("pointer"), [&] {
            voiceClock.start();
            pointer.start();
        }, [&] { pointer.stop(); }},
        {QStringLiteral("speaking"), [&] {
            voiceClock.start();
            voice.start();
            root.assistantStatus().setState(AssistantState::Speaking);
        }, [&] {
            voice.stop();
            root.levelMeter().reset(monotonicMs());
            root.assistantStatus().setState(AssistantState::Idle);
        }},
        {QStringLiteral("chat"), [&] {
            conversation->openChat();
            asking = QObject::connect(conversation, &ConversationController::assistantStateChanged, &app, [&] {
                if (conversation->assistantState() == u"idle")
                    ask();
            });
            ask();
        }, [&] {
            QObject::disconnect(asking);
            conversation->escape();
            waitFor([&] { return conversation->assistantState() == u"idle"; });
        }},
        view(QStringLiteral("operator")),
        view(QStringLiteral("work")),
        view(QStringLiteral("sources")),
        view(QStringLiteral("knowledge")),
        view(QStringLiteral("inbox")),
        view(QStringLiteral("settings")),
        view(QStringLiteral("team")),
        {QStringLiteral("specialist"), [&] { frame->focusSpecialist(QStringLiteral("financien")); },
         [&] { frame->showWorld(); }},
        {QStringLiteral("inactive"), [&] {
            other.show();
            other.requestActivate();
            waitFor([&] { return !window->isActive(); });
        }, [&] {
            other.hide();
            window->requestActivate();
            waitFor([&] { return window->isActive(); });
        }},
        {QStringLiteral("hidden"), [&] { window->hide(); }, [&] {
            window->show();
            window->requestActivate();
            if (!QTest::qWaitForWindowExposed(window))
                std::fprintf(stderr, "app_bench: the window did not come back\n");
        }},
        {QStringLiteral("minimised"), [&] { window->showMinimized(); }, [&] {
            window->showNormal();
            window->requestActivate();
            if (!QTest::qWaitForWindowExposed(window))
                std::fprintf(stderr, "app_bench: the window did not come back\n");
        }},
    };

    const auto printLoad = [](const char *when) {
        if (double load[3]; getloadavg(load, 3) == 3)
            std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    };
    printLoad("before");
    FrameRecorder recorder(*window);
    std::printf("app_bench: %dx%d, %.1f s per state after %.1f s settling\n", window->width(), window->height(), seconds,
                settle);
    std::printf("%-11s %7s %6s %8s %9s %9s %9s %9s %7s %7s %7s  %s\n", "state", "cpu %", "fps", "cpu/frm", "int p50",
                "int p95", "work p50", "work p95", "pss in", "anon in", "pss out", "window");
    for (const State &state : states) {
        if (!only.isEmpty() && !only.contains(state.name))
            continue;
        state.enter();
        QTest::qWait(int((settle + state.settleSeconds) * 1000));
        hideNamed();
        if (!shots.isEmpty() && window->isVisible() && window->visibility() != QWindow::Minimized)
            window->grabWindow().save(QDir(shots).filePath(state.name + QStringLiteral(".png")));
        recorder.begin();
        const double cpu0 = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(int(seconds * 1000));
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpu0;
        const FrameRecorder::Figures f = recorder.end();
        // What the window system made of the state: without a window manager (a bare
        // virtual display) nothing minimises a window.
        const char *note = !window->isVisible()                           ? "hidden"
            : window->visibility() == QWindow::Minimized                  ? "minimised"
            : window->isActive()                                          ? "active"
                                                                          : "not active";
        // The memory in the state, and once it has been left (MB).
        const membench::Totals in = membench::total();
        state.leave();
        QTest::qWait(300);
        std::printf("%-11s %7.1f %6.1f %8.1f %9.1f %9.1f %9.1f %9.1f %7.1f %7.1f %7.1f  %s\n", qPrintable(state.name),
                    100.0 * cpu / elapsed, double(f.frames) / elapsed, f.frames > 0 ? 1000.0 * cpu / f.frames : 0.0,
                    percentile(f.intervals, 0.5), percentile(f.intervals, 0.95), percentile(f.work, 0.5),
                    percentile(f.work, 0.95), in.pss / 1024, in.anonymousKb / 1024, membench::total().pss / 1024, note);
        std::fflush(stdout);
    }
    membench::printBreakdown();
    if (const QString smaps = parser.value(QStringLiteral("smaps")); !smaps.isEmpty()) {
        QFile in(QStringLiteral("/proc/self/smaps")), out(smaps);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(in.readAll());
    }
    for (const QString &name : neverFound)
        std::fprintf(stderr, "app_bench: no item named %s in any state\n", qPrintable(name));
    std::printf("PSS after the states: %.1f MB\n", pssMegabytes());
    printLoad("after");
    std::fflush(stdout);
    return 0;
}
