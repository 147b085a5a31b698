#include "orbrenderer.h"

#include "orbshaders.h"

#include <QOpenGLContext>
#include <QQuickWindow>

#include <algorithm>

namespace kelvo::world {

namespace {
// Not in the GLES-based headers Qt's functions wrap; compatibility contexts need it for
// gl_PointCoord.
constexpr GLenum kPointSprite = 0x8861;
constexpr GLenum kProgramPointSize = 0x8642;
constexpr GLfloat kClear[3] = {0x05 / 255.0f, 0x06 / 255.0f, 0x07 / 255.0f};
} // namespace

WorldFrame WorldFrame::from(const WorldScene &scene, QRect viewport, const WorldVeil::Shape &veil)
{
    WorldFrame f;
    f.orbs.reserve(scene.specialists().size() + 1);
    f.orbs.append(scene.mainOrb());
    for (const auto &s : scene.specialists()) {
        f.orbs.append(s.orb);
        f.lines.append(Line{s.orb.position, s.setup.colourA, s.lineOpacity});
    }
    f.view = scene.camera().view();
    f.projection = scene.camera().projection();
    f.viewport = viewport;
    f.veil = veil;
    if (!veil.isClear()) {
        QList<QRectF> areas;
        for (const Orb &orb : std::as_const(f.orbs)) {
            const QRectF bounds = orbBounds(orb, f.view, f.projection, viewport);
            if (!bounds.isNull())
                areas.append(bounds);
        }
        f.veilRects = WorldVeil::disjointCover(areas);
    }
    return f;
}

QRectF WorldFrame::orbBounds(const Orb &orb, const QMatrix4x4 &view, const QMatrix4x4 &projection, QRect viewport)
{
    // The furthest the vertex stage pushes a point out, as a share of the radius: the
    // kneading, the bulges with the voice, the pokes still ringing, the pulse, the level
    // and the sideways ripple (see kOrbVertexShader).
    const OrbUniforms &u = orb.uniforms;
    float pokes = 0;
    for (int i = 0; i < OrbUniforms::kPokeSlots; ++i) {
        const float age = u.time - u.pokes.at(size_t(i)).w();
        if (age > 0 && age < 2.2f)
            pokes += std::abs(u.pokeAmplitudes.at(size_t(i)));
    }
    const float wobble = std::abs(u.wobble);
    const float swell = 1 + 0.07f * wobble + 1.7f * wobble * (0.055f + 0.42f * u.level) + 0.34f * pokes
        + 0.04f * std::abs(u.pulse) + 0.05f * u.level + 0.04f * wobble;
    const float radius = orb.geometry->radius() * swell;
    const QVector3D centre = view.map(orb.position);
    const float nearest = -centre.z() - radius;
    if (nearest <= WorldCamera::kNear)
        return QRectF(viewport); // around the camera: anywhere
    // The largest sprite a point can have there, in pixels, half of it beyond the point.
    const float sprite = u.size * u.pixelRatio * (1 + 1.2f * u.blur) * 1.5f * (1 + 0.55f * u.level) * 10 / nearest;

    float left = 1, right = -1, bottom = 1, top = -1;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D p = centre + radius * QVector3D(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
        const QVector3D ndc = projection.map(p);
        left = std::min(left, ndc.x());
        right = std::max(right, ndc.x());
        bottom = std::min(bottom, ndc.y());
        top = std::max(top, ndc.y());
    }
    const auto x = [&viewport](float ndc) { return viewport.x() + (0.5 * ndc + 0.5) * viewport.width(); };
    const auto y = [&viewport](float ndc) { return viewport.y() + (0.5 * ndc + 0.5) * viewport.height(); };
    const double margin = 0.5 * sprite + 2;
    const QRectF bounds = QRectF(QPointF(x(left), y(bottom)), QPointF(x(right), y(top)))
                              .adjusted(-margin, -margin, margin, margin)
                              .intersected(QRectF(viewport));
    return bounds.isEmpty() ? QRectF() : bounds;
}

OrbRenderer::OrbRenderer(QQuickWindow *window)
    : m_window(window)
{
}

OrbRenderer::~OrbRenderer()
{
    m_uploads.clear();
    m_still.reset();
    if (m_lineBuffer.isCreated())
        m_lineBuffer.destroy();
    if (m_veilBuffer.isCreated())
        m_veilBuffer.destroy();
    if (m_vao.isCreated())
        m_vao.destroy();
}

bool OrbRenderer::initialise()
{
    initializeOpenGLFunctions();
    m_coreProfile = QOpenGLContext::currentContext()->format().profile() == QSurfaceFormat::CoreProfile;

    auto build = [](QOpenGLShaderProgram &p, const char *vertex, const char *fragment,
                    std::initializer_list<std::pair<int, const char *>> attributes) {
        if (!p.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex)
            || !p.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment))
            return false;
        for (const auto &[location, name] : attributes)
            p.bindAttributeLocation(name, location);
        return p.link();
    };
    if (!build(m_orb.program, kOrbVertexShader, kOrbFragmentShader, {{0, "position"}, {1, "aRand"}})) {
        emit failedToStart(m_orb.program.log());
        return false;
    }
    if (!build(m_line.program, kLineVertexShader, kLineFragmentShader, {{0, "along"}})) {
        emit failedToStart(m_line.program.log());
        return false;
    }
    if (!build(m_veil.program, kVeilVertexShader, kVeilFragmentShader, {{0, "corner"}})) {
        emit failedToStart(m_veil.program.log());
        return false;
    }

    auto &o = m_orb;
    auto at = [&o](const char *name) { return o.program.uniformLocation(name); };
    o.modelView = at("modelViewMatrix");
    o.projection = at("projectionMatrix");
    o.normal = at("normalMatrix");
    o.time = at("uTime");
    o.motion = at("uMT");
    o.size = at("uSize");
    o.pixelRatio = at("uPR");
    o.poke = at("uPoke");
    o.pokeAmp = at("uPokeAmp");
    o.wobble = at("uWobble");
    o.blur = at("uBlur");
    o.pulse = at("uPulse");
    o.level = at("uLevel");
    o.opacity = at("uOpacity");
    o.colourA = at("uColorA");
    o.colourB = at("uColorB");
    m_line.viewProjection = m_line.program.uniformLocation("viewProjection");
    m_line.end = m_line.program.uniformLocation("uEnd");
    m_line.colour = m_line.program.uniformLocation("uColor");
    m_line.opacity = m_line.program.uniformLocation("uOpacity");
    m_line.veilRectCount = m_line.program.uniformLocation("uVeilRectCount");
    m_line.veilRects = m_line.program.uniformLocation("uVeilRects");
    const auto veilUniforms = [](QOpenGLShaderProgram &p) {
        return VeilUniforms{p.uniformLocation("uViewport"), p.uniformLocation("uVeilShape"),
                            p.uniformLocation("uVeilOpacity")};
    };
    m_line.veil = veilUniforms(m_line.program);
    m_veil.veil = veilUniforms(m_veil.program);
    m_veil.colour = m_veil.program.uniformLocation("uVeilColour");
    m_veilBuffer.create();

    m_vao.create(); // a core profile draws nothing without one
    const GLfloat along[2] = {0.0f, 1.0f};
    m_lineBuffer.create();
    m_lineBuffer.bind();
    m_lineBuffer.allocate(along, sizeof along);
    m_lineBuffer.release();
    return true;
}

