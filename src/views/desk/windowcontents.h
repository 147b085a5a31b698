#pragma once

#include "records.h"
#include "rostermember.h"
#include "statesnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace kelvo {

/// A key-figure tile: label, value, an optional mark after the value, a detail line.
struct Tile {
    QString label;
    QString value;
    QString mark;
    QString detail;

    bool operator==(const Tile &) const = default;
};

/// Everything the windows show, as read at one moment.
struct DeskData {
    std::optional<StateSnapshot> snapshot;
    QList<Automation> automations;
    /// The pending approval's description and whether it offers "always"; none when nothing waits.
    std::optional<std::pair<QString, bool>> approval;
    QList<Specialist> roster;
    QStringList busy; ///< the specialists a tool lit up
    QString assistantName;
    QDateTime now = QDateTime::currentDateTime();
};

/// The contents of a specialist's windows as a list of blocks per window, each block a
/// map with a "kind" ("heading", "tiles", "sparkline", "row", "text", "cell", "approval",
/// "automation", "actions", "about") and what that kind shows. The screens only lay the
/// blocks out, so every text here is the one the user reads.
namespace windowcontents {

/// The tiles of the "financien", "ops-plumora" and "ochtendbriefing" sets; none for others.
[[nodiscard]] QList<Tile> tiles(const QString &set, const DeskData &data);
/// The first automation whose name says it makes the briefing.
[[nodiscard]] std::optional<Automation> briefingJob(const QList<Automation> &automations);
/// The blocks of one window of a specialist's set.
[[nodiscard]] QVariantList blocks(const Specialist &specialist, const QString &windowKey, const DeskData &data);

} // namespace windowcontents

} // namespace kelvo
