#pragma once

#include "cancelhandle.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace kelvo {

/// The missions whose engine run is in progress: for each, the cancellation token that all
/// its Core runs share and the ids of the runs that have been reported and not finished.
/// Stopping a mission needs both.
class ActiveRuns {
public:
    struct Entry {
        CancelHandlePtr cancel;
        QSet<QString> runIds;
    };

    /// A new entry with a fresh token, which it returns.
    CancelHandlePtr begin(const QString &missionId);
    void end(const QString &missionId);
    void addRun(const QString &missionId, const QString &runId);
    void removeRun(const QString &missionId, const QString &runId);

    [[nodiscard]] std::optional<Entry> entry(const QString &missionId) const;
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QHash<QString, Entry> m_entries;
};

} // namespace kelvo
