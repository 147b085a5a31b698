// Runs the orb's real vertex shader on the GPU (llvmpipe under the test display) and reads
// the displaced points back through transform feedback.
#include "orbgeometry.h"
#include "orbshaders.h"

#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QTest>
#include <QVector3D>

#include <cmath>
#include <functional>
#include <vector>

using namespace kelvo::world;

namespace {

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
        in.create();
        in.bind();
        in.allocate(geometry.points().data(), int(geometry.points().size() * sizeof(float)));
        const int stride = OrbGeometry::kFloatsPerPoint * sizeof(float);
        m_gl->glEnableVertexAttribArray(0);
        m_gl->glEnableVertexAttribArray(1);
        m_gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        m_gl->glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(3 * sizeof(float)));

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

class TestOrbShader : public QObject {
    Q_OBJECT

    ShaderProbe m_probe;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_probe.open(&error), qPrintable(error));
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
};

QTEST_MAIN(TestOrbShader)
#include "tst_orbshader.moc"
