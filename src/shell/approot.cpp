#include "approot.h"

#include "approvalnotifier.h"
#include "assistantstatus.h"
#include "boardmodel.h"
#include "bridgeclient.h"
#include "connectioncontroller.h"
#include "conversationcontroller.h"
#include "desktopnotification.h"
#include "dialoghost.h"
#include "endpointrecorder.h"
#include "formatdatetime.h"
#include "framestate.h"
#include "handsfreeturn.h"
#include "inboxview.h"
#include "keyfigures.h"
#include "keyvaluestore.h"
#include "knowledgecontroller.h"
#include "levelmeter.h"
#include "audio/microphonecapture.h"
#include "missionengine.h"
#include "missionstore.h"
#include "monotonicclock.h"
#include "onboarding.h"
#include "pushtotalk.h"
#include "roster.h"
#include "runstream.h"
#include "secretstore.h"
#include "settingscontroller.h"
#include "settingsstore.h"
#include "settingspage.h"
#include "snapshotrefresher.h"
#include "sourcesview.h"
#include "focusdesk.h"
#include "speechqueue.h"
#include "statusline.h"
#include "statuspills.h"
#include "teamcanvas.h"
#include "audio/wakemicrophone.h"
#include "wakewordcontroller.h"
#include "windowkeys.h"
#include "workcontroller.h"
#include "worldview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>
#include <qcoro/qcorotask.h>

#include <malloc.h>
#include <stdexcept>

namespace kelvo {

AppRoot::AppRoot(AppDescription description)
    : m_description(std::move(description))
{
    // Large blocks (images, textures of the software renderer, a view's buffers) go back to
    // the system as soon as they are freed, instead of raising the threshold until they
    // stay in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Fixing that threshold also fixes the trim threshold at 128 KB, and the render
    // thread's heap then hands the software renderer's per-frame buffers back to the
    // system after every frame and faults them in again for the next one: about a third
    // of the idle window's processor time. Free space is trimmed past 32 MB instead;
    // closing a view still trims the heap completely.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    // The scene graph's texture atlas would be sized from the window (2048 x 1024, 8 MB);
    // the icons and small images it holds fit in far less.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
}

void AppRoot::trimAfterClosing(QQuickWindow &window)
{
    // Once a view or a specialist's windows have closed and the next frame has let go of
    // their nodes, the heap gives back the pages they left free. The script heap is
    // collected first: its wrappers of the closed view's objects hold the view's compiled
    // components, which the cache can only drop once nothing refers to them.
    QObject::connect(m_frame.get(), &FrameState::coverChanged, &window,
                     [this, &window, wasInFront = m_frame->worldInFront()]() mutable {
        const bool inFront = m_frame->worldInFront();
        const bool closed = inFront && !wasInFront;
        wasInFront = inFront;
        if (!closed)
            return;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
            m_engine.collectGarbage();
            m_engine.trimComponentCache();
            malloc_trim(0);
        },
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    });
}

// The engine goes first so that no binding outlives the objects it reads. Then the
// requests still in flight end while everything that awaits them still exists: a reply
// left to the network manager, which goes last, would resume its reader (a running
// mission's step) into objects already gone. What an ended request starts is ended too.
AppRoot::~AppRoot()
{
    const auto roots = m_engine.rootObjects();
    for (QObject *root : roots)
        delete root;
    for (int round = 0; round < 16; ++round) {
        QList<QPointer<QNetworkReply>> replies;
        for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
            replies.append(reply);
        if (replies.isEmpty())
            break;
        // Ending one may end another: each is deleted only while it still exists.
        for (const QPointer<QNetworkReply> &reply : std::as_const(replies))
            delete reply.get();
    }
}

