#pragma once

#include "framepace.h"
#include "framepacer.h"
#include "startfailures.h"
#include "worldlabels.h"
#include "worldscene.h"
#include "worldveil.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kelvo::world {

class OrbRenderer;

/// The full-window 3-D backdrop: the assistant's orb and one orb per specialist, drawn with
/// OpenGL straight into the window before the scene graph. It starts itself, retries every
/// 1.5 s while there is no OpenGL to draw with, and rebuilds after a lost context.
class WorldView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// "offline", "idle", "listening", "thinking" or "speaking"; read every frame.
    Q_PROPERTY(QString assistantState READ assistantState WRITE setAssistantState NOTIFY assistantStateChanged)
    /// Plain records in order: id, name, dim, colourA, colourB (colour codes). A new
    /// sequence of ids rebuilds the scene; anything else is kept as built.
    Q_PROPERTY(QVariantList specialists READ specialists WRITE setSpecialists NOTIFY specialistsChanged)
    /// Specialists that are busy or whose window is open; read every frame.
    Q_PROPERTY(QStringList activeIds READ activeIds WRITE setActiveIds NOTIFY activeIdsChanged)
    Q_PROPERTY(kelvo::world::WorldLabels *labels READ labels CONSTANT)
    /// The shade the world draws over itself and its labels.
    Q_PROPERTY(kelvo::world::WorldVeil *veil READ veil CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY hintVisibleChanged)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    /// A view lies over the world. Once calm the world stands still under it, and the pointer
    /// moving over the view no longer stirs it; the assistant's state and voice still do.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    /// Frames per second the world is drawn at now; 0 while it stands still.
    Q_PROPERTY(double frameRate READ frameRate NOTIFY frameRateChanged)

public:
    static constexpr int kRetryMs = 1500;
    static constexpr int kContextGraceMs = 4000;

    explicit WorldView(QQuickItem *parent = nullptr);
    ~WorldView() override;

    [[nodiscard]] QString assistantState() const { return m_state; }
    void setAssistantState(const QString &state);
    [[nodiscard]] QVariantList specialists() const { return m_specialistRecords; }
    void setSpecialists(const QVariantList &records);
    [[nodiscard]] QStringList activeIds() const { return m_activeList; }
    void setActiveIds(const QStringList &ids);
    [[nodiscard]] WorldLabels *labels() { return &m_labels; }
    [[nodiscard]] WorldVeil *veil() { return &m_veil; }
    [[nodiscard]] bool covered() const { return m_covered; }
    void setCovered(bool covered);
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool hintVisible() const { return m_failures.hintShown(); }
    [[nodiscard]] QString hintText() const;

    /// Where the voice level comes from (0…1, read once per frame but never while
    /// thinking). Without one the level is 0.
    void setLevelSource(std::function<double()> source) { m_levelSource = std::move(source); }

    /// How long a failed start waits before the next attempt (kRetryMs unless changed).
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }
    /// How long after the last stir the world slows to its calm rate
    /// (FramePace::kCalmAfterMs unless changed).
    void setCalmDelay(int ms) { m_calm.setInterval(ms); }

    [[nodiscard]] double frameRate() const { return m_pacer.isActive() ? m_pacer.rate() : 0.0; }

    /// Frames whose world was copied from its picture standing still rather than drawn
    /// afresh, as of the last frame; for inspection.
    [[nodiscard]] int copiedFrames() const { return m_copiedFrames; }
    /// Whether the renderer holds the still world's picture (as of the last frame).
    [[nodiscard]] bool holdsStillPicture() const { return m_holdsStill; }

    /// The scene as it stands, for inspection; null while not built.
    [[nodiscard]] const WorldScene *scene() const { return m_scene.get(); }

    /// Pointer presses and releases at a position in this item; the label layer forwards
    /// its own here too, because a label lies over the world and takes the event first.
    Q_INVOKABLE void pointerPressed();
    Q_INVOKABLE void pointerReleased(QPointF position);
    /// A click on a label picks its specialist, after the release was tested as a pick.
    Q_INVOKABLE void labelClicked(const QString &id);

signals:
    void assistantStateChanged();
    void specialistsChanged();
    void activeIdsChanged();
    void runningChanged();
    void coveredChanged();
    void hintVisibleChanged();
    void frameRateChanged();
    /// The scene moved on a frame; whatever else moves with the world's beat follows it.
    void frameAdvanced();
    /// A pick: a specialist's id, or an empty id for a click on empty space.
    void picked(const QString &id);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void releaseResources() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attemptStart();
    void startFailed(const QString &error);
    void buildScene();
    void teardown();
    void setRunning(bool running);
    void rendererStarted();
    void rendererFailed(const QString &error);
    void contextLost();
    void contextRestored();
    void attachWindow(QQuickWindow *window);
    void detachWindow();
    void updatePacing();
    void stir();
    void advanceFrame();
    void updateLabels();
    void syncFrame();
    void releaseRenderer();
    [[nodiscard]] double now() const;
    [[nodiscard]] QRect framebufferViewport() const;

    QString m_state = QStringLiteral("offline");
    QVariantList m_specialistRecords;
    QList<OrbSetup> m_setups;
    QStringList m_activeList;
    QSet<QString> m_active;
    std::function<double()> m_levelSource;

    std::unique_ptr<WorldScene> m_scene;
    QElapsedTimer m_clock; // since the scene was built
    WorldLabels m_labels;
    WorldVeil m_veil;
    bool m_running = false;
    bool m_covered = false;
    bool m_complete = false;
    bool m_contextLost = false;

    StartFailures m_failures;
    QTimer m_retry;
    QTimer m_contextGrace;
    FramePacer m_pacer;
    QTimer m_calm; // runs from each stir until the world counts as calm

    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_windowConnections;
    // Render thread side: touched only while the interface thread waits in a sync, or
    // from render jobs.
    OrbRenderer *m_renderer = nullptr;
    bool m_resetRenderer = false;
    quint64 m_generation = 0; // which build a renderer's news belongs to
    quint64 m_serial = 0;     // counts the changes to what the world shows
    int m_copiedFrames = 0;   // read from the renderer during the sync
    bool m_holdsStill = false; // likewise
};

} // namespace kelvo::world
