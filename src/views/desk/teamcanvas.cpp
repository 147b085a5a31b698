/*
 * Presents the team view to QML and carries out what is clicked there. Cards and lines are not
 * cached: each read lays them out afresh from the roster, the automations, the active ids and the
 * assistant's name, and a change in one of these sources raises the same signal, so both lists are
 * read again together. The zoom is the one part of the picture kept here. Clicks are passed on to
 * the frame state, the conversation and, for a removal, the dialog and the bridge.
 */
#include "teamcanvas.h"

#include "bridgeclient.h"
#include "conversationcontroller.h"
#include "dialoghost.h"
#include "framestate.h"
#include "roster.h"
#include "snapshotrefresher.h"
#include "teamlayout.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// openCard compares against these strings, so a new spelling here has to be made there too.
QString kindName(TeamCard::Kind kind)
{
    switch (kind) {
    case TeamCard::Kind::Assistant: return QStringLiteral("assistant");
    case TeamCard::Kind::Chief: return QStringLiteral("chief");
    case TeamCard::Kind::Specialist: return QStringLiteral("specialist");
    case TeamCard::Kind::Automation: return QStringLiteral("automation");
    }
    return {};
}

} // namespace

TeamCanvas::TeamCanvas(Services services, QObject *parent)
    : QObject(parent)
    , m_s(services)
{
    connect(&m_s.roster, &Roster::rosterChanged, this, &TeamCanvas::teamChanged);
    connect(&m_s.refresher, &SnapshotRefresher::automationsChanged, this, &TeamCanvas::teamChanged);
    connect(&m_s.frame, &FrameState::worldActiveIdsChanged, this, &TeamCanvas::teamChanged);
    // The pill text hangs on the same signal because it contains the assistant's name.
    connect(&m_s.conversation, &ConversationController::assistantNameChanged, this, &TeamCanvas::teamChanged);
}

QVariantList TeamCanvas::cards() const
{
    const TeamLayout layout = TeamLayout::build(m_s.roster.roster(), m_s.refresher.automations(),
                                                m_s.frame.worldActiveIds(), m_s.conversation.assistantName());
    QVariantList list;
    for (const TeamCard &c : layout.cards) {
        list.append(QVariantMap{{QStringLiteral("kind"), kindName(c.kind)},
                                {QStringLiteral("id"), c.id},
                                {QStringLiteral("name"), c.name},
                                {QStringLiteral("role"), c.role},
                                {QStringLiteral("badge"), c.badge},
                                {QStringLiteral("on"), c.on},
                                {QStringLiteral("footer"), c.footer},
                                {QStringLiteral("x"), c.at.x()},
                                {QStringLiteral("y"), c.at.y()},
                                {QStringLiteral("removable"), c.removable}});
    }
    return list;
}

QVariantList TeamCanvas::lines() const
{
    const TeamLayout layout = TeamLayout::build(m_s.roster.roster(), m_s.refresher.automations(),
                                                m_s.frame.worldActiveIds(), m_s.conversation.assistantName());
    QVariantList list;
    for (const TeamLine &l : layout.lines) {
        QVariantList points;
        // The pair is wrapped in a QVariant because append would take a bare QVariantList as a
        // list to join on, giving x, y, x, y instead of [x, y], [x, y].
        for (const QPointF &p : l.points)
            points.append(QVariant::fromValue(QVariantList{p.x(), p.y()}));
        list.append(QVariantMap{{QStringLiteral("points"), points}, {QStringLiteral("on"), l.on}});
    }
    return list;
}

QString TeamCanvas::zoomText() const
{
    return QString::number(std::lround(m_zoom * 100)) + u'%';
}

QString TeamCanvas::pillText() const
{
    return QStringLiteral("Have ") + m_s.conversation.assistantName()
           + QStringLiteral(" create a new specialist or automation\u2026");
}

double TeamCanvas::steppedZoom(double zoom, int direction)
{
    // Rounding keeps binary errors from piling up over many steps. At 1.4 a step in gives 1.5,
    // which is clamped back to 1.4, and stepZoom then sees no change and emits nothing.
    return std::clamp(std::round((zoom + 0.1 * direction) * 10) / 10, kMinZoom, kMaxZoom);
}

void TeamCanvas::stepZoom(int direction)
{
    const double next = steppedZoom(m_zoom, direction);
    if (next == m_zoom)
        return;
    m_zoom = next;
    emit zoomChanged();
}

void TeamCanvas::openCard(const QString &kind, const QString &id)
{
    // An automation card matches neither branch, so clicking it does nothing.
    if (kind == QLatin1String("assistant"))
        m_s.frame.showWorld();
    else if (kind == QLatin1String("chief") || kind == QLatin1String("specialist"))
        m_s.frame.focusSpecialist(id);
}

void TeamCanvas::askForSpecialist()
{
    m_s.frame.showWorld();
    m_s.conversation.openChat(QStringLiteral("Create a new specialist that "), 60);
}

// The id is taken by value because the coroutine still needs it after the caller's string may be
// gone.
QCoro::Task<> TeamCanvas::removeSpecialist(QString id)
{
    const auto specialist = m_s.roster.findSpecialist(id);
    if (!specialist || !specialist->custom)
        co_return;
    // The canvas can be destroyed while the dialog or the request is pending, so self is tested
    // after each co_await, before a member is touched.
    const QPointer<TeamCanvas> self(this);
    const bool yes = co_await confirmDialog(
        m_s.dialogs, QStringLiteral("Remove specialist '") + specialist->name + QStringLiteral("'?"),
        ConfirmOptions{QStringLiteral("Its generated skill is deleted too."), QStringLiteral("Remove"), true});
    if (!self || !yes)
        co_return;
    const auto result = co_await m_s.bridge.deleteSpecialist(id);
    if (!self || result.isCancelled())
        co_return;
    // The roster lets go of the specialist only once the bridge has succeeded. A failure leaves
    // the card in place and shows the message.
    if (result.ok())
        m_s.roster.forget(id);
    else
        m_s.frame.setNotice(QStringLiteral("\u2717 ") + result.message());
}

} // namespace kelvo
