#pragma once

#include "worldscene.h"
#include "worldveil.h"

#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QRect>

#include <array>
#include <map>
#include <memory>

QT_BEGIN_NAMESPACE
class QQuickWindow;
QT_END_NAMESPACE

namespace kelvo::world {

/// Everything one frame draws, copied out of the scene while the interface thread waits,
/// so the render thread never touches the scene itself.
struct WorldFrame {
    struct Line {
        QVector3D end;
        QVector3D colour;
        float opacity = 0;
    };
    QList<Orb> orbs;
    QList<Line> lines;
    QMatrix4x4 view;
    QMatrix4x4 projection;
    QRect viewport; // framebuffer pixels, origin bottom left
    WorldVeil::Shape veil;
    QList<QRect> veilRects; // over the orbs, disjoint; framebuffer pixels, origin bottom left
    /// Which state of the scene this shows: a frame with the number and viewport of the one
    /// drawn before it looks exactly the same. 0 never counts as the same.
    quint64 serial = 0;

    static WorldFrame from(const WorldScene &scene, QRect viewport, const WorldVeil::Shape &veil = {});
    /// A rectangle of the framebuffer (origin bottom left) that holds every pixel an orb
    /// can draw in this frame, however its shader swells it; null when it is out of sight.
    static QRectF orbBounds(const Orb &orb, const QMatrix4x4 &view, const QMatrix4x4 &projection, QRect viewport);
};

/// The orb material and line program on the window's OpenGL context: uploads each orb's
/// points once and draws a frame straight into the window, under the scene graph. Lives
/// on the render thread; create, use and delete it only with the context current.
class OrbRenderer : public QObject, protected QOpenGLExtraFunctions {
    Q_OBJECT

public:
    explicit OrbRenderer(QQuickWindow *window);
    ~OrbRenderer() override;

    void setFrame(WorldFrame frame) { m_frame = std::move(frame); }

    [[nodiscard]] bool failed() const { return m_failed; }
    /// How many frames were copied from the picture of a world standing still instead of
    /// drawn afresh.
    [[nodiscard]] int copiedFrames() const { return m_copiedFrames; }
    /// Whether the still picture's framebuffer is held.
    [[nodiscard]] bool holdsStill() const { return m_still != nullptr; }
    /// Frames the world moves before the still picture's framebuffer is let go.
    static constexpr int kKeepStillWhileMoving = 30;

signals:
    /// The first frame was drawn.
    void started();
    /// The programs could not be built; the renderer draws nothing from now on.
    void failedToStart(const QString &error);

public slots:
    /// Connected to the window's render pass, before the scene graph records its own.
    void paint();

private:
    struct OrbProgram {
        QOpenGLShaderProgram program;
        int modelView = -1, projection = -1, normal = -1;
        int time = -1, motion = -1, size = -1, pixelRatio = -1, poke = -1, pokeAmp = -1;
        int wobble = -1, blur = -1, pulse = -1, level = -1, opacity = -1, colourA = -1, colourB = -1;
    };
    struct VeilUniforms {
        int viewport = -1, shape = -1, opacity = -1;
    };
    struct LineProgram {
        QOpenGLShaderProgram program;
        int viewProjection = -1, end = -1, colour = -1, opacity = -1, veilRectCount = -1, veilRects = -1;
        VeilUniforms veil;
    };
    struct VeilProgram {
        QOpenGLShaderProgram program;
        int colour = -1;
        VeilUniforms veil;
    };
    struct Upload {
        std::shared_ptr<const OrbGeometry> geometry; // keeps the key's address unique
        std::unique_ptr<QOpenGLBuffer> buffer;
    };

    bool initialise();
    QOpenGLBuffer *bufferFor(const std::shared_ptr<const OrbGeometry> &geometry);
    void dropUnusedBuffers();
    void drawLines(const QList<QRect> &underVeil);
    void drawVeil();
    void setVeilUniforms(QOpenGLShaderProgram &program, const VeilUniforms &at);
    void drawOrb(const Orb &orb);
    void drawWorld();
    bool keepStill(GLuint target);
    void copyStill(GLuint target);

    QQuickWindow *m_window;
    bool m_initialised = false;
    bool m_failed = false;
    bool m_announced = false;
    bool m_coreProfile = false;
    OrbProgram m_orb;
    LineProgram m_line;
    VeilProgram m_veil;
    QOpenGLBuffer m_lineBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_veilBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLVertexArrayObject m_vao;
    std::map<const OrbGeometry *, Upload> m_uploads;
    WorldFrame m_frame;
    // The last frame drawn, and its picture once the same frame came a second time: a
    // world standing still is copied from it rather than drawn point by point.
    quint64 m_drawnSerial = 0;
    int m_repeats = 0;
    QRect m_drawnViewport;
    std::unique_ptr<QOpenGLFramebufferObject> m_still;
    bool m_stillValid = false;
    int m_movingFrames = 0; // drawn afresh in a row since the world last stood still
    int m_copiedFrames = 0;
};

} // namespace kelvo::world
