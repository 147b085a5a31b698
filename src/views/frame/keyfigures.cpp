/*
 * Combines the latest state snapshot with the conversation's live approval flag and turns them
 * into ready-to-display records. attach() wires both sources to the two setters, which store the
 * value and emit changed(). Nothing is cached beyond those two inputs: cells() and awaitingCount()
 * work out their result on every read, and cells() takes its last figure from awaitingCount().
 */
#include "keyfigures.h"

#include "conversationcontroller.h"
#include "formatters.h"
#include "snapshotrefresher.h"

namespace kelvo {

namespace {

QVariantMap cell(const char *key, const char *label, const QString &value, const QString &valueTone = {},
                 const QString &extra = {}, const QString &extraTone = {})
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("value"), value},
            {QStringLiteral("valueTone"), valueTone},
            {QStringLiteral("extra"), extra},
            {QStringLiteral("extraTone"), extraTone}};
}

const QString kGood = QStringLiteral("good");
const QString kWarn = QStringLiteral("warn");

} // namespace

KeyFigures::KeyFigures(QObject *parent)
    : QObject(parent)
{
}

// Signals report only later changes, so both current values are also read once after connecting.
// Each call adds another pair of connections.
void KeyFigures::attach(SnapshotRefresher &refresher, ConversationController &conversation)
{
    connect(&refresher, &SnapshotRefresher::snapshotChanged, this,
            [this, &refresher] { setSnapshot(refresher.snapshot()); });
    connect(&conversation, &ConversationController::approvalChanged, this,
            [this, &conversation] { setLiveApprovalPending(conversation.approvalPending()); });
    setSnapshot(refresher.snapshot());
    setLiveApprovalPending(conversation.approvalPending());
}

void KeyFigures::setSnapshot(std::optional<StateSnapshot> snapshot)
{
    m_snapshot = std::move(snapshot);
    emit changed();
}

// Unlike setSnapshot(), which announces every snapshot, this stays silent when the flag is
// unchanged.
void KeyFigures::setLiveApprovalPending(bool pending)
{
    if (m_livePending == pending)
        return;
    m_livePending = pending;
    emit changed();
}

int KeyFigures::awaitingCount() const
{
    // An empty document counts no Bridge approvals, only the live one.
    return int(m_snapshot.value_or(StateSnapshot()).awaitingCount(m_livePending));
}

QVariantList KeyFigures::cells() const
{
    const StateSnapshot snapshot = m_snapshot.value_or(StateSnapshot());
    // Without a snapshot the formatter gets nullopt rather than the default snapshot's revenue.
    const QString revenue = m_snapshot ? formatEuro(snapshot.revenueToday()) : formatEuro(std::nullopt);
    const QString change = formatChange(snapshot.starsWeekChangePct());
    const qint64 unread = snapshot.unreadTotal();
    const int awaiting = awaitingCount();
    // With 3 unread, the mail cell reads "3" plus a warn-toned "unread"; at 0 both extras are
    // empty.
    return {
        cell("revenue", "Revenue today", revenue, {}, change, change.isEmpty() ? QString() : kGood),
        cell("month", "Month", formatEuro(snapshot.starsEurMonth())),
        cell("mail", "Mail", QString::number(unread), {}, unread > 0 ? QStringLiteral("unread") : QString(),
             unread > 0 ? kWarn : QString()),
        cell("awaiting", "Awaiting you", QString::number(awaiting), awaiting > 0 ? kWarn : QString()),
    };
}

} // namespace kelvo
