#include "worldview.h"

#include "colourcode.h"
#include "orbrenderer.h"

#include <QQuickWindow>
#include <QRandomGenerator>
#include <QRunnable>
#include <QScreen>
#include <QSGRendererInterface>

#include <cmath>

namespace kelvo::world {

namespace {

// Deletes the renderer on the render thread, where its context is current.
class RendererCleanup : public QRunnable {
public:
    explicit RendererCleanup(OrbRenderer *renderer) : m_renderer(renderer) {}
    void run() override { delete m_renderer; }

private:
    OrbRenderer *m_renderer;
};

QVector3D colourOr(const QVariant &code, const char *fallback)
{
    return linearColour(code.toString()).value_or(linearColour(QString::fromLatin1(fallback)).value_or(QVector3D()));
}

// Records come from the frame as plain maps; anything malformed is skipped or coloured
// with the house mint, never trusted.
QList<OrbSetup> readSetups(const QVariantList &records)
{
    QList<OrbSetup> setups;
    for (const QVariant &record : records) {
        const QVariantMap m = record.toMap();
        if (m.isEmpty())
            continue;
        setups.append(OrbSetup{m.value(QStringLiteral("id")).toString(), m.value(QStringLiteral("name")).toString(),
                             m.value(QStringLiteral("dim")).toBool(),
                             colourOr(m.value(QStringLiteral("colourA")), "#7FE3B6"),
                             colourOr(m.value(QStringLiteral("colourB")), "#102418")});
    }
    return setups;
}

bool sameIds(const QList<OrbSetup> &a, const QList<OrbSetup> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const OrbSetup &x, const OrbSetup &y) { return x.id == y.id; });
}

} // namespace

WorldView::WorldView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &WorldView::attemptStart);
    m_contextGrace.setSingleShot(true);
    m_contextGrace.setInterval(kContextGraceMs);
    connect(&m_contextGrace, &QTimer::timeout, this, [this] {
        // A context that came back by itself in time is kept; otherwise start over.
        if (!m_contextLost)
            return;
        m_contextLost = false;
        teardown();
        attemptStart();
    });
    // The scene moves on the pacer's beat, not on every frame the window happens to draw:
    // moving the labels dirties the window, and a frame that asked for itself would run
    // uncapped.
    connect(&m_pacer, &FramePacer::frameDue, this, [this] {
        advanceFrame();
        emit frameAdvanced();
        if (m_window)
            m_window->update();
    });
    connect(this, &QQuickItem::visibleChanged, this, &WorldView::updatePacing);
    connect(&m_veil, &WorldVeil::changed, this, [this] {
        ++m_serial;
        updateLabels();
        if (m_window)
            m_window->update();
    });
    m_calm.setSingleShot(true);
    m_calm.setInterval(FramePace::kCalmAfterMs);
    connect(&m_calm, &QTimer::timeout, this, &WorldView::updatePacing);
}

WorldView::~WorldView()
{
    m_retry.stop();
    m_contextGrace.stop();
    m_pacer.stop();
    releaseRenderer();
    detachWindow();
}

QString WorldView::hintText() const
{
    return QStringLiteral("World paused \u2014 battery saver is blocking graphics. Plug in and it returns by itself.");
}

void WorldView::setAssistantState(const QString &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit assistantStateChanged();
    stir();
}

void WorldView::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    emit coveredChanged();
    // Uncovered, it moves at once; covered, it stands still from the next calm.
    if (covered)
        updatePacing();
    else
        stir();
}

void WorldView::setSpecialists(const QVariantList &records)
{
    QList<OrbSetup> setups = readSetups(records);
    const bool rebuild = !sameIds(setups, m_setups);
    m_specialistRecords = records;
    m_setups = std::move(setups);
    emit specialistsChanged();
    if (rebuild && m_scene) {
        teardown();
        attemptStart();
    }
}

void WorldView::setActiveIds(const QStringList &ids)
{
    if (ids == m_activeList)
        return;
    m_activeList = ids;
    m_active = QSet<QString>(ids.cbegin(), ids.cend());
    emit activeIdsChanged();
    stir();
}

void WorldView::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    // Let the first layout settle before measuring.
    QMetaObject::invokeMethod(this, &WorldView::attemptStart, Qt::QueuedConnection);
}

void WorldView::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange && value.window != m_window) {
        detachWindow();
        attachWindow(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void WorldView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() <= 0 || newGeometry.height() <= 0)
        return;
    ++m_serial;
    if (m_scene)
        m_scene->setViewSize(newGeometry.size());
    else if (m_retry.isActive())
        attemptStart(); // laid out at last: no need to sit out the rest of the wait
}

