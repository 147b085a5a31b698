/*
 * Computes the team picture as cards and lines at fixed places, in per cent of the canvas. The
 * roster is first sorted into the chief and the members that get a slot, because the assistant's
 * card, which comes first, states their number. Chief, members and automations follow, and nothing
 * is kept between calls.
 */
#include "teamlayout.h"

#include "formatdatetime.h"
#include "deskcatalog.h"

namespace kelvo {

namespace {

const QString kChief = QStringLiteral("chief-of-staff");

QString badgeFor(bool working)
{
    return working ? QStringLiteral("WORKING") : QStringLiteral("IDLE");
}

// The description up to its first full stop, at most 38 characters.
QString roleOf(const Specialist &s)
{
    const qsizetype stop = s.desc.indexOf(u'.');
    return (stop < 0 ? s.desc : s.desc.left(stop)).left(38);
}

QString footerOf(const Specialist &s)
{
    if (s.custom)
        return QStringLiteral("CUSTOM \u00B7 SKILL READY");
    // Fewer than three tags are fine for mid; with none at all the footer falls back to READY.
    const QStringList tags = deskcatalog::cardTags(s.id).mid(0, 3);
    return tags.isEmpty() ? QStringLiteral("READY") : tags.join(QStringLiteral(" \u00B7 ")).toUpper();
}

} // namespace

const QList<QPointF> &TeamLayout::slotPositions()
{
    // The length of this table is also the cap on member cards in build, so a further slot here
    // shows a further specialist.
    static const QList<QPointF> table{{7, 44}, {30, 58}, {55, 44}, {76, 58}, {15, 76}, {62, 76}};
    return table;
}

TeamLayout TeamLayout::build(const QList<Specialist> &roster, const QList<Automation> &automations,
                             const QStringList &active, const QString &assistantName, const QDateTime &now)
{
    TeamLayout layout;
    // These pointers refer to elements of the caller's roster, so they must not leave this call.
    const Specialist *chief = nullptr;
    QList<const Specialist *> team;
    for (const Specialist &s : roster) {
        if (s.dim)
            continue;
        // The chief has its own place and takes no slot. The others fill the slots in roster
        // order, and those beyond the sixth get no card.
        if (s.id == kChief)
            chief = &s;
        else if (team.size() < slotPositions().size())
            team.append(&s);
    }
    // Counts the cards drawn, not the roster: eight visible members and a chief give 6 + 1 = 7.
    const int specialistCards = int(team.size()) + (chief ? 1 : 0);

    layout.cards.append({TeamCard::Kind::Assistant, {}, assistantName, QStringLiteral("lead \u00B7 your one voice"),
                         badgeFor(!active.isEmpty()), !active.isEmpty(),
                         QStringLiteral("\u25CD %1 SPECIALISTS").arg(specialistCards), {41, 10}, false});
    if (chief) {
        const bool working = active.contains(chief->id);
        layout.cards.append({TeamCard::Kind::Chief, chief->id, chief->name,
                             QStringLiteral("priorities across all companies"), badgeFor(working), working,
                             QStringLiteral("\u25CE JUDGMENT \u00B7 DAILY"), {41, 31}, false});
        layout.lines.append({{{50, 25}, {50, 34}}, working});
    }
    for (qsizetype i = 0; i < team.size(); ++i) {
        const Specialist &s = *team.at(i);
        const QPointF slot = slotPositions().at(i);
        const bool working = active.contains(s.id);
        layout.cards.append({TeamCard::Kind::Specialist, s.id, s.name, roleOf(s), badgeFor(working), working,
                             footerOf(s), slot, s.custom});
        // Follows x = 50 to 6 above the card, goes across, then down to 1 above its top edge. Slot
        // (30, 58) gives (50, 44), (50, 52), (39, 52), (39, 57).
        layout.lines.append({{{50, 44}, {50, slot.y() - 6}, {slot.x() + 9, slot.y() - 6}, {slot.x() + 9, slot.y() - 1}},
                             working});
    }
    for (qsizetype j = 0; j < std::min<qsizetype>(3, automations.size()); ++j) {
        const Automation &a = automations.at(j);
        const bool enabled = !a.paused();
        layout.cards.append({TeamCard::Kind::Automation, a.id, a.name,
                             QStringLiteral("automation \u00B7 ") + a.schedule.left(18),
                             enabled ? QStringLiteral("ON") : QStringLiteral("PAUSED"), enabled,
                             QStringLiteral("\u25F7 NEXT \u2014 ")
                                 + (a.nextRun.isEmpty() ? QStringLiteral("\u2014") : formatDateTime(a.nextRun, now)),
                             {8 + 30.0 * double(j), 88}, false});
        const double x = 19 + 26.0 * double(j);
        // The stub stays unlit even for an enabled automation, whose state shows on its card.
        layout.lines.append({{{x, 86}, {x, 82}}, false});
    }
    return layout;
}

} // namespace kelvo
