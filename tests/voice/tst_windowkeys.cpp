#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "levelmeter.h"
#include "runstream.h"
#include "speechqueue.h"
#include "statusline.h"
#include "windowkeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;

class TestWindowKeys : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    RunStream m_runs{m_network, [] { return Settings(); }};
    AssistantStatus m_assistant;
    StatusLine m_status;
    LevelMeter m_meter;
    SpeechQueue m_speech{m_assistant, m_status, m_meter, [] { return false; },
                         [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>(); }};
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<ConversationController> m_conversation;
    std::unique_ptr<WindowKeys> m_keys;

    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
        QCoreApplication::sendEvent(m_view.get(), &event);
        return event.isAccepted();
    }
    void release(int key)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QCoreApplication::sendEvent(m_view.get(), &event);
    }
    QQuickItem *field(const char *name) { return m_view->rootObject()->findChild<QQuickItem *>(name); }

private slots:
    void init()
    {
        m_view = std::make_unique<QQuickView>();
        QQmlComponent component(m_view->engine());
        component.setData("import QtQuick\n"
                          "Column { width: 300; height: 200\n"
                          "  TextInput { objectName: 'line'; width: 300; height: 40 }\n"
                          "  TextEdit { objectName: 'multi'; width: 300; height: 80 }\n"
                          "}", QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        m_view->setContent(QUrl(), &component, root);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));

        m_conversation = std::make_unique<ConversationController>(
            ConversationController::Services{m_runs, m_speech, m_assistant, m_status, {}});
        m_keys = std::make_unique<WindowKeys>(*m_view, *m_conversation);
    }
    void cleanup()
    {
        m_keys.reset();
        m_conversation.reset();
        m_view.reset();
    }

    void chatKey_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+K") << int(Qt::ControlModifier);
        QTest::newRow("Cmd+K") << int(Qt::MetaModifier);
        QTest::newRow("Ctrl+Shift+K") << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void chatKey()
    {
        QFETCH(int, modifiers);
        field("line")->forceActiveFocus();
        QSignalSpy focus(m_conversation.get(), &ConversationController::focusInputRequested);
        QVERIFY(press(Qt::Key_K, Qt::KeyboardModifiers(modifiers)));
        QVERIFY(m_conversation->chatOpen());
        QCOMPARE(field("line")->property("text").toString(), QString()); // nothing typed
        QCOMPARE(focus.size(), 0);
        QVERIFY(focus.wait(1000)); // the input takes the focus a moment later
    }

    void talkModeKey()
    {
        QVERIFY(press(Qt::Key_J, Qt::ControlModifier));
        QVERIFY(m_conversation->talkMode());
        QVERIFY(press(Qt::Key_J, Qt::MetaModifier));
        QVERIFY(!m_conversation->talkMode());
    }

    void escapeClosesEverything()
    {
        m_conversation->setTalkMode(true);
        m_conversation->openChat();
        m_assistant.setState(AssistantState::Speaking);
        QSignalSpy escaped(m_conversation.get(), &ConversationController::escapePressed);
        press(Qt::Key_Escape);
        QVERIFY(!m_conversation->talkMode());
        QVERIFY(!m_conversation->chatOpen());
        QCOMPARE(m_assistant.stateName(), "idle");
        QCOMPARE(escaped.size(), 1);
    }

    void space_data()
    {
        QTest::addColumn<bool>("talkMode");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("typed"); // what the focused field received
        QTest::newRow("talk mode") << true << "" << false << 1 << "";
        QTest::newRow("from a multi-line field") << true << "multi" << false << 1 << "";
        QTest::newRow("from a one-line field") << true << "line" << false << 0 << " ";
        QTest::newRow("auto repeat") << true << "multi" << true << 0 << "";
        QTest::newRow("talk mode off") << false << "multi" << false << 0 << " ";
    }
    void space()
    {
        QFETCH(bool, talkMode);
        QFETCH(QString, focus);
        QFETCH(bool, autoRepeat);
        QFETCH(int, presses);
        QFETCH(QString, typed);
        m_conversation->setTalkMode(talkMode);
        if (!focus.isEmpty())
            field(qPrintable(focus))->forceActiveFocus();
        QSignalSpy pressed(m_conversation.get(), &ConversationController::pushToTalkPressed);
        QSignalSpy released(m_conversation.get(), &ConversationController::pushToTalkReleased);

        press(Qt::Key_Space, Qt::NoModifier, autoRepeat);
        QCOMPARE(pressed.size(), presses);
        if (!focus.isEmpty())
            QCOMPARE(field(qPrintable(focus))->property("text").toString(), typed);
        release(Qt::Key_Space);
        QCOMPARE(released.size(), talkMode ? 1 : 0);
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
