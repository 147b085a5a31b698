#pragma once

#include "records.h"
#include "statesnapshot.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class BridgeClient;
class SettingsController;
class StatusLine;

/// Keeps the dashboard document and the automation list current: at start, after every
/// change of the settings, every five minutes after the last change, on window focus,
/// and whenever a caller asks.
class SnapshotRefresher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)

public:
    static constexpr int kPeriodMs = 300000;

    SnapshotRefresher(BridgeClient &bridge, SettingsController &settings, StatusLine &status,
                      QObject *parent = nullptr);

    /// The first refresh, and the periodic timer from now on.
    void start();

    /// Fetches /state (with ?refresh=1 when forced) and /cron together. The snapshot and
    /// the list change only when /state succeeds; a failing /cron counts as empty.
    QCoro::Task<> refreshSnapshot(bool forced = false);
    /// For QML and signal connections, which cannot hold a task.
    Q_INVOKABLE void refresh(bool forced = false) { refreshSnapshot(forced); }
    void windowFocused() { refresh(false); }

    [[nodiscard]] bool hasSnapshot() const { return m_snapshot.has_value(); }
    [[nodiscard]] const std::optional<StateSnapshot> &snapshot() const { return m_snapshot; }
    [[nodiscard]] const QList<Automation> &automations() const { return m_automations; }

signals:
    void snapshotChanged();
    void automationsChanged();

private:
    BridgeClient &m_bridge;
    SettingsController &m_settings;
    StatusLine &m_status;
    QTimer m_period;
    std::optional<StateSnapshot> m_snapshot;
    QList<Automation> m_automations;
};

} // namespace kelvo
