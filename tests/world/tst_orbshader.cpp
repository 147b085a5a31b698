// Runs the orb's real shaders on the GPU (llvmpipe under the test display): the displaced
// points are read back through transform feedback, and whole orbs are drawn into a
// floating-point image to compare with the plainly written shading.
#include "orbgeometry.h"
#include "orbshaders.h"
#include "plainorbshaders.h"

#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QTest>
#include <QVector3D>

#include <cmath>
#include <functional>
#include <vector>

using namespace kelvo::world;

namespace {

/// Uploads an orb's points into `buffer` and points the shaders' `position` (0) and
/// `aRand` (1) at them.
void feedPoints(QOpenGLExtraFunctions &gl, QOpenGLBuffer &buffer, const OrbGeometry &geometry)
{
    buffer.create();
    buffer.bind();
    buffer.allocate(geometry.points().data(), int(geometry.points().size() * sizeof(float)));
    const int stride = OrbGeometry::kFloatsPerPoint * sizeof(float);
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl.glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(3 * sizeof(float)));
}

/// The vertex shader with identity matrices, so gl_Position is the displaced point.
class ShaderProbe {
public:
    bool open(QString *error)
    {
        m_surface.create();
        if (!m_context.create() || !m_context.makeCurrent(&m_surface)) {
            *error = QStringLiteral("no OpenGL context");
            return false;
        }
        m_gl = m_context.extraFunctions();
        if (!m_program.addShaderFromSourceCode(QOpenGLShader::Vertex, kOrbVertexShader)) {
            *error = m_program.log();
            return false;
        }
        const char *varyings[] = {"gl_Position"};
        m_gl->glTransformFeedbackVaryings(m_program.programId(), 1, varyings, GL_INTERLEAVED_ATTRIBS);
        m_program.bindAttributeLocation("position", 0);
        m_program.bindAttributeLocation("aRand", 1);
        if (!m_program.link()) {
            *error = m_program.log();
            return false;
        }
        m_vao.create();
        return true;
    }

    /// Uniforms start neutral (no wobble, level, pulse or poke); `set` changes some.
    std::vector<QVector3D> run(const OrbGeometry &geometry, const std::function<void(QOpenGLShaderProgram &)> &set)
    {
        m_context.makeCurrent(&m_surface);
        m_program.bind();
        QMatrix4x4 identity;
        m_program.setUniformValue("modelViewMatrix", identity);
        m_program.setUniformValue("projectionMatrix", identity);
        m_program.setUniformValue("normalMatrix", identity.normalMatrix());
        m_program.setUniformValue("uTime", 10.0f);
        m_program.setUniformValue("uMT", 3.7f);
        m_program.setUniformValue("uSize", 6.8f);
        m_program.setUniformValue("uPR", 1.0f);
        const QVector4D idle[4] = {{0, 1, 0, -9}, {0, 1, 0, -9}, {0, 1, 0, -9}, {0, 1, 0, -9}};
        const GLfloat none[4] = {0, 0, 0, 0};
        m_program.setUniformValueArray("uPoke", idle, 4);
        m_program.setUniformValueArray("uPokeAmp", none, 4, 1);
        for (const char *name : {"uWobble", "uBlur", "uPulse", "uLevel"})
            m_program.setUniformValue(name, 0.0f);
        set(m_program);

        m_vao.bind();
        QOpenGLBuffer in(QOpenGLBuffer::VertexBuffer);
        feedPoints(*m_gl, in, geometry);

        const int n = geometry.pointCount();
        GLuint out = 0;
        m_gl->glGenBuffers(1, &out);
        m_gl->glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, out);
        m_gl->glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, n * 4 * sizeof(float), nullptr, GL_STATIC_READ);
        m_gl->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, out);
        m_gl->glEnable(GL_RASTERIZER_DISCARD);
        m_gl->glBeginTransformFeedback(GL_POINTS);
        m_gl->glDrawArrays(GL_POINTS, 0, n);
        m_gl->glEndTransformFeedback();
        m_gl->glDisable(GL_RASTERIZER_DISCARD);

        std::vector<QVector3D> points;
        const auto *mapped = static_cast<const float *>(
            m_gl->glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, n * 4 * sizeof(float), GL_MAP_READ_BIT));
        if (mapped) {
            for (int i = 0; i < n; ++i)
                points.emplace_back(mapped[4 * i], mapped[4 * i + 1], mapped[4 * i + 2]);
            m_gl->glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
        }
        m_gl->glDeleteBuffers(1, &out);
        in.destroy();
        m_vao.release();
        m_program.release();
        return points;
    }

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QOpenGLExtraFunctions *m_gl = nullptr;
    QOpenGLShaderProgram m_program;
    QOpenGLVertexArrayObject m_vao;
};

