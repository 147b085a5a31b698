// The specialist windows and the team canvas from their real QML inside the frame, over
// real controllers and a development Bridge, in a window on the test display.
#include "connectioncontroller.h"
#include "finditem.h"
#include "deskrig.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_DeskPlugin)

using namespace kelvo;
using testsupport::findItem;
using testsupport::shownOnScreen;
using testsupport::waitUntil;

namespace {

const QString kKey = QStringLiteral("screen-key");

// The frame as the application fills it.
const char *kFrameWithSpecialists = R"(
import QtQuick
import Kelvo.Views
import Kelvo.Views.Desk
Frame {
    id: f
    required property FocusDesk desk
    required property TeamCanvas team
    views: ({ "team": teamView })
    specialistWindows: windows
    Component { id: teamView; TeamView { canvas: f.team; frame: f.frame } }
    Component { id: windows; DeskWindows { desk: f.desk; frame: f.frame; conversation: f.conversation } }
}
)";

struct ScreenRig : testsupport::DeskRig {
    ConnectionController connection;
    KeyFigures figures;
    StatusPills pills;

    ScreenRig(QNetworkAccessManager &network, const devbridge::DevBridge &server)
        : DeskRig(network, server, kKey)
        , connection(network, bridge, settings, status)
    {
        pills.attach(settings, connection);
    }
};

// Every text shown at or below an item.
QStringList textsUnder(QQuickItem *root)
{
    QStringList out;
    if (shownOnScreen(root) && root->property("text").isValid())
        out.append(root->property("text").toString());
    for (QQuickItem *child : root->childItems())
        out += textsUnder(child);
    return out;
}

} // namespace

