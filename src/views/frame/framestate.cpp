/*
 * Holds what is open over the world and tells the screens when it changes. The public actions work
 * through setOpenView, setFocused and setCover, which ignore an unchanged value and otherwise
 * store it before emitting, so handlers read the new state. Each of them emits coverChanged, the
 * shared notification for worldInFront and hintShown, which are computed on reading. Specialists
 * are not kept here: the lookup is asked for one by id whenever its details are needed.
 */
#include "framestate.h"

#include "conversationcontroller.h"

namespace kelvo {

namespace {

struct ViewEntry {
    const char *id;
    const char *title;
};

// The rail's entries in order; the icon of each is named like its view.
constexpr ViewEntry kViews[] = {
    {"team", "Team"},           {"operator", "Operator"}, {"work", "Work"},
    {"sources", "Sources"},     {"knowledge", "Knowledge"}, {"inbox", "Inbox"},
    {"settings", "Settings"},
};

const QString kSettings = QStringLiteral("settings");

} // namespace

FrameState::FrameState(bool detailed, StoreMode storeMode, Lookup lookup, QObject *parent)
    : QObject(parent), m_storeMode(std::move(storeMode)), m_lookup(std::move(lookup)), m_detailed(detailed)
{
    // worldActiveIds is computed from the busy list and the focused id, so a change of focus must
    // announce it too.
    connect(this, &FrameState::focusedSpecialistChanged, this, &FrameState::worldActiveIdsChanged);
}

void FrameState::attachConversation(ConversationController &conversation)
{
    // One handler rereads all three values whichever signal arrives; the setters drop the
    // unchanged ones. It holds a reference to the conversation, but after the direct call below it
    // runs only on that object's signals.
    const auto follow = [this, &conversation] {
        setChatOpen(conversation.chatOpen());
        setSubtitleShown(!conversation.subtitleText().isEmpty());
        setBusySpecialists(conversation.activeSpecialists());
    };
    connect(&conversation, &ConversationController::chatOpenChanged, this, follow);
    connect(&conversation, &ConversationController::previewChanged, this, follow);
    connect(&conversation, &ConversationController::assistantStateChanged, this, follow);
    connect(&conversation, &ConversationController::activeSpecialistsChanged, this, follow);
    connect(&conversation, &ConversationController::escapePressed, this, &FrameState::showWorld);
    // Takes over the state the conversation already had before the connections were made.
    follow();
}

QString FrameState::viewTitle(const QString &id)
{
    for (const ViewEntry &v : kViews) {
        if (id == QLatin1String(v.id))
            return QString::fromLatin1(v.title);
    }
    return {};
}

std::optional<Specialist> FrameState::focused() const
{
    if (m_focused.isEmpty() || !m_lookup)
        return std::nullopt;
    return m_lookup(m_focused);
}

QString FrameState::focusedName() const
{
    const auto s = focused();
    // An id the lookup does not know is shown as the name itself.
    return s ? s->name : m_focused;
}

QString FrameState::focusedColour() const
{
    const auto s = focused();
    return s ? s->windowColour() : QStringLiteral("#7FE3B6");
}

QString FrameState::focusedDescription() const
{
    const auto s = focused();
    return s ? s->desc : QString();
}

void FrameState::setDetailed(bool detailed)
{
    if (m_detailed == detailed)
        return;
    // The store runs only on a real change, so the mode given to the constructor is not written
    // back.
    m_detailed = detailed;
    if (m_storeMode)
        m_storeMode(detailed);
    emit detailedChanged();
    emit coverChanged(); // the hint line depends on the mode
}

QString FrameState::viewModeLabel() const
{
    return m_detailed ? QStringLiteral("DETAILED") : QStringLiteral("SIMPLE");
}

QString FrameState::viewModeTip() const
{
    return m_detailed ? QStringLiteral("Switch to a clean world") : QStringLiteral("Show KPIs and labels");
}

void FrameState::setNotice(const QString &text)
{
    // Every write counts, even of the same text: the line says "this just happened".
    m_notice = text;
    emit noticeChanged();
}

void FrameState::setSpecialistInput(const QString &text)
{
    if (m_specialistInput == text)
        return;
    m_specialistInput = text;
    emit specialistInputChanged();
}

bool FrameState::worldInFront() const
{
    // The subtitle is left out on purpose: it hides the hint line through hintShown but does not
    // count as covering the world.
    return m_focused.isEmpty() && m_openView.isEmpty() && !m_chatOpen && !m_onboardingShowing && !m_addSourceOpen
           && !m_connectionDialogOpen;
}

QStringList FrameState::worldActiveIds() const
{
    // The focused id is added once at most: busy "a", "b" with "b" focused stays as it is, while a
    // focused "c" gives "a", "b", "c".
    QStringList ids = m_busy;
    if (!m_focused.isEmpty() && !ids.contains(m_focused))
        ids.append(m_focused);
    return ids;
}

QVariantList FrameState::navigation()
{
    QVariantList entries;
    for (const ViewEntry &v : kViews) {
        if (QLatin1String(v.id) == kSettings)
            continue; // it sits apart at the foot of the rail
        entries.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(v.id)},
                                   {QStringLiteral("title"), QString::fromLatin1(v.title)},
                                   {QStringLiteral("icon"), QString::fromLatin1(v.id)}});
    }
    return entries;
}

