#pragma once

#include "records.h"
#include "rostermember.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace kelvo {

/// One card of the team canvas, placed by its top-left corner in per cent of the canvas.
struct TeamCard {
    enum class Kind { Assistant, Chief, Specialist, Automation };
    Kind kind = Kind::Specialist;
    QString id;
    QString name;
    QString role;
    QString badge;
    bool on = false; ///< the badge glows and its dot pulses
    QString footer;
    QPointF at;
    bool removable = false; ///< a user-created specialist, which the "✕" can delete
};

/// A dashed line in a 100 × 100 space stretched over the canvas.
struct TeamLine {
    QList<QPointF> points;
    bool on = false;
};

/// The organisation as the team canvas draws it: the assistant, the Chief of Staff, up to
/// six specialists and up to three automations, with the lines between them.
struct TeamLayout {
    QList<TeamCard> cards;
    QList<TeamLine> lines;

    /// The slots of the six specialist cards, in per cent of the canvas.
    static const QList<QPointF> &slotPositions();
    static TeamLayout build(const QList<Specialist> &roster, const QList<Automation> &automations,
                            const QStringList &active, const QString &assistantName,
                            const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace kelvo
