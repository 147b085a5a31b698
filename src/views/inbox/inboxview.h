#pragma once

#include "statesnapshot.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

namespace kelvo {

class ConversationController;
class FrameState;
class SnapshotRefresher;

/// The Inbox: the chosen channel and everything the three columns show for it, read from
/// the snapshot and the conversation's pending approval as they are now. It sends nothing
/// itself; every action on a message becomes a turn of the conversation.
class InboxView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// A mail account, "telegram" or "whatsapp".
    Q_PROPERTY(QString channel READ channel NOTIFY changed)
    /// "telegram", "whatsapp" or "mail": what the middle column shows.
    Q_PROPERTY(QString pane READ pane NOTIFY changed)
    /// The bar's three figures: one record {number, label, colour} each ("" = plain).
    Q_PROPERTY(QVariantList figures READ figures NOTIFY changed)
    /// The channel rows: key, colour, title, subline, badge ("" for none), enabled, selected.
    Q_PROPERTY(QVariantList channels READ channels NOTIFY changed)
    // Telegram.
    Q_PROPERTY(bool briefingShown READ briefingShown NOTIFY changed)
    Q_PROPERTY(QString briefingTime READ briefingTime NOTIFY changed)
    Q_PROPERTY(QString briefingText READ briefingText NOTIFY changed)
    Q_PROPERTY(QStringList alerts READ alerts NOTIFY changed)
    Q_PROPERTY(bool telegramEmpty READ telegramEmpty NOTIFY changed)
    // WhatsApp.
    Q_PROPERTY(QString whatsappLine READ whatsappLine NOTIFY changed)
    // A mail account.
    Q_PROPERTY(QString mailTitle READ mailTitle NOTIFY changed)
    Q_PROPERTY(QString mailUnread READ mailUnread NOTIFY changed)
    Q_PROPERTY(QString triageLabel READ triageLabel NOTIFY changed)
    /// One record {sender, date, subject} per message.
    Q_PROPERTY(QVariantList mailItems READ mailItems NOTIFY changed)
    Q_PROPERTY(QString mailEmptyLine READ mailEmptyLine NOTIFY changed)
    // The awaiting pane.
    Q_PROPERTY(QString awaitingHeading READ awaitingHeading NOTIFY changed)
    Q_PROPERTY(bool approvalPending READ approvalPending NOTIFY changed)
    Q_PROPERTY(QString approvalDescription READ approvalDescription NOTIFY changed)
    Q_PROPERTY(bool approvalOffersAlways READ approvalOffersAlways NOTIFY changed)

public:
    InboxView(SnapshotRefresher &refresher, ConversationController &conversation, FrameState &frame,
              QObject *parent = nullptr);

    [[nodiscard]] QString channel() const { return m_channel; }
    [[nodiscard]] QString pane() const;
    [[nodiscard]] QVariantList figures() const;
    [[nodiscard]] QVariantList channels() const;
    [[nodiscard]] bool briefingShown() const { return snapshot().briefing().has_value(); }
    [[nodiscard]] QString briefingTime() const;
    [[nodiscard]] QString briefingText() const;
    [[nodiscard]] QStringList alerts() const;
    [[nodiscard]] bool telegramEmpty() const { return !briefingShown() && alerts().isEmpty(); }
    [[nodiscard]] QString whatsappLine() const;
    [[nodiscard]] QString mailTitle() const;
    [[nodiscard]] QString mailUnread() const;
    [[nodiscard]] QString triageLabel() const;
    [[nodiscard]] QVariantList mailItems() const;
    [[nodiscard]] QString mailEmptyLine() const;
    [[nodiscard]] QString awaitingHeading() const;
    [[nodiscard]] bool approvalPending() const;
    [[nodiscard]] QString approvalDescription() const;
    [[nodiscard]] bool approvalOffersAlways() const;

    /// A click on a channel row; the rows announced as coming soon do nothing.
    Q_INVOKABLE void select(const QString &channel);
    Q_INVOKABLE void triage();
    Q_INVOKABLE void draftReply(int index);
    Q_INVOKABLE void summarize(int index);
    /// "once", "always" or "deny", for the conversation's pending approval.
    Q_INVOKABLE void answer(const QString &choice);
    /// "＋ Connect channel" and "Go to Sources".
    Q_INVOKABLE void openSources();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    [[nodiscard]] StateSnapshot snapshot() const;
    [[nodiscard]] int awaitingCount() const;
    /// The selected account, or an account without messages when it has gone.
    [[nodiscard]] MailAccount selectedAccount() const;
    [[nodiscard]] QString assistantName() const;
    void setChannel(const QString &channel);
    void selectOnOpening();
    /// Closes the view and sends the text as the user's next turn in the chat layer.
    void sendTurn(const QString &text);

    SnapshotRefresher &m_refresher;
    ConversationController &m_conversation;
    FrameState &m_frame;
    QString m_channel = QStringLiteral("telegram");
};

} // namespace kelvo
