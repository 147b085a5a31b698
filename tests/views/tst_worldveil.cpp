// The veil the world draws over its own orbs looks like the veil layer the frame used to
// blend over the whole window: the same full world, drawn both ways from the same frame
// of its scene, compared pixel by pixel.
#include "worldview.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)

using namespace kelvo::world;

namespace {

// The frame's world and veil (Frame.qml), with the veil as a layer of its own over it.
constexpr auto kScene = R"(
import QtQuick
import QtQuick.Window
import Kelvo.World
import Kelvo.Views
Window {
    width: 1280; height: 820; visible: true; color: "#05060a"
    World {
        objectName: "world"
        anchors.fill: parent
        assistantState: "speaking"
        activeIds: ["financien", "marketing"]
    }
    Veil {
        objectName: "veilLayer"
        z: 1
        anchors.fill: parent
        colour: Qt.rgba(7 / 255, 8 / 255, 11 / 255, 1)
        centreX: 0.3; radiusX: 1.3; radiusY: 1
        innerOpacity: 0.08; outerOpacity: 0.42; outerStop: 0.8
    }
}
)";

QVariantList records()
{
    QVariantList list;
    const QStringList ids{"financien", "ops-plumora", "ops-quessa", "communicatie", "chief-of-staff",
                          "ochtendbriefing", "systeem", "marketing", "sales", "legal"};
    for (const QString &id : ids)
        list.append(QVariantMap{{"id", id}, {"name", id.toUpper()}, {"dim", id == u"systeem"},
                                {"colourA", "#9FF0C0"}, {"colourB", "#0C2416"}});
    return list;
}

struct Difference {
    int worst = 0;
    double share = 0; // of the pixels off by more than the tolerance
};

Difference compare(const QImage &a, const QImage &b, int tolerance)
{
    Difference d;
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                       std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            d.worst = std::max(d.worst, diff);
            off += diff > tolerance ? 1 : 0;
        }
    }
    d.share = double(off) / (double(a.width()) * a.height());
    return d;
}

} // namespace

class TestWorldVeil : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    WorldView *m_world = nullptr;
    QQuickItem *m_layer = nullptr;

private slots:
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData(kScene, QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_world = m_window->findChild<WorldView *>(QStringLiteral("world"));
        m_layer = m_window->findChild<QQuickItem *>(QStringLiteral("veilLayer"));
        QVERIFY(m_world && m_layer);
        m_world->setSpecialists(records());
        m_world->setLevelSource([] { return 0.6; }); // a loud voice: the orb at its largest
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(m_world->running(), 10000);
        QTRY_VERIFY(m_world->labels()->rowCount() == 10);
    }

    // Both grabs draw the scene as it stands: the world moves only on its pacer's beat,
    // which cannot come between them.
    void looksLikeTheLayer()
    {
        WorldVeil *veil = m_world->veil();
        veil->setProperty("colour", QColor::fromRgbF(7 / 255.0, 8 / 255.0, 11 / 255.0));
        veil->setProperty("innerOpacity", 0.0);
        veil->setProperty("outerOpacity", 0.0);
        m_layer->setVisible(true);
        const QImage withLayer = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);

        m_layer->setVisible(false);
        veil->setProperty("centreX", 0.3);
        veil->setProperty("radiusX", 1.3);
        veil->setProperty("radiusY", 1.0);
        veil->setProperty("outerStop", 0.8);
        veil->setProperty("innerOpacity", 0.08);
        veil->setProperty("outerOpacity", 0.42);
        const QImage drawnByWorld = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);

        QCOMPARE(drawnByWorld.size(), withLayer.size());
        const Difference d = compare(withLayer, drawnByWorld, 3);
        qInfo("worst difference %d, %.4f %% of the pixels off by more than 3", d.worst, 100 * d.share);
        // Over empty space the world leaves its clear colour, within two levels of the
        // shade's; a name label is shaded as at its centre, which across its width is a
        // level or two off where the gradient is steep. Lines and orbs match exactly.
        if (d.share > 0.0001 || d.worst > 8) {
            withLayer.save(QStringLiteral("worldveil-layer.png"));
            drawnByWorld.save(QStringLiteral("worldveil-world.png"));
        }
        QVERIFY2(d.share <= 0.0001, qPrintable(QStringLiteral("%1 % of the pixels differ by more than 3").arg(100 * d.share)));
        QVERIFY2(d.worst <= 8, qPrintable(QStringLiteral("worst difference %1").arg(d.worst)));
    }
};

QTEST_MAIN(TestWorldVeil)
#include "tst_worldveil.moc"
