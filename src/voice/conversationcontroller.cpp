/*
 * Runs a conversation turn as a coroutine: send() records the user's text, starts the run and
 * sleeps until it ends, while the run's callbacks feed onToken, onTool and the pending approval. A
 * delta takes two paths, one to the screen through a frame timer and one through the splitter to
 * the speech queue. m_turn holds the cancel handle of the newest turn, and a turn that wakes to
 * find its own handle cancelled must leave the shared state alone. The texts for the views are
 * derived on demand from that state, so whatever changes it must also emit the matching signal.
 */
#include "conversationcontroller.h"

#include "conversationrules.h"
#include "speechqueue.h"
#include "speechsplit.h"
#include "statusline.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace kelvo {

namespace {
constexpr qsizetype kVisibleMessages = 8;
constexpr qsizetype kCommandBarChars = 70;
// Caps the streaming updates at about 62 a second (1000 / 16), however fast the deltas come.
constexpr int kFrameMs = 16;
} // namespace

// m_assistant is bound through m_services, as the parameter has been moved from by then; this
// relies on m_services being declared first in the class.
ConversationController::ConversationController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_assistant(m_services.assistant)
    , m_frameTimer(new QTimer(this))
{
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setInterval(kFrameMs);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &ConversationController::showStreamingText);
    connect(&m_assistant, &AssistantStatus::stateChanged, this, [this] {
        emit assistantStateChanged();
        emit previewChanged(); // the subtitle shows only while speaking
    });
}

ConversationController::~ConversationController()
{
    // A turn still streaming must not call back into a controller that is gone.
    if (m_turn)
        m_turn->cancel();
}

QCoro::Task<> ConversationController::send(std::optional<QString> text)
{
    // The input text is used only when no text was passed at all: an empty string that was passed
    // stays empty and ends the call below.
    const QString trimmed = text.value_or(m_inputText).trimmed();
    if (trimmed.isEmpty() || !m_connected)
        co_return;

    // With an approval pending, "yes please" settles it and never becomes a message. Text that
    // begins with neither a yes-word nor a no-word falls through and starts a new turn.
    if (m_pendingApproval) {
        if (const auto choice = approvalAnswer(trimmed)) {
            setInputText(QString());
            co_await answerApproval(*choice);
            co_return;
        }
    }

    m_services.speech.stop();
    appendMessage(QStringLiteral("user"), trimmed);
    setInputText(QString());
    clearStreamingText();
    m_assistant.setState(AssistantState::Thinking);
    // While this is false, onToken tells the splitter that the first piece of the reply is still
    // to come, so it has to be reset for each turn together with the splitter.
    m_firstPieceQueued = false;
    m_speechSplitter.clear();

    if (m_turn)
        m_turn->cancel(); // the older stream is abandoned; its run goes on in the Core
    // The local handle lives in the coroutine frame and still names this turn after a newer send()
    // has replaced m_turn.
    const CancelHandlePtr turn = makeCancelHandle();
    m_turn = turn;

    RunCallbacks callbacks;
    callbacks.signal = turn;
    callbacks.onToken = [this](const QString &delta) { onToken(delta); };
    callbacks.onApproval = [this](const ApprovalRequest &request) {
        setPendingApproval(request);
        setActivityText(QString());
        // This goes through speakText, so an accepted description also counts as the first piece
        // of the turn.
        speakText(request.description);
    };
    callbacks.onTool = [this](const QString &tool, const QString &phase) { onTool(tool, phase); };

    const QPointer<ConversationController> self(this);
    // m_messages already ends with the user's new message here, so the run receives the whole
    // conversation including this turn.
    const Result<QString> reply = co_await m_services.runs.streamConversationRun(m_messages, callbacks);
    // self is tested first because the controller may have been destroyed during the wait; from
    // here on, members may be touched only if both tests pass.
    if (!self || turn->isCancelled())
        co_return; // abandoned for a newer turn: no trace of it
    m_turn.reset();

    // A failed turn drops the text the splitter still holds, so the unfinished rest is not spoken.
    // The failure text joins the messages as an assistant message and so also becomes the reply
    // preview.
    if (!reply.ok()) {
        appendMessage(QStringLiteral("assistant"), failureText(reply.error()));
        clearStreamingText();
        setPendingApproval(std::nullopt);
        setActivityText(QString());
        m_speechSplitter.clear();
        m_assistant.setState(AssistantState::Idle);
        co_return;
    }

    setPendingApproval(std::nullopt);
    setActivityText(QString());
    // finish() hands over the text still held back for a piece. It is queued before playing() is
    // asked below, so that the check takes this last piece into account.
    speak(m_speechSplitter.finish());
    // Appended before the streaming text is cleared: replyPreview() then passes straight from the
    // streamed text to the final message, without showing the previous reply in between.
    appendMessage(QStringLiteral("assistant"), reply.value().isEmpty() ? QStringLiteral("(no reply)") : reply.value());
    clearStreamingText();
    if (!m_services.speech.playing())
        m_assistant.setState(AssistantState::Idle);
    if (m_services.refreshSnapshot)
        m_services.refreshSnapshot();
}

