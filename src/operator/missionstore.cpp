#include "missionstore.h"

#include "bridgeclient.h"

#include <algorithm>

namespace kelvo {

namespace {

const QString interruptedAtLoad = QStringLiteral(
    "Interrupted — the app was closed while the team was working. Resume to continue where it stopped.");

} // namespace

MissionRecord MissionSnapshot::find(const QString &id) const
{
    for (const MissionRecord &mission : missions) {
        if (mission->id() == id)
            return mission;
    }
    return nullptr;
}

QString streamKey(const QString &missionId, const QString &step)
{
    return missionId + u':' + step;
}

struct MissionStore::Subscription::Observers {
    quint64 nextId = 1;
    std::map<quint64, Observer> byId; // ids grow, so the map's order is the order of subscribing
};

MissionStore::Subscription::Subscription(Subscription &&other) noexcept
    : m_observers(std::move(other.m_observers)), m_id(other.m_id)
{
    other.m_observers.reset();
}

MissionStore::Subscription &MissionStore::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        release();
        m_observers = std::move(other.m_observers);
        m_id = other.m_id;
        other.m_observers.reset();
    }
    return *this;
}

void MissionStore::Subscription::release()
{
    if (const auto observers = m_observers.lock())
        observers->byId.erase(m_id);
    m_observers.reset();
}

MissionStore::MissionStore(BridgeClient &bridge)
    : m_bridge(bridge)
    , m_snapshot(std::make_shared<MissionSnapshot>())
    , m_observers(std::make_shared<Subscription::Observers>())
{
    m_tokenTimer.setSingleShot(true);
    m_tokenTimer.setInterval(tokenDelayMs);
    m_tokenTimer.setTimerType(Qt::PreciseTimer);
    m_tokenTimer.callOnTimeout([this] { notify(); });
}

MissionStore::~MissionStore() = default;

MissionStore::Subscription MissionStore::subscribe(Observer observer)
{
    const quint64 id = m_observers->nextId++;
    m_observers->byId.emplace(id, std::move(observer));
    return Subscription(m_observers, id);
}

std::shared_ptr<const MissionSnapshot> MissionStore::snapshot() const
{
    if (m_snapshotStale)
        rebuildSnapshot();
    return m_snapshot;
}

void MissionStore::rebuildSnapshot() const
{
    // Qt's containers share their data until one side changes, so this costs a few
    // reference counts however many missions there are; the next change to a member
    // detaches the store's copy, never the snapshot's.
    m_snapshot = std::make_shared<const MissionSnapshot>(MissionSnapshot{m_missions, m_live, m_tools, m_running, m_loaded});
    m_snapshotStale = false;
}

void MissionStore::notify()
{
    m_tokenTimer.stop(); // the tokens waiting are published with this change
    rebuildSnapshot();

    // An observer may subscribe or release (itself or another) while being called: walk
    // the ids as they were, skip the released ones, and call a copy of each callback.
    const auto observers = m_observers;
    std::vector<quint64> ids;
    ids.reserve(observers->byId.size());
    for (const auto &[id, observer] : observers->byId)
        ids.push_back(id);
    for (const quint64 id : ids) {
        const auto it = observers->byId.find(id);
        if (it == observers->byId.end())
            continue;
        const Observer observer = it->second;
        if (observer)
            observer();
    }
}