QQuickWindow *AppRoot::window() const
{
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

void AppRoot::startConversation()
{
    m_runs = std::make_unique<RunStream>(m_network, [this] { return m_settings->record(); });
    m_assistant = std::make_unique<AssistantStatus>();
    m_meter = std::make_unique<LevelMeter>();
    m_speech = std::make_unique<SpeechQueue>(
        *m_assistant, *m_status, *m_meter, [this] { return m_settings->record().voiceReplies; },
        [this](QString text) { return m_bridge->synthesizeSpeech(std::move(text)); });
    m_conversation = std::make_unique<ConversationController>(ConversationController::Services{
        *m_runs, *m_speech, *m_assistant, *m_status, [this] { m_refresher->refreshSnapshot(false); }});

    m_conversation->setAssistantName(m_settings->assistantName());
    QObject::connect(m_settings.get(), &SettingsController::recordChanged, m_conversation.get(),
                     [this] { m_conversation->setAssistantName(m_settings->assistantName()); });
    QObject::connect(m_connection.get(), &ConnectionController::statusChanged, m_conversation.get(),
                     [this] { m_conversation->setConnected(m_connection->connected()); });
    QObject::connect(m_connection.get(), &ConnectionController::probeFinished, m_assistant.get(),
                     [this](bool ok) { m_assistant->setState(ok ? AssistantState::Idle : AssistantState::Offline); });
}

// Push-to-talk on the microphone button and Space; the hands-free turn that the wake-word
// stream starts with runHandsFreeTurn().
void AppRoot::startVoiceCapture()
{
    const Transcriber transcribe = [this](QByteArray audio, QString mediaType) {
        return m_bridge->transcribe(std::move(audio), std::move(mediaType));
    };
    const auto micId = [this] { return m_settings->micId(); };
    m_pushToTalk = std::make_unique<PushToTalk>(PushToTalk::Services{
        *m_conversation, *m_speech, *m_assistant, *m_status, *m_meter, MicrophoneCapture::factory(), transcribe, micId, {}});
    QObject::connect(m_conversation.get(), &ConversationController::pushToTalkPressed, m_pushToTalk.get(), &PushToTalk::press);
    QObject::connect(m_conversation.get(), &ConversationController::pushToTalkReleased, m_pushToTalk.get(), &PushToTalk::release);
    m_endpointRecorder = std::make_unique<EndpointRecorder>(MicrophoneCapture::factory());
    m_handsFree = std::make_unique<HandsFreeTurn>(HandsFreeTurn::Services{
        *m_conversation, *m_speech, *m_assistant, *m_status, *m_meter, *m_endpointRecorder, transcribe, micId, {}});
}

void AppRoot::startFrame()
{
    m_frame = std::make_unique<FrameState>(
        m_settingsStore->readDetailedView(), [this](bool detailed) { m_settingsStore->writeDetailedView(detailed); },
        [this](const QString &id) { return m_roster->findSpecialist(id); });
    m_frame->attachConversation(*m_conversation);
    // The user-created specialists are fetched again whenever a view opens or closes.
    QObject::connect(m_frame.get(), &FrameState::openViewChanged, m_roster.get(), &Roster::openViewChanged);
    m_figures = std::make_unique<KeyFigures>();
    m_figures->attach(*m_refresher, *m_conversation);
    m_pills = std::make_unique<StatusPills>();
    m_pills->attach(*m_settings, *m_connection);
    m_dialogs = std::make_unique<DialogHost>();
}

// Both views keep their state for the whole run; the Sources view also holds the custom-
// source sheet that other views open through the frame.
void AppRoot::startSourcesAndInbox()
{
    m_sources = std::make_unique<SourcesView>(
        SourcesView::Services{*m_bridge, *m_settings, *m_refresher, *m_frame, m_dialogs.get()});
    m_inbox = std::make_unique<InboxView>(*m_refresher, *m_conversation, *m_frame);
}

// The focused specialist's windows and the team canvas.
void AppRoot::startSpecialists()
{
    m_focusDesk = std::make_unique<FocusDesk>(
        FocusDesk::Services{*m_frame, *m_roster, *m_refresher, *m_conversation, *m_bridge, *m_status});
    m_teamCanvas = std::make_unique<TeamCanvas>(
        TeamCanvas::Services{*m_frame, *m_roster, *m_refresher, *m_conversation, *m_bridge, m_dialogs.get()});
}

void AppRoot::startOperator()
{
    m_missions = std::make_unique<MissionStore>(*m_bridge);
    m_missionEngine = std::make_unique<MissionEngine>(*m_missions, *m_bridge, *m_runs,
                                                      [this] { return m_settings->record(); });
    // A mission's approval waits on the card without being spoken; its started tools
    // light up their specialists.
    m_missionEngine->setHandlers({
        [this](const ApprovalRequest &request) { m_conversation->takeMissionApproval(request); },
        [this](const QString &tool, const QString &phase) {
            if (phase == QLatin1String("started"))
                m_conversation->missionToolStarted(tool);
        },
    });
}

// The wake-word stream runs while the wake word is on and the client is connected; its
// microphone cancels the echo of what the speech queue plays. A wake starts a hands-free
// turn, which pauses the stream around itself.
void AppRoot::startWakeWord()
{
    m_wake = std::make_unique<WakeWordController>(WakeWordController::Services{
        [this] { return m_settings->record(); },
        WakeWordController::microphoneStarter(WakeMicrophone::factory(m_speech->playedAudio())),
        [this](double level) { m_meter->feedMic(level, monotonicMs()); },
        m_status.get()});
    m_wake->setWakeHandler([this](const QString &command) { m_handsFree->runHandsFreeTurn(command); });
    m_handsFree->setWakePause([this](bool paused) { m_wake->pause(paused); });
    QObject::connect(m_settings.get(), &SettingsController::changed, m_wake.get(),
                     [this](const Settings &before, const Settings &after) { m_wake->settingsChanged(before, after); });
    QObject::connect(m_connection.get(), &ConnectionController::statusChanged, m_wake.get(),
                     [this] { m_wake->setConnected(m_connection->connected()); });
    QObject::connect(m_wake.get(), &WakeWordController::wakeStatusChanged, m_pills.get(),
                     [this] { m_pills->setWakeStatus(m_wake->wakeStatus()); });
    m_wake->setConnected(m_connection->connected());
}

// The Work pane: it loads the runs and goals at each opening and follows the snapshot,
// the live approval and the assistant's name.
void AppRoot::startWork()
{
    m_work = std::make_unique<WorkController>(WorkController::Services{
        *m_bridge, *m_refresher, *m_frame, *m_dialogs, [this] { return !m_settings->record().apiKey.isEmpty(); },
        [this](const QString &prefill, int focusDelayMs) { m_conversation->openChat(prefill, focusDelayMs); }});
    m_work->setAssistantName(m_settings->assistantName());
    m_work->setApprovalPending(m_conversation->approvalPending());
    QObject::connect(m_settings.get(), &SettingsController::recordChanged, m_work.get(),
                     [this] { m_work->setAssistantName(m_settings->assistantName()); });
    QObject::connect(m_conversation.get(), &ConversationController::approvalChanged, m_work.get(),
                     [this] { m_work->setApprovalPending(m_conversation->approvalPending()); });
}

void AppRoot::startKnowledge()
{
    m_knowledge = std::make_unique<KnowledgeController>(
        KnowledgeController::Services{*m_bridge, *m_settings, *m_frame, *m_conversation, *m_dialogs});
}

// The settings page follows its opening and closing; the onboarding opens whenever a
// connection cycle finds the Bridge not recording it as done.
void AppRoot::startSettings()
{
    m_settingsPage = std::make_unique<SettingsPage>(*m_settings, *m_bridge, *m_frame, *m_dialogs);
    QObject::connect(m_frame.get(), &FrameState::openViewChanged, m_settingsPage.get(),
                     [this] { m_settingsPage->setOpen(m_frame->openView() == QLatin1String("settings")); });
    m_onboarding = std::make_unique<Onboarding>(*m_settings, *m_connection, *m_bridge, *m_frame);
    QObject::connect(m_connection.get(), &ConnectionController::onboardingNeeded, m_onboarding.get(), &Onboarding::start);
}

// The mission board: it follows the settings and the connection, asks through the dialog
// host, copies to the system clipboard and closes its view through the frame.
void AppRoot::startBoard()
{
    m_board = std::make_unique<BoardModel>(*m_missions, *m_missionEngine, BoardModel::Services{
        [this](QString title, QString body, QString confirmLabel) {
            return confirmDialog(m_dialogs.get(), std::move(title), {std::move(body), std::move(confirmLabel), true});
        },
        [](const QString &text) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (!clipboard)
                return false;
            clipboard->setText(text);
            // The clipboard reports no refusal; reading back is the only way to tell.
            return clipboard->text() == text;
        },
        [this] {
            if (m_frame->openView() == QLatin1String("operator"))
                m_frame->toggleView(QStringLiteral("operator"));
        },
        [](const QString &text) { return formatDateTime(text); },
    });
    m_board->setSettings(m_settings->record());
    m_board->setConnected(m_connection->connected());
    QObject::connect(m_settings.get(), &SettingsController::recordChanged, m_board.get(),
                     [this] { m_board->setSettings(m_settings->record()); });
    QObject::connect(m_connection.get(), &ConnectionController::statusChanged, m_board.get(),
                     [this] { m_board->setConnected(m_connection->connected()); });
}

