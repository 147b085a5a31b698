// The layers drawn as meshes with a colour per vertex, the veil over the world and the
// soft shadow under panels: their shapes, and what they do to the pixels under them once
// drawn.
#include "softshadow.h"
#include "veil.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>

using namespace kelvo;

namespace {

// The frame's veil, in a blue that shows each channel, over a white window of 1000 × 500.
constexpr auto kVeilScene = R"(
import QtQuick
import QtQuick.Window
import Kelvo.Views
Window {
    width: 1000; height: 500; visible: true; color: "white"
    Veil {
        objectName: "veil"
        anchors.fill: parent
        colour: "#3366cc"
        centreX: 0.3; radiusX: 1.3; radiusY: 1
        innerOpacity: 0.08; outerOpacity: 0.42; outerStop: 0.8
    }
}
)";

// A shadow 20 px soft around a 200 × 100 rectangle with corners of 30 px, in black at
// 80 %, over white.
constexpr auto kShadowScene = R"(
import QtQuick
import QtQuick.Window
import Kelvo.Views
Window {
    width: 400; height: 300; visible: true; color: "white"
    SoftShadow {
        objectName: "shadow"
        x: 100; y: 100; width: 200; height: 100
        radius: 30; size: 20
        colour: Qt.rgba(0, 0, 0, 0.8)
    }
}
)";

// The red channel of a window's pixel, at a position in the window.
int redAt(QQuickWindow &window, QPoint at)
{
    const QImage image = window.grabWindow();
    return image.pixelColor((QPointF(at) * image.devicePixelRatio()).toPoint()).red();
}

} // namespace

class TestMeshLayers : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_shadowWindow;
    Veil *m_veil = nullptr;
    SoftShadow *m_shadow = nullptr;

    std::unique_ptr<QQuickWindow> show(const char *scene)
    {
        QQmlComponent component(&m_engine);
        component.setData(scene, QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning().noquote() << component.errorString();
        else if (!QTest::qWaitForWindowExposed(window.get()))
            window.reset();
        return window;
    }

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        m_window = show(kVeilScene);
        m_shadowWindow = show(kShadowScene);
        QVERIFY(m_window && m_shadowWindow);
        m_veil = m_window->findChild<Veil *>(QStringLiteral("veil"));
        m_shadow = m_shadowWindow->findChild<SoftShadow *>(QStringLiteral("shadow"));
        QVERIFY(m_veil && m_shadow);
    }

    // The ellipse is 1300 px wide and 500 px high around (300, 0); the shade grows
    // linearly from 0.08 to 0.42 at 80 % of the way out and stays there.
    void opacityAlongTheEllipse_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("opacity");
        QTest::newRow("centre") << QPointF(300, 0) << 0.08;
        QTest::newRow("halfway to the stop, across") << QPointF(300 + 0.4 * 1300, 0) << 0.25;
        QTest::newRow("halfway to the stop, down") << QPointF(300, 0.4 * 500) << 0.25;
        QTest::newRow("at the stop") << QPointF(300, 0.8 * 500) << 0.42;
        QTest::newRow("far corner") << QPointF(1000, 500) << 0.42;
    }
    void opacityAlongTheEllipse()
    {
        QFETCH(QPointF, point);
        QFETCH(double, opacity);
        QVERIFY2(std::abs(m_veil->opacityAt(point) - opacity) < 1e-9, qPrintable(QString::number(m_veil->opacityAt(point))));
    }

    // Drawn over white, each channel moves from 255 toward the veil's colour by the
    // opacity: the mesh's colours are premultiplied right and the shade lands where it
    // belongs.
    void darkensWhatLiesUnder_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("near the centre") << QPoint(300, 2);
        QTest::newRow("between mesh points") << QPoint(517, 133);
        QTest::newRow("lower left") << QPoint(20, 480);
        QTest::newRow("far corner") << QPoint(995, 495);
    }
    void darkensWhatLiesUnder()
    {
        QFETCH(QPoint, pixel);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const QPoint physical = (QPointF(pixel) * image.devicePixelRatio()).toPoint();
        const double a = m_veil->opacityAt(QPointF(pixel) + QPointF(0.5, 0.5));
        const QColor veil(0x33, 0x66, 0xcc);
        const QColor got = image.pixelColor(physical);
        const int channels[3][2] = {{got.red(), veil.red()}, {got.green(), veil.green()}, {got.blue(), veil.blue()}};
        for (const auto &[value, tint] : channels) {
            const double expected = 255 * (1 - a) + tint * a;
            QVERIFY2(std::abs(value - expected) <= 3, qPrintable(QStringLiteral("%1 against %2").arg(value).arg(expected)));
        }
    }
    // A straight edge blurred by a tent of half-width 20: full 20 px inside, half on the
    // edge, nothing 20 px outside.
    void shadowStrength_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("strength");
        QTest::newRow("deep inside") << -35.0 << 1.0;
        QTest::newRow("size inside") << -20.0 << 1.0;
        QTest::newRow("half inside") << -10.0 << 0.875;
        QTest::newRow("on the edge") << 0.0 << 0.5;
        QTest::newRow("half outside") << 10.0 << 0.125;
        QTest::newRow("size outside") << 20.0 << 0.0;
        QTest::newRow("far outside") << 50.0 << 0.0;
    }
    void shadowStrength()
    {
        QFETCH(double, distance);
        QFETCH(double, strength);
        QCOMPARE(m_shadow->strengthAt(distance), strength);
    }

    // Drawn in black at 80 % over white: a pixel keeps 1 - 0.8 × strength of its
    // brightness, along the straight edges and around the rounded corners.
    void shadowDarkensAroundTheShape_data()
    {
        QTest::addColumn<QPoint>("pixel");
        // From the pixel's centre to the shape's edge, negative inside.
        QTest::addColumn<double>("distance");
        QTest::newRow("middle") << QPoint(200, 150) << -49.5;
        QTest::newRow("inside the top edge") << QPoint(200, 110) << -10.5;
        QTest::newRow("above the top edge") << QPoint(200, 90) << 9.5;
        QTest::newRow("left of the left edge") << QPoint(95, 150) << 4.5;
        QTest::newRow("beyond the reach") << QPoint(200, 75) << 24.5;
        // The corner's centre is (130, 130): this pixel's centre lies 38.9 px from it
        // along the diagonal, 8.9 px outside the arc (and so further out than the
        // straight edges would put it).
        QTest::newRow("outside a rounded corner") << QPoint(102, 102) << std::hypot(27.5, 27.5) - 30;
    }
    void shadowDarkensAroundTheShape()
    {
        QFETCH(QPoint, pixel);
        QFETCH(double, distance);
        const double expected = 255 * (1 - 0.8 * m_shadow->strengthAt(distance));
        const int got = redAt(*m_shadowWindow, pixel);
        // The mesh is linear between its rings, 5 px apart.
        QVERIFY2(std::abs(got - expected) <= 6, qPrintable(QStringLiteral("%1 against %2").arg(got).arg(expected)));
    }
};

QTEST_MAIN(TestMeshLayers)
#include "tst_meshlayers.moc"
