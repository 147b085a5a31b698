#pragma once

#include "missionsnapshot.h"
#include "result.h"

#include <QJsonObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kelvo {

class BridgeClient;

/// The one in-memory list of missions, with the live text and tool of every step that is
/// streaming now and the set of running missions. Publishes a fresh MissionSnapshot to its
/// observers after every change; streamed tokens are published together, at most once per
/// frame, so that a fast stream cannot make the screens redraw for every token. Also keeps
/// the operator role templates once they have been read.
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
    /// The same object until the next change; always holds every token appended so far,
    /// even before the observers were told of them.
    [[nodiscard]] std::shared_ptr<const MissionSnapshot> snapshot() const;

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

    // Stream bookkeeping of the engine; each call notifies, appendToken within a frame.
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
    /// The longest a streamed token waits before the observers hear of it.
    static constexpr int tokenDelayMs = 16;

private:
    void rebuildSnapshot() const;

    BridgeClient &m_bridge;
    QList<MissionRecord> m_missions;
    QHash<QString, QString> m_live;
    QHash<QString, QString> m_tools;
    QSet<QString> m_running;
    bool m_loaded = false;
    // Built again on demand after tokens: appending to a text the snapshot still shares
    // copies it, which must happen once per frame, not once per token.
    mutable std::shared_ptr<const MissionSnapshot> m_snapshot;
    mutable bool m_snapshotStale = false;
    QTimer m_tokenTimer; // runs while appended tokens wait to be published
    std::shared_ptr<Subscription::Observers> m_observers;
    std::optional<QJsonObject> m_roleTemplates;
};

} // namespace kelvo
