#pragma once

#include "assistantstatus.h"
#include "replyparagraphs.h"
#include "runstream.h"
#include "speechsplit.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

class QTimer;

namespace kelvo {

class SpeechQueue;
class StatusLine;

/// The conversation with the assistant: the messages, the reply while it streams in, the
/// one pending approval and the tool activity. Every kind of input reaches the Core
/// through its send path; while a reply streams it cuts it into pieces to be spoken.
class ConversationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")

    Q_PROPERTY(QVariantList recentMessages READ recentMessages NOTIFY messagesChanged)
    // The streaming text and the previews change on screen at most once per frame: the
    // deltas of one frame are shown together. The controller's own work (the speech cut,
    // the final reply) still follows every delta.
    Q_PROPERTY(QString streamingText READ streamingText NOTIFY streamingTextChanged)
    Q_PROPERTY(ReplyParagraphs *streamingParagraphs READ streamingParagraphs CONSTANT)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QString assistantState READ assistantState NOTIFY assistantStateChanged)
    Q_PROPERTY(bool approvalPending READ approvalPending NOTIFY approvalChanged)
    Q_PROPERTY(QString approvalDescription READ approvalDescription NOTIFY approvalChanged)
    Q_PROPERTY(bool approvalOffersAlways READ approvalOffersAlways NOTIFY approvalChanged)
    Q_PROPERTY(QString activityText READ activityText NOTIFY activityChanged)
    Q_PROPERTY(bool chatOpen READ chatOpen WRITE setChatOpen NOTIFY chatOpenChanged)
    Q_PROPERTY(bool talkMode READ talkMode WRITE setTalkMode NOTIFY talkModeChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QStringList activeSpecialists READ activeSpecialists NOTIFY activeSpecialistsChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString assistantName READ assistantName NOTIFY assistantNameChanged)
    Q_PROPERTY(QString replyPreview READ replyPreview NOTIFY previewChanged)
    Q_PROPERTY(QString commandBarText READ commandBarText NOTIFY previewChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY previewChanged)
    Q_PROPERTY(QString emptyChatText READ emptyChatText NOTIFY assistantNameChanged)
    Q_PROPERTY(QString inputPlaceholder READ inputPlaceholder NOTIFY placeholderChanged)
    Q_PROPERTY(QString talkHint READ talkHint NOTIFY recordingChanged)

public:
    /// What the controller needs from the rest of the application.
    struct Services {
        RunStream &runs;
        SpeechQueue &speech;
        AssistantStatus &assistant;
        StatusLine &statusLine;
        std::function<void()> refreshSnapshot; ///< not forced; after every reply
    };

    explicit ConversationController(Services services, QObject *parent = nullptr);
    ~ConversationController() override;

    /// Sends text (or, without it, the input text) as the user's next turn, or as the
    /// answer to the pending approval. Completes when the turn has ended.
    QCoro::Task<> send(std::optional<QString> text = std::nullopt);
    /// choice is "once", "always" or "deny".
    QCoro::Task<> answerApproval(QString choice);
    /// Marks the specialists active for four seconds; a repeat restarts the time.
    void highlightSpecialists(const QStringList &ids);
    /// How long a highlight lasts (four seconds unless changed).
    void setHighlightDuration(int ms) { m_highlightMs = ms; }

    /// A mission run asks for consent: it becomes the pending approval, not spoken.
    void takeMissionApproval(const ApprovalRequest &request);
    /// A mission run started a tool: its specialists light up.
    void missionToolStarted(const QString &tool);

    void setConnected(bool connected);
    void setAssistantName(const QString &name);
    void setRecording(bool recording);

    [[nodiscard]] const QList<ConversationMessage> &messages() const { return m_messages; }
    [[nodiscard]] std::optional<ApprovalRequest> pendingApproval() const { return m_pendingApproval; }

    [[nodiscard]] QVariantList recentMessages() const;
    [[nodiscard]] QString streamingText() const { return m_streamingText; }
    [[nodiscard]] ReplyParagraphs *streamingParagraphs() { return &m_paragraphs; }
    [[nodiscard]] QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    [[nodiscard]] QString assistantState() const { return m_assistant.stateName(); }
    [[nodiscard]] bool approvalPending() const { return m_pendingApproval.has_value(); }
    [[nodiscard]] QString approvalDescription() const;
    [[nodiscard]] bool approvalOffersAlways() const;
    [[nodiscard]] QString activityText() const { return m_activityText; }
    [[nodiscard]] bool chatOpen() const { return m_chatOpen; }
    void setChatOpen(bool open);
    [[nodiscard]] bool talkMode() const { return m_talkMode; }
    void setTalkMode(bool on);
    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] QStringList activeSpecialists() const;
    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] QString assistantName() const { return m_assistantName; }
    [[nodiscard]] QString replyPreview() const;
    [[nodiscard]] QString commandBarText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] QString emptyChatText() const;
    [[nodiscard]] QString inputPlaceholder() const;
    [[nodiscard]] QString talkHint() const;

    // What the screens call.
    Q_INVOKABLE void sendInput();
    Q_INVOKABLE void sendText(const QString &text);
    Q_INVOKABLE void answer(const QString &choice);
    /// Opens the chat layer; prefill, when given, replaces the input text; the input gets
    /// the focus after focusDelayMs.
    Q_INVOKABLE void openChat(const QString &prefill = QString(), int focusDelayMs = 50);
    Q_INVOKABLE void toggleTalkMode() { setTalkMode(!m_talkMode); }
    /// Escape: talk mode off, chat closed, speech silenced. A turn in flight goes on.
    Q_INVOKABLE void escape();
    Q_INVOKABLE void pushToTalkPress() { emit pushToTalkPressed(); }
    Q_INVOKABLE void pushToTalkRelease() { emit pushToTalkReleased(); }

signals:
    void messagesChanged();
    void streamingTextChanged();
    void inputTextChanged();
    void assistantStateChanged();
    void approvalChanged();
    void activityChanged();
    void chatOpenChanged();
    void talkModeChanged();
    void recordingChanged();
    void activeSpecialistsChanged();
    void connectedChanged();
    void assistantNameChanged();
    void previewChanged();
    void placeholderChanged();
    /// The chat input should take the keyboard focus now.
    void focusInputRequested();
    /// Escape was pressed: views and specialist windows close too.
    void escapePressed();
    void pushToTalkPressed();
    void pushToTalkReleased();

private:
    void appendMessage(const QString &role, const QString &content);
    void clearStreamingText();
    void showStreamingText();
    void setPendingApproval(std::optional<ApprovalRequest> request);
    void setActivityText(const QString &text);
    void speak(const QStringList &pieces);
    bool speakText(const QString &text);
    void onToken(const QString &delta);
    void onTool(const QString &tool, const QString &phase);

    Services m_services;
    AssistantStatus &m_assistant;
    QList<ConversationMessage> m_messages;
    QString m_inputText;
    QString m_streamingText;
    ReplyParagraphs m_paragraphs;
    QTimer *m_frameTimer = nullptr; // runs while deltas wait to be shown
    std::optional<ApprovalRequest> m_pendingApproval;
    QString m_activityText;
    bool m_chatOpen = false;
    bool m_talkMode = false;
    bool m_recording = false;
    bool m_connected = false;
    QString m_assistantName = QStringLiteral("Kelvo");
    QHash<QString, QTimer *> m_highlights;
    int m_highlightMs = 4000;
    CancelHandlePtr m_turn;
    SpeechSplitter m_speechSplitter;
    bool m_firstPieceQueued = false;
};

} // namespace kelvo