void FrameState::setBusySpecialists(const QStringList &ids)
{
    if (m_busy == ids)
        return;
    m_busy = ids;
    emit worldActiveIdsChanged();
}

void FrameState::showWorld()
{
    setFocused(QString());
    setOpenView(QString());
}

void FrameState::toggleView(const QString &id)
{
    // An empty or unknown id has no title and changes nothing.
    if (viewTitle(id).isEmpty())
        return;
    if (id != kSettings)
        setFocused(QString());
    // With "work" open, "work" closes it, while "inbox" replaces it in one step with a single
    // openViewChanged.
    setOpenView(m_openView == id ? QString() : id);
}

void FrameState::focusSpecialist(const QString &id)
{
    if (id.isEmpty()) {
        showWorld();
        return;
    }
    // Checked before anything is touched, so a refused id leaves the view, the focus and the typed
    // input alone. Without a lookup no specialist can be focused.
    const std::optional<Specialist> s = m_lookup ? m_lookup(id) : std::nullopt;
    if (!s || s->dim)
        return;
    setOpenView(QString());
    // Cleared before the focus moves, so that handlers of focusedSpecialistChanged already find an
    // empty input.
    setSpecialistInput(QString());
    setFocused(m_focused == id ? QString() : id);
}

void FrameState::figureClicked(const QString &cell)
{
    // These cells go through focusSpecialist, so a second click on the same cell closes the
    // windows again. "awaiting" differs: it opens the Inbox but never closes it.
    if (cell == QLatin1String("revenue") || cell == QLatin1String("month")) {
        focusSpecialist(QStringLiteral("financien"));
    } else if (cell == QLatin1String("mail")) {
        focusSpecialist(QStringLiteral("communicatie"));
    } else if (cell == QLatin1String("awaiting")) {
        setFocused(QString());
        if (m_openView != QLatin1String("inbox"))
            setOpenView(QStringLiteral("inbox"));
    }
}

void FrameState::openInbox(const QString &channel)
{
    setFocused(QString());
    setOpenView(QStringLiteral("inbox"));
    // Emitted last and also when the Inbox was already open, so a channel can be switched without
    // reopening the view.
    emit inboxChannelRequested(channel);
}

int FrameState::nextWindowOrder()
{
    // Counting starts from kFirstWindowOrder, 41, so the first window gets 42. The number only
    // grows, which puts the latest window pressed above the earlier ones.
    ++m_windowOrder;
    emit windowOrderChanged();
    return m_windowOrder;
}

void FrameState::setOpenView(const QString &id)
{
    if (m_openView == id)
        return;
    m_openView = id;
    emit openViewChanged();
    emit coverChanged();
}

void FrameState::setFocused(const QString &id)
{
    if (m_focused == id)
        return;
    m_focused = id;
    // Through the connection made in the constructor this also emits worldActiveIdsChanged.
    emit focusedSpecialistChanged();
    emit coverChanged();
}

// The flag is one of the cover members, passed by reference, so that their setters share this
// comparison and signal.
void FrameState::setCover(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit coverChanged();
}

} // namespace kelvo
