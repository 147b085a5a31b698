// How much the world costs: the full scene (ten built-in specialists and two created ones,
// the assistant speaking with a moving voice level, two specialists active) animating in a
// 1280 × 820 window. Prints the process's processor time per second of wall time and the
// frame times. Run it under the virtual display:
//     xvfb-run -a -s '-screen 0 1280x820x24' build/bench/world_bench [seconds] [--state S] [--no-labels]
#include "roster.h"
#include "worldview.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "processtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The QML modules are linked in statically, and each macro refers to its plugin so that the linker
// keeps it and its types are registered. Without them the QML below could not resolve its imports.
Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)

using namespace kelvo;

namespace {

// Created specialists go through Roster::fromEntries() and follow the built-in ones, so both kinds
// end up as the same map of id, name, dim and two colours.
QVariantList fullRoster()
{
    QList<SpecialistEntry> created(2);
    created[0].id = QStringLiteral("agency-scout");
    created[0].name = QStringLiteral("Agency Scout");
    created[0].palette = {QStringLiteral("#F2C57C"), QStringLiteral("#3A2608")};
    created[1].id = QStringLiteral("chargeback-watch");
    created[1].name = QStringLiteral("Chargeback Watch");
    QVariantList records;
    for (const Specialist &s : Roster::builtins() + Roster::fromEntries(created)) {
        const auto [light, dark] = s.orbColours();
        records.append(QVariantMap{{"id", s.id}, {"name", s.name}, {"dim", s.dim}, {"colourA", light}, {"colourB", dark}});
    }
    return records;
}

// Takes its own copy, so sorting leaves the caller's samples in order of time. The rank is cut
// down to a whole index without interpolation: for 10 values and p 0.95, 0.95 * 9 = 8.55 picks
// index 8, the ninth smallest, and p 1.0 picks the maximum. The empty case must return first,
// because size() - 1 would wrap around.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::clamp(p * double(values.size() - 1), 0.0, double(values.size() - 1)))];
}

} // namespace

