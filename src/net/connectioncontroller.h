#pragma once

#include "appconfig.h"
#include "coreprobe.h"

#include <QObject>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace kelvo {

class BridgeClient;
class SettingsController;
class StatusLine;
struct Settings;

/// Decides whether the client is connected: probes the Core at start and whenever the
/// address or key changes, then loads the AppConfig. A newer cycle supersedes an older
/// one, whose results are dropped.
class ConnectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(bool connected READ connected NOTIFY statusChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY statusChanged)
    Q_PROPERTY(QString company READ company NOTIFY appConfigChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    ConnectionController(QNetworkAccessManager &network, BridgeClient &bridge, SettingsController &settings,
                         StatusLine &status, QObject *parent = nullptr);
    ~ConnectionController() override;

    /// Starts the first cycle.
    void start();

    [[nodiscard]] const ConnectionStatus &status() const { return m_status; }
    [[nodiscard]] bool connected() const { return m_status.ok; }
    [[nodiscard]] QString detail() const { return m_status.detail; }
    [[nodiscard]] const std::optional<AppConfig> &appConfig() const { return m_appConfig; }
    [[nodiscard]] QString company() const { return m_appConfig ? m_appConfig->company() : QString(); }
    /// The connection dialog's line: "Status: " and the detail, then " · " and the
    /// latest status message when there is one.
    [[nodiscard]] QString statusText() const;
    /// Replaces the held AppConfig, for example after the onboarding saved it.
    void setAppConfig(AppConfig config);

signals:
    void statusChanged();
    /// A cycle finished its probe: the assistant is idle when ok, offline otherwise.
    void probeFinished(bool ok);
    /// An older cycle's result arrived after a newer cycle began and was dropped.
    void cycleDropped();
    void appConfigChanged();
    void statusTextChanged();
    /// The Bridge does not record the onboarding as done.
    void onboardingNeeded();

private:
    void onSettingsChanged(const Settings &before, const Settings &after);
    QCoro::Task<> runCycle();

    QNetworkAccessManager &m_network;
    BridgeClient &m_bridge;
    SettingsController &m_settings;
    StatusLine &m_statusLine;
    ConnectionStatus m_status;
    std::optional<AppConfig> m_appConfig;
    quint64 m_cycle = 0; ///< the number of the newest cycle; older ones are superseded
};

} // namespace kelvo