QCoro::Task<Result<>> MissionStore::loadMissions()
{
    const Result<QList<QJsonObject>> listed = co_await m_bridge.listMissions();
    if (!listed.ok())
        co_return listed.error();

    QList<MissionRecord> missions;
    missions.reserve(listed.value().size());
    for (const QJsonObject &document : listed.value()) {
        const Mission listedMission(document);
        if (m_running.contains(listedMission.id())) {
            // The engine's record is newer than anything the Bridge has.
            const auto current = std::find_if(m_missions.cbegin(), m_missions.cend(), [&](const MissionRecord &m) {
                return m->id() == listedMission.id();
            });
            missions.append(current != m_missions.cend() ? *current : std::make_shared<const Mission>(listedMission));
        } else if (!MissionStatus::isSettled(listedMission.status())) {
            // Left unfinished by an earlier run of the app: nobody is working on it now.
            Mission marked = listedMission;
            marked.setStatus(MissionStatus::interrupted);
            marked.setError(interruptedAtLoad);
            m_bridge.saveMission(marked.json()); // not awaited; a failure changes nothing here
            missions.append(std::make_shared<const Mission>(std::move(marked)));
        } else {
            missions.append(std::make_shared<const Mission>(listedMission));
        }
    }
    // A mission launched while the list was on its way is not in it yet; it stays.
    for (auto it = m_missions.crbegin(); it != m_missions.crend(); ++it) {
        const QString id = (*it)->id();
        const bool listed = std::any_of(missions.cbegin(), missions.cend(),
                                        [&id](const MissionRecord &m) { return m->id() == id; });
        if (m_running.contains(id) && !listed)
            missions.prepend(*it);
    }
    m_missions = std::move(missions);
    m_loaded = true;
    notify();
    co_return Result<>{};
}

void MissionStore::upsertMission(const Mission &mission)
{
    // Mission holds its JSON by value and Qt's JSON types copy on write, so the caller's
    // later changes to its object never reach this record.
    auto record = std::make_shared<const Mission>(mission);
    const QString id = mission.id();
    const auto it = std::find_if(m_missions.begin(), m_missions.end(),
                                 [&id](const MissionRecord &existing) { return existing->id() == id; });
    if (it != m_missions.end())
        *it = std::move(record);
    else
        m_missions.prepend(std::move(record));
    notify();
}

void MissionStore::appendLog(Mission &mission, const QString &who, const QString &text)
{
    mission.appendLogEntry(QJsonObject{
        {QStringLiteral("t"), localTimestamp()},
        {QStringLiteral("who"), who},
        {QStringLiteral("text"), leftCharacters(text, maxLogText)},
    });
}

QCoro::Task<Result<>> MissionStore::saveMission(Mission mission)
{
    co_return co_await m_bridge.saveMission(mission.json());
}

QCoro::Task<Result<>> MissionStore::deleteMission(QString id)
{
    const Result<> deleted = co_await m_bridge.deleteMission(id);
    if (!deleted.ok())
        co_return deleted;
    m_missions.removeIf([&id](const MissionRecord &mission) { return mission->id() == id; });
    notify();
    co_return deleted;
}

QCoro::Task<Result<QJsonObject>> MissionStore::roleTemplates()
{
    // Built explicitly: QCoro 0.8 moves from an lvalue of another type given to co_return,
    // which would empty the cache.
    if (m_roleTemplates)
        co_return Result<QJsonObject>(*m_roleTemplates);
    Result<QJsonObject> fetched = co_await m_bridge.fetchRoleTemplates();
    // Two callers may have asked at once; the first answer stays.
    if (fetched.ok() && !m_roleTemplates)
        m_roleTemplates = fetched.value();
    co_return m_roleTemplates ? Result<QJsonObject>(*m_roleTemplates) : fetched;
}

void MissionStore::startStream(const QString &key)
{
    m_live.insert(key, QString());
    notify();
}

void MissionStore::appendToken(const QString &key, const QString &token)
{
    m_live[key] += token;
    m_snapshotStale = true;
    if (!m_tokenTimer.isActive())
        m_tokenTimer.start();
}

void MissionStore::setTool(const QString &key, const QString &tool)
{
    m_tools.insert(key, tool);
    notify();
}

void MissionStore::clearTool(const QString &key)
{
    m_tools.remove(key);
    notify();
}

void MissionStore::endStream(const QString &key)
{
    m_live.remove(key);
    m_tools.remove(key);
    notify();
}

void MissionStore::addRunning(const QString &missionId)
{
    m_running.insert(missionId);
    notify();
}

void MissionStore::removeRunning(const QString &missionId)
{
    m_running.remove(missionId);
    notify();
}

} // namespace kelvo
