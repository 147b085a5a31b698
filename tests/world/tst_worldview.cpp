// The world item in a real window on the test display, drawing with OpenGL.
#include "finditem.h"
#include "testsupport.h"
#include "worldview.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRasterWindow>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)

using namespace kelvo::world;
using testsupport::findItem;
using testsupport::waitUntil;

namespace {

QVariantList records(const QStringList &ids)
{
    QVariantList list;
    for (const QString &id : ids)
        list.append(QVariantMap{{"id", id}, {"name", id.toUpper()}, {"dim", false}, {"colourA", "#9FF0C0"},
                                {"colourB", "#0C2416"}});
    return list;
}

const QStringList kIds{"financien", "ops-plumora", "ops-quessa", "communicatie", "chief-of-staff",
                       "ochtendbriefing", "systeem", "marketing", "sales", "legal"};

struct Average {
    double r = 0, g = 0, b = 0;
};

// The mean colour of a square around the window's centre, where only the main orb is.
Average centreColour(const QImage &image)
{
    Average a;
    int n = 0;
    const QPoint c = image.rect().center();
    for (int y = c.y() - 60; y < c.y() + 60; ++y) {
        for (int x = c.x() - 60; x < c.x() + 60; ++x) {
            const QColor p = image.pixelColor(x, y);
            a.r += p.red(), a.g += p.green(), a.b += p.blue();
            ++n;
        }
    }
    a.r /= n, a.g /= n, a.b /= n;
    return a;
}

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 255;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
    return largest;
}

// Counts the world's failed starts as they are reported, and keeps them out of the log.
int g_startFailures = 0;
QtMessageHandler g_previousHandler = nullptr;
void countStartFailures(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression failure(QStringLiteral("^World failed to start, retrying in [0-9.]+s: mount not laid out yet$"));
    if (type == QtWarningMsg && failure.match(message).hasMatch()) {
        ++g_startFailures;
        return;
    }
    g_previousHandler(type, context, message);
}

} // namespace

class TestWorldView : public QObject {
    Q_OBJECT

    QQuickView m_view;
    WorldView *m_world = nullptr;

    QPointF onScreen(const QString &id) const
    {
        for (const auto &s : m_world->scene()->specialists()) {
            if (s.setup.id == id) {
                const QVector3D ndc = m_world->scene()->camera().project(s.orb.position);
                return {(0.5 * ndc.x() + 0.5) * m_world->width(), (0.5 - 0.5 * ndc.y()) * m_world->height()};
            }
        }
        return {};
    }

    void wheel(QPoint at, int angle)
    {
        QWheelEvent event(at, m_view.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&m_view, &event);
    }

    // A world that calms down within 50 ms, with no voice and the assistant idle; the guard
    // gives back the usual delay and uncovers it.
    [[nodiscard]] auto quietWorld()
    {
        m_world->setCalmDelay(50);
        m_world->setLevelSource({});
        m_world->setAssistantState(QStringLiteral("idle"));
        return qScopeGuard([this] {
            m_world->setCalmDelay(FramePace::kCalmAfterMs);
            m_world->setCovered(false);
        });
    }

private slots:
    void initTestCase()
    {
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(1280, 820);
        m_view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/World/World.qml")));
        QVERIFY2(m_view.status() == QQuickView::Ready, qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        m_world = qobject_cast<WorldView *>(m_view.rootObject());
        QVERIFY(m_world);
        m_world->setSpecialists(records(kIds));
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
        QTRY_VERIFY_WITH_TIMEOUT(m_world->running(), 10000);
        QVERIFY(!m_world->hintVisible());
    }

    void colourFollowsTheState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("mint");
        QTest::newRow("idle") << "idle" << true;
        QTest::newRow("offline") << "offline" << false;
        QTest::newRow("idle again") << "idle" << true;
    }
    void colourFollowsTheState()
    {
        QFETCH(QString, state);
        QFETCH(bool, mint);
        m_world->setAssistantState(state);
        const QVector3D target = WorldScene::statePalette(state).first;
        QTRY_VERIFY_WITH_TIMEOUT((m_world->scene()->mainOrb().uniforms.colourA - target).length() < 0.01f, 15000);
        // Each grab draws a frame of its own; the next one carries the settled colour.
        Average a;
        const auto looksRight = [&] {
            a = centreColour(m_view.grabWindow());
            if (a.g <= 20) // the orb is drawn at all
                return false;
            return mint ? a.g > 1.4 * a.r && a.g > a.b
                        : a.g < 1.15 * a.r && a.b > a.r; // the cool grey of "#7a8088"
        };
        QVERIFY2(waitUntil(looksRight, 5000), qPrintable(QStringLiteral("r %1 g %2 b %3").arg(a.r).arg(a.g).arg(a.b)));
    }

