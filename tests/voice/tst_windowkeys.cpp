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
#include <QTimer>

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
    quint64 m_time = 0;        // the time stamp of the latest key event
    bool m_repeatPair = false; // the next press is a repeat's, at its release's instant

    // What the key types, as a platform reports it: a focused field that receives the
    // event types this.
    static QString textOf(int key)
    {
        if (key == Qt::Key_Space)
            return QStringLiteral(" ");
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(u'a' + (key - Qt::Key_A)));
        return QString();
    }
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, textOf(key), autoRepeat);
        event.setTimestamp(autoRepeat || m_repeatPair ? m_time : ++m_time);
        QCoreApplication::sendEvent(m_view.get(), &event);
        return event.isAccepted();
    }
    void release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, textOf(key), autoRepeat);
        event.setTimestamp(++m_time);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }
    // What a platform sends for a key held down: the press, then a release and a press
    // per repeat (flagged as repeats, or not, as X11 sends them when the release is judged
    // before its press arrived), then the release.
    void hold(int key, Qt::KeyboardModifiers modifiers, int repeats, bool flagged)
    {
        press(key, modifiers);
        for (int i = 0; i < repeats; ++i)
            repeat(key, modifiers, flagged);
        release(key, modifiers);
    }
    // One repeat of a held key: a release and a press at the same instant.
    void repeat(int key, Qt::KeyboardModifiers modifiers, bool flagged)
    {
        release(key, modifiers, flagged);
        m_repeatPair = true;
        press(key, modifiers, flagged);
        m_repeatPair = false;
        QCoreApplication::processEvents();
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
        release(Qt::Key_J, Qt::ControlModifier);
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
        if (presses)
            QVERIFY(released.wait(1000));
        QCOMPARE(released.size(), presses);
    }

    void heldSpaceTalksOnce_data()
    {
        QTest::addColumn<bool>("flagged");
        QTest::newRow("repeats flagged") << true;
        QTest::newRow("repeats without the flag") << false;
    }
    void heldSpaceTalksOnce()
    {
        QFETCH(bool, flagged);
        m_conversation->setTalkMode(true);
        QSignalSpy pressed(m_conversation.get(), &ConversationController::pushToTalkPressed);
        QSignalSpy released(m_conversation.get(), &ConversationController::pushToTalkReleased);
        press(Qt::Key_Space);
        for (int i = 0; i < 20; ++i)
            repeat(Qt::Key_Space, Qt::NoModifier, flagged);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(released.size(), 0); // every repeat's release was followed by its press
        release(Qt::Key_Space);
        QVERIFY(released.wait(1000));
        QCOMPARE(released.size(), 1);
        QCOMPARE(pressed.size(), 1);

        press(Qt::Key_Space); // the next real press talks again
        QCOMPARE(pressed.size(), 2);
    }

    // Let go and pressed again at once, before the release could be judged: two holds.
    void quickSecondPressIsANewHold()
    {
        m_conversation->setTalkMode(true);
        QSignalSpy pressed(m_conversation.get(), &ConversationController::pushToTalkPressed);
        QSignalSpy released(m_conversation.get(), &ConversationController::pushToTalkReleased);
        press(Qt::Key_Space);
        release(Qt::Key_Space);
        press(Qt::Key_Space);
        QCOMPARE(released.size(), 1);
        QCOMPARE(pressed.size(), 2);
        QVERIFY(press(Qt::Key_J, Qt::ControlModifier));
        release(Qt::Key_J, Qt::ControlModifier);
        QVERIFY(press(Qt::Key_J, Qt::ControlModifier));
        QVERIFY(m_conversation->talkMode()); // toggled off and on again
    }

    // A held Ctrl+J toggles once; a held Ctrl+K opens the chat once, even where Ctrl is let
    // go before the letter. Nothing is typed into the focused field either way.
    void heldCommandKeysActOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("Ctrl+J") << int(Qt::Key_J) << true;
        QTest::newRow("Ctrl+J, repeats without the flag") << int(Qt::Key_J) << false;
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << true;
        QTest::newRow("Ctrl+K, repeats without the flag") << int(Qt::Key_K) << false;
    }
    void heldCommandKeysActOnce()
    {
        QFETCH(int, key);
        QFETCH(bool, flagged);
        field("multi")->forceActiveFocus();
        QSignalSpy talkMode(m_conversation.get(), &ConversationController::talkModeChanged);
        QSignalSpy focusInput(m_conversation.get(), &ConversationController::focusInputRequested);
        hold(key, Qt::ControlModifier, 20, flagged);
        // The chat asks for the focus a moment after each opening: a timer started after
        // the last press fires after all of them.
        bool settled = false;
        QTimer::singleShot(500, this, [&] { settled = true; });
        QVERIFY(QTest::qWaitFor([&] { return settled; }));
        QCOMPARE(talkMode.size(), key == Qt::Key_J ? 1 : 0);
        QCOMPARE(focusInput.size(), key == Qt::Key_K ? 1 : 0);
        QCOMPARE(field("multi")->property("text").toString(), QString());

        // Ctrl let go first: the letter's repeats arrive without it.
        talkMode.clear();
        press(key, Qt::ControlModifier);
        for (int i = 0; i < 5; ++i)
            repeat(key, Qt::NoModifier, flagged);
        release(key);
        QCOMPARE(talkMode.size(), key == Qt::Key_J ? 1 : 0);
        QCOMPARE(field("multi")->property("text").toString(), QString());
    }

    // The window loses the keyboard while Space is held: its release goes elsewhere, so the
    // recording ends with the focus.
    void focusLostWhileHoldingSpaceEndsTheRecording()
    {
        m_conversation->setTalkMode(true);
        QSignalSpy released(m_conversation.get(), &ConversationController::pushToTalkReleased);
        press(Qt::Key_Space);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(m_view.get(), &out);
        QCOMPARE(released.size(), 1);
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
