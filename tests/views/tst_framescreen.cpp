// The frame from its real QML over real controllers, in a window on the test display
// (the world draws with OpenGL).
#include "assistantstatus.h"
#include "bridgeclient.h"
#include "connectioncontroller.h"
#include "conversationcontroller.h"
#include "dialoghost.h"
#include "finditem.h"
#include "framestate.h"
#include "keyfigures.h"
#include "keyvaluestore.h"
#include "levelmeter.h"
#include "memorysecretstore.h"
#include "roster.h"
#include "runstream.h"
#include "settingscontroller.h"
#include "settingsstore.h"
#include "speechqueue.h"
#include "statusline.h"
#include "statuspills.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)

using namespace kelvo;
using testsupport::findItem;
using testsupport::shownOnScreen;
using testsupport::waitUntil;

namespace {

// Everything the application root builds for the frame, nothing started.
struct App {
    QTemporaryDir dir;
    KeyValueStore storage{dir.filePath(QStringLiteral("storage.json"))};
    MemorySecretStore secrets;
    SettingsStore store{storage, secrets};
    SettingsController settings{store, Settings{}};
    QNetworkAccessManager network;
    BridgeClient bridge{network, [this] { return settings.record(); }};
    StatusLine status;
    ConnectionController connection{network, bridge, settings, status};
    Roster roster{bridge, settings};
    RunStream runs{network, [this] { return settings.record(); }};
    AssistantStatus assistant;
    LevelMeter meter;
    SpeechQueue speech{assistant, status, meter, [] { return false; },
                       [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>(); }};
    ConversationController conversation{
        ConversationController::Services{runs, speech, assistant, status, {}}};
    FrameState frame{store.readDetailedView(), [this](bool d) { store.writeDetailedView(d); },
                     [this](const QString &id) { return roster.findSpecialist(id); }};
    KeyFigures figures;
    StatusPills pills;
    DialogHost dialogs;

    App()
    {
        frame.attachConversation(conversation);
        pills.attach(settings, connection);
    }
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T> &out)
{
    out = co_await std::move(task);
}

} // namespace

class TestFrameScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<App> m_app;
    std::unique_ptr<QQuickView> m_view;
    QStringList m_warnings;

    QQuickItem *item(const QString &name) const { return findItem(m_view->rootObject(), name); }
    QString textOf(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    QPoint centreOf(QQuickItem *i) const { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        QVERIFY2(i, qPrintable(name));
        QVERIFY2(shownOnScreen(i), qPrintable(name + " is hidden"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(i));
    }
    // A floating window made the way views will make them, inside the frame's window layer.
    QQuickItem *makeWindow(const QString &name, int x, int y)
    {
        QQmlComponent component(m_view->engine());
        component.setData(QStringLiteral("import QtQuick\nimport Kelvo.Views\n"
                                          "FloatingWindow { objectName: '%1'; title: '%1'; startX: %2; startY: %3;"
                                          " width: 300; entrance: 'right'\n"
                                          "  Rectangle { objectName: '%1Content'; width: 200; height: 120; color: 'gray' } }")
                              .arg(name)
                              .arg(x)
                              .arg(y)
                              .toUtf8(),
                          QUrl());
        auto *win = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("frame"), QVariant::fromValue(&m_app->frame)}}));
        if (!win) {
            qWarning() << component.errors();
            return nullptr;
        }
        win->setParentItem(item(QStringLiteral("windowLayer")));
        win->setParent(m_view.get());
        return win;
    }