    void labelsFollowTheOrbs()
    {
        QCOMPARE(m_world->labels()->rowCount(), kIds.size());
        auto *label = findItem(m_view.rootObject(), QStringLiteral("worldLabel:financien"));
        QVERIFY(label);
        QVERIFY(label->opacity() > 0.3);
        const QPointF orb = onScreen(QStringLiteral("financien"));
        const QPointF centre = label->mapToScene(QPointF(label->width() / 2, label->height() / 2));
        // The label hangs under its orb (1.35 lower in the world).
        QVERIFY(std::abs(centre.x() - orb.x()) < 30);
        QVERIFY(centre.y() > orb.y() + 40);
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("target"); // a specialist id, or "top" / "centre"
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<QStringList>("picks");
        QTest::newRow("short click on an orb") << "ops-plumora" << 0 << QStringList{"ops-plumora"};
        QTest::newRow("short click on a dim orb") << "systeem" << 0 << QStringList{"systeem"};
        QTest::newRow("short click on empty space") << "top" << 0 << QStringList{""};
        QTest::newRow("short click on the main orb") << "centre" << 0 << QStringList{""};
        QTest::newRow("held on an orb") << "ops-plumora" << 400 << QStringList{};
        QTest::newRow("held on empty space") << "top" << 400 << QStringList{};
    }
    void clicks()
    {
        QFETCH(QString, target);
        QFETCH(int, heldMs);
        QFETCH(QStringList, picks);
        QPointF at;
        if (target == QLatin1String("top"))
            at = QPointF(m_world->width() / 2, 12);
        else if (target == QLatin1String("centre"))
            at = QPointF(m_world->width() / 2, m_world->height() / 2);
        else
            at = onScreen(target);
        QSignalSpy picked(m_world, &WorldView::picked);
        QTest::mousePress(&m_view, Qt::LeftButton, {}, at.toPoint());
        if (heldMs)
            QTest::qWait(heldMs);
        QTest::mouseRelease(&m_view, Qt::LeftButton, {}, at.toPoint());
        QStringList seen;
        for (const auto &args : picked)
            seen.append(args.at(0).toString());
        QCOMPARE(seen, picks);
    }

