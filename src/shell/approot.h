#pragma once

#include "appdescription.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>

#include <memory>

namespace kelvo {

class AssistantStatus;
class BridgeClient;
class ConnectionController;
class ConversationController;
class KeyValueStore;
class KeychainSecretStore;
class LevelMeter;
class Roster;
class RunStream;
class SettingsController;
class SettingsStore;
class SnapshotRefresher;
class SpeechQueue;
class StatusLine;
class WindowKeys;

/// The application root: owns the state every screen shares, wires who reacts to whom,
/// and shows the main window.
class AppRoot {
public:
    explicit AppRoot(AppDescription description);
    ~AppRoot();

    /// Reads the stored settings, starts the connection and the refresh, and loads the
    /// window. Throws with the QML engine's messages when the window cannot be loaded.
    void start();

private:
    void startConversation();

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
    std::unique_ptr<WindowKeys> m_keys;
    QQmlApplicationEngine m_engine;
};

} // namespace kelvo
