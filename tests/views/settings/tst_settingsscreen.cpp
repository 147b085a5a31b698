// The settings page and the onboarding sheet from their real QML over real controllers,
// against a development Bridge and the sound server that scripts/test starts.
#include "connectioncontroller.h"
#include "dialoghost.h"
#include "finditem.h"
#include "framestate.h"
#include "onboarding.h"
#include "settingspage.h"
#include "settingsrig.h"
#include "statusline.h"
#include "statuspills.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Synthetic clicks and key presses go into a live QML scene, and the checks then read the
// controllers, the stored settings, the secret store and the requests the Bridge received. Before
// a test, init starts a new Bridge and builds a new App around it; the test sets faults if it
// needs them and calls load, which hands the App's controllers to the scene as raw pointers.
// Because of those pointers, cleanup destroys the view before the App. QML warnings gathered along
// the way fail the test at the end, even when its own checks passed.
Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_SettingsPlugin)

using namespace kelvo;
using devbridge::Fault;
using testsupport::findItem;
using testsupport::waitUntil;

namespace {

const QString kKey = QStringLiteral("screen-key");

// The values of the microphone drop-down's options.
QStringList optionValues(const QVariantList &options)
{
    // Order is kept, so an index into this list is also the index of the option. An option without
    // a value would come out as an empty string.
    QStringList values;
    for (const QVariant &o : options)
        values << o.toMap().value("value").toString();
    return values;
}

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    // Declared before m_app, so it outlives the controllers that were given a reference to it.
    QNetworkAccessManager m_network;

    // Members are built in the order they are declared, after the rig: connection takes status,
    // page takes frame and dialogs, and onboarding takes connection. Moving one above something it
    // is given would hand over an object that does not exist yet.
    struct App : testsupport::SettingsRig {
        StatusLine status;
        ConnectionController connection;
        FrameState frame{true, {}, {}};
        DialogHost dialogs;
        StatusPills pills;
        SettingsPage page;
        Onboarding onboarding;

        App(QNetworkAccessManager &network, const Settings &initial)
            : SettingsRig(network, initial)
            , connection(network, bridge, settings, status)
            , page(settings, bridge, frame, dialogs)
            , onboarding(settings, connection, bridge, frame)
        {
            pills.attach(settings, connection);
            // This is how connection.start() alone can bring a test to step 1 of the sheet.
            QObject::connect(&connection, &ConnectionController::onboardingNeeded, &onboarding, &Onboarding::start);
        }
        [[nodiscard]] QJsonObject stored() const
        {
            // Before the first save there is no stored text; the empty string then parses to an
            // empty object, and a member looked up in it is undefined, which equals none of the
            // expected values.
            return QJsonDocument::fromJson(storage.value("kelvo.settings.v1").value_or(QString()).toUtf8()).object();
        }
    };

    std::unique_ptr<App> m_app;
    std::unique_ptr<QQuickView> m_view;
    QStringList m_warnings;