void WorldView::attemptStart()
{
    if (!m_complete || m_scene)
        return;
    m_retry.stop();
    QString error;
    if (width() <= 0 || height() <= 0)
        error = QStringLiteral("mount not laid out yet");
    else if (!m_window)
        error = QStringLiteral("not shown in a window yet");
    else if (m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
        error = QStringLiteral("no OpenGL context");
    if (!error.isEmpty()) {
        startFailed(error);
        return;
    }
    buildScene();
}

void WorldView::startFailed(const QString &error)
{
    qWarning().noquote() << QStringLiteral("World failed to start, retrying in %1s:").arg(m_retry.interval() / 1000.0)
                         << error;
    if (m_failures.failed())
        emit hintVisibleChanged();
    m_retry.start();
}

void WorldView::buildScene()
{
    m_scene = std::make_unique<WorldScene>(m_setups, QRandomGenerator::global()->generate());
    m_scene->setViewSize(size());
    m_scene->setPixelRatio(m_window->effectiveDevicePixelRatio());
    m_clock.start();
    ++m_generation;
    m_labels.reset(m_scene->specialists());
    advanceFrame();
    updatePacing();
    m_window->update();
}

void WorldView::teardown()
{
    m_pacer.stop();
    m_scene.reset();
    m_labels.clear();
    m_resetRenderer = true; // a fresh start gets a fresh renderer
    setRunning(false);
}

void WorldView::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
}

void WorldView::rendererStarted()
{
    setRunning(true);
    if (m_failures.succeeded())
        emit hintVisibleChanged();
}

void WorldView::rendererFailed(const QString &error)
{
    teardown();
    startFailed(error);
}

void WorldView::contextLost()
{
    setRunning(false);
    m_contextLost = true;
    m_contextGrace.start();
}

void WorldView::contextRestored()
{
    if (!m_contextLost)
        return;
    m_contextLost = false;
    m_contextGrace.stop();
}

void WorldView::attachWindow(QQuickWindow *window)
{
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    m_windowConnections = {
        connect(window, &QQuickWindow::beforeSynchronizing, this, &WorldView::syncFrame, Qt::DirectConnection),
        // Both arrive on the render thread, where the context is current.
        connect(window, &QQuickWindow::sceneGraphInvalidated, this,
                [this] {
                    delete m_renderer;
                    m_renderer = nullptr;
                    QMetaObject::invokeMethod(this, &WorldView::contextLost, Qt::QueuedConnection);
                },
                Qt::DirectConnection),
        connect(window, &QQuickWindow::sceneGraphInitialized, this,
                [this] { QMetaObject::invokeMethod(this, &WorldView::contextRestored, Qt::QueuedConnection); },
                Qt::DirectConnection),
        connect(window, &QWindow::visibilityChanged, this, &WorldView::updatePacing),
        // Coming to the front stirs the world; going behind another window slows it once calm.
        connect(window, &QWindow::activeChanged, this, [this] {
            if (m_window && m_window->isActive())
                stir();
            else
                updatePacing();
        }),
        connect(window, &QWindow::screenChanged, this, &WorldView::updatePacing),
    };
    updatePacing();
}

