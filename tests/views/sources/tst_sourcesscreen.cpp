// The Sources and Inbox planes and the custom-source sheet from their real QML, driven
// with the mouse and the keyboard against the development Bridge.
#include "conversationrig.h"
#include "dialoghost.h"
#include "finditem.h"
#include "framestate.h"
#include "inboxview.h"
#include "sourcesheet.h"
#include "sourcesview.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <qcoro/qcorotask.h>

// Runs the QML planes and the custom-source sheet in a real window against a Bridge that init()
// starts afresh for each test. init() builds from the bottom up: the Bridge, the App pointed at
// it, the QML engine, then the window holding the harness. The tests click and type on items found
// by name, then check the QML items and also the C++ views behind them. Answers come over the
// network, so steps that depend on one poll with waitUntil. cleanup() fails a test that caused QML
// warnings, then tears everything down from the top.
Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_InboxPlugin)

using namespace kelvo;
using testsupport::findItem;
using testsupport::shownOnScreen;
using testsupport::waitUntil;

namespace {

// init() hands this key to the Bridge's options and to the App's settings, so both sides hold the
// same one.
const QString kKey = QStringLiteral("screen-key");
// Kept as a plain number because the test reads echoMode through property(), without the C++ type
// of the QML item.
constexpr int kPasswordEcho = 2; // TextInput.Password

// The part of the main window these views live in: the open view, the sheets, the dialogs.
const char kHarness[] = R"(
import QtQuick
import Kelvo.Views
import Kelvo.Views.Inbox
import Kelvo.Views.Sources
Item {
    id: root
    required property SourcesView sources
    required property InboxView inbox
    required property FrameState frame
    required property DialogHost dialogs
    anchors.fill: parent
    Loader {
        anchors.fill: parent
        active: root.frame.openView === "sources"
        sourceComponent: SourcesPlane { sources: root.sources; frame: root.frame }
    }
    Loader {
        anchors.fill: parent
        active: root.frame.openView === "inbox"
        sourceComponent: InboxPlane { inbox: root.inbox }
    }
    CustomSourceSheet { anchors.fill: parent; sheet: root.sources.sheet; frame: root.frame }
    DialogLayer { anchors.fill: parent; host: root.dialogs }
}
)";

// The base class supplies bridge, settings, refresher and conversation and is built first. The
// members follow in the order written, so frame and dialogs must stay above the two views that are
// handed them.
struct App : testsupport::ConversationRig {
    FrameState frame{true, {}, {}};
    DialogHost dialogs;
    SourcesView sources{SourcesView::Services{bridge, settings, refresher, frame, &dialogs}};
    InboxView inbox{refresher, conversation, frame};

    using ConversationRig::ConversationRig;
};

} // namespace

class TestSourcesScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    // Shared by all tests. It is declared above m_app and is not reset in cleanup(), so it
    // outlives each App that uses it.
    QNetworkAccessManager m_network;
    std::unique_ptr<App> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Filled by the engine's warnings signal and checked in cleanup(), so a broken binding fails a
    // test whose own checks all passed.
    QStringList m_warnings;

    // Looks the item up on every call and gives null when there is none. Don't keep the pointer
    // across a wait: the loaders and a catalogue reload can destroy the item behind it.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // Scene coordinates are what the mouse events on the window expect. The item must not be null.
    QPoint centreOf(QQuickItem *i) const { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    // False for a missing item as well as for a hidden one. Use !item(name) where the test means
    // that the item must not exist at all.
    bool shown(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && shownOnScreen(i);
    }
    // A failed check here records the failure and leaves click() by default, not the test that
    // called it.
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        QVERIFY2(i, qPrintable(name));
        QVERIFY2(shownOnScreen(i), qPrintable(name + " is hidden"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(i));
    }
    // Rests the pointer on a tile until its action shows. The tile may be rebuilt under a
    // resting pointer (the catalogue reloads after a change), so the pointer moves a pixel
    // on every poll to give the new tile its hover.
    bool hoverUntilShown(const QString &tile, const QString &action)
    {
        // Gives offsets 0, 1, 0, 1 in turn, so each poll that finds the tile moves the pointer to
        // a position different from the last one.
        int nudge = 0;
        return waitUntil([&] {
            if (QQuickItem *i = item(tile))
                QTest::mouseMove(m_window.get(), centreOf(i) + QPoint(nudge++ % 2, 0));
            return shown(action);
        });
    }
    // The keys go to the window and so to whatever has the focus. toLatin1() turns a character
    // outside Latin-1 into 0, so keep the test texts within it.
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }
    // The click gives the field the focus. Nothing is cleared first, so text already in the field
    // stays.
    void type(const QString &field, const QString &text)
    {
        click(field);
        typeText(text);
    }

