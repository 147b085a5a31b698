/*
 * Presents the focused specialist's windows, their contents and the chat to the interface, keeping
 * little state of its own. The frame holds the focus and the typed text, and the roster resolves
 * the focus to a specialist. Signals from the shared services lead to rebuild(), which recomputes
 * the window contents and announces them only when they differ. User actions go the other way,
 * into the conversation, the frame or the bridge, and their effects come back through those same
 * signals.
 */
#include "focusdesk.h"

#include "bridgeclient.h"
#include "conversationcontroller.h"
#include "framestate.h"
#include "roster.h"
#include "snapshotrefresher.h"
#include "deskcatalog.h"
#include "statusline.h"
#include "windowplan.h"

#include <QPointer>

namespace kelvo {

FocusDesk::FocusDesk(Services services, QObject *parent)
    : QObject(parent)
    , m_s(services)
{
    // Shared by focus and roster changes, since an edited roster entry can alter the focused
    // specialist's name, colour or windows without the focus moving. The chat input is included
    // because its placeholder contains the name.
    const auto specialist = [this] {
        emit specialistChanged();
        emit windowsChanged();
        emit chatInputChanged();
        rebuild();
    };
    connect(&m_s.frame, &FrameState::focusedSpecialistChanged, this, specialist);
    connect(&m_s.roster, &Roster::rosterChanged, this, specialist);
    connect(&m_s.frame, &FrameState::specialistInputChanged, this, &FocusDesk::chatInputChanged);
    connect(&m_s.conversation, &ConversationController::connectedChanged, this, &FocusDesk::chatInputChanged);
    connect(&m_s.conversation, &ConversationController::messagesChanged, this, [this] {
        emit chatChanged();
        updateChatEmpty();
    });
    // The streaming text itself is bound directly; here only whether there is one counts,
    // so that the message bubbles are not rebuilt for every token.
    connect(&m_s.conversation, &ConversationController::streamingTextChanged, this, &FocusDesk::updateChatEmpty);
    connect(&m_s.refresher, &SnapshotRefresher::snapshotChanged, this, &FocusDesk::rebuild);
    connect(&m_s.refresher, &SnapshotRefresher::automationsChanged, this, &FocusDesk::rebuild);
    connect(&m_s.conversation, &ConversationController::approvalChanged, this, &FocusDesk::rebuild);
    connect(&m_s.conversation, &ConversationController::activeSpecialistsChanged, this, &FocusDesk::rebuild);
    connect(&m_s.conversation, &ConversationController::assistantNameChanged, this, &FocusDesk::rebuild);
    connect(&m_s.conversation, &ConversationController::assistantNameChanged, this, &FocusDesk::chatChanged);
    // The signals report only later changes, so the state already present in the services is taken
    // over here.
    rebuild();
    updateChatEmpty();
}

// Looked up afresh on each call, so no caller holds an outdated roster entry. Without a focus the
// result is empty, and callers must check it.
std::optional<Specialist> FocusDesk::focused() const
{
    const QString id = m_s.frame.focusedSpecialist();
    return id.isEmpty() ? std::nullopt : m_s.roster.findSpecialist(id);
}

QString FocusDesk::specialistId() const
{
    const auto s = focused();
    return s ? s->id : QString();
}

QString FocusDesk::name() const
{
    const auto s = focused();
    return s ? s->name : QString();
}

QString FocusDesk::colour() const
{
    const auto s = focused();
    return s ? s->windowColour() : QStringLiteral("#7FE3B6");
}

void FocusDesk::setWindowSize(QSizeF size)
{
    // QSizeF::isEmpty is true once either side is zero or less, so a passing 0 by 600 during
    // layout keeps the last usable size.
    if (m_size == size || size.isEmpty())
        return;
    m_size = size;
    emit windowsChanged();
}

QVariantList FocusDesk::windows() const
{
    const auto s = focused();
    if (!s)
        return {};
    QVariantList list;
    for (const WindowPlacement &w : WindowPlan::forSpecialist(*s, m_size))
        list.append(w.toVariant());
    return list;
}

// Each source read here has a change signal that the constructor ties to rebuild(). A new field
// needs such a connection too, or the windows will show old values.
DeskData FocusDesk::data() const
{
    DeskData d;
    d.snapshot = m_s.refresher.snapshot();
    d.automations = m_s.refresher.automations();
    if (const auto approval = m_s.conversation.pendingApproval())
        d.approval = std::pair{approval->description, approval->offersAlways()};
    d.roster = m_s.roster.roster();
    d.busy = m_s.conversation.activeSpecialists();
    d.assistantName = m_s.conversation.assistantName();
    return d;
}

// Chat windows are left out, as their messages travel through chatMessages(). Without a focused
// specialist the map is empty, which clears the former contents.
void FocusDesk::rebuild()
{
    QVariantMap contents;
    if (const auto s = focused()) {
        const DeskData d = data();
        for (const WindowPlacement &w : WindowPlan::forSpecialist(*s, m_size)) {
            if (!w.isChat())
                contents.insert(w.key, windowcontents::blocks(*s, w.key, d));
        }
    }
    // Unchanged contents keep their items, and with them hover and scroll positions.
    if (contents == m_contents)
        return;
    m_contents = contents;
    emit contentsChanged();
}

QVariantList FocusDesk::chatMessages() const
{
    const QList<ConversationMessage> &all = m_s.conversation.messages();
    QVariantList list;
    // The subtraction is signed and may go below zero, hence the clamp. Were kChatMessages 20, a
    // history of 50 would start at index 30 and one of 5 at index 0.
    for (qsizetype i = std::max<qsizetype>(0, all.size() - kChatMessages); i < all.size(); ++i) {
        const bool assistant = all[i].role == QLatin1String("assistant");
        list.append(QVariantMap{{QStringLiteral("role"), all[i].role},
                                {QStringLiteral("content"), all[i].content},
                                {QStringLiteral("author"), assistant ? m_s.conversation.assistantName() : QString()}});
    }
    return list;
}

// Runs on every streamed change but emits only when the answer flips. A reply that has begun
// streaming counts as content even before any message is stored.
void FocusDesk::updateChatEmpty()
{
    const bool empty = m_s.conversation.messages().isEmpty() && m_s.conversation.streamingText().isEmpty();
    if (empty == m_chatEmpty)
        return;
    m_chatEmpty = empty;
    emit chatEmptyChanged();
}

QString FocusDesk::emptyChatText() const
{
    const auto s = focused();
    if (!s)
        return {};
    const QList<QuickAction> actions = deskcatalog::quickActions(s->id);
    const QString example = actions.isEmpty() ? QStringLiteral("How are we doing?") : actions.first().label;
    return QStringLiteral("Ask ") + s->name + QStringLiteral(" anything \u2014 e.g. \u201C") + example
           + QStringLiteral("\u201D");
}

QString FocusDesk::chatPlaceholder() const
{
    return chatEnabled() ? QStringLiteral("Ask ") + name() + QStringLiteral(" anything\u2026")
                         : QStringLiteral("Connect to the Core first");
}

bool FocusDesk::chatEnabled() const
{
    return m_s.conversation.connected();
}

bool FocusDesk::canSend() const
{
    return chatEnabled() && !m_s.frame.specialistInput().trimmed().isEmpty();
}

void FocusDesk::sendChat()
{
    const auto s = focused();
    if (!s || !canSend())
        return;
    // Taken before the next line clears the input it is read from.
    const QString text = m_s.frame.specialistInput().trimmed();
    m_s.frame.setSpecialistInput(QString());
    m_s.conversation.sendText(deskcatalog::addressTo(s->name) + text);
}

void FocusDesk::quickAction(const QString &request)
{
    if (request.isEmpty()) {
        addSource();
        return;
    }
    m_s.conversation.openChat();
    m_s.conversation.sendText(request);
}

void FocusDesk::addSource()
{
    m_s.frame.setAddSourceOpen(true);
}

void FocusDesk::answer(const QString &choice)
{
    m_s.conversation.answer(choice);
}

// The id is taken by value because the coroutine outlives the call; a reference could dangle after
// the first suspension.
QCoro::Task<> FocusDesk::runAutomation(QString id)
{
    // Resolved before the request is awaited, as the list may be replaced meanwhile. An id that is
    // not listed stands in for its own name.
    QString name = id;
    for (const Automation &a : m_s.refresher.automations()) {
        if (a.id == id)
            name = a.name;
    }
    const QPointer<FocusDesk> self(this);
    const auto result = co_await m_s.bridge.automationAction(id, QStringLiteral("run"));
    // The desk may have been destroyed while waiting, so self is tested before any member is used.
    if (!self || result.isCancelled())
        co_return;
    m_s.status.setStatusMessage(result.ok() ? QStringLiteral("\u25B6 ") + name + QStringLiteral(" started")
                                            : result.message());
}

QCoro::Task<> FocusDesk::switchAutomation(QString id, bool enabled)
{
    const QPointer<FocusDesk> self(this);
    const auto result = co_await m_s.bridge.automationAction(id, enabled ? QStringLiteral("resume")
                                                                         : QStringLiteral("pause"));
    if (!self || result.isCancelled())
        co_return;
    if (!result.ok()) {
        m_s.status.setStatusMessage(result.message());
        // The switch flipped under the pointer; the unchanged list puts it back.
        emit contentsChanged();
        co_return;
    }
    // Changed data returns through the refresher's signals to rebuild(), so nothing is emitted
    // here.
    co_await m_s.refresher.refreshSnapshot(true);
}

} // namespace kelvo
