#pragma once

#include <QDateTime>
#include <QJsonArray>

namespace devbridge {

/// Missions in every state the board shows, newest first, so that it is alive on first
/// open: one left unfinished when the app was closed, one that failed in its build and
/// one delivered earlier today.
QJsonArray demoMissions(const QDateTime &now);

} // namespace devbridge
