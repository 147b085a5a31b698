// The mission board's real QML over a real board model, in a window on the test display.
#include "boardmodel.h"
#include "bridgeclient.h"
#include "devbridge.h"
#include "finditem.h"
#include "missionengine.h"
#include "missionstore.h"
#include "runstream.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_OperatorPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_BoardPlugin)

using namespace kelvo;
using testsupport::findItem;
using testsupport::waitUntil;

class TestBoardScreen : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("screen-key"), {}}};
    QNetworkAccessManager m_network;
    Settings m_settings; // no key: nothing is loaded, until a test points it at the Bridge
    BridgeClient m_client{m_network, [this] { return m_settings; }};
    RunStream m_runs{m_network, [this] { return m_settings; }};
    MissionStore m_store{m_client};
    MissionEngine m_engine{m_store, m_client, m_runs, [this] { return m_settings; }};
    std::unique_ptr<BoardModel> m_board;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *item(const QString &name) const { return findItem(m_view->rootObject(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && testsupport::shownOnScreen(i);
    }
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        QVERIFY2(i, qPrintable(name));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }

private slots:
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    void init()
    {
        m_board = std::make_unique<BoardModel>(m_store, m_engine, BoardModel::Services{});
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setInitialProperties({{QStringLiteral("board"), QVariant::fromValue(m_board.get())}});
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 820);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Views/Board/MissionBoard.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup()
    {
        m_settings = Settings{};
        m_view.reset();
        m_board.reset();
    }

    void notConnectedFieldIsDisabledAndCtrlEnterDoesNothing()
    {
        QQuickItem *field = item("briefField");
        QVERIFY(field);
        QVERIFY(!field->isEnabled());
        QCOMPARE(field->property("placeholderText").toString(), "Connect to the Core first");
        m_board->setBrief("Find leads");
        field->forceActiveFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!m_board->launching());
        QVERIFY(!item("launchButton")->isEnabled());
        QCOMPARE(m_board->brief(), "Find leads");
    }

    void chipFillsTheFormAndConnectionEnablesLaunch()
    {
        m_board->setConnected(true);
        QTRY_VERIFY(item("briefField")->isEnabled());
        QVERIFY(!item("launchButton")->isEnabled()); // empty brief
        click("chip:1");
        QTRY_VERIFY(item("briefField")->property("text").toString().startsWith("Write 30 ad angles"));
        QCOMPARE(m_board->business(), "Quessa");
        QTRY_VERIFY(item("launchButton")->isEnabled());
    }

    // A node on the canvas opens its detail; an operator's card opened in the list view
    // leaves no node detail behind on the way back to the canvas.
    void canvasNodeDetailAndTheListView()
    {
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = m_bridge.key();
        m_board->setSettings(m_settings);
        m_board->setConnected(true);
        m_board->open();
        QVERIFY(waitUntil([&] { return m_store.snapshot()->loaded; }));
        m_board->selectMission(QStringLiteral("m-demo-referral"));
        QVERIFY(waitUntil([&] { return shown("node:builder"); }));
        QVERIFY(!shown("nodeDetail"));

        click("node:builder");
        QVERIFY(waitUntil([&] { return shown("nodeDetail"); }));
        const QString text = item("nodeDetailText")->property("text").toString();
        QCOMPARE(text, m_store.snapshot()->find("m-demo-referral")->role("builder")->output());
        click("node:builder"); // a second click closes it
        QVERIFY(waitUntil([&] { return !shown("nodeDetail"); }));

        click("node:builder");
        QVERIFY(waitUntil([&] { return shown("nodeDetail"); }));
        click("teamView:list");
        QVERIFY(waitUntil([&] { return shown("operator:orchestrator"); }));
        click("operator:orchestrator");
        click("teamView:canvas");
        QVERIFY(waitUntil([&] { return shown("node:builder"); }));
        QVERIFY(!shown("nodeDetail"));
    }

    // Streamed text, which the board shows on its own beat, reaches the node on the
    // canvas and the deliverable being built, up to its last piece.
    void streamedTextReachesTheScreenComplete()
    {
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = m_bridge.key();
        m_board->setSettings(m_settings);
        m_board->open();
        QVERIFY(waitUntil([&] { return m_store.snapshot()->loaded; }));
        m_board->selectMission(QStringLiteral("m-demo-youtube"));
        QVERIFY(waitUntil([&] { return shown("nodeText:builder"); }));

        const QString key = streamKey(QStringLiteral("m-demo-youtube"), QStringLiteral("builder"));
        m_store.startStream(key);
        for (const QString piece : {QStringLiteral("Hook: "), QStringLiteral("ten "), QStringLiteral("seconds")})
            m_store.appendToken(key, piece);
        const auto showing = [&](const QString &name, const QString &text) {
            QQuickItem *i = item(name);
            return i && testsupport::shownOnScreen(i) && i->property("text").toString() == text;
        };
        QVERIFY(waitUntil([&] { return showing("nodeText:builder", "Hook: ten seconds"); }));
        QVERIFY(showing("deliverableText", "Hook: ten seconds"));
        m_store.endStream(key);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestBoardScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_boardscreen.moc"