private slots:
    void init()
    {
        m_app = std::make_unique<App>();
        m_view = std::make_unique<QQuickView>();
        m_warnings.clear();
        connect(m_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const auto &w : list)
                m_warnings << w.toString();
        });
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setInitialProperties({
            {QStringLiteral("settings"), QVariant::fromValue(&m_app->settings)},
            {QStringLiteral("connection"), QVariant::fromValue(&m_app->connection)},
            {QStringLiteral("status"), QVariant::fromValue(&m_app->status)},
            {QStringLiteral("conversation"), QVariant::fromValue(&m_app->conversation)},
            {QStringLiteral("roster"), QVariant::fromValue(&m_app->roster)},
            {QStringLiteral("frame"), QVariant::fromValue(&m_app->frame)},
            {QStringLiteral("figures"), QVariant::fromValue(&m_app->figures)},
            {QStringLiteral("pills"), QVariant::fromValue(&m_app->pills)},
            {QStringLiteral("dialogs"), QVariant::fromValue(&m_app->dialogs)},
        });
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 820);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Views/Frame.qml")));
        QVERIFY2(m_view->rootObject(), qPrintable(m_warnings.join(u'\n')));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup()
    {
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
        m_view.reset();
        m_app.reset();
    }

    void railOpensAndClosesViews()
    {
        FrameState &frame = m_app->frame;
        QVERIFY(item("nav:world")->property("on").toBool());

        click("nav:work");
        QCOMPARE(frame.openView(), "work");
        QVERIFY(item("view:work"));
        QCOMPARE(textOf("planeTitle"), "Work");
        QVERIFY(item("nav:work")->property("on").toBool());
        QVERIFY(!item("nav:world")->property("on").toBool());
        click("nav:work");
        QVERIFY(frame.openView().isEmpty());
        QVERIFY(!item("view:work"));

        // A specialist's window closes for Work, stays for Settings.
        frame.pick(QStringLiteral("financien"));
        QVERIFY(item("specialistWindow:financien"));
        QCOMPARE(textOf("windowTitle"), "Finance");
        click("nav:work");
        QVERIFY(frame.focusedSpecialist().isEmpty());
        QVERIFY(!item("specialistWindow:financien"));
        frame.pick(QStringLiteral("financien"));
        click("nav:settings");
        QCOMPARE(frame.openView(), "settings");
        QVERIFY(item("specialistWindow:financien"));

        click("nav:world");
        QVERIFY(frame.openView().isEmpty() && frame.focusedSpecialist().isEmpty());
    }

    // The key caps name the keys that work here: Ctrl on Linux, never the Command sign.
    void keyHintsNameCtrl()
    {
        QCOMPARE(textOf("commandKeyCap"), "Ctrl+K");
        QCOMPARE(textOf("talkModeKeyCap"), "Ctrl+J");
        QStringList withCommandSign;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            const QString text = i->property("text").toString();
            if (text.contains(QChar(0x2318)))
                withCommandSign << text;
            for (QQuickItem *child : i->childItems())
                walk(child);
        };
        walk(m_view->rootObject());
        QVERIFY2(withCommandSign.isEmpty(), qPrintable(withCommandSign.join(u'\n')));
    }

    void escapeClosesTheViewAndTheWindows()
    {
        m_app->frame.pick(QStringLiteral("communicatie"));
        click("nav:settings");
        m_app->conversation.escape();
        QVERIFY(m_app->frame.worldInFront());
        QVERIFY(!item("view:settings"));
        QVERIFY(!item("specialistWindow:communicatie"));
    }

    void planeCloseButtonAndLightCanvas()
    {
        click("nav:knowledge");
        QVERIFY(waitUntil([&] { return item("planeSheet")->opacity() == 1.0; })); // after its entrance
        QPointer<QQuickItem> canvas = item("lightCanvas");
        QVERIFY(canvas);
        QVERIFY(canvas->property("running").toBool());
        click("planeClose");
        QVERIFY(m_app->frame.openView().isEmpty());
        // The canvas, with its loop and its timers, went with the plane.
        QVERIFY(waitUntil([&] { return canvas.isNull(); }));
    }

    void stripShowsFiguresAndActsOnClicks()
    {
        const QStringList keys{"revenue", "month", "mail", "awaiting"};
        const auto values = [&] {
            QStringList v;
            for (const QString &k : keys)
                v << textOf("figureValue:" + k);
            return v;
        };
        QCOMPARE(values(), (QStringList{"—", "—", "0", "0"}));
        QVERIFY(!item("nav:inboxBadge")->isVisible());

        m_app->figures.setSnapshot(StateSnapshot(QJsonDocument::fromJson(R"({
            "plumora": {"today": {"current": {"stars_eur_estimate": 99.5}},
                        "month": {"current": {"stars_eur_estimate": 3100}},
                        "week": {"change_pct": {"stars": -4}}},
            "mail": [{"account": "me@x", "unread": 5}],
            "approvals": [{"id": "a"}, {"id": "b"}]})").object()));
        QCOMPARE(values(), (QStringList{"€99.50", "€3,100", "5", "2"}));
        QCOMPARE(textOf("figureExtra:revenue"), "▼ 4%");
        QCOMPARE(textOf("figureExtra:mail"), "unread");
        QVERIFY(item("nav:inboxBadge")->isVisible());
        QCOMPARE(textOf("nav:inboxBadgeText"), "2");

        click("figure:revenue");
        QCOMPARE(m_app->frame.focusedSpecialist(), "financien");
        click("figure:mail");
        QCOMPARE(m_app->frame.focusedSpecialist(), "communicatie");
        click("figure:awaiting");
        QVERIFY(m_app->frame.focusedSpecialist().isEmpty());
        QCOMPARE(m_app->frame.openView(), "inbox");
    }

    void simpleModeClearsTheWorld()
    {
        QVERIFY(shownOnScreen(item("keyFigures")));
        QVERIFY(shownOnScreen(item("hintLine")));
        QCOMPARE(textOf("modePill"), "DETAILED");
        QCOMPARE(item("modePill")->property("tooltip").toString(), "Switch to a clean world");

        click("modePillArea");
        QCOMPARE(textOf("modePill"), "SIMPLE");
        QCOMPARE(item("modePill")->property("tooltip").toString(), "Show KPIs and labels");
        QVERIFY(!shownOnScreen(item("keyFigures")));
        QVERIFY(!shownOnScreen(item("hintLine")));
        QVERIFY(waitUntil([&] { return !shownOnScreen(item("worldLabels")); }));
        QVERIFY(!m_app->store.readDetailedView()); // remembered for the next start

        click("modePillArea");
        QVERIFY(shownOnScreen(item("keyFigures")));
        QVERIFY(m_app->store.readDetailedView());
    }

    void hintLineOnlyWhileTheWorldIsInFront()
    {
        QVERIFY(shownOnScreen(item("hintLine")));
        click("commandBar");
        QVERIFY(m_app->conversation.chatOpen());
        QVERIFY(!shownOnScreen(item("hintLine")));
        QVERIFY(item("chatBox"));
        m_app->conversation.setChatOpen(false);
        QVERIFY(shownOnScreen(item("hintLine")));
        m_app->frame.toggleView(QStringLiteral("team"));
        QVERIFY(!shownOnScreen(item("hintLine")));
    }

    void pillsFollowConnectionAndWakeWord()
    {
        QCOMPARE(textOf("corePill"), "○ CORE");
        QVERIFY(!item("companyPill")->isVisible());
        QVERIFY(!item("wakePill")->isVisible());
        m_app->settings.setWakeWord(true);
        m_app->pills.setConnected(true);
        m_app->pills.setWakeStatus(QStringLiteral("listening"));
        QVERIFY(item("wakePill")->isVisible());
        QCOMPARE(textOf("wakePill"), "HEY KELVO");
        QCOMPARE(item("wakePill")->property("tooltip").toString(), "listening");
        QCOMPARE(textOf("corePill"), "● CORE");
        QVERIFY(item("connectionDetail"));
        QVERIFY(item("statusMessage"));
    }

    void windowsStackAndRaise()
    {
        QQuickItem *first = makeWindow(QStringLiteral("first"), 200, 200);
        QQuickItem *second = makeWindow(QStringLiteral("second"), 260, 240);
        QVERIFY(first && second);
        QCOMPARE(first->property("order").toInt(), 42);
        QCOMPARE(second->property("order").toInt(), 43);
        QVERIFY(second->z() > first->z());
        // Wait for the glide in, then press on the first window's own content.
        QVERIFY(waitUntil([&] { return first->opacity() == 1.0 && first->scale() == 1.0; }));
        QQuickItem *content = findItem(first, QStringLiteral("firstContent"));
        const QPoint inFirst = content->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, inFirst);
        QCOMPARE(first->property("order").toInt(), 44);
        QVERIFY(first->z() > second->z());
    }

    void windowsDragAnywhereAndCloseDoesNotDrag()
    {
        QQuickItem *win = makeWindow(QStringLiteral("dragged"), 300, 200);
        QVERIFY(waitUntil([&] { return win->opacity() == 1.0 && win->scale() == 1.0; }));
        QSignalSpy closed(win, SIGNAL(closeRequested()));

        // Held by the header 100 px from its left edge, carried beyond the window's top left.
        const QPoint grab(300 + 100, 200 + 20);
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, grab);
        QTest::mouseMove(m_view.get(), QPoint(600, 500));
        QCOMPARE(win->position(), QPointF(500, 480));
        QTest::mouseMove(m_view.get(), QPoint(-150, -60));
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, QPoint(-150, -60));
        QCOMPARE(win->position(), QPointF(-250, -80)); // wholly off the screen, not clamped
        QTest::mouseMove(m_view.get(), QPoint(640, 400));
        QCOMPARE(win->position(), QPointF(-250, -80)); // released: no longer follows

        // Back into view, then a press on the close button moves nothing.
        win->setPosition(QPointF(300, 200));
        QQuickItem *closeButton = findItem(win, QStringLiteral("windowClose"));
        const QPoint onClose = centreOf(closeButton);
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, onClose);
        QTest::mouseMove(m_view.get(), onClose + QPoint(-200, 150));
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, onClose + QPoint(-200, 150));
        QCOMPARE(win->position(), QPointF(300, 200));
        QCOMPARE(closed.count(), 0); // released away from the button
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, onClose);
        QCOMPARE(closed.count(), 1);
    }

    void confirmDismissedOnTheBackdropIsNo()
    {
        std::optional<bool> answer;
        ConfirmOptions options;
        options.body = QStringLiteral("The folder and its documents go for good.");
        options.confirmLabel = QStringLiteral("Delete");
        options.danger = true;
        auto running = collect(m_app->dialogs.confirm(QStringLiteral("Delete the folder?"), options), answer);
        QVERIFY(shownOnScreen(item("dialogBox")));
        QCOMPARE(textOf("dialogConfirm"), "Delete");
        QCOMPARE(item("dialogConfirm")->property("look").toString(), "danger");
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(140, 410)); // box is centred
        QCOMPARE(answer, std::optional<bool>(false));
        QVERIFY(!shownOnScreen(item("dialogBox")));

        // Inside the box nothing is answered; the confirm button says yes.
        auto again = collect(m_app->dialogs.confirm(QStringLiteral("Sure?")), answer = std::nullopt);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(item("dialogTitle")));
        QVERIFY(!answer.has_value());
        click("dialogConfirmArea");
        QCOMPARE(answer, std::optional<bool>(true));
    }

    void promptTakesTheTypedWord()
    {
        using Text = std::optional<QString>;
        for (const auto &[typed, expected] : {std::pair<QString, Text>{" word ", QStringLiteral("word")},
                                               std::pair<QString, Text>{"   ", std::nullopt}}) {
            std::optional<Text> answer;
            PromptOptions options;
            options.placeholder = QStringLiteral("Folder name");
            auto running = collect(m_app->dialogs.prompt(QStringLiteral("New folder"), options), answer);
            QQuickItem *field = item("dialogField");
            QCOMPARE(field->property("placeholderText").toString(), "Folder name");
            QVERIFY(waitUntil([&] { return field->hasActiveFocus(); })); // 40 ms after it shows
            QVERIFY(!item("dialogConfirm")->isEnabled());
            for (const QChar c : typed)
                QTest::keyClick(m_view.get(), c.toLatin1());
            QCOMPARE(item("dialogConfirm")->isEnabled(), expected.has_value());
            QTest::keyClick(m_view.get(), Qt::Key_Return);
            QCOMPARE(answer, std::optional<Text>(expected));
            QVERIFY(m_app->dialogs.text().isEmpty());
        }
    }

    void escapeCancelsAConfirm()
    {
        std::optional<bool> answer;
        auto running = collect(m_app->dialogs.confirm(QStringLiteral("Sure?")), answer);
        QVERIFY(waitUntil([&] { return item("dialogLayer")->hasActiveFocus(); }));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(answer, std::optional<bool>(false));
    }
};

int main(int argc, char **argv)
{
    // The world draws with OpenGL, as in the application.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestFrameScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_framescreen.moc"