/// What one orb is drawn with, besides its geometry.
struct OrbLook {
    float time = 10;
    float motionTime = 3.7f;
    float size = 6.8f;
    float wobble = 1;
    float blur = 0;
    float pulse = 0;
    float level = 0;
    float opacity = 1;
    QVector3D colourA{0.11f, 0.89f, 0.34f};
    QVector3D colourB{0.006f, 0.07f, 0.02f};
    float pokeAge = -1; // none when negative
    float yaw = 0;      // turns the orb, so other points face the light
};

/// Draws an orb as the world does (additive points, programmable size, sprite coordinates)
/// into an image of 32-bit floats, so nothing clamps or rounds what the shaders produce.
class OrbPainter {
public:
    static constexpr int kSide = 200;

    bool open(QString *error)
    {
        m_surface.create();
        if (!m_context.create() || !m_context.makeCurrent(&m_surface)) {
            *error = QStringLiteral("no OpenGL context");
            return false;
        }
        m_gl = m_context.extraFunctions();
        const auto build = [error](QOpenGLShaderProgram &p, const char *vertex, const char *fragment) {
            p.bindAttributeLocation("position", 0);
            p.bindAttributeLocation("aRand", 1);
            if (p.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex)
                && p.addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) && p.link())
                return true;
            *error = p.log();
            return false;
        };
        if (!build(m_product, kOrbVertexShader, kOrbFragmentShader)
            || !build(m_plain, plain::kVertexShader, plain::kFragmentShader))
            return false;
        QOpenGLFramebufferObjectFormat format;
        format.setInternalTextureFormat(GL_RGBA32F);
        m_target = std::make_unique<QOpenGLFramebufferObject>(kSide, kSide, format);
        m_vao.create();
        return m_target->isValid() || (*error = QStringLiteral("no floating-point target"), false);
    }

    /// RGB of every pixel, row after row.
    std::vector<float> paint(bool product, const OrbGeometry &geometry, const OrbLook &look)
    {
        m_context.makeCurrent(&m_surface);
        QOpenGLShaderProgram &p = product ? m_product : m_plain;
        m_target->bind();
        m_gl->glViewport(0, 0, kSide, kSide);
        m_gl->glClearColor(0, 0, 0, 1);
        m_gl->glClear(GL_COLOR_BUFFER_BIT);
        m_gl->glEnable(GL_BLEND);
        m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        m_gl->glEnable(0x8642); // programmable point size
        if (m_context.format().profile() != QSurfaceFormat::CoreProfile)
            m_gl->glEnable(0x8861); // point sprites

        p.bind();
        QMatrix4x4 modelView;
        modelView.translate(0, 0, -8);
        modelView.rotate(look.yaw, 0, 1, 0);
        QMatrix4x4 projection;
        projection.perspective(45, 1, 0.1f, 100);
        p.setUniformValue("modelViewMatrix", modelView);
        p.setUniformValue("projectionMatrix", projection);
        p.setUniformValue("normalMatrix", modelView.normalMatrix());
        p.setUniformValue("uTime", look.time);
        p.setUniformValue("uMT", look.motionTime);
        p.setUniformValue("uSize", look.size);
        p.setUniformValue("uPR", 1.0f);
        const QVector4D idle(0, 1, 0, -9);
        const QVector4D pokes[4] = {look.pokeAge >= 0 ? QVector4D(0.2f, 0.3f, 1.0f, look.time - look.pokeAge) : idle,
                                    idle, idle, idle};
        const GLfloat amplitudes[4] = {look.pokeAge >= 0 ? 1.0f : 0.0f, 0, 0, 0};
        p.setUniformValueArray("uPoke", pokes, 4);
        p.setUniformValueArray("uPokeAmp", amplitudes, 4, 1);
        p.setUniformValue("uWobble", look.wobble);
        p.setUniformValue("uBlur", look.blur);
        p.setUniformValue("uPulse", look.pulse);
        p.setUniformValue("uLevel", look.level);
        p.setUniformValue("uOpacity", look.opacity);
        p.setUniformValue("uColorA", look.colourA);
        p.setUniformValue("uColorB", look.colourB);

        m_vao.bind();
        QOpenGLBuffer in(QOpenGLBuffer::VertexBuffer);
        feedPoints(*m_gl, in, geometry);
        m_gl->glDrawArrays(GL_POINTS, 0, geometry.pointCount());

        std::vector<float> rgba(size_t(kSide) * kSide * 4);
        m_gl->glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_FLOAT, rgba.data());
        in.destroy();
        m_vao.release();
        p.release();
        m_target->release();

        std::vector<float> rgb;
        rgb.reserve(size_t(kSide) * kSide * 3);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        return rgb;
    }

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QOpenGLExtraFunctions *m_gl = nullptr;
    QOpenGLShaderProgram m_product;
    QOpenGLShaderProgram m_plain;
    std::unique_ptr<QOpenGLFramebufferObject> m_target;
    QOpenGLVertexArrayObject m_vao;
};

