#pragma once

#include "records.h"
#include "rostermember.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class BridgeClient;
class SettingsController;
struct Settings;

/// The one ordered list of specialists the whole interface uses: the built-in table
/// followed by the ones the user had the assistant create, as the Bridge lists them.
class Roster : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// Plain records for the world: id, name, dim, colourA, colourB.
    Q_PROPERTY(QVariantList worldEntries READ worldEntries NOTIFY rosterChanged)
    Q_PROPERTY(int count READ count NOTIFY rosterChanged)

public:
    Roster(BridgeClient &bridge, SettingsController &settings, QObject *parent = nullptr);

    /// The built-in specialists, in their fixed order.
    static const QList<Specialist> &builtins();
    /// Turns the Bridge's entries into specialists, in reply order.
    static QList<Specialist> fromEntries(const QList<SpecialistEntry> &entries);

    [[nodiscard]] QList<Specialist> roster() const;
    [[nodiscard]] std::optional<Specialist> findSpecialist(const QString &id) const;
    [[nodiscard]] QVariantList worldEntries() const;
    [[nodiscard]] int count() const { return int(builtins().size() + m_custom.size()); }

    /// Fetches the user-created specialists and replaces that part of the list on success;
    /// does nothing without an API key. A failed fetch keeps the previous list silently.
    QCoro::Task<> refreshRoster();
    /// Drops a user-created specialist that the Bridge has just deleted, without waiting
    /// for the next fetch.
    void forget(const QString &id);

public slots:
    /// The first fetch.
    void start() { refresh(); }
    /// For signal connections, which cannot hold a task.
    void refresh() { refreshRoster(); }
    /// The frame calls this whenever a view opens or closes.
    void openViewChanged() { refresh(); }

signals:
    void rosterChanged();

private:
    void settingsChanged(const Settings &before, const Settings &after);

    BridgeClient &m_bridge;
    SettingsController &m_settings;
    QList<Specialist> m_custom;
    // Only the newest fetch may write the list, so a slow old reply cannot undo a newer one.
    quint64 m_fetchSerial = 0;
};

} // namespace kelvo