QOpenGLBuffer *OrbRenderer::bufferFor(const std::shared_ptr<const OrbGeometry> &geometry)
{
    auto found = m_uploads.find(geometry.get());
    if (found != m_uploads.end())
        return found->second.buffer.get();
    auto buffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    buffer->create();
    buffer->bind();
    buffer->allocate(geometry->points().data(), int(geometry->points().size() * sizeof(float)));
    buffer->release();
    QOpenGLBuffer *raw = buffer.get();
    m_uploads.emplace(geometry.get(), Upload{geometry, std::move(buffer)});
    return raw;
}

// Geometry of a scene that was rebuilt goes away with its buffers.
void OrbRenderer::dropUnusedBuffers()
{
    if (m_uploads.size() <= size_t(m_frame.orbs.size()))
        return;
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        const bool used = std::any_of(m_frame.orbs.cbegin(), m_frame.orbs.cend(),
                                      [&it](const Orb &o) { return o.geometry.get() == it->first; });
        it = used ? std::next(it) : m_uploads.erase(it);
    }
}

void OrbRenderer::paint()
{
    if (m_failed || m_frame.orbs.isEmpty() || m_frame.viewport.isEmpty())
        return;
    m_window->beginExternalCommands();
    if (!m_initialised) {
        m_initialised = true;
        m_failed = !initialise();
        if (m_failed) {
            m_window->endExternalCommands();
            return;
        }
    }

    // The same frame again and again (the world stands still while something else in the
    // window moves): from its third showing on it is a copy of one picture, which costs
    // the software rasteriser a fraction of the points. A single repeat is drawn as it
    // comes, since keeping the picture costs a frame of its own.
    const bool same = m_frame.serial != 0 && m_frame.serial == m_drawnSerial && m_frame.viewport == m_drawnViewport;
    m_repeats = same ? m_repeats + 1 : 0;
    m_drawnSerial = m_frame.serial;
    m_drawnViewport = m_frame.viewport;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (!same) {
        m_stillValid = false;
        // A world that moves on needs no picture: its full-window framebuffer goes once
        // the world has moved for a while, and comes again when it next stands still.
        if (m_still && ++m_movingFrames >= kKeepStillWhileMoving)
            m_still.reset();
    } else {
        m_movingFrames = 0;
    }
    if (m_repeats >= 2 && (m_stillValid || keepStill(GLuint(target)))) {
        copyStill(GLuint(target));
        ++m_copiedFrames;
    } else {
        drawWorld();
    }
    m_window->endExternalCommands();

    if (!m_announced) {
        m_announced = true;
        emit started();
    }
}

