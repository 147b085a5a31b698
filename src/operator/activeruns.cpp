#include "activeruns.h"

namespace kelvo {

CancelHandlePtr ActiveRuns::begin(const QString &missionId)
{
    Entry entry{makeCancelHandle(), {}};
    m_entries.insert(missionId, entry);
    return entry.cancel;
}

void ActiveRuns::end(const QString &missionId)
{
    m_entries.remove(missionId);
}

void ActiveRuns::addRun(const QString &missionId, const QString &runId)
{
    const auto it = m_entries.find(missionId);
    if (it != m_entries.end())
        it->runIds.insert(runId);
}

void ActiveRuns::removeRun(const QString &missionId, const QString &runId)
{
    const auto it = m_entries.find(missionId);
    if (it != m_entries.end())
        it->runIds.remove(runId);
}

std::optional<ActiveRuns::Entry> ActiveRuns::entry(const QString &missionId) const
{
    const auto it = m_entries.constFind(missionId);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

} // namespace kelvo
