#include "inboxview.h"

#include "conversationcontroller.h"
#include "framestate.h"
#include "inboxrules.h"
#include "snapshotrefresher.h"

namespace kelvo {

namespace {

const QString kInbox = QStringLiteral("inbox");
const QString kTelegram = QStringLiteral("telegram");
const QString kWhatsApp = QStringLiteral("whatsapp");
const QString kBusyColour = QStringLiteral("#CFF8E1");
const QString kQuietColour = QStringLiteral("#7FE3B6");

QVariantMap figure(qint64 number, const char *label, const QString &colour)
{
    return {{QStringLiteral("number"), QString::number(number)},
            {QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("colour"), colour}};
}

QVariantMap row(const QString &key, const char *colour, const QString &title, const QString &subline,
                qint64 badge, bool enabled, bool selected)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("colour"), QString::fromLatin1(colour)},
            {QStringLiteral("title"), title},
            {QStringLiteral("subline"), subline},
            {QStringLiteral("badge"), badge > 0 ? QString::number(badge) : QString()},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("selected"), selected}};
}

} // namespace

InboxView::InboxView(SnapshotRefresher &refresher, ConversationController &conversation, FrameState &frame,
                     QObject *parent)
    : QObject(parent), m_refresher(refresher), m_conversation(conversation), m_frame(frame)
{
    connect(&m_refresher, &SnapshotRefresher::snapshotChanged, this, &InboxView::changed);
    connect(&m_conversation, &ConversationController::approvalChanged, this, &InboxView::changed);
    connect(&m_conversation, &ConversationController::assistantNameChanged, this, &InboxView::changed);
    connect(&m_frame, &FrameState::openViewChanged, this, [this] {
        if (m_frame.openView() == kInbox)
            selectOnOpening();
    });
    connect(&m_frame, &FrameState::inboxChannelRequested, this, &InboxView::setChannel);
}

StateSnapshot InboxView::snapshot() const
{
    return m_refresher.snapshot().value_or(StateSnapshot());
}

QString InboxView::assistantName() const
{
    return m_conversation.assistantName();
}

int InboxView::awaitingCount() const
{
    return int(snapshot().awaitingCount(m_conversation.approvalPending()));
}

void InboxView::selectOnOpening()
{
    const QList<MailAccount> mail = snapshot().mail();
    setChannel(mail.isEmpty() ? kTelegram : mail.first().account);
}

void InboxView::setChannel(const QString &channel)
{
    if (m_channel == channel)
        return;
    m_channel = channel;
    emit changed();
}

void InboxView::select(const QString &channel)
{
    if (channel == kTelegram || channel == kWhatsApp) {
        setChannel(channel);
        return;
    }
    for (const MailAccount &account : snapshot().mail()) {
        if (account.account == channel) {
            setChannel(channel);
            return;
        }
    }
}

QString InboxView::pane() const
{
    if (m_channel == kTelegram || m_channel == kWhatsApp)
        return m_channel;
    return QStringLiteral("mail");
}

QVariantList InboxView::figures() const
{
    const StateSnapshot s = snapshot();
    const qint64 unread = s.unreadTotal();
    const int awaiting = awaitingCount();
    return {figure(unread, "UNREAD", unread != 0 ? kBusyColour : kQuietColour),
            figure(s.mail().size() + 1, "CHANNELS", QString()),
            figure(awaiting, "AWAITING YOU", awaiting != 0 ? kBusyColour : kQuietColour)};
}