void OrbRenderer::drawWorld()
{
    const QRect &vp = m_frame.viewport;
    glViewport(vp.x(), vp.y(), vp.width(), vp.height());
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x(), vp.y(), vp.width(), vp.height());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(kClear[0], kClear[1], kClear[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Additive, and points never hide each other. Nothing in the world writes depth, so
    // a depth test could only ever pass: it is left off, which spares a depth read for
    // every pixel of every point.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The window stays opaque: destination alpha is kept as cleared.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    glEnable(kProgramPointSize);
    if (!m_coreProfile)
        glEnable(kPointSprite);

    m_vao.bind();
    dropUnusedBuffers();
    m_orb.program.bind();
    m_orb.program.setUniformValue(m_orb.projection, m_frame.projection);
    for (const Orb &orb : m_frame.orbs)
        drawOrb(orb);
    m_orb.program.release();
    // The lines, then the veil over the orbs, which fades what lies under it as a layer
    // on top would; where it is not drawn the lines fade themselves. A frame whose veil
    // has more rectangles than the line program takes is veiled first and every line
    // fades itself, which differs only where a line brightens an orb to white.
    if (m_frame.veilRects.size() <= kLineVeilRects) {
        drawLines(m_frame.veilRects);
        drawVeil();
    } else {
        drawVeil();
        drawLines({});
    }
    m_vao.release();

    glDisable(kProgramPointSize);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
}

// Draws the frame into the still picture; false where there is no framebuffer to keep it in.
bool OrbRenderer::keepStill(GLuint target)
{
    const QRect &vp = m_frame.viewport;
    // As large as the window's framebuffer up to the view, so that the frame is drawn with
    // the very same viewport and every pixel lands where it would have.
    const QSize size(vp.x() + vp.width(), vp.y() + vp.height());
    if (!m_still || m_still->size() != size) {
        m_still.reset();
        auto fbo = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment);
        if (!fbo->isValid())
            return false;
        m_still = std::move(fbo);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_still->handle());
    drawWorld();
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    m_stillValid = true;
    return true;
}

