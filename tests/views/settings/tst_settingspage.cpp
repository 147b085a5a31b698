// The settings page's controller against a development Bridge: when the rules load, what
// removing one does, and when the record reaches storage.
#include "dialoghost.h"
#include "framestate.h"
#include "settingspage.h"
#include "settingsrig.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using devbridge::Fault;
using testsupport::requestsTo;
using testsupport::waitUntil;

namespace {

const QString kKey = QStringLiteral("settings-key");
const QStringList kDemoRules{"git status", "ls *", "cat *.md", "grep -rn *", "psql -c SELECT *",
                             "python3 scripts/revenue_report.py *"};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    QNetworkAccessManager m_network;

    struct App : testsupport::SettingsRig {
        FrameState frame{true, {}, {}};
        DialogHost dialogs;
        SettingsPage page;

        App(QNetworkAccessManager &network, const Settings &initial)
            : SettingsRig(network, initial)
            , page(settings, bridge, frame, dialogs)
        {
        }
        [[nodiscard]] QJsonObject stored() const
        {
            return QJsonDocument::fromJson(storage.value(QStringLiteral("kelvo.settings.v1")).value_or(QString()).toUtf8())
                .object();
        }
    };

    std::unique_ptr<App> makeApp(const QString &key = kKey)
    {
        return std::make_unique<App>(m_network, testsupport::pointedAt(*m_bridge, key));
    }
    int ruleLoads() const { return requestsTo(*m_bridge, QStringLiteral("/rules")); }

private slots:
    void init()
    {
        m_bridge = std::make_unique<devbridge::DevBridge>(devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}});
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
    }

    void rulesLoadOnlyWhilePermissionsShow()
    {
        auto app = makeApp();
        SettingsPage &page = app->page;
        app->page.setOpen(true); // on ACCOUNT
        page.selectSection("voice");
        QCOMPARE(ruleLoads(), 0);

        page.selectSection("permissions");
        QVERIFY(waitUntil([&] { return page.rules() == kDemoRules; }));
        QCOMPARE(ruleLoads(), 1);

        // Closing and opening again on PERMISSIONS loads again; the section survived.
        page.setOpen(false);
        page.setOpen(true);
        QCOMPARE(page.section(), "permissions");
        QVERIFY(waitUntil([&] { return ruleLoads() == 2; }));

        // A key change while the section shows loads with the new key; a rejected key
        // leaves an empty list, without a notice.
        app->settings.setApiKey("wrong");
        QVERIFY(waitUntil([&] { return page.rules().isEmpty(); }));
        QCOMPARE(ruleLoads(), 3);
        QVERIFY(app->frame.notice().isEmpty());

        // Without a key nothing is asked: the next request is the one with a key again.
        app->settings.setApiKey(QString());
        page.selectSection("permissions");
        app->settings.setApiKey(kKey);
        QVERIFY(waitUntil([&] { return page.rules() == kDemoRules; }));
        QCOMPARE(ruleLoads(), 4);
    }

    void anOlderRuleLoadDoesNotOverwriteANewerOne()
    {
        auto app = makeApp();
        QSignalSpy replies(&m_network, &QNetworkAccessManager::finished);
        m_bridge->setFault("GET", "/rules", Fault{200, 300, R"({"rules":["stale"]})"});
        app->page.setOpen(true);
        app->page.selectSection("permissions");
        QVERIFY(waitUntil([&] { return ruleLoads() == 1; }));
        m_bridge->clearFaults();
        app->page.selectSection("permissions");
        QVERIFY(waitUntil([&] { return replies.size() == 2; }));
        QCOMPARE(app->page.rules(), kDemoRules);
    }

    void removingRules()
    {
        m_bridge->setFault("GET", "/rules", Fault{200, 0, R"({"rules":["ls *","git status"]})"});
        auto app = makeApp();
        SettingsPage &page = app->page;
        QSignalSpy notices(&app->frame, &FrameState::noticeChanged);
        page.setOpen(true);
        page.selectSection("permissions");
        QVERIFY(waitUntil([&] { return page.rules().size() == 2; }));
        m_bridge->clearFaults();

        // The question, answered no: nothing is sent.
        page.removeRule("ls *");
        QVERIFY(app->dialogs.shown());
        QCOMPARE(app->dialogs.title(), "Remove this always-allow rule?");
        QCOMPARE(app->dialogs.body(), "ls *");
        QCOMPARE(app->dialogs.confirmLabel(), "Remove");
        QVERIFY(app->dialogs.danger());
        app->dialogs.cancel();

        // A refused removal keeps the chip and says why.
        m_bridge->setFault("POST", "/rules/remove", Fault{500, 0, {}});
        page.removeRule("ls *");
        app->dialogs.accept();
        QVERIFY(waitUntil([&] { return notices.size() == 1; }));
        QCOMPARE(app->frame.notice(), "remove failed (500)");
        QCOMPARE(requestsTo(*m_bridge, "/rules/remove"), 1); // the cancelled one sent nothing
        QCOMPARE(page.rules(), (QStringList{"ls *", "git status"}));
        m_bridge->clearFaults();

        // Accepted: the chip goes at once, without loading the list again.
        const int loads = ruleLoads();
        QSignalSpy rulesChanged(&page, &SettingsPage::rulesChanged);
        page.removeRule("ls *");
        app->dialogs.accept();
        QVERIFY(waitUntil([&] { return notices.size() == 2; }));
        QCOMPARE(app->frame.notice(), "rule removed \u2014 restart the Core to apply");
        QCOMPARE(page.rules(), QStringList{"git status"});
        QCOMPARE(rulesChanged.size(), 1);

        // The last one leaves the empty list straight away.
        page.removeRule("git status");
        app->dialogs.accept();
        QVERIFY(waitUntil([&] { return notices.size() == 3; }));
        QVERIFY(page.rules().isEmpty());
        QCOMPARE(ruleLoads(), loads);
        QCOMPARE(m_bridge->requests().last().body, QByteArray(R"({"pattern":"git status"})"));
    }

    void switchesAndMicrophoneAreStoredAtOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");

        QTest::newRow("wake word off") << "wake" << "wakeWord" << QJsonValue(false);
        QTest::newRow("replies off") << "replies" << "voiceReplies" << QJsonValue(false);
        QTest::newRow("a microphone") << "usb" << "micId" << QJsonValue("usb");
        QTest::newRow("system default") << "" << "micId" << QJsonValue("");
    }
    void switchesAndMicrophoneAreStoredAtOnce()
    {
        QFETCH(QString, action);
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);

        Settings initial = testsupport::pointedAt(*m_bridge, kKey);
        initial.micId = "vmic";
        App app(m_network, initial);
        // A key typed a moment ago is in use but not yet stored...
        app.settings.setApiKey("typed-key");
        QVERIFY(!app.storage.value("kelvo.settings.v1"));
        QVERIFY(!app.secrets.key);

        QSignalSpy changes(&app.settings, &SettingsController::changed);
        if (action == "wake")
            app.page.setWakeWord(false);
        else if (action == "replies")
            app.page.setVoiceReplies(false);
        else
            app.page.chooseMicrophone(action);

        QCOMPARE(app.stored().value(member), value);
        // ...and goes with the next save of the record.
        QCOMPARE(app.secrets.key, std::optional<QString>("typed-key"));
        // The edit and the save are both announced, so the wake stream and the refresh follow.
        QCOMPARE(changes.size(), 2);
    }

    void textsFollowTheRecord()
    {
        auto app = makeApp();
        QSignalSpy texts(&app->page, &SettingsPage::textsChanged);
        QCOMPARE(app->page.permissionsLine(), "What Kelvo and the specialists may do without asking.");
        QCOMPARE(app->page.wakeTitle(), "Wake word \u2014 \u201CHey Kelvo\u201D");
        app->settings.setAssistantName("Nova");
        QCOMPARE(texts.size(), 1);
        QCOMPARE(app->page.permissionsLine(), "What Nova and the specialists may do without asking.");
        QCOMPARE(app->page.wakeTitle(), "Wake word \u2014 \u201CHey Nova\u201D");
        app->settings.setBridgeUrl("https://bridge.example.net");
        QCOMPARE(texts.size(), 2);
        QVERIFY(app->page.wakeText().contains("bridge.example.net"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
