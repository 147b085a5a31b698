#pragma once

#include "appdescription.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>

class QQuickWindow;

#include <memory>

namespace kelvo {

class ApprovalNotifier;
class AssistantStatus;
class BoardModel;
class BridgeClient;
class ConnectionController;
class ConversationController;
class DesktopNotification;
class DialogHost;
class EndpointRecorder;
class FrameState;
class HandsFreeTurn;
class InboxView;
class KeyFigures;
class KnowledgeController;
class KeyValueStore;
class KeychainSecretStore;
class LevelMeter;
class MissionEngine;
class MissionStore;
class Onboarding;
class PushToTalk;
class Roster;
class RunStream;
class SettingsController;
class SettingsPage;
class SettingsStore;
class SnapshotRefresher;
class SourcesView;
class FocusDesk;
class SpeechQueue;
class StatusLine;
class StatusPills;
class TeamCanvas;
class WakeWordController;
class WindowKeys;
class WorkController;

/// The application root: owns the state every screen shares, wires who reacts to whom,
/// and shows the main window.
class AppRoot {
public:
    explicit AppRoot(AppDescription description);
    ~AppRoot();

    /// Reads the stored settings, starts the connection and the refresh, and loads the
    /// window. Throws with the QML engine's messages when the window cannot be loaded.
    void start();

    /// The main window once start() has loaded it.
    [[nodiscard]] QQuickWindow *window() const;
    /// The assistant's state and the shared voice level: a driver that plays a voice
    /// without audio sets them as the speech queue would (bench/app_bench).
    [[nodiscard]] AssistantStatus &assistantStatus() const { return *m_assistant; }
    [[nodiscard]] LevelMeter &levelMeter() const { return *m_meter; }

private:
    void startConversation();
    void startVoiceCapture();
    void startOperator();
    void startFrame();
    void startWakeWord();
    void startSourcesAndInbox();
    void startWork();
    void startKnowledge();
    void startSettings();
    void startSpecialists();
    void startBoard();
    void startNotifications(QQuickWindow &window);
    void trimAfterClosing(QQuickWindow &window);

    AppDescription m_description;
    QNetworkAccessManager m_network;
    std::unique_ptr<KeyValueStore> m_storage;
    std::unique_ptr<KeychainSecretStore> m_secrets;
    std::unique_ptr<SettingsStore> m_settingsStore;
    std::unique_ptr<SettingsController> m_settings;
    std::unique_ptr<BridgeClient> m_bridge;
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<ConnectionController> m_connection;
    std::unique_ptr<SnapshotRefresher> m_refresher;
    std::unique_ptr<Roster> m_roster;
    std::unique_ptr<RunStream> m_runs;
    std::unique_ptr<AssistantStatus> m_assistant;
    std::unique_ptr<LevelMeter> m_meter;
    std::unique_ptr<SpeechQueue> m_speech;
    std::unique_ptr<ConversationController> m_conversation;
    std::unique_ptr<PushToTalk> m_pushToTalk;
    std::unique_ptr<EndpointRecorder> m_endpointRecorder;
    std::unique_ptr<HandsFreeTurn> m_handsFree;
    // After the conversation, which the mission handlers call into.
    std::unique_ptr<MissionStore> m_missions;
    std::unique_ptr<MissionEngine> m_missionEngine;
    std::unique_ptr<WindowKeys> m_keys;
    std::unique_ptr<FrameState> m_frame;
    std::unique_ptr<KeyFigures> m_figures;
    std::unique_ptr<StatusPills> m_pills;
    std::unique_ptr<DialogHost> m_dialogs;
    std::unique_ptr<SourcesView> m_sources;
    std::unique_ptr<InboxView> m_inbox;
    std::unique_ptr<WorkController> m_work;
    std::unique_ptr<KnowledgeController> m_knowledge;
    std::unique_ptr<SettingsPage> m_settingsPage;
    std::unique_ptr<Onboarding> m_onboarding;
    std::unique_ptr<FocusDesk> m_focusDesk;
    std::unique_ptr<TeamCanvas> m_teamCanvas;
    std::unique_ptr<BoardModel> m_board;
    // Last: its streams call into the hands-free turn, the speech queue and the meter.
    std::unique_ptr<WakeWordController> m_wake;
    std::unique_ptr<DesktopNotification> m_notification;
    std::unique_ptr<ApprovalNotifier> m_approvalNotifier;
    QQmlApplicationEngine m_engine;
};

} // namespace kelvo
