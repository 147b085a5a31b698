/*
 * Shows the conversation's pending approval as a desktop notification and passes the button
 * pressed there back as the answer. m_shown remembers the request last put on display:
 * onApprovalChanged compares it with the pending one to decide whether to keep, close or replace
 * the notification, and onAction compares them again before it answers.
 */
#include "approvalnotifier.h"

#include "conversationcontroller.h"
#include "desktopnotification.h"

#include <algorithm>

namespace kelvo {

namespace {

bool sameRequest(const ApprovalRequest &a, const ApprovalRequest &b)
{
    return a.runId == b.runId && a.requestId == b.requestId;
}

/// The answers of the approval card that the request offers, as notification actions.
QList<DesktopNotification::Action> actionsFor(const ApprovalRequest &request)
{
    // By desktop convention "default" is a click on the notification itself, so it is offered
    // whatever the choices are.
    QList<DesktopNotification::Action> actions{{QStringLiteral("default"), QStringLiteral("Open")}};
    if (request.choices.contains(QStringLiteral("once")))
        actions.append({QStringLiteral("once"), QStringLiteral("Approve")});
    if (request.choices.contains(QStringLiteral("deny")))
        actions.append({QStringLiteral("deny"), QStringLiteral("Deny")});
    return actions;
}

} // namespace

ApprovalNotifier::ApprovalNotifier(ConversationController &conversation, DesktopNotification &notification,
                                   Window window, QObject *parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_notification(notification)
    , m_window(std::move(window))
{
    connect(&m_conversation, &ConversationController::approvalChanged, this, &ApprovalNotifier::onApprovalChanged);
    connect(&m_notification, &DesktopNotification::actionInvoked, this, &ApprovalNotifier::onAction);
}

void ApprovalNotifier::onApprovalChanged()
{
    const std::optional<ApprovalRequest> pending = m_conversation.pendingApproval();
    // A signal about the request already on display leaves it alone, which avoids closing and
    // reopening it.
    if (m_shown && pending && sameRequest(*m_shown, *pending))
        return;
    // Comes before the window check, so an outdated notification is closed even while the window
    // is active.
    if (m_shown) {
        m_notification.close();
        m_shown.reset();
    }
    if (!pending || m_window.isActive())
        return;
    // Remembered only once shown; after a failed attempt the next change of the approval tries
    // again.
    if (m_notification.show(QStringLiteral("Approval needed"), pending->description, actionsFor(*pending)))
        m_shown = pending;
}

void ApprovalNotifier::onAction(const QString &key)
{
    // Handled before the checks below, so a click raises the window even if the approval is
    // already settled.
    if (key == QLatin1String("default")) {
        m_window.raise();
        return;
    }
    const std::optional<ApprovalRequest> pending = m_conversation.pendingApproval();
    // Only an answer shown, and only to the approval the notification shows, never to a newer one.
    if (!m_shown || !pending || !sameRequest(*m_shown, *pending))
        return;
    // Rebuilt from the remembered request, so a key such as "once" is dropped if that request did
    // not offer it.
    const auto offered = actionsFor(*m_shown);
    if (std::any_of(offered.begin(), offered.end(), [&](const auto &action) { return action.key == key; }))
        m_conversation.answer(key);
}

} // namespace kelvo