// choice is taken by value because the coroutine outlives the caller's argument once it is
// suspended.
QCoro::Task<> ConversationController::answerApproval(QString choice)
{
    if (!m_pendingApproval)
        co_return;
    // A copy, since m_pendingApproval can be replaced or cleared during the wait and is compared
    // with this request afterwards.
    const ApprovalRequest request = *m_pendingApproval;
    const QPointer<ConversationController> self(this);
    const Result<> answered = co_await m_services.runs.postApproval(request.runId, choice);
    if (!self)
        co_return;
    // On failure the approval stays pending, so the user can answer it again.
    if (!answered.ok()) {
        m_services.statusLine.setStatusMessage(answered.message());
        co_return;
    }
    // A newer request may have arrived while the answer was on its way; that one stays.
    if (m_pendingApproval && m_pendingApproval->runId == request.runId
        && m_pendingApproval->requestId == request.requestId)
        setPendingApproval(std::nullopt);
}

void ConversationController::onToken(const QString &delta)
{
    if (!delta.isEmpty()) {
        m_streamingText += delta;
        // A running timer is not restarted, otherwise a steady stream would keep postponing the
        // update. Deltas at 0, 5 and 12 ms are shown together at about 16 ms.
        if (!m_frameTimer->isActive())
            m_frameTimer->start();
    }
    speak(m_speechSplitter.feed(delta, !m_firstPieceQueued));
}

void ConversationController::onTool(const QString &tool, const QString &phase)
{
    // Any phase other than "started" counts as the end of the tool and clears the activity; the
    // highlights run out on their own timers.
    if (phase == QLatin1String("started")) {
        setActivityText(tool + QChar(0x2026));
        highlightSpecialists(specialistsForTool(tool));
    } else {
        setActivityText(QString());
    }
}

void ConversationController::speak(const QStringList &pieces)
{
    for (const QString &piece : pieces)
        speakText(piece);
}

bool ConversationController::speakText(const QString &text)
{
    const bool accepted = m_services.speech.enqueue(text);
    // A refused piece leaves the flag as it was, so the splitter goes on being asked for a first
    // piece until one is accepted.
    if (accepted)
        m_firstPieceQueued = true;
    return accepted;
}

void ConversationController::highlightSpecialists(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    // The loop can only add entries, so a changed size means that a new specialist lit up; merely
    // extending a highlight emits nothing.
    const qsizetype before = m_highlights.size();
    for (const QString &id : ids) {
        // operator[] inserts a null pointer for an unknown id, and the reference lets the new
        // timer be stored in that same entry.
        QTimer *&timer = m_highlights[id];
        if (!timer) {
            timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this, id] {
                // Taken out of the hash before the signal, so that activeSpecialists() no longer
                // lists it. deleteLater is needed because this runs inside the timer's own timeout
                // signal.
                if (QTimer *expired = m_highlights.take(id))
                    expired->deleteLater();
                emit activeSpecialistsChanged();
            });
        }
        timer->start(m_highlightMs);
    }
    if (m_highlights.size() != before)
        emit activeSpecialistsChanged();
}

void ConversationController::takeMissionApproval(const ApprovalRequest &request)
{
    setPendingApproval(request);
    setActivityText(QString());
}

void ConversationController::missionToolStarted(const QString &tool)
{
    highlightSpecialists(specialistsForTool(tool));
}

void ConversationController::appendMessage(const QString &role, const QString &content)
{
    m_messages.append({role, content});
    emit messagesChanged();
    emit previewChanged();
}

void ConversationController::clearStreamingText()
{
    // What waited for the next frame is shown no more: the reply has ended or given way.
    m_frameTimer->stop();
    m_paragraphs.clear();
    if (m_streamingText.isEmpty())
        return;
    m_streamingText.clear();
    emit streamingTextChanged();
    emit previewChanged();
}

void ConversationController::showStreamingText()
{
    // Gets the whole text so far rather than the last delta, as several deltas may have gathered
    // since the previous frame.
    m_paragraphs.follow(m_streamingText);
    emit streamingTextChanged();
    emit previewChanged();
}