QVector3D pointAt(const OrbGeometry &g, int i)
{
    const auto &p = g.points();
    return {p[4 * i], p[4 * i + 1], p[4 * i + 2]};
}

/// The largest deviation of |point| from the radius, relative to the radius.
float worstOffSphere(const std::vector<QVector3D> &points, float radius)
{
    float worst = 0;
    for (const auto &p : points)
        worst = std::max(worst, std::abs(p.length() / radius - 1.0f));
    return worst;
}

} // namespace

Q_DECLARE_METATYPE(OrbLook)

class TestOrbShader : public QObject {
    Q_OBJECT

    ShaderProbe m_probe;
    OrbPainter m_painter;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_probe.open(&error), qPrintable(error));
        QVERIFY2(m_painter.open(&error), qPrintable(error));
    }

    // Without wobble, level, pulse or a young poke every point stays on its sphere, at
    // any time and for every size of field.
    void restingPointsLieOnTheSphere_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<float>("radius");
        QTest::addColumn<float>("motionTime");
        QTest::newRow("assistant") << 66 << 2.75f << 0.0f;
        QTest::newRow("assistant later") << 66 << 2.75f << 123.4f;
        QTest::newRow("specialist") << 30 << 0.85f << 17.0f;
        QTest::newRow("dim specialist") << 24 << 0.62f << 5.5f;
    }
    void restingPointsLieOnTheSphere()
    {
        QFETCH(int, rows);
        QFETCH(float, radius);
        QFETCH(float, motionTime);
        const OrbGeometry geometry(rows, radius, 1);
        const auto points = m_probe.run(geometry, [&](QOpenGLShaderProgram &p) { p.setUniformValue("uMT", motionTime); });
        QCOMPARE(int(points.size()), geometry.pointCount());
        QVERIFY2(worstOffSphere(points, radius) < 2e-6f, qPrintable(QString::number(worstOffSphere(points, radius))));
    }

    // Each of the resting inputs, when not zero, does move points off the sphere: the
    // test above would notice a shader that ignored them.
    void eachInputMovesThePoints_data()
    {
        QTest::addColumn<QString>("uniform");
        QTest::addColumn<float>("value");
        QTest::newRow("wobble") << "uWobble" << 1.0f;
        QTest::newRow("level") << "uLevel" << 0.5f;
        QTest::newRow("pulse") << "uPulse" << 0.5f;
    }
    void eachInputMovesThePoints()
    {
        QFETCH(QString, uniform);
        QFETCH(float, value);
        const OrbGeometry geometry(30, 1.0f, 1);
        const auto points = m_probe.run(geometry, [&](QOpenGLShaderProgram &p) {
            p.setUniformValue(uniform.toLatin1().constData(), value);
        });
        QVERIFY(worstOffSphere(points, 1.0f) > 0.01f);
    }

    // A poke of amplitude 1: only ages strictly between 0 and 2.2 s count.
    void pokeAges_data()
    {
        QTest::addColumn<float>("time");
        QTest::addColumn<float>("start");
        QTest::addColumn<bool>("moves");
        QTest::newRow("exactly 2.2 s ago") << 2.2f << 0.0f << false;
        QTest::newRow("long ago") << 10.0f << 1.0f << false;
        QTest::newRow("in the future") << 10.0f << 10.5f << false;
        QTest::newRow("starting now") << 10.0f << 10.0f << false;
        QTest::newRow("2.1 s ago") << 10.0f << 7.9f << true;
        QTest::newRow("fresh") << 10.0f << 9.9f << true;
    }
    void pokeAges()
    {
        QFETCH(float, time);
        QFETCH(float, start);
        QFETCH(bool, moves);
        const OrbGeometry geometry(66, 2.75f, 1);
        const auto points = m_probe.run(geometry, [&](QOpenGLShaderProgram &p) {
            p.setUniformValue("uTime", time);
            const QVector4D pokes[4] = {{0.3f, 0.8f, -0.5f, start}, {0, 1, 0, -9}, {0, 1, 0, -9}, {0, 1, 0, -9}};
            const GLfloat amplitudes[4] = {1, 0, 0, 0};
            p.setUniformValueArray("uPoke", pokes, 4);
            p.setUniformValueArray("uPokeAmp", amplitudes, 4, 1);
        });
        const float worst = worstOffSphere(points, 2.75f);
        QVERIFY2(moves ? worst > 1e-4f : worst < 2e-6f, qPrintable(QString::number(worst)));
    }

    // The spring's shape, point by point: a patch around the direction shoots out by 22 %
    // at 0.13 s and swings in by about 8 % near 0.47 s (the cap is ~1 right under the poke).
    void pokeSpring_data()
    {
        QTest::addColumn<float>("age");
        QTest::addColumn<float>("peak"); // relative radius of the point under the poke
        QTest::newRow("out") << 0.13f << 1.2202f;
        QTest::newRow("in") << 0.47f << 0.9156f;
    }
    void pokeSpring()
    {
        QFETCH(float, age);
        QFETCH(float, peak);
        const OrbGeometry geometry(66, 2.75f, 1);
        const int under = 1234;
        const QVector3D direction = pointAt(geometry, under).normalized();
        const auto points = m_probe.run(geometry, [&](QOpenGLShaderProgram &p) {
            const QVector4D pokes[4] = {{direction * 5.0f, 10.0f - age}, {0, 1, 0, -9}, {0, 1, 0, -9}, {0, 1, 0, -9}};
            const GLfloat amplitudes[4] = {1, 0, 0, 0};
            p.setUniformValueArray("uPoke", pokes, 4);
            p.setUniformValueArray("uPokeAmp", amplitudes, 4, 1);
        });
        const float envelope = std::exp(-2.9f * age) * std::sin(9.5f * age);
        const QVector3D axis = (direction * 5.0f + QVector3D(1e-4f, 1e-4f, 1e-4f)).normalized();
        for (int i = 0; i < geometry.pointCount(); ++i) {
            const QVector3D rest = pointAt(geometry, i);
            const float cap = std::pow(std::max(0.0f, QVector3D::dotProduct(rest.normalized(), axis)), 2.8f);
            const QVector3D expected = rest * (1.0f + 0.34f * cap * envelope);
            QVERIFY2((points[size_t(i)] - expected).length() < 1e-4f, qPrintable(QString::number(i)));
        }
        QVERIFY(std::abs(points[under].length() / 2.75f - peak) < 1e-3f);
    }
    // The product's shaders fold the per-point shading into the vertex stage; drawn, an
    // orb must look exactly as the plainly written shading draws it, whatever the state.
    void shadingMatchesThePlainArithmetic_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<float>("radius");
        QTest::addColumn<OrbLook>("look");
        OrbLook resting;
        OrbLook speaking;
        speaking.level = 0.8f;
        speaking.pokeAge = 0.2f;
        speaking.pulse = 0.4f;
        speaking.colourA = {0.5f, 0.9f, 0.64f};
        OrbLook blurred;
        blurred.blur = 1;
        blurred.opacity = 0.45f;
        blurred.size = 2.2f;
        blurred.colourA = {0.2f, 0.8f, 0.9f};
        blurred.colourB = {0.01f, 0.03f, 0.05f};
        OrbLook turned;
        turned.yaw = 140;
        turned.time = 33.3f;
        turned.motionTime = 71;
        QTest::newRow("assistant resting") << 66 << 2.75f << resting;
        QTest::newRow("assistant speaking") << 66 << 2.75f << speaking;
        QTest::newRow("specialist far and blurred") << 30 << 0.85f << blurred;
        QTest::newRow("assistant turned, later") << 66 << 2.75f << turned;
    }
    void shadingMatchesThePlainArithmetic()
    {
        QFETCH(int, rows);
        QFETCH(float, radius);
        QFETCH(OrbLook, look);
        const OrbGeometry geometry(rows, radius, 7);
        const std::vector<float> product = m_painter.paint(true, geometry, look);
        const std::vector<float> plain = m_painter.paint(false, geometry, look);
        QCOMPARE(product.size(), plain.size());

        float brightest = 0;
        for (float v : plain)
            brightest = std::max(brightest, v);
        QVERIFY2(brightest > 0.05f, "the orb is drawn at all");
        size_t worst = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            if (std::abs(product[i] - plain[i]) > std::abs(product[worst] - plain[worst]))
                worst = i;
        }
        // Float rounding, and llvmpipe's approximate power function in the plain version.
        const float allowed = 1e-3f * brightest;
        QVERIFY2(std::abs(product[worst] - plain[worst]) <= allowed,
                 qPrintable(QStringLiteral("pixel %1 channel %2: %3 against %4 (brightest %5)")
                                .arg(worst / 3).arg(worst % 3).arg(product[worst]).arg(plain[worst]).arg(brightest)));
    }
};

QTEST_MAIN(TestOrbShader)
#include "tst_orbshader.moc"
