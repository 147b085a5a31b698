// The onboarding's three steps against a development Bridge: what the saved AppConfig
// holds, what is stored locally, and where "Add source" leads.
#include "connectioncontroller.h"
#include "framestate.h"
#include "onboarding.h"
#include "settingsrig.h"
#include "statusline.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;
using devbridge::Fault;
using testsupport::requestsTo;
using testsupport::waitUntil;

namespace {

// Runs the onboarding from first connection to final save against a real development Bridge,
// without a window. A test stores an AppConfig, starts an App, walks through the steps and then
// compares what the Bridge, the app's own copy and the local storage hold. Each test gets a new
// Bridge from init(), so no saved AppConfig leaks into the next. Connection and saving are
// asynchronous: step() reaching 1 tells that the onboarding has opened, and step() back at 0 that
// it has closed.
const QString kKey = QStringLiteral("onboarding-key");

// Text that is not valid JSON gives an empty object, so a typing error in a table row would pass
// as {}.
QJsonObject parsed(const char *json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

class TestOnboarding : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    // Shared by every App and helper rig. Those live inside single tests, so the manager outlives
    // them.
    QNetworkAccessManager m_network;

    // The parts of the app that the onboarding touches, wired together. The rig is a base class,
    // so its settings and bridge exist before the members that refer to them. Onboarding comes
    // last because it takes the connection and the frame declared above it.
    struct App : testsupport::SettingsRig {
        StatusLine status;
        ConnectionController connection;
        FrameState frame{true, {}, {}};
        Onboarding onboarding;

        App(QNetworkAccessManager &network, const Settings &initial)
            : SettingsRig(network, initial)
            , connection(network, bridge, settings, status)
            , onboarding(settings, connection, bridge, frame)
        {
            // This link opens the onboarding; without it the signal would go unheard and step()
            // would stay at 0.
            QObject::connect(&connection, &ConnectionController::onboardingNeeded, &onboarding, &Onboarding::start);
        }
    };

    // The Bridge holds this AppConfig; the app has connected and shows step 1.
    std::unique_ptr<App> connectedWith(const QJsonObject &appConfig)
    {
        // Has to happen before the app starts, because the connection loads the AppConfig and
        // decides from it whether onboarding is needed.
        putAppConfig(appConfig);
        auto app = std::make_unique<App>(m_network, testsupport::pointedAt(*m_bridge, kKey));
        app->connection.start();
        // A timeout gives null, which is why callers check the pointer before using it.
        if (!waitUntil([&] { return app->onboarding.step() == 1; }))
            return nullptr;
        return app;
    }
    // Writes through a rig of its own and blocks until the Bridge has answered, so the app under
    // test starts with untouched settings. It still counts as a request to /appconfig.
    void putAppConfig(const QJsonObject &config)
    {
        testsupport::SettingsRig rig(m_network, testsupport::pointedAt(*m_bridge, kKey));
        QVERIFY(QCoro::waitFor(rig.bridge.saveAppConfig(AppConfig(config))).ok());
    }
    // Asks the Bridge afresh instead of trusting the app's copy. A failed request gives an empty
    // object, which can't equal any of the saved configs expected here.
    QJsonObject bridgeAppConfig()
    {
        testsupport::SettingsRig rig(m_network, testsupport::pointedAt(*m_bridge, kKey));
        const auto config = QCoro::waitFor(rig.bridge.fetchAppConfig());
        return config.ok() ? config.value().toJson() : QJsonObject();
    }

private slots:
    void init()
    {
        m_bridge = std::make_unique<devbridge::DevBridge>(devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}});
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
    }

    void aFreshBridgeStartsTheOnboarding()
    {
        auto app = std::make_unique<App>(m_network, testsupport::pointedAt(*m_bridge, kKey));
        app->connection.start();
        QVERIFY(waitUntil([&] { return app->onboarding.step() == 1; }));
        QVERIFY(app->frame.onboardingShowing());
        QCOMPARE(app->onboarding.eyebrow(), "Welcome \u00B7 step 1 of 3");
        QCOMPARE(app->onboarding.useHeading(), "How will you use Kelvo?");
        // Showing step 1 must not write a mode to the Bridge before the user has ended the
        // onboarding.
        QVERIFY(!bridgeAppConfig().contains("mode"));
    }

    // Whatever the user leaves alone goes back as it came; only the names and the flag
    // are written.
    void endingSavesTheAppConfig_data()
    {
        QTest::addColumn<QJsonObject>("loaded");
        QTest::addColumn<QString>("mode"); // the button clicked, none when empty
        QTest::addColumn<bool>("addSource");
        QTest::addColumn<QJsonObject>("saved");

        // No mode is saved when none was clicked, even though the onboarding displays one as
        // preselected.
        QTest::newRow("skip, nothing chosen")
            << parsed(R"({"onboarded":false})") << "" << false
            << parsed(R"({"onboarded":true,"userName":"Dorrin","assistantName":"Kelvo"})");
        QTest::newRow("add source, nothing chosen")
            << parsed(R"({"onboarded":false})") << "" << true
            << parsed(R"({"onboarded":true,"userName":"Dorrin","assistantName":"Kelvo"})");
        // "yes" is not the boolean true, so the onboarding still opens, and the value is replaced
        // by true. The mode, the nested theme and the list come back unchanged.
        QTest::newRow("loaded mode and unknown members kept")
            << parsed(R"({"mode":"business","theme":{"hue":3},"specialists":["a"],"onboarded":"yes"})") << "" << false
            << parsed(R"({"mode":"business","theme":{"hue":3},"specialists":["a"],"onboarded":true,)"
                      R"("userName":"Dorrin","assistantName":"Kelvo"})");
        // A config without the flag is treated like one where it is false.
        QTest::newRow("personal clicked")
            << parsed(R"({})") << "personal" << true
            << parsed(R"({"mode":"personal","onboarded":true,"userName":"Dorrin","assistantName":"Kelvo"})");
        QTest::newRow("business over personal")
            << parsed(R"({"mode":"personal","onboarded":false})") << "business" << false
            << parsed(R"({"mode":"business","onboarded":true,"userName":"Dorrin","assistantName":"Kelvo"})");
    }
    void endingSavesTheAppConfig()
    {
        QFETCH(QJsonObject, loaded);
        QFETCH(QString, mode);
        QFETCH(bool, addSource);
        QFETCH(QJsonObject, saved);

        auto app = connectedWith(loaded);
        QVERIFY(app);
        if (!mode.isEmpty())
            app->onboarding.chooseMode(mode);
        app->onboarding.next();
        app->onboarding.next();
        QCOMPARE(app->onboarding.step(), 3);
        addSource ? app->onboarding.addSource() : app->onboarding.skip();
        // The save is still running at this point; the onboarding closes only after it has ended.
        QVERIFY(app->onboarding.finishing());
        QVERIFY(waitUntil([&] { return app->onboarding.step() == 0; }));

        QCOMPARE(bridgeAppConfig(), saved);
        // The app's own copy must match as well, so that it does not go on working with the config
        // it loaded at the start.
        QCOMPARE(app->connection.appConfig()->toJson(), saved);
        QVERIFY(!app->frame.onboardingShowing());
        // Both endings save the same config. They differ only in where the frame goes next: the
        // sources view with its add dialog, or no view at all.
        QCOMPARE(app->frame.openView(), addSource ? "sources" : "");
        QCOMPARE(app->frame.addSourceOpen(), addSource);
    }

    void stepsKeepWhatWasTypedAndStoreItAtTheEnd()
    {
        auto app = connectedWith(parsed(R"({"onboarded":false,"company":"Old Co"})"));
        QVERIFY(app);
        Onboarding &onboarding = app->onboarding;
        // The loaded config has no mode, and "personal" is what the step shows in that case.
        QCOMPARE(onboarding.mode(), "personal");
        onboarding.chooseMode("business");
        onboarding.next();
        QCOMPARE(onboarding.company(), "Old Co");
        onboarding.setCompany("Tessel Management");
        // The names go straight into the settings and the heading follows them, while mode and
        // company are kept by the onboarding until the end.
        app->settings.setUserName("Ada");
        app->settings.setAssistantName("Nova");
        // Going back and forth must not reload the fields: the clicked mode and the typed company
        // are checked again on the way.
        onboarding.back();
        QCOMPARE(onboarding.step(), 1);
        QCOMPARE(onboarding.mode(), "business");
        QCOMPARE(onboarding.useHeading(), "How will you use Nova?");
        onboarding.next();
        QCOMPARE(onboarding.company(), "Tessel Management");
        onboarding.next();
        QVERIFY(onboarding.sourceText().endsWith("You can also do this later via <b>Sources</b>."));
        // Nothing is written before the last step ends.
        QVERIFY(!app->storage.value("kelvo.settings.v1"));
        QCOMPARE(requestsTo(*m_bridge, "/appconfig"), 2); // the put of the fixture and the load

        onboarding.skip();
        QVERIFY(waitUntil([&] { return onboarding.step() == 0; }));
        QCOMPARE(bridgeAppConfig(), parsed(R"({"onboarded":true,"company":"Tessel Management","mode":"business",)"
                                           R"("userName":"Ada","assistantName":"Nova"})"));
        // If nothing was stored, this becomes an empty object and the comparisons below fail with
        // a readable difference.
        const QJsonObject stored =
            QJsonDocument::fromJson(app->storage.value("kelvo.settings.v1").value_or(QString()).toUtf8()).object();
        QCOMPARE(stored.value("userName"), QJsonValue("Ada"));
        QCOMPARE(stored.value("assistantName"), QJsonValue("Nova"));
        // The Bridge key is kept in the secrets, apart from the settings stored above.
        QCOMPARE(app->secrets.key, std::optional<QString>(kKey));
    }

    void theNextStartShowsNoOnboarding()
    {
        auto first = connectedWith(parsed(R"({"onboarded":false})"));
        QVERIFY(first);
        first->onboarding.next();
        first->onboarding.next();
        first->onboarding.skip();
        QVERIFY(waitUntil([&] { return first->onboarding.step() == 0; }));

        App second(m_network, testsupport::pointedAt(*m_bridge, kKey));
        // Attached before the start, so the signal can't slip by unseen.
        QSignalSpy needed(&second.connection, &ConnectionController::onboardingNeeded);
        second.connection.start();
        // Waiting for the loaded config gives the check below its meaning: a count of 0 would also
        // hold while the app is still connecting.
        QVERIFY(waitUntil([&] { return second.connection.appConfig().has_value(); }));
        QCOMPARE(needed.size(), 0);
        QCOMPARE(second.onboarding.step(), 0);
    }

    void aFailedSaveStillClosesAndTheNextCycleOpensAgain()
    {
        auto app = connectedWith(parsed(R"({"onboarded":false})"));
        QVERIFY(app);
        // Set only after connectedWith(), whose own PUT would otherwise fail. The fault covers PUT
        // alone, so loading the config keeps working.
        m_bridge->setFault("PUT", "/appconfig", Fault{503, 0, {}});
        app->onboarding.next();
        app->onboarding.next();
        app->onboarding.addSource();
        QVERIFY(waitUntil([&] { return app->onboarding.step() == 0; }));
        // The user still gets to the add dialog although the save was refused.
        QVERIFY(app->frame.addSourceOpen());
        m_bridge->clearFaults();

        // A new cycle (another address) finds the Bridge still not onboarded.
        app->settings.setBridgeUrl(m_bridge->baseUrl() + "/");
        // Together with the line before, this changes the address and sets it back, which starts a
        // new connection cycle against the same Bridge.
        app->settings.setBridgeUrl(m_bridge->baseUrl());
        QVERIFY(waitUntil([&] { return app->onboarding.step() == 1; }));
    }

    void aSecondCycleWhileShowingKeepsTheSteps()
    {
        auto app = connectedWith(parsed(R"({"onboarded":false})"));
        QVERIFY(app);
        app->onboarding.next();
        app->onboarding.setCompany("Typed");
        // The first signal was emitted before this spy existed, so a count of 1 means that the new
        // cycle has asked for the onboarding again.
        QSignalSpy needed(&app->connection, &ConnectionController::onboardingNeeded);
        app->settings.setBridgeUrl(m_bridge->baseUrl() + "/");
        app->settings.setBridgeUrl(m_bridge->baseUrl());
        QVERIFY(waitUntil([&] { return needed.size() == 1; }));
        // Onboarding::start runs again on that signal, but while the steps are showing it must
        // neither return to step 1 nor clear the typed company.
        QCOMPARE(app->onboarding.step(), 2);
        QCOMPARE(app->onboarding.company(), "Typed");
    }
};

QTEST_GUILESS_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
