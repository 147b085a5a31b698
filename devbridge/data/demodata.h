#pragma once

#include "store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace devbridge {

// The demo world the Bridge starts with: Dorrin runs Plumora (creator subscriptions
// paid in Telegram Stars), Quessa (a creator platform billed through CCBill) and the
// agency Tessel Management. Everything dated is built from `now`, and the figures vary
// from day to day but stay the same within one day, so the demo looks alive and the
// tests see stable shapes.

/// The first contents of a collection that has no file yet.
QJsonValue demoSeed(Collection collection, const QDateTime &now);

/// The Core's model list, answered by the connection probe.
QJsonObject coreModels();

/// The dashboard document; `sources` are the custom sources already stripped of secrets.
QJsonObject stateSnapshot(const QDateTime &now, const QJsonArray &sources);

/// Runs of the last `days` days (today included), newest first.
QJsonArray runHistory(const QDateTime &now, int days);

/// The memories list: {"items": [{key, text}]}.
QJsonObject memoryItems(const QDateTime &now);

/// The six prompt templates of the operator team.
QJsonObject operatorRoleTemplates();

} // namespace devbridge