void ConversationController::setPendingApproval(std::optional<ApprovalRequest> request)
{
    // Only clearing what is already clear is silent; a request that replaces another is signalled
    // even if both are alike.
    if (!request && !m_pendingApproval)
        return;
    m_pendingApproval = std::move(request);
    emit approvalChanged();
}

void ConversationController::setActivityText(const QString &text)
{
    if (text == m_activityText)
        return;
    m_activityText = text;
    emit activityChanged();
    emit previewChanged();
}

void ConversationController::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    emit inputTextChanged();
}

void ConversationController::setChatOpen(bool open)
{
    if (open == m_chatOpen)
        return;
    m_chatOpen = open;
    emit chatOpenChanged();
}

void ConversationController::setTalkMode(bool on)
{
    if (on == m_talkMode)
        return;
    m_talkMode = on;
    emit talkModeChanged();
}

void ConversationController::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    emit recordingChanged();
}

void ConversationController::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit connectedChanged();
    emit placeholderChanged();
}

void ConversationController::setAssistantName(const QString &name)
{
    if (name == m_assistantName)
        return;
    m_assistantName = name;
    emit assistantNameChanged();
    emit placeholderChanged();
    emit previewChanged();
}

QVariantList ConversationController::recentMessages() const
{
    QVariantList list;
    // The signed size keeps short conversations right: 3 messages give 3 - 8 = -5, raised to 0,
    // while 20 messages start at index 12.
    const qsizetype first = std::max<qsizetype>(0, m_messages.size() - kVisibleMessages);
    for (qsizetype i = first; i < m_messages.size(); ++i)
        list.append(QVariantMap{{QStringLiteral("role"), m_messages[i].role},
                                {QStringLiteral("content"), m_messages[i].content}});
    return list;
}

QString ConversationController::approvalDescription() const
{
    return m_pendingApproval ? m_pendingApproval->description : QString();
}

bool ConversationController::approvalOffersAlways() const
{
    return m_pendingApproval && m_pendingApproval->offersAlways();
}

QStringList ConversationController::activeSpecialists() const
{
    // A hash has no stable order, so the ids are sorted to keep the list the views receive steady.
    QStringList ids = m_highlights.keys();
    ids.sort();
    return ids;
}

QString ConversationController::replyPreview() const
{
    if (!m_streamingText.isEmpty())
        return m_streamingText;
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (it->role == QLatin1String("assistant"))
            return it->content;
    }
    return {};
}

QString ConversationController::commandBarText() const
{
    // Tool activity wins over the reply preview, and the invitation appears only when there is
    // neither.
    if (!m_activityText.isEmpty())
        return QStringLiteral("%1 is using %2").arg(m_assistantName, m_activityText);
    const QString preview = replyPreview();
    if (!preview.isEmpty())
        return preview.left(kCommandBarChars);
    return QStringLiteral("Ask %1 anything, or click a specialist orb…").arg(m_assistantName);
}

QString ConversationController::subtitleText() const
{
    if (m_assistant.state() != AssistantState::Speaking)
        return {};
    return subtitleFor(replyPreview());
}

QString ConversationController::emptyChatText() const
{
    return QStringLiteral("Say \"Hey %1\", hold the microphone, or type below. Try: \"How are we doing?\" "
                          "or \"Create an automation that …\"")
        .arg(m_assistantName);
}

QString ConversationController::inputPlaceholder() const
{
    return m_connected ? QStringLiteral("You are talking to %1…").arg(m_assistantName)
                       : QStringLiteral("Connect to the Core first (settings)");
}

QString ConversationController::talkHint() const
{
    return m_recording ? QStringLiteral("Listening… release space to send")
                       : QStringLiteral("Hold space and talk · Esc closes");
}

void ConversationController::sendInput()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object.
    send();
}

void ConversationController::sendText(const QString &text)
{
    send(text);
}

void ConversationController::answer(const QString &choice)
{
    answerApproval(choice);
}

void ConversationController::openChat(const QString &prefill, int focusDelayMs)
{
    setChatOpen(true);
    // An empty prefill leaves a half-typed input as it is.
    if (!prefill.isEmpty())
        setInputText(prefill);
    QTimer::singleShot(focusDelayMs, this, &ConversationController::focusInputRequested);
}

void ConversationController::escape()
{
    setTalkMode(false);
    setChatOpen(false);
    m_services.speech.stop();
    emit escapePressed();
}

} // namespace kelvo
