/*
 * Turns a press into a running capture and its end into a sent transcript. While the capture runs,
 * the ticker feeds the meter and the rules, which may start an early transcription. release()
 * merely asks the capture to stop; its stopped() signal then leads to finish(), which transcribes
 * and sends. m_session marks the live recording: finish() and abandon() clear it before anything
 * else can wait, so a new press can begin while the old Session lives on as the coroutine's
 * argument.
 */
#include "pushtotalk.h"

#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "levelmeter.h"
#include "monotonicclock.h"
#include "earlytranscript.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QPointer>

namespace kelvo {

// One recording, from press to the end of its transcription. A new press may start the
// next one while this one is still being transcribed.
struct PushToTalk::Session {
    // Deleted later: the capture may be the one emitting the signal that ends the session.
    std::unique_ptr<Capture, void (*)(Capture *)> capture{nullptr, [](Capture *c) {
        // The chunk handler holds a raw Session pointer, so it must be cut off before the deferred
        // deletion.
        c->disconnect();
        c->deleteLater();
    }};
    QString mediaType;
    QList<QByteArray> chunks;
    PushToTalkRules rules;
    std::shared_ptr<EarlyTranscript> speculation;
    bool stopping = false;

    [[nodiscard]] QByteArray joined(qsizetype count) const
    {
        QByteArray out;
        for (qsizetype i = 0; i < count && i < chunks.size(); ++i)
            out += chunks[i];
        return out;
    }
};

PushToTalk::PushToTalk(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    m_ticker.setInterval(tickMs);
    connect(&m_ticker, &QTimer::timeout, this, &PushToTalk::tick);
}

PushToTalk::~PushToTalk() = default;

double PushToTalk::now() const
{
    return m_services.clock ? m_services.clock() : monotonicMs();
}

void PushToTalk::press()
{
    ConversationController &conversation = m_services.conversation;
    // The recording flag can also be set outside this class, as HandsFreeTurn does; that blocks a
    // press too.
    if (conversation.recording() || m_session || !conversation.connected())
        return;
    m_services.speech.stop();

    auto session = std::make_shared<Session>();
    session->capture.reset(m_services.makeCapture(m_services.micId ? m_services.micId() : QString()).release());
    const Result<> started = session->capture ? session->capture->start()
                                              : Result<>::failure(QStringLiteral("no microphone"));
    // Nothing has been published yet: m_session, the ticker and the assistant's state are
    // untouched, so a failed start needs no undoing.
    if (!started.ok()) {
        m_services.statusLine.setStatusMessage(QStringLiteral("Microphone: ") + started.message());
        return;
    }
    session->mediaType = session->capture->mediaType();
    Capture *capture = session->capture.get();
    // The Session owns the capture; a shared_ptr in this handler would make the two keep each
    // other alive.
    connect(capture, &Capture::chunkReady, this, [s = session.get()](const QByteArray &chunk) { s->chunks.append(chunk); });
    // The weak pointer finds nothing once the Session is gone; otherwise finish() gets a reference
    // that outlasts m_session.
    connect(capture, &Capture::stopped, this, [this, weak = std::weak_ptr<Session>(session)] {
        if (auto s = weak.lock())
            finish(s);
    });
    connect(capture, &Capture::failed, this, [this](const QString &message) { abandon(message); });

    m_session = session;
    m_ticker.start();
    conversation.setRecording(true);
    m_services.assistant.setState(AssistantState::Listening);
}

void PushToTalk::release()
{
    // A second release while the last chunk is still awaited must not stop the capture again.
    if (!m_session || m_session->stopping)
        return;
    m_session->stopping = true;
    m_session->capture->stop(); // the last chunk, then stopped() → finish()
}

void PushToTalk::tick()
{
    if (!m_session)
        return;
    const double level = m_session->capture->level();
    const double nowMs = now();
    m_services.meter.feedMic(level, nowMs);
    Session &s = *m_session;
    // If the rules return 9, the first 9 chunks are sent; a later result replaces this
    // speculation.
    if (const std::optional<int> n = s.rules.tick(level, nowMs, int(s.chunks.size())))
        s.speculation = EarlyTranscript::start(*n, m_services.transcribe, s.joined(*n), s.mediaType);
}

QCoro::Task<> PushToTalk::finish(std::shared_ptr<Session> session)
{
    // Only the live session may finish; one already finished or abandoned no longer matches.
    if (m_session != session)
        co_return;
    m_ticker.stop();
    m_services.meter.reset(now());
    // From here only the argument is sure to keep the Session alive, through the waits below.
    m_session.reset();
    session->capture.reset(); // releases the microphone
    m_services.conversation.setRecording(false);
    m_services.assistant.setState(AssistantState::Thinking);

    const QPointer<PushToTalk> self(this);
    // Taken after stopped(), so the final chunk counts here, whereas EndpointRecorder counts
    // before its stop.
    const int count = int(session->chunks.size());
    QString transcript;
    if (session->speculation && speculationUsable(session->speculation->chunks(), count))
        transcript = co_await session->speculation->text();
    if (!self)
        co_return;
    // Reached without a usable early transcript or with a blank one, which may mean that it
    // failed. With no chunks there is nothing to send, and no request is made.
    if (transcript.trimmed().isEmpty() && count > 0) {
        const Result<QString> full = co_await m_services.transcribe(session->joined(count), session->mediaType);
        if (!self)
            co_return;
        if (!full.ok()) {
            m_services.statusLine.setStatusMessage(QStringLiteral("Speech: ") + full.message());
            m_services.assistant.setState(AssistantState::Idle);
            emit finished();
            co_return;
        }
        transcript = full.value();
    }
    // A quick click records nothing at all: like silence, it has no transcript.
    if (transcript.trimmed().isEmpty())
        m_services.assistant.setState(AssistantState::Idle);
    else
        m_services.conversation.send(transcript); // the send path takes the turn from here
    emit finished();
}

// Ends the recording at once and discards its chunks. This also covers a failure after release(),
// while the last chunk is awaited.
void PushToTalk::abandon(const QString &message)
{
    if (!m_session)
        return;
    m_ticker.stop();
    m_services.meter.reset(now());
    // May drop the last reference while the capture is still emitting failed(), which is why its
    // deleter defers the deletion.
    m_session.reset();
    m_services.conversation.setRecording(false);
    m_services.statusLine.setStatusMessage(QStringLiteral("Microphone: ") + message);
    m_services.assistant.setState(AssistantState::Idle);
    emit finished();
}

} // namespace kelvo