    // From the window's content item: the open drop-down's list lives in its overlay.
    QQuickItem *item(const QString &name) const { return findItem(m_view->contentItem(), name); }
    QString textOf(const QString &name) const
    {
        QQuickItem *i = item(name);
        // A missing item turns into a text that names it, so a failed comparison shows what was
        // not found and no null pointer is read.
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    bool shown(const QString &name) const
    {
        QQuickItem *i = item(name);
        // False covers both an item that does not exist and one that is hidden.
        return i && testsupport::shownOnScreen(i);
    }
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        // A failed check leaves only this helper: the test is marked as failed, but the caller
        // carries on with its next line.
        QVERIFY2(i, qPrintable(name));
        QVERIFY2(shown(name), qPrintable(name + " is hidden"));
        // The click needs window coordinates, so the item's centre is mapped: an unscaled 100 by
        // 40 item at scene position (10, 20) is clicked at (60, 40).
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    void typeInto(const QString &name, const QString &text)
    {
        click(name);
        // Keys are sent to the window, which passes them to the focused item, so typing has to
        // wait for the focus.
        QTRY_VERIFY(item(name)->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(m_view.get(), c.toLatin1());
    }

    // A failed check in here returns to the test and does not end it, which is why callers ask
    // currentTestFailed() before they touch the scene.
    void load(const QString &file)
    {
        m_view = std::make_unique<QQuickView>();
        // Connected before setSource, so errors raised while the file loads are collected too.
        connect(m_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const auto &w : list)
                m_warnings << w.toString();
        });
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QVariantMap properties{{"settings", QVariant::fromValue(&m_app->settings)}};
        if (file == QLatin1String("OnboardingSheet.qml")) {
            properties.insert("onboarding", QVariant::fromValue(&m_app->onboarding));
        } else {
            properties.insert("page", QVariant::fromValue(&m_app->page));
            properties.insert("connection", QVariant::fromValue(&m_app->connection));
            properties.insert("frame", QVariant::fromValue(&m_app->frame));
        }
        // Initial properties are applied while the root object is being created, so they must be
        // in place before setSource.
        m_view->setInitialProperties(properties);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 820);
        m_view->setSource(QUrl("qrc:/qt/qml/Kelvo/Views/Settings/" + file));
        // The root object is null when the file did not load; the collected warnings then say why.
        QVERIFY2(m_view->rootObject(), qPrintable(m_warnings.join(u'\n')));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

private slots:
    void init()
    {
        m_warnings.clear();
        m_bridge = std::make_unique<devbridge::DevBridge>(devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}});
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
        m_app = std::make_unique<App>(m_network, testsupport::pointedAt(*m_bridge, kKey));
    }
    void cleanup()
    {
        m_view.reset();
        m_app.reset();
        // Checked after both are gone, so a warning raised during teardown counts as well.
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
    }

    void sectionsAndClose()
    {
        load("SettingsView.qml");
        if (QTest::currentTestFailed())
            return;
        // The frame holds which view is open; the close button at the end has to empty that same
        // value.
        m_app->frame.toggleView("settings");
        QCOMPARE(textOf("sectionTitle"), "ACCOUNT");
        QCOMPARE(textOf("sectionLine"), "Profile and connection to the Core.");
        click("section:voiceArea");
        QCOMPARE(m_app->page.section(), "voice");
        QCOMPARE(textOf("sectionTitle"), "VOICE & AUDIO");
        click("section:permissionsArea");
        QCOMPARE(textOf("sectionTitle"), "PERMISSIONS");
        QCOMPARE(textOf("sectionLine"), "What Kelvo and the specialists may do without asking.");
        QCOMPARE(textOf("tier:outboundState"), "OFF");
        QCOMPARE(textOf("tier:coreState"), "ON");
        click("settingsCloseArea");
        QVERIFY(m_app->frame.openView().isEmpty());
    }

    void accountFieldsWriteThroughAndSaveOnTheButton()
    {
        load("SettingsView.qml");
        if (QTest::currentTestFailed())
            return;
        m_app->connection.start();
        QTRY_VERIFY(m_app->connection.connected());
        QCOMPARE(textOf("connectionDetail"), m_app->connection.detail());

        // The typed key is in use at once (the Bridge now refuses it), but not stored.
        typeInto("apiKeyField", "X");
        QCOMPARE(m_app->settings.apiKey(), kKey + "X");
        // The new attempt to connect runs over the network, so the refusal is waited for.
        QTRY_COMPARE(textOf("connectionDetail"), "HTTP 401");
        QVERIFY(!m_app->secrets.key);
        typeInto("userNameField", "a");
        QCOMPARE(m_app->settings.userName(), "Dorrina");
        QVERIFY(!m_app->storage.value("kelvo.settings.v1"));

        // One click stores both edits, in different places: the key goes to the secrets, the name
        // into the settings record.
        click("saveAndConnectArea");
        QCOMPARE(m_app->secrets.key, std::optional<QString>(kKey + "X"));
        QCOMPARE(m_app->stored().value("userName"), QJsonValue("Dorrina"));
    }

    void rulesShowAndGo()
    {
        // This fault stays set for the whole test, so another load would bring both rules back.
        // The count falling from 2 to 1 to 0 therefore comes from the page editing its own list.
        m_bridge->setFault("GET", "/rules", Fault{200, 0, R"({"rules":["ls *","git status"]})"});
        load("SettingsView.qml");
        if (QTest::currentTestFailed())
            return;
        m_app->frame.toggleView("settings");
        // Rules load while the page is open on permissions. Opening it on the account section
        // first and clicking afterwards gives exactly one load, which the last check counts.
        m_app->page.setOpen(true);
        click("section:permissionsArea");
        QTRY_COMPARE(textOf("rulePattern:1"), "git status");
        QCOMPARE(textOf("rulesCount"), "2");
        QVERIFY(!shown("rulesEmpty"));

        click("ruleRemove:0");
        QVERIFY(m_app->dialogs.shown());
        QCOMPARE(m_app->dialogs.body(), "ls *");
        // The scene is not given the dialog host, so the question is answered on the controller.
        m_app->dialogs.accept();
        QTRY_COMPARE(textOf("rulesCount"), "1");
        // Removing row 0 moves "git status" up from row 1, so the second removal clicks row 0
        // again.
        QCOMPARE(textOf("rulePattern:0"), "git status");

        click("ruleRemove:0");
        m_app->dialogs.accept();
        QTRY_VERIFY(shown("rulesEmpty"));
        QCOMPARE(textOf("rulesEmpty"),
                 "No standing rules yet \u2014 answer \u201CAlways\u201D on an approval and it appears here.");
        QCOMPARE(textOf("rulesCount"), "0");
        QCOMPARE(testsupport::requestsTo(*m_bridge, "/rules"), 1);
    }

    void voiceSwitchesTakeEffectAndAreStored()
    {
        load("SettingsView.qml");
        if (QTest::currentTestFailed())
            return;
        m_app->connection.start();
        QTRY_VERIFY(m_app->pills.wakeShown());
        m_app->page.selectSection("voice");
        QCOMPARE(textOf("wakeWordRowTitle"), "Wake word \u2014 \u201CHey Kelvo\u201D");
        QCOMPARE(textOf("wakeWordRowText"),
                 "Always listening, fully on this computer. Audio never leaves your machine.");

        click("wakeWordRowSwitchArea");
        QVERIFY(!m_app->settings.wakeWord());
        QCOMPARE(m_app->stored().value("wakeWord"), QJsonValue(false));
        QCOMPARE(textOf("wakeWordRowState"), "OFF");
        // Checked without waiting: the pill has to change within the click itself.
        QVERIFY(!m_app->pills.wakeShown()); // the wake pill follows at once

        click("voiceRepliesRowSwitchArea");
        QVERIFY(!m_app->settings.voiceReplies());
        QCOMPARE(m_app->stored().value("voiceReplies"), QJsonValue(false));
        QCOMPARE(textOf("voiceRepliesRowState"), "OFF");
        click("voiceRepliesRowSwitchArea");
        QVERIFY(m_app->settings.voiceReplies());

        // Push to talk is fixed: its switch does nothing.
        const QString before = m_app->storage.value("kelvo.settings.v1").value_or(QString());
        click("pushToTalkSwitchArea");
        QCOMPARE(textOf("pushToTalkState"), "ON");
        // The whole stored text is compared, so a change to any field of the record would show.
        QCOMPARE(m_app->storage.value("kelvo.settings.v1").value_or(QString()), before);
    }

    void microphoneDropDownListsTheVirtualMicrophone()
    {
        load("SettingsView.qml");
        if (QTest::currentTestFailed())
            return;
        m_app->page.selectSection("voice");
        m_app->page.setOpen(true);
        // Read straight after opening, without a wait, so the devices must already be listed by
        // then.
        const QStringList values = optionValues(m_app->page.microphoneOptions());
        QVERIFY2(values.contains("vmic"), qPrintable(values.join(", ")));
        // The entry with the empty value, in first place, stands for the system default; a device
        // called "default" beside it would offer the same choice twice.
        QVERIFY(!values.contains("default"));
        QCOMPARE(values.first(), QString());
        const QString first = m_app->page.microphoneOptions().first().toMap().value("text").toString();
        QCOMPARE(first, QStringLiteral("System default \u00B7 %1 available").arg(m_app->page.devices().microphones().size()));

        // Choose the virtual microphone from the open list, then the system default again.
        const int vmic = int(values.indexOf("vmic"));
        // The position is looked up because it depends on which devices the machine has.
        click("microphoneBox");
        // The option's item is waited for, since the list has to open before it can be clicked.
        QTRY_VERIFY(item("microphoneBoxOption:" + QString::number(vmic)));
        click("microphoneBoxOption:" + QString::number(vmic));
        QCOMPARE(m_app->settings.micId(), "vmic");
        QCOMPARE(m_app->stored().value("micId"), QJsonValue("vmic"));
        QCOMPARE(item("microphoneBox")->property("currentIndex").toInt(), vmic);

        click("microphoneBox");
        QTRY_VERIFY(item("microphoneBoxOption:0"));
        click("microphoneBoxOption:0");
        QCOMPARE(m_app->settings.micId(), QString());
        // An empty string is stored, not a missing member: a missing one would be undefined and
        // fail this comparison.
        QCOMPARE(m_app->stored().value("micId"), QJsonValue(""));
        QVERIFY(!item("speakerBox")->isEnabled());
    }

    void onboardingThroughItsSteps()
    {
        load("OnboardingSheet.qml");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_view->rootObject()->isVisible());
        m_app->connection.start();
        // Step 0 means the sheet is closed; the Bridge's answer moves it to 1 through
        // onboardingNeeded.
        QTRY_COMPARE(m_app->onboarding.step(), 1);
        QVERIFY(m_view->rootObject()->isVisible());
        QCOMPARE(textOf("onboardingEyebrow"), "Welcome \u00B7 step 1 of 3");
        QCOMPARE(textOf("onboardingHeading"), "How will you use Kelvo?");
        QVERIFY(item("modePersonal")->property("chosen").toBool());

        // A click beside the sheet does nothing.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(m_app->onboarding.step(), 1);

        click("modeBusinessArea");
        QVERIFY(item("modeBusiness")->property("chosen").toBool());
        QVERIFY(!item("modePersonal")->property("chosen").toBool());
        click("onboardingContinueArea");
        QCOMPARE(textOf("onboardingHeading"), "What is your name?");
        QCOMPARE(textOf("onboardingCompany"), "Plumora Labs");
        // The edited name has to show up in the text of the last step, before anything is saved.
        typeInto("onboardingAssistantName", "a");
        QCOMPARE(m_app->settings.assistantName(), "Kelvoa");
        click("onboardingContinueArea");
        QCOMPARE(textOf("onboardingEyebrow"), "Welcome \u00B7 step 3 of 3");
        QVERIFY(textOf("onboardingSourceText").contains("Kelvoa sets up secure read-only access itself."));
        QVERIFY(shown("onboardingSkip") && shown("onboardingBack") && !shown("onboardingContinue"));

        click("onboardingAddSourceArea");
        QTRY_COMPARE(m_app->onboarding.step(), 0);
        QVERIFY(!m_view->rootObject()->isVisible());
        QCOMPARE(m_app->frame.openView(), "sources");
        QVERIFY(m_app->frame.addSourceOpen());
        // The answers end up in two places: the mode and the onboarded flag in the app config, the
        // assistant's name in the stored settings record.
        QCOMPARE(m_app->connection.appConfig()->toJson().value("mode"), QJsonValue("business"));
        QCOMPARE(m_app->connection.appConfig()->onboarded(), true);
        QCOMPARE(m_app->stored().value("assistantName"), QJsonValue("Kelvoa"));
    }
};

// The scene needs a window and input events, so the main function creates a GUI application.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settingsscreen.moc"
