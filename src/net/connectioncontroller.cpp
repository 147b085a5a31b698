/*
 * Runs the connection cycle: probe the Core, publish the outcome, then fetch the AppConfig, merge
 * its names into the settings and signal onboarding if it is not done. start() and a change of
 * address or key each begin a cycle. Cycles can overlap while they wait, so m_cycle holds the
 * newest number and a cycle compares its own with it after each wait.
 */
#include "connectioncontroller.h"

#include "bridgeclient.h"
#include "settingscontroller.h"
#include "statusline.h"

#include <QPointer>

namespace kelvo {

ConnectionController::ConnectionController(QNetworkAccessManager &network, BridgeClient &bridge,
                                           SettingsController &settings, StatusLine &status, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_bridge(bridge)
    , m_settings(settings)
    , m_statusLine(status)
{
    connect(&m_settings, &SettingsController::changed, this, &ConnectionController::onSettingsChanged);
    connect(this, &ConnectionController::statusChanged, this, &ConnectionController::statusTextChanged);
    connect(&m_statusLine, &StatusLine::statusMessageChanged, this, &ConnectionController::statusTextChanged);
}

ConnectionController::~ConnectionController()
{
    // The QPointer in runCycle clears only in QObject's destructor, which runs later; raising the
    // number outdates a waiting cycle already here.
    ++m_cycle;
}

void ConnectionController::start()
{
    runCycle();
}

QString ConnectionController::statusText() const
{
    const QString message = m_statusLine.statusMessage();
    return QStringLiteral("Status: ") + m_status.detail
        + (message.isEmpty() ? QString() : QStringLiteral(" · ") + message);
}

void ConnectionController::setAppConfig(AppConfig config)
{
    m_appConfig = std::move(config);
    emit appConfigChanged();
}

void ConnectionController::onSettingsChanged(const Settings &before, const Settings &after)
{
    if (!before.sameAddressesAndKey(after))
        runCycle();
}

QCoro::Task<> ConnectionController::runCycle()
{
    const quint64 cycle = ++m_cycle;
    const QPointer<ConnectionController> self(this);
    // self is tested first because reading m_cycle needs a living object. If cycle 1 is waiting
    // when cycle 2 starts, it resumes, sees 2 != 1 and drops its result.
    const auto superseded = [&] { return !self || m_cycle != cycle; };

    const ConnectionStatus status = co_await probeCore(m_network, m_settings.record());
    if (superseded()) {
        if (self)
            emit cycleDropped();
        co_return;
    }
    m_status = status;
    emit statusChanged();
    emit probeFinished(status.ok);
    if (!status.ok)
        co_return;

    // The AppConfig is a nicety: without it the client still counts as connected.
    auto config = co_await m_bridge.fetchAppConfig();
    if (superseded()) {
        if (self)
            emit cycleDropped();
        co_return;
    }
    // A failed fetch leaves the status connected and an earlier AppConfig in place.
    if (!config.ok())
        co_return;
    // Must come before the lines below, which dereference m_appConfig.
    setAppConfig(config.value());
    m_settings.mergeNames(m_appConfig->userName(), m_appConfig->assistantName());
    if (!m_appConfig->onboarded())
        emit onboardingNeeded();
}

} // namespace kelvo
