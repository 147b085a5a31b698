#pragma once

#include "missionsnapshot.h"
#include "result.h"

#include <QJsonObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kelvo {

class BridgeClient;

/// The one in-memory list of missions, with the live text and tool of every step that is
/// streaming now and the set of running missions. Publishes a fresh MissionSnapshot to its
/// observers after every change, down to each streamed token. Also keeps the operator role
/// templates once they have been read.
class MissionStore {
public:
    using Observer = std::function<void()>;

    /// Keeps an observer registered until released or destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { release(); }

        void release();

    private:
        friend class MissionStore;
        struct Observers;
        Subscription(std::weak_ptr<Observers> observers, quint64 id) : m_observers(std::move(observers)), m_id(id) {}

        std::weak_ptr<Observers> m_observers;
        quint64 m_id = 0;
    };

    explicit MissionStore(BridgeClient &bridge);
    ~MissionStore();

    /// Observers are called in the order they subscribed, after the new snapshot is built.
    [[nodiscard]] Subscription subscribe(Observer observer);
    /// The same object until the next change.
    [[nodiscard]] std::shared_ptr<const MissionSnapshot> snapshot() const { return m_snapshot; }

    /// Replaces the list by the Bridge's, except that a mission running here keeps its
    /// in-memory record, and a mission left unfinished by an earlier run of the app is
    /// marked interrupted and saved back (without waiting). On failure nothing changes.
    QCoro::Task<Result<>> loadMissions();
    /// Stores a copy: the same id keeps its place, a new id goes first. Notifies.
    void upsertMission(const Mission &mission);
    /// Appends a log entry with the local time to the caller's own copy; no notification.
    /// The text is cut to its first 200 characters.
    static void appendLog(Mission &mission, const QString &who, const QString &text);
    /// PUT of the whole record except `id` and `created`.
    QCoro::Task<Result<>> saveMission(Mission mission);
    /// On success the mission leaves the list (notifies); on failure it stays.
    QCoro::Task<Result<>> deleteMission(QString id);

    /// The operator role templates; the first document read successfully is kept for the
    /// life of the store, a failure is not kept.
    QCoro::Task<Result<QJsonObject>> roleTemplates();

    // Stream bookkeeping of the engine; each call notifies.
    void startStream(const QString &key);
    void appendToken(const QString &key, const QString &token);
    void setTool(const QString &key, const QString &tool);
    void clearTool(const QString &key);
    void endStream(const QString &key);
    void addRunning(const QString &missionId);
    void removeRunning(const QString &missionId);

    /// Builds a new snapshot and calls every observer.
    void notify();

    static constexpr qsizetype maxLogText = 200;

private:
    BridgeClient &m_bridge;
    QList<MissionRecord> m_missions;
    QHash<QString, QString> m_live;
    QHash<QString, QString> m_tools;
    QSet<QString> m_running;
    bool m_loaded = false;
    std::shared_ptr<const MissionSnapshot> m_snapshot;
    std::shared_ptr<Subscription::Observers> m_observers;
    std::optional<QJsonObject> m_roleTemplates;
};

} // namespace kelvo
