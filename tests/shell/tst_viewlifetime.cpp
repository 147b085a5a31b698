// The application's real window against the development Bridge: a view's objects exist
// only while it is open (a closed view holds no memory), and the application ends cleanly
// while a mission's step is still streaming.
#include "approot.h"
#include "appdescription.h"
#include "boardmodel.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "framestate.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "qmlmodules.h"

using namespace kelvo;

class TestViewLifetime : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("lifetime-key"), {}}};
    std::unique_ptr<AppRoot> m_root;
    QQuickWindow *m_window = nullptr;
    FrameState *m_frame = nullptr;

    // An item of the window's tree by name (a repeater's items have no object parent).
    static QQuickItem *findItem(QQuickItem *under, const QString &name)
    {
        for (QQuickItem *child : under->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }

    // What the frame's loader for an open view or a specialist's windows holds.
    QQuickItem *loaded(const QString &loaderName) const
    {
        QQuickItem *loader = findItem(m_window->contentItem(), loaderName);
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_root = std::make_unique<AppRoot>(describeApplication());
        m_root->start();
        m_window = m_root->window();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_frame = m_window->property("frame").value<FrameState *>();
        auto *settings = m_window->property("settings").value<QObject *>();
        settings->setProperty("bridgeUrl", m_bridge.baseUrl());
        settings->setProperty("apiKey", m_bridge.key());
        settings->setProperty("wakeWord", false);
        settings->setProperty("voiceReplies", false);
        QSignalSpy saved(settings, SIGNAL(saved()));
        QMetaObject::invokeMethod(settings, "save");
        // The key goes to the keyring in the background; a write still pending when the
        // test ends would be reported as a leak.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 15000);
        m_frame->setConnectionDialogOpen(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->property("conversation").value<ConversationController *>()->connected(), 10000);
    }

    // Each view is built when it opens and destroyed, with everything in it, once it
    // closes; opening it again builds a new one.
    void closedViewIsDestroyed_data()
    {
        QTest::addColumn<QString>("view");
        for (const char *view : {"team", "operator", "work", "sources", "knowledge", "inbox", "settings"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }
    void closedViewIsDestroyed()
    {
        QFETCH(QString, view);
        const QString loaderName = QStringLiteral("view:") + view;
        m_frame->toggleView(view);
        QTRY_VERIFY(loaded(loaderName));
        const QPointer<QQuickItem> first = loaded(loaderName);
        // Something deep inside the view, which must go with it.
        QList<QPointer<QQuickItem>> inside;
        QList<QQuickItem *> walk{first};
        while (!walk.isEmpty())
            for (QQuickItem *item : walk.takeLast()->childItems()) {
                inside.append(item);
                walk.append(item);
            }
        QVERIFY(!inside.isEmpty());

        m_frame->showWorld();
        QTRY_VERIFY(first.isNull());
        QVERIFY(!findItem(m_window->contentItem(), loaderName));
        // Items that a repeater or a loader inside made go once the event loop has run.
        const auto survivors = [&inside] {
            QStringList names;
            for (const QPointer<QQuickItem> &item : std::as_const(inside))
                if (item)
                    names << QString::fromLatin1(item->metaObject()->className()) + u'"' + item->objectName() + u'"';
            return names;
        };
        QTRY_VERIFY2(survivors().isEmpty(), qPrintable(survivors().join(u' ')));

        m_frame->toggleView(view);
        QTRY_VERIFY(loaded(loaderName));
        m_frame->showWorld();
        QTRY_VERIFY(!findItem(m_window->contentItem(), loaderName));
    }

    void closedSpecialistWindowsAreDestroyed()
    {
        const QString loaderName = QStringLiteral("specialistWindows:financien");
        m_frame->focusSpecialist(QStringLiteral("financien"));
        QTRY_VERIFY(loaded(loaderName));
        const QPointer<QQuickItem> windows = loaded(loaderName);
        m_frame->showWorld();
        QTRY_VERIFY(windows.isNull());
    }

    // Quitting while a mission's step streams from the Bridge: the application root goes
    // with the request still open, and nothing touches what is already gone.
    void endsWhileAMissionStreams()
    {
        auto *board = m_window->property("board").value<BoardModel *>();
        m_frame->toggleView(QStringLiteral("operator"));
        board->applyTemplate(0);
        board->launch();
        QTRY_VERIFY_WITH_TIMEOUT(board->runningCount() > 0, 10000);
        m_root.reset();
        m_window = nullptr;
        // What was left to be deleted later goes too, without touching the root.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestViewLifetime)
#include "tst_viewlifetime.moc"
