#include "snapshotrefresher.h"

#include "bridgeclient.h"
#include "settingscontroller.h"
#include "statusline.h"

#include <QPointer>

namespace kelvo {

SnapshotRefresher::SnapshotRefresher(BridgeClient &bridge, SettingsController &settings, StatusLine &status,
                                     QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_settings(settings)
    , m_status(status)
{
    m_period.setInterval(kPeriodMs);
    connect(&m_period, &QTimer::timeout, this, [this] { refresh(false); });
    connect(&m_settings, &SettingsController::changed, this, [this] {
        refresh(false);
        m_period.start(); // the period counts from the last change
    });
}

void SnapshotRefresher::start()
{
    refresh(false);
    m_period.start();
}

QCoro::Task<> SnapshotRefresher::refreshSnapshot(bool forced)
{
    if (m_settings.apiKey().isEmpty())
        co_return;
    const QPointer<SnapshotRefresher> self(this);

    // Both requests are under way before either is awaited.
    auto stateTask = m_bridge.fetchState(forced);
    auto cronTask = m_bridge.listAutomations();
    auto state = co_await std::move(stateTask);
    auto automations = co_await std::move(cronTask);
    if (!self)
        co_return;

    if (!state.ok()) {
        m_status.setStatusMessage(state.message());
        co_return;
    }
    m_snapshot = std::move(state).value();
    m_automations = automations.ok() ? std::move(automations).value() : QList<Automation>();
    m_status.clear();
    emit snapshotChanged();
    emit automationsChanged();
}

} // namespace kelvo
