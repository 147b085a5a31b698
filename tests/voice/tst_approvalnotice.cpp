// Approval notifications against a stand-in notification service on the session bus
// (scripts/test starts the bus) and the development Bridge's Core run API.
#include "approvalnotifier.h"
#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "desktopnotification.h"
#include "devbridge.h"
#include "levelmeter.h"
#include "recordingnetwork.h"
#include "runstream.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

/// Stands in for the desktop's notification service: notes what it is asked to show and
/// close, and sends the user's clicks as the real one does.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as it arrived, with the id the service answered. The actions keep their wire
    // form, a flat list of key and label pairs.
    struct Shown {
        uint id;
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;
    // Ids passed to CloseNotification, in call order. press() adds nothing here, so a close by the
    // user and one asked for by the client stay apart.
    QList<uint> closed;

    explicit FakeNotificationService(QDBusConnection bus)
        : m_bus(bus)
    {
    }

    bool registerOnBus()
    {
        // The object goes up before the name, so a client that sees the name already finds
        // something at the path. The flags export the slots, but of the signals only those marked
        // Q_SCRIPTABLE, which keeps closeRequested() off the bus.
        return m_bus.registerObject(notificationsPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportScriptableSignals)
            && m_bus.registerService(notificationsName);
    }
    void unregisterFromBus()
    {
        m_bus.unregisterService(notificationsName);
        m_bus.unregisterObject(notificationsPath);
    }

    /// The user presses an action of the last notification shown, which then closes.
    void press(const QString &key)
    {
        // Needs at least one notification shown, since last() on an empty list is invalid. The
        // action is sent before the close, so the client hears the answer while the notification
        // still counts as open.
        const uint id = shown.last().id;
        emit ActionInvoked(id, key);
        emit NotificationClosed(id, 2);
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        // A nonzero replacesId is handed back as the id; zero takes the next number, so the first
        // notification gets 1. The counter is not reset between tests, so a later test's new
        // notifications get ids different from earlier ones.
        const uint id = replacesId ? replacesId : ++m_lastId;
        shown.append({id, appName, replacesId, summary, body, actions});
        return id;
    }
    void CloseNotification(uint id)
    {
        // Recorded before the signals go out, so a test woken by closeRequested() finds the id in
        // the list.
        closed.append(id);
        emit NotificationClosed(id, 3);
        emit closeRequested();
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    void closeRequested(); // for the test only: not on the bus

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
};

// Drives the notifier from both ends. A question enters through the conversation, either from a
// real run on the Bridge or directly as a mission approval, and shows up in the fake service's
// list. Answers come back as D-Bus signals from press() or a bare ActionInvoked, and their effect
// is read from the conversation, the requests issued and the count of window raises. The Bridge
// and the service live for the whole class, while the client objects are rebuilt for each test.
class TestApprovalNotice : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QStringLiteral("test-key"), {}}};
    // Sees requests on the client's side as they are issued; m_bridge.requests() tells what
    // arrived at the other end.
    testsupport::RecordingNetwork m_network;
    Settings m_settings;
    // This flag and the counter below are reached through the notifier's Window callbacks: one
    // reads the flag, the other adds one for each request to raise the window.
    bool m_windowActive = false;
    int m_raised = 0;

    std::unique_ptr<FakeNotificationService> m_service;
    // Declared in the order init() builds them, since later objects are handed references to
    // earlier ones. Members are destroyed in reverse, so the notifier goes before the conversation
    // and the notification it was given.
    std::unique_ptr<RunStream> m_runs;
    std::unique_ptr<AssistantStatus> m_assistant;
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<LevelMeter> m_meter;
    std::unique_ptr<SpeechQueue> m_speech;
    std::unique_ptr<ConversationController> m_conversation;
    std::unique_ptr<DesktopNotification> m_notification;
    std::unique_ptr<ApprovalNotifier> m_notifier;

    /// A mission approval, which needs no run on the Bridge to become pending.
    static ApprovalRequest missionApproval(const QString &requestId, const QStringList &choices)
    {
        return ApprovalRequest{QStringLiteral("run-m"), requestId, QStringLiteral("Publish the post?"),
                               QJsonValue::Undefined, choices};
    }

    bool approvalPosted(const QByteArray &choice) const
    {
        // Compares the whole body byte for byte, for example {"choice":"once"}, but only the end
        // of the path, because the Bridge chooses the run's id. cleanup() clears the recorded
        // requests, so a match belongs to the current test.
        const auto requests = m_bridge.requests();
        return std::any_of(requests.begin(), requests.end(), [&](const devbridge::RecordedRequest &r) {
            return r.method == "POST" && r.path.endsWith(QLatin1String("/approval"))
                && r.body == "{\"choice\":\"" + choice + "\"}";
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no D-Bus session bus: run under scripts/test");
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        // The service speaks over a connection of its own, as another process would.
        m_service = std::make_unique<FakeNotificationService>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
    }

    void init()
    {
        // Fails if another service owns the name, as the notifications would then go there and the
        // fake would record nothing.
        QVERIFY2(m_service->registerOnBus(), "org.freedesktop.Notifications is taken on this session bus");
        m_service->shown.clear();
        m_service->closed.clear();
        m_network.issued.clear();
        m_network.settled.clear();
        m_windowActive = false;
        m_raised = 0;
        m_settings = Settings();
        // Read only now because the Bridge was started in initTestCase(). RunStream gets the
        // settings through a callback that returns the current m_settings.
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QStringLiteral("test-key");
        m_runs = std::make_unique<RunStream>(m_network, [this] { return m_settings; });
        m_assistant = std::make_unique<AssistantStatus>();
        m_status = std::make_unique<StatusLine>();
        m_meter = std::make_unique<LevelMeter>();
        // Speech stays off: the first callback says no, and the second would only return a
        // failure, so these tests need no audio output.
        m_speech = std::make_unique<SpeechQueue>(
            *m_assistant, *m_status, *m_meter, [] { return false; },
            [](QString) -> QCoro::Task<Result<QByteArray>> { co_return Result<QByteArray>::failure(QStringLiteral("off")); });
        m_conversation = std::make_unique<ConversationController>(ConversationController::Services{
            *m_runs, *m_speech, *m_assistant, *m_status, [] {}});
        m_conversation->setConnected(true);
        m_notification = std::make_unique<DesktopNotification>();
        m_notifier = std::make_unique<ApprovalNotifier>(
            *m_conversation, *m_notification,
            ApprovalNotifier::Window{[this] { return m_windowActive; }, [this] { ++m_raised; }});
    }

    void cleanup()
    {
        // Users go before what they were given: the notifier first, then the notification and the
        // conversation, then the speech queue. The next init() can then replace the remaining
        // objects without leaving references to the old ones.
        m_notifier.reset();
        m_notification.reset();
        m_conversation.reset();
        m_speech.reset();
        m_bridge.clearRequests();
        m_bridge.clearFaults();
        m_service->unregisterFromBus();
    }

    // The first question of a fresh Bridge offers once, always and deny; the next leaves the
    // choices out (once and deny). The notification's answer reaches the Core's approval
    // endpoint, the run goes on, and the settled approval's notification is taken away.
    void actionAnswersTheRun_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("done");
        QTest::newRow("approve") << "once" << true;
        QTest::newRow("deny") << "deny" << false;
    }
    void actionAnswersTheRun()
    {
        QFETCH(QString, key);
        QFETCH(bool, done);
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);

        // The turn stays unfinished while the question is open, so the task is kept and awaited
        // only after the answer has been pressed.
        QCoro::Task<> turn = m_conversation->send(QStringLiteral("Send the invoice mail to Mila"));
        // The fake service lives in this same thread; wait() runs the event loop that delivers the
        // Notify call to it as well as the reply to the client.
        QVERIFY(displayed.wait());
        QVERIFY(m_conversation->approvalPending());
        const FakeNotificationService::Shown shown = m_service->shown.last();
        QCOMPARE(shown.summary, "Approval needed");
        QCOMPARE(shown.body, m_conversation->approvalDescription());
        // Although this first question also offers "always", the notification has no button for
        // it.
        QCOMPARE(shown.actions, (QStringList{"default", "Open", "once", "Approve", "deny", "Deny"}));

        m_service->press(key);
        QCoro::waitFor(std::move(turn));
        QVERIFY(approvalPosted(key.toUtf8()));
        QVERIFY(!m_conversation->approvalPending());
        const QString reply = m_conversation->messages().last().content;
        // Compared with the expected flag, so the deny row passes only when the reply lacks the
        // phrase.
        QVERIFY2(reply.contains(QStringLiteral("Done —")) == done, qPrintable(reply));
        QCOMPARE(m_raised, 0);
    }

    // Answered on the card while the notification is still up: it goes away.
    void cardAnswerTakesTheNoticeAway()
    {
        // The Bridge has no run named run-m, so a canned 200 reply lets the answer succeed.
        // cleanup() removes it again.
        m_bridge.setFault("POST", "/core/v1/runs/run-m/approval", devbridge::Fault{200, 0, "{}"});
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);
        QSignalSpy closeRequested(m_service.get(), &FakeNotificationService::closeRequested);
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q1"), {"once", "deny"}));
        QVERIFY(displayed.wait());
        m_conversation->answer(QStringLiteral("deny"));
        // The close request travels over the bus, so it is awaited before the list of closed ids
        // is read.
        QVERIFY(closeRequested.wait());
        QCOMPARE(m_service->closed, QList<uint>{m_service->shown.last().id});
        QVERIFY(!m_conversation->approvalPending());
    }

    void onlyOfferedAnswersAreShown_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("deny only") << QStringList{"deny"} << QStringList{"default", "Open", "deny", "Deny"};
        // "always" gets no button, and in the last row "later" gets none either, which leaves just
        // the default action that opens the window.
        QTest::newRow("once and always")
            << QStringList{"once", "always"} << QStringList{"default", "Open", "once", "Approve"};
        QTest::newRow("unknown choice") << QStringList{"later"} << QStringList{"default", "Open"};
    }
    void onlyOfferedAnswersAreShown()
    {
        QFETCH(QStringList, choices);
        QFETCH(QStringList, actions);
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q1"), choices));
        QVERIFY(displayed.wait());
        QCOMPARE(m_service->shown.last().actions, actions);

        // An action that was not offered answers nothing.
        const uint id = m_service->shown.last().id;
        // Emitted directly instead of through press(), which would also report the notification
        // closed and so end it before the other actions are tried.
        emit m_service->ActionInvoked(id, QStringLiteral("once"));
        emit m_service->ActionInvoked(id, QStringLiteral("always"));
        m_service->press(QStringLiteral("default")); // the last signal: once it is handled, so are the others
        QTRY_COMPARE(m_raised, 1);
        // With "once" and "always" offered, the count of 1 comes from "once", so "always" added
        // nothing. In the other two rows both keys are ignored and the count stays 0.
        QCOMPARE(m_network.issuedTo("/core/v1/runs/run-m/approval"), choices.contains("once") ? 1 : 0);
    }

    void clickRaisesTheWindowAndAnswersNothing()
    {
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q1"), {"once", "deny"}));
        QVERIFY(displayed.wait());
        m_service->press(QStringLiteral("default"));
        // Waiting for the raise proves the click was handled; without it the two checks below
        // could pass before the signal had arrived.
        QTRY_COMPARE(m_raised, 1);
        QVERIFY(m_conversation->approvalPending());
        QVERIFY(m_network.issued.isEmpty());
    }

    // A second request replaces the first: the first notification goes, and its late
    // answer does not settle the newer request.
    void newerRequestReplacesTheNotice()
    {
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q1"), {"once", "deny"}));
        QVERIFY(displayed.wait());
        // Kept now, because last() will mean the second notification once q2 is shown.
        const uint first = m_service->shown.last().id;
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q2"), {"once", "deny"}));
        QVERIFY(displayed.wait());
        QCOMPARE(m_service->shown.size(), 2);
        // No further wait is needed: the first notification's close must already have reached the
        // service by the time the second is displayed.
        QCOMPARE(m_service->closed, QList<uint>{first});

        emit m_service->ActionInvoked(first, QStringLiteral("once"));
        // Goes to the second notification. Signals from one connection arrive in order, so once
        // the window is raised the late "once" has been handled too.
        m_service->press(QStringLiteral("default"));
        QTRY_COMPARE(m_raised, 1);
        QVERIFY(m_network.issued.isEmpty());
        QCOMPARE(m_conversation->pendingApproval()->requestId, "q2");
    }

    void nothingWhileTheWindowIsActive()
    {
        // Set before the request is taken, since the notifier asks for the window's state through
        // its callback.
        m_windowActive = true;
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q1"), {"once", "deny"}));
        // A notification sent later would be for the second request: the first sent nothing.
        m_windowActive = false;
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q2"), {"once", "deny"}));
        QVERIFY(displayed.wait());
        QCOMPARE(m_service->shown.size(), 1);
        // Zero means a fresh notification: the second request does not refer back to one for q1.
        QCOMPARE(m_service->shown.first().replacesId, 0u);
    }

    void nothingSentWithoutAService()
    {
        // Undoes the registration made by init(), so that the client starts this test with nobody
        // owning the name.
        m_service->unregisterFromBus();
        QVERIFY(!DesktopNotification::serviceAvailable());
        QVERIFY(!m_notification->show(QStringLiteral("Approval needed"), QStringLiteral("x"), {}));
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q1"), {"once", "deny"}));
        // The question stays open without a notification and can still be answered on the card.
        QVERIFY(m_conversation->approvalPending());

        // A service that starts later shows the next request, and nothing is left of the
        // first one to take back.
        QVERIFY(m_service->registerOnBus());
        QSignalSpy displayed(m_notification.get(), &DesktopNotification::displayed);
        m_conversation->takeMissionApproval(missionApproval(QStringLiteral("q2"), {"once", "deny"}));
        QVERIFY(displayed.wait());
        QCOMPARE(m_service->shown.size(), 1);
        // Taking q2 replaces q1, which was never shown, so no close request may be sent for it.
        QVERIFY(m_service->closed.isEmpty());
    }
};

// Runs on a QCoreApplication, which needs no display but still provides the event loop that D-Bus
// and the network depend on.
QTEST_GUILESS_MAIN(TestApprovalNotice)
#include "tst_approvalnotice.moc"
