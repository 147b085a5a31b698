#pragma once

#include "mission.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace kelvo {

/// The mission records are shared between the store and every snapshot: a record in the
/// store is never changed after it was put there, only replaced.
using MissionRecord = std::shared_ptr<const Mission>;

/// What the store held at one moment. Never changed once built, so an observer can keep it
/// and compare it by identity with the next one.
struct MissionSnapshot {
    QList<MissionRecord> missions;
    QHash<QString, QString> live;  ///< stream key ("m1:builder") → text streamed so far
    QHash<QString, QString> tools; ///< stream key → the tool that step started last
    QSet<QString> running;         ///< ids of missions whose engine run is in progress here
    bool loaded = false;

    /// The record with this id, or null.
    [[nodiscard]] MissionRecord find(const QString &id) const;
};

/// "{missionId}:{step}", the key of one step's live text and tool.
[[nodiscard]] QString streamKey(const QString &missionId, const QString &step);

} // namespace kelvo