QVariantList InboxView::channels() const
{
    QVariantList rows;
    for (const MailAccount &account : snapshot().mail())
        rows.append(row(account.account, "#EA4335", QStringLiteral("Gmail"), account.label(), account.unread, true,
                        m_channel == account.account));
    rows.append(row(kTelegram, "#2AABEE", QStringLiteral("Telegram"), QStringLiteral("bot + approvals"), awaitingCount(),
                    true, m_channel == kTelegram));
    rows.append(row(kWhatsApp, "#25D366", QStringLiteral("WhatsApp"), QStringLiteral("connectable"), 0, true,
                    m_channel == kWhatsApp));
    rows.append(row(QStringLiteral("slack"), "#611f69", QStringLiteral("Slack"), QStringLiteral("coming soon"), 0, false, false));
    rows.append(row(QStringLiteral("instagram"), "#E1306C", QStringLiteral("Instagram"), QStringLiteral("coming soon"), 0,
                    false, false));
    return rows;
}

QString InboxView::briefingTime() const
{
    const auto briefing = snapshot().briefing();
    return briefing ? inboxrules::briefingTime(*briefing) : QString();
}

QString InboxView::briefingText() const
{
    const auto briefing = snapshot().briefing();
    return briefing ? inboxrules::briefingPreview(*briefing) : QString();
}

QStringList InboxView::alerts() const
{
    QStringList texts;
    for (const Alert &alert : snapshot().alerts())
        texts.append(alert.text);
    return texts;
}

QString InboxView::whatsappLine() const
{
    return QStringLiteral("Connect WhatsApp Business and handle customer chats here, with drafts from ") + assistantName()
           + u'.';
}

MailAccount InboxView::selectedAccount() const
{
    for (const MailAccount &account : snapshot().mail()) {
        if (account.account == m_channel)
            return account;
    }
    MailAccount gone;
    gone.account = m_channel;
    return gone;
}

QString InboxView::mailTitle() const
{
    return QStringLiteral("Gmail \u00B7 ") + selectedAccount().label();
}

QString InboxView::mailUnread() const
{
    return QString::number(selectedAccount().unread) + QStringLiteral(" unread");
}

QString InboxView::triageLabel() const
{
    return QStringLiteral("\u2726 Ask ") + assistantName() + QStringLiteral(" to triage");
}

QVariantList InboxView::mailItems() const
{
    QVariantList items;
    for (const MailItem &item : selectedAccount().items)
        items.append(QVariantMap{{QStringLiteral("sender"), inboxrules::senderLabel(item)},
                                 {QStringLiteral("date"), inboxrules::dateLabel(item)},
                                 {QStringLiteral("subject"), item.subject}});
    return items;
}

QString InboxView::mailEmptyLine() const
{
    return QStringLiteral("No recent messages in this view \u2014 ask ") + assistantName() + QStringLiteral(" for a triage.");
}

QString InboxView::awaitingHeading() const
{
    return QStringLiteral("Awaiting you \u00B7 ") + QString::number(awaitingCount());
}

bool InboxView::approvalPending() const
{
    return m_conversation.approvalPending();
}

QString InboxView::approvalDescription() const
{
    return m_conversation.approvalDescription();
}

bool InboxView::approvalOffersAlways() const
{
    return m_conversation.approvalOffersAlways();
}

void InboxView::triage()
{
    if (pane() == QLatin1String("mail"))
        sendTurn(inboxrules::triageTurn(m_channel));
}

void InboxView::draftReply(int index)
{
    const MailAccount account = selectedAccount();
    if (index >= 0 && index < account.items.size())
        sendTurn(inboxrules::draftReplyTurn(account.items.at(index)));
}

void InboxView::summarize(int index)
{
    const MailAccount account = selectedAccount();
    if (index >= 0 && index < account.items.size())
        sendTurn(inboxrules::summaryTurn(account.items.at(index)));
}

void InboxView::answer(const QString &choice)
{
    if (m_conversation.approvalPending())
        m_conversation.answerApproval(choice);
}

void InboxView::openSources()
{
    m_frame.toggleView(QStringLiteral("sources"));
}

void InboxView::close()
{
    if (m_frame.openView() == kInbox)
        m_frame.toggleView(kInbox);
}

void InboxView::sendTurn(const QString &text)
{
    close();
    m_conversation.openChat();
    m_conversation.send(text);
}

} // namespace kelvo