    // A label is over the world: the release is tested as a pick first, then the label
    // picks its own specialist. The label is laid over another orb for the click, so the
    // world's pick is known: that orb.
    void labelClick()
    {
        auto *label = findItem(m_view.rootObject(), QStringLiteral("worldLabel:communicatie"));
        QVERIFY(label);
        const QPointF orb = onScreen(QStringLiteral("ops-plumora"));
        const QPointF topLeft = label->parentItem()->mapFromItem(m_world, orb) - QPointF(label->width() / 2, label->height() / 2);
        label->setPosition(topLeft); // held there until the next frame; the click comes first
        QSignalSpy picked(m_world, &WorldView::picked);
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, m_world->mapToScene(orb).toPoint());
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("ops-plumora"));
        QCOMPARE(picked.at(1).at(0).toString(), QStringLiteral("communicatie"));
    }

    void wheelZooms()
    {
        const QPoint centre(640, 410);
        const float before = m_world->scene()->zoom();
        wheel(centre, -120); // one notch toward the user
        QVERIFY(std::abs(m_world->scene()->zoom() - (before + 1.0f)) < 1e-4f);
        for (int i = 0; i < 30; ++i)
            wheel(centre, 120);
        QCOMPARE(m_world->scene()->zoom(), 5.0f);
    }

    // Nobody sees a hidden window: the world stands still until it is shown again.
    void pausesWhileHidden()
    {
        m_view.hide();
        QTest::qWait(50);
        const float hiddenAt = m_world->scene()->mainOrb().uniforms.time;
        QTest::qWait(400);
        QCOMPARE(m_world->scene()->mainOrb().uniforms.time, hiddenAt);
        QCOMPARE(m_world->frameRate(), 0.0);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
        QTRY_VERIFY(m_world->scene()->mainOrb().uniforms.time > hiddenAt + 0.3f);
    }

    // Once nothing has moved for a while, the idle world is drawn at its calm rate; the
    // pointer, the state and the voice bring the screen's rate back at once.
    void pacesDownWhenCalm()
    {
        m_world->setCalmDelay(50);
        auto restore = qScopeGuard([this] { m_world->setCalmDelay(FramePace::kCalmAfterMs); });
        m_world->setLevelSource({});
        m_world->setAssistantState(QStringLiteral("idle"));
        m_view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_view));
        QTRY_COMPARE(m_world->frameRate(), FramePace::kCalmRate);

        QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), m_view.mapToGlobal(QPointF(300, 200)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_view, &move);
        QVERIFY(m_world->frameRate() > FramePace::kCalmRate);
        QTRY_COMPARE(m_world->frameRate(), FramePace::kCalmRate);

        // Speaking is never calm, however long it lasts: twenty frames later, still full.
        m_world->setAssistantState(QStringLiteral("speaking"));
        const double full = m_world->frameRate();
        QVERIFY(full > FramePace::kCalmRate);
        int frames = 0;
        const auto counting = connect(&m_view, &QQuickWindow::afterAnimating, this, [&frames] { ++frames; });
        QTRY_VERIFY(frames >= 20);
        disconnect(counting);
        QCOMPARE(m_world->frameRate(), full);

        // A voice while idle (the microphone) stirs it too.
        m_world->setAssistantState(QStringLiteral("idle"));
        QTRY_COMPARE(m_world->frameRate(), FramePace::kCalmRate);
        m_world->setLevelSource([] { return 0.5; });
        QTRY_COMPARE(m_world->frameRate(), full);
        m_world->setLevelSource({});
    }

    // Behind another window the calm world stands still; what stirs it there moves it at the
    // screen's rate, and coming back to the front brings the full rate at once.
    void standsStillBehindAnotherWindow()
    {
        m_world->setCalmDelay(50);
        auto restore = qScopeGuard([this] { m_world->setCalmDelay(FramePace::kCalmAfterMs); });
        m_world->setAssistantState(QStringLiteral("idle"));
        QRasterWindow other;
        other.resize(200, 120);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_COMPARE(m_world->frameRate(), 0.0);

        m_world->setAssistantState(QStringLiteral("speaking")); // a reply comes in
        QVERIFY(m_world->frameRate() > FramePace::kCalmRate);
        m_world->setAssistantState(QStringLiteral("idle"));
        QTRY_COMPARE(m_world->frameRate(), 0.0);

        other.hide();
        m_view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_view));
        QVERIFY(m_world->frameRate() > FramePace::kCalmRate);
    }

    // Under a view the calm world stands still: the pointer over the view does not stir it,
    // frames the view asks for do not move it, and the assistant's state still does, slowly.
    void standsStillUnderAView()
    {
        auto restore = quietWorld();
        m_view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_view));
        QSignalSpy advanced(m_world, &WorldView::frameAdvanced);
        m_world->setCovered(true);
        QTRY_COMPARE(m_world->frameRate(), 0.0);
        const float stillAt = m_world->scene()->mainOrb().uniforms.time;
        advanced.clear();

        int swapped = 0;
        const auto counting = connect(&m_view, &QQuickWindow::frameSwapped, this, [&] {
            if (++swapped < 5)
                m_view.update(); // the view above asks for frames
        });
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), m_view.mapToGlobal(QPointF(300, 200)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_view, &move);
        m_view.update();
        QTRY_VERIFY(swapped >= 5);
        disconnect(counting);
        QCOMPARE(m_world->frameRate(), 0.0);
        QCOMPARE(advanced.count(), 0);
        QCOMPARE(m_world->scene()->mainOrb().uniforms.time, stillAt);
        QVERIFY(m_world->copiedFrames() > 0);

        // The state still moves it, at the calm rate: the eye is on the view.
        m_world->setAssistantState(QStringLiteral("speaking"));
        QCOMPARE(m_world->frameRate(), FramePace::kCalmRate);
        QTRY_VERIFY(advanced.count() >= 3);
        m_world->setAssistantState(QStringLiteral("idle"));
        QTRY_COMPARE(m_world->frameRate(), 0.0);

        // Uncovered, it moves again at once.
        m_world->setCovered(false);
        QVERIFY(m_world->frameRate() > FramePace::kCalmRate);
        QTRY_VERIFY(m_world->scene()->mainOrb().uniforms.time > stillAt);
    }

    // While the world stands still and the window draws on, its picture is copied rather
    // than drawn point by point: the copy is the picture the points drew.
    void stillWorldIsCopied()
    {
        auto restore = quietWorld();
        m_world->setCovered(true);
        QTRY_COMPARE(m_world->frameRate(), 0.0);
        // A change of the veil, and back: the next frame is drawn afresh.
        const qreal inner = m_world->veil()->property("innerOpacity").toReal();
        m_world->veil()->setProperty("innerOpacity", inner + 0.01);
        m_world->veil()->setProperty("innerOpacity", inner);
        const int copied = m_world->copiedFrames();
        const QImage drawn = m_view.grabWindow();
        const QImage drawnAgain = m_view.grabWindow(); // a single repeat is drawn
        const QImage copy = m_view.grabWindow();
        const QImage copyAgain = m_view.grabWindow();
        m_view.grabWindow();
        QVERIFY(m_world->copiedFrames() >= copied + 2);
        // Two drawings of one frame may differ by a level where the rasteriser's threads
        // round differently; the copy stays within that.
        QVERIFY(largestDifference(drawn, drawnAgain) <= 2);
        QVERIFY(centreColour(drawn).g > 20); // the main orb is there to compare
        QVERIFY(largestDifference(drawn, copy) <= 2);
        QVERIFY(largestDifference(copy, copyAgain) == 0);

        // Moving again, the world lets its picture go after a while.
        QVERIFY(m_world->holdsStillPicture());
        m_world->setCovered(false);
        QTRY_VERIFY(!m_world->holdsStillPicture());
        QVERIFY(centreColour(m_view.grabWindow()).g > 20);
    }

    // Hidden, the world leaves the window to its background even when something else
    // makes the window draw.
    void drawsNothingWhileHidden()
    {
        m_world->setAssistantState(QStringLiteral("idle"));
        m_view.setColor(QColor(200, 0, 0)); // the window's own background: red
        m_world->setVisible(false);
        const Average hidden = centreColour(m_view.grabWindow());
        QVERIFY2(hidden.r > 190 && hidden.g < 10, qPrintable(QStringLiteral("r %1 g %2").arg(hidden.r).arg(hidden.g)));
        m_world->setVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(centreColour(m_view.grabWindow()).g > 20, 5000);
        m_view.setColor(Qt::white);
    }

    // Only a new sequence of ids rebuilds the scene.
    void rebuildOnNewIds()
    {
        QSignalSpy restarts(m_world, &WorldView::runningChanged);
        QVariantList renamed = records(kIds);
        auto first = renamed.first().toMap();
        first["name"] = "Money";
        renamed.first() = first;
        m_world->setSpecialists(renamed); // a rebuild would stop the world at once
        QCOMPARE(restarts.size(), 0);
        QCOMPARE(m_world->scene()->specialists().first().setup.name, QStringLiteral("FINANCIEN"));

        m_world->setSpecialists(records(kIds + QStringList{"agency-scout"}));
        QTRY_COMPARE(restarts.size(), 2); // stopped, then running again
        QVERIFY(m_world->running());
        QCOMPARE(m_world->scene()->specialists().size(), kIds.size() + 1);
        QCOMPARE(m_world->labels()->rowCount(), kIds.size() + 1);
    }

    // The world starts only once it has a size; the hint comes with the fourth failed
    // attempt, once, and goes with the first start.
    void startAndRetry()
    {
        QQuickView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        g_startFailures = 0;
        g_previousHandler = qInstallMessageHandler(countStartFailures);
        const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/World/World.qml")));
        auto *world = qobject_cast<WorldView *>(component.create());
        QVERIFY2(world, qPrintable(component.errorString()));
        world->setRetryInterval(10);
        world->setParentItem(view.contentItem());
        world->setParent(&view);
        QSignalSpy hint(world, &WorldView::hintVisibleChanged);
        int failuresAtHint = 0;
        connect(world, &WorldView::hintVisibleChanged, this, [&] { failuresAtHint = g_startFailures; });

        QTRY_VERIFY(world->hintVisible());
        QCOMPARE(failuresAtHint, 4);
        auto *hintText = world->findChild<QQuickItem *>(QStringLiteral("worldHint"));
        QVERIFY(hintText && hintText->isVisible());
        QCOMPARE(hintText->property("text").toString(),
                 QStringLiteral("World paused \u2014 battery saver is blocking graphics. Plug in and it returns by itself."));
        QTRY_VERIFY(g_startFailures >= 6); // later failures add nothing
        QCOMPARE(hint.size(), 1);

        world->setSize(QSizeF(400, 300));
        QTRY_VERIFY_WITH_TIMEOUT(world->running(), 4000);
        QVERIFY(!world->hintVisible());
        QCOMPARE(hint.size(), 2);
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestWorldView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_worldview.moc"