class TestSpecialistScreen : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}, 0}};
    QNetworkAccessManager m_network;
    std::unique_ptr<ScreenRig> m_rig;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QStringList m_warnings;

    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QString textOf(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    QPoint centreOf(QQuickItem *i) const { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    bool click(const QString &name)
    {
        QQuickItem *i = item(name);
        if (!i || !shownOnScreen(i))
            return false;
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(i));
        return true;
    }
    // Scrolls the window's body until the item is in view, as the user would.
    void scrollTo(QQuickItem *target)
    {
        for (QQuickItem *p = target; p; p = p->parentItem()) {
            if (p->objectName() == QLatin1String("windowBody")) {
                auto *content = p->property("contentItem").value<QQuickItem *>();
                const double y = target->mapToItem(content, QPointF(0, 0)).y();
                const double most = std::max(0.0, p->property("contentHeight").toDouble() - p->height());
                p->setProperty("contentY", std::min(most, y));
                return;
            }
        }
    }
    // Waits until the window has glided in (it starts transparent).
    bool entered(const QString &key)
    {
        return waitUntil([&] {
            QQuickItem *w = item(QStringLiteral("specialistWindow:") + key);
            return w && w->property("entered").toBool() && w->opacity() > 0.5;
        });
    }
    // Where screenshots go when a folder is named for them; nothing is written otherwise.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("KELVO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(700); // the entrance animations
        m_window->grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

private slots:
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    void init()
    {
        m_rig = std::make_unique<ScreenRig>(m_network, m_bridge);
        QCoro::waitFor(m_rig->refresher.refreshSnapshot(true));
        QCoro::waitFor(m_rig->roster.refreshRoster());
        m_rig->figures.attach(m_rig->refresher, m_rig->conversation);
        QVERIFY(m_rig->refresher.hasSnapshot());

        m_engine = std::make_unique<QQmlEngine>();
        m_warnings.clear();
        connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const auto &w : list)
                m_warnings << w.toString();
        });
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 820);
        QQmlComponent component(m_engine.get());
        component.setData(kFrameWithSpecialists, QUrl(QStringLiteral("qrc:/specialistscreen.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties({
            {QStringLiteral("settings"), QVariant::fromValue(&m_rig->settings)},
            {QStringLiteral("connection"), QVariant::fromValue(&m_rig->connection)},
            {QStringLiteral("status"), QVariant::fromValue(&m_rig->status)},
            {QStringLiteral("conversation"), QVariant::fromValue(&m_rig->conversation)},
            {QStringLiteral("roster"), QVariant::fromValue(&m_rig->roster)},
            {QStringLiteral("frame"), QVariant::fromValue(&m_rig->frame)},
            {QStringLiteral("figures"), QVariant::fromValue(&m_rig->figures)},
            {QStringLiteral("pills"), QVariant::fromValue(&m_rig->pills)},
            {QStringLiteral("dialogs"), QVariant::fromValue(&m_rig->dialogs)},
            {QStringLiteral("desk"), QVariant::fromValue(&m_rig->desk)},
            {QStringLiteral("team"), QVariant::fromValue(&m_rig->team)},
        }));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParent(m_window.get());
        root->setParentItem(m_window->contentItem());
        root->setSize(m_window->size());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
        m_window.reset();
        m_engine.reset();
        m_rig.reset();
    }

    void financeOpensItsFourWindowsAndClosesOnASecondClick()
    {
        FrameState &frame = m_rig->frame;
        frame.pick(QStringLiteral("financien"));
        for (const char *key : {"overview", "revenue", "chat", "work"})
            QVERIFY2(entered(QLatin1String(key)), key);
        QCOMPARE(item("specialistWindow:overview")->width(), 620.0);
        QCOMPARE(item("specialistWindow:revenue")->x(), 857.2);
        QVERIFY(textOf("tileValue:Revenue today").startsWith(u'\u20AC'));
        QVERIFY(item("revenueSparkline"));
        QVERIFY(item("runNow:morning-briefing"));
        const QStringList revenue = textsUnder(item("specialistWindow:revenue"));
        QVERIFY2(revenue.filter(QStringLiteral("Telegram Stars")).size() == 1, qPrintable(revenue.join(u'\n')));
        QVERIFY(shownOnScreen(item("specialistChatEmpty")));
        shoot(QStringLiteral("finance"));

        frame.pick(QStringLiteral("financien"));
        QVERIFY(!item("specialistWindow:overview"));
        frame.pick(QStringLiteral("marketing"));
        QVERIFY(frame.focusedSpecialist().isEmpty());
        QVERIFY(!item("specialistWindow:chat"));
    }

    void focusingAnotherSpecialistReplacesTheSet()
    {
        m_rig->frame.pick(QStringLiteral("financien"));
        QQuickItem *financeChat = item("specialistWindow:chat");
        QVERIFY(financeChat);
        m_rig->frame.pick(QStringLiteral("communicatie"));
        QVERIFY(!item("specialistWindow:overview"));
        QVERIFY(entered(QStringLiteral("mailroom")));
        QVERIFY(entered(QStringLiteral("chat")));
        const QStringList mail = textsUnder(item("specialistWindow:mailroom"));
        QVERIFY2(!mail.filter(QStringLiteral("unread")).isEmpty(), qPrintable(mail.join(u'\n')));
        QCOMPARE(textsUnder(item("specialistWindow:chat")).filter(QStringLiteral("Chat \u00B7 Communications")).size(), 1);
        shoot(QStringLiteral("communications"));

        m_rig->frame.pick(QStringLiteral("ochtendbriefing"));
        QVERIFY(entered(QStringLiteral("briefing")));
        QCOMPARE(textOf("tileValue:Status"), QStringLiteral("ON"));
        shoot(QStringLiteral("briefing"));
    }

    void quickActionStreamsInTheFinanceChat()
    {
        ConversationController &conversation = m_rig->conversation;
        m_rig->frame.pick(QStringLiteral("financien"));
        QVERIFY(entered(QStringLiteral("work")));
        scrollTo(item("quickAction:How are we doing?"));
        QVERIFY(click(QStringLiteral("quickAction:How are we doing?")));
        QVERIFY(conversation.chatOpen());
        QCOMPARE(conversation.messages().first().content,
                 QStringLiteral("How are we doing financially? Compare today and this month with previous periods."));
        QVERIFY(waitUntil([&] { return conversation.messages().size() == 2; }));
        const QString reply = conversation.messages().last().content;
        QVERIFY(!reply.isEmpty());
        QVERIFY(waitUntil([&] { return textsUnder(item("specialistWindow:chat")).contains(reply); }));
        QVERIFY(!shownOnScreen(item("specialistChatEmpty")));
    }

    void typedQuestionGoesToTheSpecialistWithoutTheChatLayer()
    {
        m_rig->frame.pick(QStringLiteral("ops-plumora"));
        QVERIFY(entered(QStringLiteral("chat")));
        QQuickItem *input = item("specialistChatInput");
        QVERIFY(input);
        QVERIFY(click(QStringLiteral("specialistChatInput")));
        for (const char c : QByteArrayLiteral("tickets?"))
            QTest::keyClick(m_window.get(), c);
        QCOMPARE(m_rig->frame.specialistInput(), QStringLiteral("tickets?"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(m_rig->conversation.messages().first().content,
                 QStringLiteral("[To the Ops \u00B7 Plumora specialist] tickets?"));
        QVERIFY(!m_rig->conversation.chatOpen());
        QVERIFY(input->property("text").toString().isEmpty());
    }

    void teamCanvasShowsZoomsAndRemoves()
    {
        FrameState &frame = m_rig->frame;
        frame.toggleView(QStringLiteral("team"));
        QVERIFY(item("teamCard:financien"));
        QVERIFY(item("teamCard:chief-of-staff"));
        QVERIFY(item("teamCard:agency-scout"));
        QVERIFY(item("teamCard:morning-briefing"));
        QCOMPARE(textOf("teamPillText"), QStringLiteral("Have Kelvo create a new specialist or automation\u2026"));
        QCOMPARE(textOf("teamZoomText"), QStringLiteral("100%"));
        QVERIFY(click(QStringLiteral("teamZoomOut")));
        QVERIFY(click(QStringLiteral("teamZoomOut")));
        QCOMPARE(textOf("teamZoomText"), QStringLiteral("80%"));
        QVERIFY(click(QStringLiteral("teamZoomIn")));
        QVERIFY(click(QStringLiteral("teamZoomIn")));
        QCOMPARE(textOf("teamZoomText"), QStringLiteral("100%"));
        shoot(QStringLiteral("team"));

        // The "✕" shows on hover and asks first; it does not open the card.
        QQuickItem *card = item("teamCard:agency-scout");
        QTest::mouseMove(m_window.get(), centreOf(card));
        QVERIFY(waitUntil([&] { return shownOnScreen(item("teamCardRemove:agency-scout")); }));
        QVERIFY(click(QStringLiteral("teamCardRemove:agency-scout")));
        QVERIFY(m_rig->dialogs.shown());
        QCOMPARE(frame.openView(), QStringLiteral("team"));
        m_rig->dialogs.accept();
        QVERIFY(waitUntil([&] { return !item("teamCard:agency-scout"); }));
        QVERIFY(!m_rig->roster.findSpecialist(QStringLiteral("agency-scout")));

        QVERIFY(click(QStringLiteral("teamCard:financien")));
        QVERIFY(frame.openView().isEmpty());
        QCOMPARE(frame.focusedSpecialist(), QStringLiteral("financien"));
    }
};

QTEST_MAIN(TestSpecialistScreen)
#include "tst_deskscreen.moc"