void WorldView::detachWindow()
{
    for (const auto &c : std::as_const(m_windowConnections))
        disconnect(c);
    m_windowConnections.clear();
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

// Frames are asked for only while there is something to show and someone to see it, and
// only as often as what moves needs.
void WorldView::updatePacing()
{
    const bool shown = m_scene && m_window && isVisible() && m_window->visibility() != QWindow::Hidden
        && m_window->visibility() != QWindow::Minimized;
    const bool restingState = m_state == QLatin1String("idle") || m_state == QLatin1String("offline");
    const double rate = FramePace::rate({
        .shown = shown,
        .windowActive = m_window && m_window->isActive(),
        .calm = restingState && !m_calm.isActive(),
        .covered = m_covered,
        .screenRate = m_window && m_window->screen() ? m_window->screen()->refreshRate() : 60.0,
    });
    const double before = frameRate();
    if (rate <= 0) {
        m_pacer.stop();
    } else {
        m_pacer.setRate(rate);
        m_pacer.start();
    }
    if (frameRate() != before)
        emit frameRateChanged();
}

// Something moved (the pointer, the state, the voice, the focus): full rate at once, and
// calm again only after a while without the next stir.
void WorldView::stir()
{
    const bool wasCalm = !m_calm.isActive();
    m_calm.start();
    if (wasCalm)
        updatePacing();
}

double WorldView::now() const
{
    return m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e9 : 0.0;
}

void WorldView::advanceFrame()
{
    if (!m_scene)
        return;
    ++m_serial;
    m_scene->setPixelRatio(m_window ? m_window->effectiveDevicePixelRatio() : 1.0);
    m_scene->advance(now(), m_state, m_active, m_levelSource);
    updateLabels();
    if (m_scene->mainOrb().uniforms.level > FramePace::kVoiceLevel)
        stir(); // a voice
}

// The labels lie under the veil: each is shaded by it as at its centre.
void WorldView::updateLabels()
{
    if (!m_scene)
        return;
    const WorldVeil::Shape veil = m_veil.shape();
    const QSizeF view = size();
    m_labels.update(m_scene->specialists(), [&veil, view](QPointF at) { return veil.opacityAt(at, view); });
}

QRect WorldView::framebufferViewport() const
{
    const qreal dpr = m_window->effectiveDevicePixelRatio();
    const QRectF r = mapRectToScene(boundingRect());
    const int framebufferHeight = int(std::lround(m_window->height() * dpr));
    const int top = int(std::lround(r.y() * dpr));
    const int height = int(std::lround(r.height() * dpr));
    return QRect(int(std::lround(r.x() * dpr)), framebufferHeight - top - height, int(std::lround(r.width() * dpr)),
                 height);
}

// Runs while the interface thread waits, so it may read the scene and hand its numbers
// to the render thread.
void WorldView::syncFrame()
{
    if (m_resetRenderer) {
        delete m_renderer;
        m_renderer = nullptr;
        m_resetRenderer = false;
    }
    if (!m_scene || !m_window)
        return;
    // A hidden world draws nothing, whatever else makes the window draw a frame.
    if (!isVisible()) {
        if (m_renderer)
            m_renderer->setFrame({});
        return;
    }
    if (!m_renderer) {
        m_renderer = new OrbRenderer(m_window);
        connect(m_window, &QQuickWindow::beforeRenderPassRecording, m_renderer, &OrbRenderer::paint,
                Qt::DirectConnection);
        const quint64 generation = m_generation;
        connect(m_renderer, &OrbRenderer::started, this, [this, generation] {
            if (generation == m_generation)
                rendererStarted();
        }, Qt::QueuedConnection);
        connect(m_renderer, &OrbRenderer::failedToStart, this, [this, generation](const QString &error) {
            if (generation == m_generation)
                rendererFailed(error);
        }, Qt::QueuedConnection);
    }
    WorldFrame frame = WorldFrame::from(*m_scene, framebufferViewport(), m_veil.shape());
    frame.serial = m_serial;
    m_renderer->setFrame(std::move(frame));
    m_copiedFrames = m_renderer->copiedFrames();
    m_holdsStill = m_renderer->holdsStill();
}

void WorldView::releaseResources()
{
    releaseRenderer();
}

void WorldView::releaseRenderer()
{
    if (m_renderer && m_window) {
        m_window->scheduleRenderJob(new RendererCleanup(m_renderer), QQuickWindow::BeforeSynchronizingStage);
        m_renderer = nullptr;
    }
}

void WorldView::pointerPressed()
{
    stir();
    if (m_scene)
        m_scene->press(now());
}

void WorldView::pointerReleased(QPointF position)
{
    if (!m_scene)
        return;
    const PickOutcome outcome = m_scene->release(now(), position);
    if (outcome.call)
        emit picked(outcome.id);
}

void WorldView::labelClicked(const QString &id)
{
    emit picked(id);
}

void WorldView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    pointerPressed();
}

void WorldView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    pointerReleased(event->position());
}

void WorldView::wheelEvent(QWheelEvent *event)
{
    event->accept(); // the wheel zooms; nothing underneath scrolls
    stir();
    // Qt counts 120 per notch away from the user; the zoom is tuned for about 100 per
    // notch toward the user.
    if (m_scene)
        m_scene->wheel(-event->angleDelta().y() / 1.2);
}

// The camera follows the pointer anywhere over the window, even over panels that take
// the pointer's events themselves.
bool WorldView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::MouseMove && m_scene) {
        const auto *move = static_cast<QMouseEvent *>(event);
        m_scene->pointerMoved(mapFromScene(move->scenePosition()));
        if (!m_covered)
            stir();
    }
    return QQuickItem::eventFilter(watched, event);
}

} // namespace kelvo::world
