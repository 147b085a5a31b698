#pragma once

#include "appdescription.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>

#include <memory>

namespace kelvo {

class BridgeClient;
class ConnectionController;
class KeyValueStore;
class KeychainSecretStore;
class SettingsController;
class SettingsStore;
class SnapshotRefresher;
class StatusLine;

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
    QQmlApplicationEngine m_engine;
};

} // namespace kelvo