int main(int argc, char **argv)
{
    // The graphics API has to be chosen before the first Qt Quick window is constructed.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Started before the application object, so the start-up time includes Qt's own
    // initialisation.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("seconds"), QStringLiteral("measured time (default 10)"));
    parser.addOption({QStringLiteral("state"), QStringLiteral("assistant state (default speaking)"), QStringLiteral("state"),
                      QStringLiteral("speaking")});
    parser.addOption({QStringLiteral("no-labels"), QStringLiteral("hide the name labels, to see what they cost")});
    parser.process(app);
    const double seconds = parser.positionalArguments().value(0, QStringLiteral("10")).toDouble();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 820);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/World/World.qml")));
    auto *world = qobject_cast<world::WorldView *>(view.rootObject());
    // The cast gives null both when the QML failed to load and when its root is of another type;
    // either way there is nothing to measure.
    if (!world) {
        std::fprintf(stderr, "world_bench: the world did not load\n");
        return 1;
    }
    world->setSpecialists(fullRoster());
    world->setProperty("labelsShown", !parser.isSet(QStringLiteral("no-labels")));
    world->setAssistantState(parser.value(QStringLiteral("state")));
    world->setActiveIds({QStringLiteral("financien"), QStringLiteral("communicatie")});
    // A voice: syllables of about 180 ms over a slow phrase envelope.
    QElapsedTimer voice;
    voice.start();
    // The envelope moves between 0.2 and 1.0 over about 6.3 s, so the level swings from 0.05 to
    // 0.65 at its loudest and from 0.29 to 0.41 at its quietest. The source holds a reference to
    // the timer, which lives in main() until exec() returns.
    world->setLevelSource([&voice] {
        const double t = double(voice.elapsed()) / 1000.0;
        return std::clamp(0.35 + 0.3 * std::sin(2 * M_PI * t / 0.18) * (0.6 + 0.4 * std::sin(t)), 0.0, 1.0);
    });

    // Frame time: from the start of a frame's work on the interface thread to the swap.
    QElapsedTimer clock;
    clock.start();
    double frameStarted = -1, lastSwap = -1;
    bool measuring = false;
    std::vector<double> frameTimes, intervals;
    bool threaded = false;
    // The connections are direct so that the clock is read in the emitting thread at the moment of
    // the signal. A queued call would add the wait for the interface thread to the times.
    QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] { frameStarted = double(clock.nsecsElapsed()) / 1e6; },
                     Qt::DirectConnection);
    // This signal comes from the thread that renders, so comparing it with the application's
    // thread shows which kind of render loop is in use.
    QObject::connect(&view, &QQuickWindow::beforeRendering, &view,
                     [&] { threaded = QThread::currentThread() != app.thread(); }, Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (measuring) {
            if (frameStarted >= 0)
                frameTimes.push_back(now - frameStarted);
            if (lastSwap >= 0)
                intervals.push_back(now - lastSwap);
        }
        // Updated outside the measuring check as well, so the first interval recorded runs from
        // the last swap before measuring began.
        lastSwap = now;
    }, Qt::DirectConnection);

    view.show();
    double startCpu = 0, startWall = 0, firstFrameWall = 0, firstFrameCpu = 0;
    // The whole measurement hangs on the world first reporting that it runs. A firstFrameWall
    // above zero marks that as done, so later changes of running do not start a second one.
    QObject::connect(world, &world::WorldView::runningChanged, &app, [&] {
        if (!world->running() || firstFrameWall > 0)
            return;
        firstFrameWall = double(sinceStart.elapsed()) / 1000.0;
        firstFrameCpu = processCpuSeconds();
        // One second to settle, then measure.
        QTimer::singleShot(1000, &app, [&] {
            // Processor and wall time are read together, and only their differences are reported,
            // which leaves start-up and settling out of the result.
            startCpu = processCpuSeconds();
            startWall = double(clock.nsecsElapsed()) / 1e9;
            measuring = true;
            // A default coarse timer may be off by five per cent, half a second in ten. The rates
            // divide by the wall time that really passed, not by the time asked for.
            QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
                measuring = false;
                const double wall = double(clock.nsecsElapsed()) / 1e9 - startWall;
                const double cpu = processCpuSeconds() - startCpu;
                double sum = 0;
                for (double f : frameTimes)
                    sum += f;
                std::printf("world_bench: %zu specialists, state %s, %dx%d, render loop %s\n",
                            size_t(world->scene()->specialists().size()), qPrintable(world->assistantState()),
                            view.width(), view.height(), threaded ? "threaded" : "basic");
                std::printf("start-up: first frame after %.2f s wall, %.2f s processor\n", firstFrameWall, firstFrameCpu);
                std::printf("measured %.1f s: %zu frames, %.1f fps\n", wall, intervals.size() + 1,
                            double(intervals.size()) / wall);
                // For example, 2.5 s of processor time over 10 s of wall time prints 25.0 % and
                // 0.250 s per second. Work on several threads adds up, so the figure can exceed
                // 100 %.
                std::printf("process CPU: %.1f %% of one core (%.3f s per second)\n", 100.0 * cpu / wall, cpu / wall);
                std::printf("frame time (work to swap) ms: mean %.2f  p50 %.2f  p95 %.2f  max %.2f\n",
                            frameTimes.empty() ? 0.0 : sum / double(frameTimes.size()), percentile(frameTimes, 0.5),
                            percentile(frameTimes, 0.95), percentile(frameTimes, 1.0));
                std::printf("frame interval ms: p50 %.2f  p95 %.2f  max %.2f\n", percentile(intervals, 0.5),
                            percentile(intervals, 0.95), percentile(intervals, 1.0));
                app.quit();
            });
        });
    });
    return app.exec();
}
