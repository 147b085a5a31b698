#include "statuspills.h"

#include "connectioncontroller.h"
#include "settingscontroller.h"

namespace kelvo {

StatusPills::StatusPills(QObject *parent)
    : QObject(parent)
{
}

void StatusPills::attach(SettingsController &settings, ConnectionController &connection)
{
    const auto followSettings = [this, &settings] {
        setAssistantName(settings.assistantName());
        setWakeWord(settings.wakeWord());
    };
    const auto followConnection = [this, &connection] {
        setConnected(connection.connected());
        setCompany(connection.company());
    };
    connect(&settings, &SettingsController::recordChanged, this, followSettings);
    connect(&connection, &ConnectionController::statusChanged, this, followConnection);
    connect(&connection, &ConnectionController::appConfigChanged, this, followConnection);
    followSettings();
    followConnection();
}

void StatusPills::setCompany(const QString &company) { update(m_company, company); }
void StatusPills::setAssistantName(const QString &name) { update(m_assistantName, name); }
void StatusPills::setWakeWord(bool on) { update(m_wakeWord, on); }
void StatusPills::setConnected(bool connected) { update(m_connected, connected); }
void StatusPills::setWakeStatus(const QString &status) { update(m_wakeStatus, status); }

QString StatusPills::coreText() const
{
    return m_connected ? QStringLiteral("\u25CF CORE") : QStringLiteral("\u25CB CORE");
}

} // namespace kelvo
