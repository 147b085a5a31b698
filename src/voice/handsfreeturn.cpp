/*
 * Carries one turn through as a coroutine: it pauses the wake word, silences speech, listens if no
 * command came along, sends the text, then polls until the reply has been played and resumes the
 * wake word. The running flag is set before the first wait and cleared last, so a second call in
 * between returns at once. The object may be destroyed during a wait, so a QPointer is checked
 * before members are used again.
 */
#include "handsfreeturn.h"

#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "endpointrecorder.h"
#include "levelmeter.h"
#include "monotonicclock.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QPointer>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace kelvo {

HandsFreeTurn::HandsFreeTurn(Services services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

double HandsFreeTurn::now() const
{
    return m_services.clock ? m_services.clock() : monotonicMs();
}

void HandsFreeTurn::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

QCoro::Task<> HandsFreeTurn::runHandsFreeTurn(QString command)
{
    if (m_running || !m_services.conversation.connected())
        co_return;
    setRunning(true);
    m_pauseWake(true);
    m_services.speech.stop();

    const QPointer<HandsFreeTurn> self(this);
    QString text = command.trimmed();
    // Keeps a failure apart from silence: a failure shows a message, while empty text just returns
    // the assistant to idle.
    bool failed = false;
    if (text.isEmpty()) {
        const Result<QString> heard = co_await listen();
        if (!self)
            co_return;
        if (heard.ok()) {
            text = heard.value().trimmed();
        } else {
            failed = true;
            m_services.statusLine.setStatusMessage(QStringLiteral("Speech: ") + heard.message());
            m_services.assistant.setState(AssistantState::Idle);
            // A failure before the end point skips onEndpoint, so the recording flag is still set
            // here.
            m_services.conversation.setRecording(false);
        }
    }
    if (!failed) {
        if (!text.isEmpty()) {
            co_await m_services.conversation.send(text);
            if (!self)
                co_return;
        } else {
            m_services.assistant.setState(AssistantState::Idle);
        }
    }

    // The reply is still being spoken: give the microphone back to the wake word only when
    // it is over, so the assistant does not wake itself.
    const double waitStart = now();
    // Polls every 200 ms, for 60 s at most; after that the wake word resumes even if speech is
    // still playing.
    while (m_services.speech.playing() && now() - waitStart < speechWaitMs) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(speechPollMs));
        if (!self)
            co_return;
    }
    m_pauseWake(false);
    setRunning(false);
}

QCoro::Task<Result<QString>> HandsFreeTurn::listen()
{
    m_services.assistant.setState(AssistantState::Listening);
    m_services.conversation.setRecording(true);

    EndpointRecorder::Options options;
    options.micId = m_services.micId ? m_services.micId() : QString();
    const QPointer<HandsFreeTurn> self(this);
    // The recorder's coroutine can run on after this object is gone, so both callbacks go through
    // the QPointer.
    options.onLevel = [self](double level) {
        if (self)
            self->m_services.meter.feedMic(level, self->now());
    };
    options.transcribe = m_services.transcribe;
    options.onEndpoint = [self] {
        if (!self)
            return;
        self->m_services.meter.reset(self->now());
        self->m_services.conversation.setRecording(false);
        self->m_services.assistant.setState(AssistantState::Thinking);
    };

    Result<EndpointRecorder::Recording> recording = co_await m_services.recorder.record(options);
    if (!self)
        co_return Result<QString>::cancelled();
    if (!recording.ok())
        co_return recording.error();
    // A usable early transcript spares the second request; otherwise the whole recording is
    // transcribed below.
    if (recording.value().text)
        co_return *recording.value().text;
    co_return co_await m_services.transcribe(recording.value().blob, recording.value().mediaType);
}

} // namespace kelvo
