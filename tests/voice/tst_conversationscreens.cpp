/*
 * Loads the chat, approval and microphone QML files in a real window and checks what a user would
 * see and could operate. A local development bridge plays back scripted event streams; a reply
 * travels from there through RunStream into the controller, and the QML shows it through its
 * "conversation" property. The bridge and the services live as long as the test object, while
 * controller and window are made anew for each test. Scripts must be queued before the message
 * that is to receive them is sent.
 */
#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "levelmeter.h"
#include "runstream.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules must be named in the program, or their types are not registered
// and the imports in the loaded files fail.
Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)

using namespace kelvo;

// The conversation's screens, loaded from their real QML over a real controller.
class TestConversationScreens : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}}};
    QNetworkAccessManager m_network;
    Settings m_settings;
    // The settings are asked for through a function, so the address filled in by initTestCase()
    // counts although this object is built earlier.
    RunStream m_runs{m_network, [this] { return m_settings; }};
    AssistantStatus m_assistant;
    StatusLine m_status;
    LevelMeter m_meter;
    // Built from the three members above it, so it has to stay declared after them. Its callbacks
    // answer at once with false and a default result, without any request.
    SpeechQueue m_speech{m_assistant, m_status, m_meter, [] { return false; },
                         [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>(); }};
    std::unique_ptr<ConversationController> m_conversation;
    std::unique_ptr<QQuickView> m_view;

    void load(const char *file)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties only take effect when set before setSource(), which creates the root
        // object.
        m_view->setInitialProperties({{QStringLiteral("conversation"), QVariant::fromValue(m_conversation.get())}});
        m_view->resize(1000, 760);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Voice/") + QLatin1String(file)));
        // The error list is checked first because first() must not be called on an empty list.
        QVERIFY2(m_view->rootObject(), qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    // Searches by objectName through QObject parents and returns null when nothing matches. For
    // items made by a Repeater use visibleItems() instead.
    QQuickItem *item(const char *name) const { return m_view->rootObject()->findChild<QQuickItem *>(QLatin1String(name)); }
    // Walks the visual tree: items made by a Repeater have no QObject parent to search.
    static void collectVisible(QQuickItem *item, QList<QQuickItem *> &out)
    {
        // An item inside a hidden one is hidden too, so the whole branch can be skipped.
        if (!item->isVisible())
            return;
        out << item;
        // Parents come before their children and siblings keep their order; the paragraph test
        // relies on that when it compares a list.
        for (QQuickItem *child : item->childItems())
            collectVisible(child, out);
    }
    QList<QQuickItem *> visibleItems(const char *name = nullptr) const
    {
        QList<QQuickItem *> all;
        collectVisible(m_view->rootObject(), all);
        if (!name)
            return all;
        QList<QQuickItem *> named;
        for (QQuickItem *i : std::as_const(all))
            if (i->objectName() == QLatin1String(name))
                named << i;
        return named;
    }
    // Compares the whole text, not a part of it. Items without a text property read as empty, so
    // asking for an empty string would tell nothing.
    bool showsText(const QString &text) const
    {
        const QList<QQuickItem *> all = visibleItems();
        return std::any_of(all.begin(), all.end(), [&](QQuickItem *i) { return i->property("text").toString() == text; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        // The address is read only after start() has succeeded, and the key is the one the bridge
        // was constructed with.
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("test-key");
    }
    // Runs before every test and every data row. The controller starts connected, because the
    // input and the microphone are disabled otherwise.
    void init()
    {
        m_conversation = std::make_unique<ConversationController>(
            ConversationController::Services{m_runs, m_speech, m_assistant, m_status, {}});
        m_conversation->setConnected(true);
    }
    void cleanup()
    {
        // The window goes first: its QML holds a plain pointer to the controller and must not
        // outlive it.
        m_view.reset();
        m_conversation.reset();
    }

    void emptyChatInvitesAndGuardsTheInput()
    {
        load("ChatLayer.qml");
        QVERIFY(item("emptyChatBubble")->isVisible());
        QVERIFY(showsText(m_conversation->emptyChatText()));
        QQuickItem *input = item("chatInput");
        QCOMPARE(input->property("placeholderText").toString(), QString::fromUtf8("You are talking to Kelvo…"));
        QVERIFY(!item("sendButton")->isEnabled()); // blank input
        m_conversation->setInputText(QStringLiteral("Hello"));
        QVERIFY(item("sendButton")->isEnabled());

        // No step has emptied the input since "Hello", so this shows the button needing the
        // connection as well as a text.
        m_conversation->setConnected(false);
        QVERIFY(!input->isEnabled());
        QVERIFY(!item("sendButton")->isEnabled());
        QCOMPARE(input->property("placeholderText").toString(), "Connect to the Core first (settings)");
    }

    void chatShowsTheLastEightWithTheStreamingReply()
    {
        // Five rounds make ten messages. The last eight are questions and replies 1 to 4, so
        // "question 0" has to be gone. Waiting for each send() keeps the rounds in order and
        // finishes them all before the screen loads.
        for (int i = 0; i < 5; ++i) {
            const QByteArray reply = "data: {\"event\":\"message.delta\",\"delta\":\"reply " + QByteArray::number(i) + "\"}\n"
                                     "data: {\"event\":\"run.completed\"}\n";
            m_bridge.queueScriptedStream({{reply}, 0, false});
            QCoro::waitFor(m_conversation->send(QStringLiteral("question %1").arg(i)));
        }
        load("ChatLayer.qml");
        QTRY_COMPARE(visibleItems("messageBubble").size(), 8);
        QVERIFY(!showsText("question 0"));
        QVERIFY(showsText("question 1"));
        QVERIFY(showsText("reply 4"));
        QVERIFY(showsText("KELVO")); // assistant bubbles are headed by the name
        QVERIFY(!item("emptyChatBubble")->isVisible());
        QVERIFY(!item("streamingBubble")->isVisible());
    }

    void typingAndEnterSends()
    {
        m_bridge.queueScriptedStream({{"data: {\"event\":\"message.delta\",\"delta\":\"Hi!\"}\n",
                                       "data: {\"event\":\"run.completed\"}\n"}, 200, false});
        load("ChatLayer.qml");
        // Key events go to the window and from there to the item with focus; without this the
        // letters would not reach the input.
        item("chatInput")->forceActiveFocus();
        for (const char c : QByteArray("Hey"))
            QTest::keyClick(m_view.get(), c);
        QCOMPARE(m_conversation->inputText(), "Hey");
        // The reply streams for a moment only: note the bubble's showing as it happens.
        QQuickItem *streaming = item("streamingBubble");
        bool streamingShown = false;
        QObject watching; // ends the watch with this test
        // Connected before Return is pressed so that no change is missed. The |= keeps the result
        // true when the bubble hides again, and the context object ends the connection before the
        // captured locals go out of use.
        connect(streaming, &QQuickItem::visibleChanged, &watching, [&] { streamingShown |= streaming->isVisible(); });
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        // The second message is the finished reply, so from here on the streaming is over.
        QTRY_COMPARE(m_conversation->messages().size(), 2);
        QVERIFY(streamingShown);
        QCOMPARE(m_conversation->messages().first().content, "Hey");
        QVERIFY(!item("streamingBubble")->isVisible());
    }

    // The reply streaming in is shown paragraph by paragraph, each its own text, so that
    // the finished ones are not laid out again while the last one grows.
    void streamingReplyShowsItsParagraphs()
    {
        m_bridge.queueScriptedStream({{"data: {\"event\":\"message.delta\",\"delta\":\"Revenue is up.\\n\\nCosts\"}\n",
                                       "data: {\"event\":\"message.delta\",\"delta\":\" are down\"}\n",
                                       "data: {\"event\":\"run.completed\"}\n"}, 150, false});
        load("ChatLayer.qml");
        // Not waited for, since the paragraphs have to be looked at while the reply is still
        // coming in.
        m_conversation->sendText(QStringLiteral("Numbers?"));
        const auto paragraphs = [this] {
            QStringList texts;
            for (QQuickItem *i : visibleItems("paragraph"))
                texts << i->property("paragraph").toString();
            return texts;
        };
        // Splitting "Revenue is up.\n\nCosts" at each line feed gives three parts with an empty
        // one in the middle; the second delta only lengthens the last.
        QTRY_COMPARE(paragraphs(), (QStringList{"Revenue is up.", "", "Costs are down"}));
        QVERIFY(showsText("KELVO"));
        QTRY_COMPARE(m_conversation->messages().size(), 2);
        // Once the reply is finished no paragraph item is visible any more, and the same words
        // stand in one message text with both line feeds kept.
        QTRY_COMPARE(paragraphs(), QStringList());
        QVERIFY(showsText("Revenue is up.\n\nCosts are down"));
    }

    void approvalCardOffersAlwaysOnlyWhenAsked_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<bool>("always");
        QTest::newRow("offered") << QStringList{"once", "always", "deny"} << true;
        QTest::newRow("not offered") << QStringList{"once", "deny"} << false;
    }
    void approvalCardOffersAlwaysOnlyWhenAsked()
    {
        QFETCH(QStringList, choices);
        QFETCH(bool, always);
        ApprovalRequest request;
        request.runId = QStringLiteral("run-9");
        request.description = QStringLiteral("Post the update on the blog");
        request.choices = choices;
        // The request is handed over before the card loads, so the card has to show a request that
        // is already waiting.
        m_conversation->takeMissionApproval(request);
        load("ApprovalCard.qml");
        QVERIFY(showsText("Post the update on the blog"));
        QVERIFY(item("approveButton")->isVisible());
        QVERIFY(item("denyButton")->isVisible());
        // Only this button depends on the choices; approve and deny are expected in both rows.
        QCOMPARE(item("alwaysButton")->isVisible(), always);
        QCOMPARE(item("approvalHint")->property("text").toString(), "Or just say \"yes\" or \"no\".");
    }

    void microphoneNeedsTheConnection()
    {
        load("VoiceDock.qml");
        QVERIFY(item("micButton")->isEnabled());
        // Changed after loading, so the button has to follow the controller while it is on screen.
        m_conversation->setConnected(false);
        QVERIFY(!item("micButton")->isEnabled());
    }
};

// Windows and key events need a GUI application, unlike the tests of the plain rules.
QTEST_MAIN(TestConversationScreens)
#include "tst_conversationscreens.moc"
