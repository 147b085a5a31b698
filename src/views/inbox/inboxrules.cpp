#include "inboxrules.h"

namespace kelvo::inboxrules {

namespace {

constexpr qsizetype kSenderLength = 34;
constexpr qsizetype kPreviewLength = 90;

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

QString senderLabel(const MailItem &item)
{
    const QString sender = item.displayFrom().left(kSenderLength);
    return sender.isEmpty() ? QStringLiteral("Unknown") : sender;
}

QString dateLabel(const MailItem &item)
{
    return item.date.left(16);
}

QString briefingTime(const Briefing &briefing)
{
    return briefing.modified.mid(11, 5);
}

QString briefingPreview(const Briefing &briefing)
{
    return briefing.displayText().left(kPreviewLength) + QStringLiteral("\u2026");
}

QString triageTurn(const QString &account)
{
    return QStringLiteral("Triage my inbox ") + account
           + QStringLiteral(": summarize the unread mail, most urgent first, with a proposed action for each message.");
}

QString draftReplyTurn(const MailItem &item)
{
    return QStringLiteral("Write a draft reply to the email from ") + item.displayFrom() + QStringLiteral(" with subject ")
           + quoted(item.subject) + QStringLiteral(" and present it to me for approval.");
}

QString summaryTurn(const MailItem &item)
{
    return QStringLiteral("Briefly summarize the email from ") + item.displayFrom() + QStringLiteral(" with subject ")
           + quoted(item.subject) + QStringLiteral(" and tell me whether any action is needed.");
}

} // namespace kelvo::inboxrules
