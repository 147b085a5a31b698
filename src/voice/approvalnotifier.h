#pragma once

#include "runstream.h"

#include <QObject>

#include <functional>
#include <optional>

namespace kelvo {

class ConversationController;
class DesktopNotification;

/// Tells the desktop about an approval that arrives while the window is not active: a
/// notification with the answers the request offers ("Approve", "Deny"), which answer it
/// as the approval card does. A click on the notification raises the window; the
/// notification goes away once the approval is settled or replaced.
class ApprovalNotifier : public QObject {
    Q_OBJECT

public:
    struct Window {
        std::function<bool()> isActive;
        std::function<void()> raise;
    };

    ApprovalNotifier(ConversationController &conversation, DesktopNotification &notification, Window window,
                     QObject *parent = nullptr);

private:
    void onApprovalChanged();
    void onAction(const QString &key);

    ConversationController &m_conversation;
    DesktopNotification &m_notification;
    Window m_window;
    std::optional<ApprovalRequest> m_shown; // the approval the notification is about
};

} // namespace kelvo