void OrbRenderer::copyStill(GLuint target)
{
    const QRect &vp = m_frame.viewport;
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_still->handle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint x1 = vp.x() + vp.width(), y1 = vp.y() + vp.height();
    glBlitFramebuffer(vp.x(), vp.y(), x1, y1, vp.x(), vp.y(), x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
}

void OrbRenderer::setVeilUniforms(QOpenGLShaderProgram &program, const VeilUniforms &at)
{
    const QRect &vp = m_frame.viewport;
    const WorldVeil::Shape &v = m_frame.veil;
    // A shape without an ellipse is the outer opacity everywhere.
    const bool flat = v.radiusX <= 0 || v.radiusY <= 0 || v.stop <= 0;
    program.setUniformValue(at.viewport, QVector4D(float(vp.x()), float(vp.y()), float(vp.width()), float(vp.height())));
    program.setUniformValue(at.shape, QVector4D(v.centreX, flat ? 1 : v.radiusX, flat ? 1 : v.radiusY, flat ? 1 : v.stop));
    program.setUniformValue(at.opacity, QVector2D(flat ? v.outer : v.inner, v.outer));
}

void OrbRenderer::drawVeil()
{
    if (m_frame.veilRects.isEmpty())
        return;
    QList<GLfloat> corners;
    corners.reserve(m_frame.veilRects.size() * 12);
    for (const QRect &r : std::as_const(m_frame.veilRects)) {
        const GLfloat x0 = GLfloat(r.left()), y0 = GLfloat(r.top());
        const GLfloat x1 = GLfloat(r.left() + r.width()), y1 = GLfloat(r.top() + r.height());
        corners << x0 << y0 << x1 << y0 << x0 << y1 << x1 << y0 << x1 << y1 << x0 << y1;
    }
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    m_veil.program.bind();
    setVeilUniforms(m_veil.program, m_veil.veil);
    const WorldVeil::Shape &v = m_frame.veil;
    m_veil.program.setUniformValue(m_veil.colour, QVector3D(v.colour[0], v.colour[1], v.colour[2]));
    m_veilBuffer.bind();
    m_veilBuffer.allocate(corners.constData(), int(corners.size() * sizeof(GLfloat)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(corners.size() / 2));
    glDisableVertexAttribArray(0);
    m_veilBuffer.release();
    m_veil.program.release();
}

void OrbRenderer::drawLines(const QList<QRect> &underVeil)
{
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    m_line.program.bind();
    setVeilUniforms(m_line.program, m_line.veil);
    QList<QVector4D> rects;
    rects.reserve(underVeil.size());
    for (const QRect &r : underVeil)
        rects.append(QVector4D(float(r.left()), float(r.top()), float(r.left() + r.width()), float(r.top() + r.height())));
    m_line.program.setUniformValue(m_line.veilRectCount, GLint(rects.size()));
    if (!rects.isEmpty())
        m_line.program.setUniformValueArray(m_line.veilRects, rects.constData(), int(rects.size()));
    m_line.program.setUniformValue(m_line.viewProjection, m_frame.projection * m_frame.view);
    m_lineBuffer.bind();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (const auto &line : m_frame.lines) {
        if (line.opacity <= 0.001f)
            continue;
        m_line.program.setUniformValue(m_line.end, line.end);
        m_line.program.setUniformValue(m_line.colour, line.colour);
        m_line.program.setUniformValue(m_line.opacity, line.opacity);
        glDrawArrays(GL_LINES, 0, 2);
    }
    glDisableVertexAttribArray(0);
    m_lineBuffer.release();
    m_line.program.release();
}

void OrbRenderer::drawOrb(const Orb &orb)
{
    const OrbUniforms &u = orb.uniforms;
    const QMatrix4x4 modelView = m_frame.view * orb.model();
    auto &p = m_orb.program;
    p.setUniformValue(m_orb.modelView, modelView);
    p.setUniformValue(m_orb.normal, modelView.normalMatrix());
    p.setUniformValue(m_orb.time, u.time);
    p.setUniformValue(m_orb.motion, u.motionTime);
    p.setUniformValue(m_orb.size, u.size);
    p.setUniformValue(m_orb.pixelRatio, u.pixelRatio);
    p.setUniformValueArray(m_orb.poke, u.pokes.data(), OrbUniforms::kPokeSlots);
    p.setUniformValueArray(m_orb.pokeAmp, u.pokeAmplitudes.data(), OrbUniforms::kPokeSlots, 1);
    p.setUniformValue(m_orb.wobble, u.wobble);
    p.setUniformValue(m_orb.blur, u.blur);
    p.setUniformValue(m_orb.pulse, u.pulse);
    p.setUniformValue(m_orb.level, u.level);
    p.setUniformValue(m_orb.opacity, u.opacity);
    p.setUniformValue(m_orb.colourA, u.colourA);
    p.setUniformValue(m_orb.colourB, u.colourB);

    QOpenGLBuffer *buffer = bufferFor(orb.geometry);
    buffer->bind();
    constexpr int stride = OrbGeometry::kFloatsPerPoint * sizeof(float);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void *>(3 * sizeof(float)));
    glDrawArrays(GL_POINTS, 0, orb.geometry->pointCount());
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    buffer->release();
}

} // namespace kelvo::world