private slots:
    void init()
    {
        // Port 0 lets the system pick a free port. It is known once start() has bound it, which is
        // why the App's settings are made after that.
        m_bridge = std::make_unique<devbridge::DevBridge>(devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}});
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
        m_app = std::make_unique<App>(m_network, testsupport::pointedAt(*m_bridge, kKey));
        // Blocks until the snapshot is in, so the QML is created over loaded data.
        QCoro::waitFor(m_app->refresher.refreshSnapshot(true));
        QVERIFY(m_app->refresher.hasSnapshot());

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_warnings.clear();
        // Connected before the component is created, so warnings raised while the harness loads
        // are caught too.
        connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const auto &w : list)
                m_warnings << w.toString();
        });
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 820);
        QQmlComponent component(m_engine.get());
        component.setData(kHarness, QUrl(QStringLiteral("qrc:/harness.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The harness declares these four as required properties. They have to be passed at
        // creation, since creating it without them fails.
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties({
            {QStringLiteral("sources"), QVariant::fromValue(&m_app->sources)},
            {QStringLiteral("inbox"), QVariant::fromValue(&m_app->inbox)},
            {QStringLiteral("frame"), QVariant::fromValue(&m_app->frame)},
            {QStringLiteral("dialogs"), QVariant::fromValue(&m_app->dialogs)},
        }));
        QVERIFY2(root, qPrintable(component.errorString()));
        // Two different parents: this one makes the window own the item and delete it, the next
        // puts it into the scene and gives anchors.fill something to fill.
        root->setParent(m_window.get());
        root->setParentItem(m_window->contentItem());
        m_window->show();
        // Key presses and hasActiveFocus() depend on the window being active, so init() waits for
        // that as well as for the window to be exposed.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup()
    {
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
        // The QML items go first, then their engine, then the C++ objects they are bound to, and
        // the Bridge last, while nothing is left that talks to it.
        m_window.reset();
        m_engine.reset();
        m_app.reset();
        m_bridge.reset();
    }

    void searchKeepsTelegramAndItsTileOpensTheInbox()
    {
        m_app->frame.toggleView("sources");
        QVERIFY(waitUntil([&] { return shown("catalogCount"); }));
        QVERIFY(shown("sourceTile:stripe"));
        type("sourcesSearch", "tele");
        QCOMPARE(m_app->sources.search(), QStringLiteral("tele"));
        QVERIFY(shown("sourceTile:telegram"));
        // Tiles that don't match the search are gone from the scene, not just hidden, so item() is
        // the stricter check here.
        QVERIFY(!item("sourceTile:stripe"));
        QVERIFY(!item("sourceTile:quessa-db"));

        // The click changes the open view, which unloads the Sources plane and loads the Inbox
        // plane. From here on no source tile can be looked up.
        click("sourceTile:telegram:area");
        QCOMPARE(m_app->frame.openView(), QStringLiteral("inbox"));
        QCOMPARE(m_app->inbox.channel(), QStringLiteral("telegram"));
        QVERIFY(waitUntil([&] { return shown("inboxChannel:telegram"); }));
        QVERIFY(shown("inboxBriefing"));
        // Both demo mail accounts are listed.
        QVERIFY(item("inboxChannel:dorrin@plumoralabs.com"));
        QVERIFY(item("inboxChannel:hello@quessa.app"));
    }

    // Two keys, two prompts typed into the dialog; the connected dot after the reload.
    void connectingWithTwoKeys()
    {
        m_app->frame.toggleView("sources");
        QVERIFY(waitUntil([&] { return shown("sourceTile:cloudflare"); }));
        QVERIFY(!shown("sourceTile:cloudflare:dot"));
        // The connect action shows while the tile is hovered, and click() refuses a hidden item,
        // so the hover has to come first.
        QVERIFY(hoverUntilShown("sourceTile:cloudflare", "tileAction:cloudflare:connect"));
        click("tileAction:cloudflare:connect");
        for (const char *value : {"cf-token", "acct-1"}) {
            // typeText() sends keys to the focused item, so each value waits until the dialog's
            // field has the focus.
            QVERIFY(waitUntil([&] { return shown("dialogField") && item("dialogField")->hasActiveFocus(); }));
            typeText(QString::fromLatin1(value));
            QTest::keyClick(m_window.get(), Qt::Key_Return);
        }
        // A passing state that has to be seen before the dot: it shows that the second Return
        // started the install.
        QVERIFY(waitUntil([&] { return m_app->sources.installing() == "cloudflare"; }));
        QVERIFY(waitUntil([&] { return shown("sourceTile:cloudflare:dot"); }));
        QCOMPARE(m_app->frame.notice(), QStringLiteral("\u2713 cloudflare connected \u2014 the Core is restarting briefly"));
        QVERIFY(shown("sourcesNotice"));
    }

    void customSourceThroughTheSheet()
    {
        m_app->frame.toggleView("sources");
        QVERIFY(waitUntil([&] { return shown("addCustomSource"); }));
        click("addCustomSource");
        QVERIFY(m_app->frame.addSourceOpen());
        // The sheet starts on the database type, which asks for an admin URL and hides the base
        // URL.
        QVERIFY(shown("sourceAdminUrl"));
        QVERIFY(!shown("sourceBaseUrl"));
        QVERIFY(!item("sourceSubmit")->isEnabled());

        type("sourceName", "Shop database");
        QVERIFY(!item("sourceSubmit")->isEnabled());
        type("sourceId", "Shop_DB");
        // Reads the field itself, not the C++ sheet: typing "Shop_DB" must leave "shop_db" on
        // screen. The id is also what enables the submit button, as the name alone did not.
        QCOMPARE(item("sourceId")->property("text").toString(), QStringLiteral("shop_db"));
        QVERIFY(item("sourceSubmit")->isEnabled());
        type("sourceAdminUrl", "postgresql://admin:pw@db:5432/shop");
        QCOMPARE(item("sourceAdminUrl")->property("echoMode").toInt(), kPasswordEcho);

        // A press beside the sheet closes it and keeps the form.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(10, 10));
        // The point (10, 10) lies in the window's corner, beside the sheet.
        QVERIFY(!m_app->frame.addSourceOpen());
        m_app->frame.setAddSourceOpen(true);
        QCOMPARE(item("sourceAdminUrl")->property("text").toString(), QStringLiteral("postgresql://admin:pw@db:5432/shop"));

        // Enter in a field submits.
        click("sourceName");
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return m_app->sources.sheet()->message().startsWith("\u2713 shop_db: "); }));
        // A successful add empties these fields. The values checked above would still be there
        // after a failure.
        QVERIFY(item("sourceId")->property("text").toString().isEmpty());
        QVERIFY(item("sourceAdminUrl")->property("text").toString().isEmpty());

        click("sourceSheetClose");
        QVERIFY(waitUntil([&] { return shown("sourceTile:shop_db"); }));
        QVERIFY(hoverUntilShown("sourceTile:shop_db", "tileAction:shop_db:test"));
        click("tileAction:shop_db:test");
        QVERIFY(waitUntil([&] { return m_app->frame.notice().startsWith("\u2713 shop_db: OK \u2014 "); }));
        // The notice names the read-only role made for this source: "kelvo_ro_" followed by the id
        // shop_db.
        QVERIFY(m_app->frame.notice().contains("kelvo_ro_shop_db"));
    }

    void approvingFromTheAwaitingPane()
    {
        // The approval is put straight into the conversation, so no run has to exist on the
        // Bridge. It offers "once" and "deny", which is why the button for always stays hidden
        // below.
        m_app->conversation.takeMissionApproval(
            ApprovalRequest{"run-9", "req-1", "Refund \u20AC49 to Lena Voss", QJsonValue::Undefined, {"once", "deny"}});
        m_app->frame.figureClicked("awaiting");
        QCOMPARE(m_app->inbox.channel(), QStringLiteral("dorrin@plumoralabs.com"));
        QVERIFY(waitUntil([&] { return shown("inboxApprove"); }));
        QVERIFY(!shown("inboxAlways"));
        QCOMPARE(item("inboxApprovalText")->property("text").toString(), QStringLiteral("Refund \u20AC49 to Lena Voss"));
        click("inboxApproveArea");
        // Polls the requests the Bridge has recorded, because the click returns before the answer
        // has arrived there. The first request for run-9 decides, and its body must hold the
        // choice and nothing else.
        QVERIFY(waitUntil([&] {
            for (const auto &r : m_bridge->requests()) {
                if (r.path.endsWith("/run-9/approval"))
                    return QJsonDocument::fromJson(r.body).object() == QJsonObject{{"choice", "once"}};
            }
            return false;
        }));
    }
};

// Makes a GUI application, which the window and its input events need.
QTEST_MAIN(TestSourcesScreen)
#include "tst_sourcesscreen.moc"
