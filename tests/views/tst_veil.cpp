// The shade over the world: its opacity along the ellipse, and what it does to the pixels
// under it once drawn.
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
constexpr auto kScene = R"(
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

} // namespace

class TestVeil : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    Veil *m_veil = nullptr;

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QQmlComponent component(&m_engine);
        component.setData(kScene, QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_veil = m_window->findChild<Veil *>(QStringLiteral("veil"));
        QVERIFY(m_veil);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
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
};

QTEST_MAIN(TestVeil)
#include "tst_veil.moc"