void AppRoot::startNotifications(QQuickWindow &window)
{
    m_notification = std::make_unique<DesktopNotification>();
    const auto raise = [&window] {
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.requestActivate();
    };
    m_approvalNotifier = std::make_unique<ApprovalNotifier>(
        *m_conversation, *m_notification, ApprovalNotifier::Window{[&window] { return window.isActive(); }, raise});
}

void AppRoot::start()
{
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_storage = std::make_unique<KeyValueStore>(configDir + QStringLiteral("/storage.json"));
    m_secrets = std::make_unique<KeychainSecretStore>(m_description.identifier, dataDir + QStringLiteral("/api-key"));
    m_settingsStore = std::make_unique<SettingsStore>(*m_storage, *m_secrets);

    // Reading the key from the credential store takes a round trip over D-Bus; the window
    // needs its answer to know whether to ask for a key.
    const Settings loaded = QCoro::waitFor(m_settingsStore->loadSettings());
    m_settingsStore->writeDetailedView(m_settingsStore->readDetailedView());

    m_settings = std::make_unique<SettingsController>(*m_settingsStore, loaded);
    m_bridge = std::make_unique<BridgeClient>(m_network, [this] { return m_settings->record(); });
    m_status = std::make_unique<StatusLine>();
    m_connection = std::make_unique<ConnectionController>(m_network, *m_bridge, *m_settings, *m_status);
    m_refresher = std::make_unique<SnapshotRefresher>(*m_bridge, *m_settings, *m_status);
    m_roster = std::make_unique<Roster>(*m_bridge, *m_settings);
    startConversation();
    startVoiceCapture();
    startOperator();
    startFrame();
    startSourcesAndInbox();
    startSpecialists();
    startWakeWord();
    startWork();
    startKnowledge();
    startSettings();
    startBoard();
    m_frame->setConnectionDialogOpen(loaded.apiKey.isEmpty());

    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine.setInitialProperties({
        {QStringLiteral("settings"), QVariant::fromValue(m_settings.get())},
        {QStringLiteral("connection"), QVariant::fromValue(m_connection.get())},
        {QStringLiteral("status"), QVariant::fromValue(m_status.get())},
        {QStringLiteral("refresher"), QVariant::fromValue(m_refresher.get())},
        {QStringLiteral("roster"), QVariant::fromValue(m_roster.get())},
        {QStringLiteral("conversation"), QVariant::fromValue(m_conversation.get())},
        {QStringLiteral("frame"), QVariant::fromValue(m_frame.get())},
        {QStringLiteral("figures"), QVariant::fromValue(m_figures.get())},
        {QStringLiteral("pills"), QVariant::fromValue(m_pills.get())},
        {QStringLiteral("dialogs"), QVariant::fromValue(m_dialogs.get())},
        {QStringLiteral("sources"), QVariant::fromValue(m_sources.get())},
        {QStringLiteral("inbox"), QVariant::fromValue(m_inbox.get())},
        {QStringLiteral("work"), QVariant::fromValue(m_work.get())},
        {QStringLiteral("knowledge"), QVariant::fromValue(m_knowledge.get())},
        {QStringLiteral("settingsPage"), QVariant::fromValue(m_settingsPage.get())},
        {QStringLiteral("onboarding"), QVariant::fromValue(m_onboarding.get())},
        {QStringLiteral("focusDesk"), QVariant::fromValue(m_focusDesk.get())},
        {QStringLiteral("teamCanvas"), QVariant::fromValue(m_teamCanvas.get())},
        {QStringLiteral("board"), QVariant::fromValue(m_board.get())},
        {QStringLiteral("title"), m_description.windowTitle},
        {QStringLiteral("width"), m_description.windowSize.width()},
        {QStringLiteral("height"), m_description.windowSize.height()},
        {QStringLiteral("minimumWidth"), m_description.minimumWindowSize.width()},
        {QStringLiteral("minimumHeight"), m_description.minimumWindowSize.height()},
    });

    QStringList problems;
    const auto collect = QObject::connect(&m_engine, &QQmlApplicationEngine::warnings,
                                          [&problems](const QList<QQmlError> &warnings) {
                                              for (const auto &w : warnings)
                                                  problems.append(w.toString());
                                          });
    m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Shell/Main.qml")));
    QObject::disconnect(collect);
    auto *window = m_engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    if (!window)
        throw std::runtime_error(("the main window could not be loaded: " + problems.join(QStringLiteral("; "))).toStdString());

    m_keys = std::make_unique<WindowKeys>(*window, *m_conversation);
    trimAfterClosing(*window);
    startNotifications(*window);
    // The main orb swells with the voice: the world reads the shared level once a frame.
    if (auto *world = window->findChild<world::WorldView *>(QStringLiteral("world")))
        world->setLevelSource([this] { return m_meter->read(monotonicMs()); });
    QObject::connect(window, &QQuickWindow::activeChanged, m_refresher.get(), [this, window] {
        if (window->isActive())
            m_refresher->windowFocused();
    });

    m_connection->start();
    m_refresher->start();
    m_roster->start();

#ifndef NDEBUG
    // Debug builds only: KELVO_DESK_SHOW opens a view or a specialist's windows at start,
    // for scripts/screenshots.
    if (const QString show = qEnvironmentVariable("KELVO_DESK_SHOW"); !show.isEmpty()) {
        m_frame->toggleView(show);
        if (m_frame->openView().isEmpty())
            m_frame->pick(show);
    }
#endif
}

} // namespace kelvo
