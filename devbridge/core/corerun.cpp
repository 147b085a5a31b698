/*
 * Plays a run's script on a timer and writes each step to the response that attach() receives.
 * scheduleNext() arms the single-shot timer with the next step's delay, and playNext() consumes
 * that step, then schedules again unless the step ends the run or asks a question. answer()
 * resumes a waiting run by appending the chosen branch to the same step list. Once a run is over,
 * its state never changes again.
 */
#include "corerun.h"

#include "chunkedresponse.h"

#include <QHttpServerResponder>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace devbridge {

CoreRun::CoreRun(QString id, RunScript script, QObject *parent)
    : QObject(parent), m_id(std::move(id)), m_script(std::move(script))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CoreRun::playNext);
}

CoreRun::~CoreRun() = default;

void CoreRun::attach(QHttpServerResponder &&responder)
{
    Q_ASSERT(m_state == State::Created);
    m_response = new ChunkedResponse(std::move(responder), "text/event-stream", this);
    connect(m_response, &ChunkedResponse::clientLeft, this, [this] { finish(true); });
    m_state = State::Streaming;
    // A stop() that came before the reader only set this flag. The state is already Streaming
    // here, so finish() can end the body and report it.
    if (m_stopRequested) {
        sendEvent({{u"event"_s, u"run.cancelled"_s}});
        finish(false);
        return;
    }
    scheduleNext();
}

CoreRun::Answer CoreRun::answer(const QString &choice)
{
    if (!m_questionOpen)
        return Answer::NotWaiting;
    // Cleared first, so a second answer gets NotWaiting and cannot append another branch.
    m_questionOpen = false;
    // The chosen branch simply follows the question in the script.
    m_script.steps += choice == u"deny" ? m_script.ifDenied : m_script.ifApproved;
    // An abandoned run is not Waiting: its branch is appended, but no timer starts.
    if (m_state == State::Waiting) {
        m_state = State::Streaming;
        scheduleNext();
    }
    return Answer::Accepted;
}

void CoreRun::stop()
{
    if (isOver())
        return;
    if (m_state == State::Created) {
        m_stopRequested = true;
        return;
    }
    m_timer.stop();
    m_questionOpen = false;
    sendEvent({{u"event"_s, u"run.cancelled"_s}});
    finish(false);
}

void CoreRun::scheduleNext()
{
    if (m_next >= m_script.steps.size()) {
        // A script that stops without a final event ends the body cleanly: for scripted
        // streams that is exactly what the test asked for.
        finish(false);
        return;
    }
    m_timer.start(m_script.steps.at(m_next).delayMs);
}

void CoreRun::playNext()
{
    if (m_state != State::Streaming)
        return;
    if (!m_response || !m_response->isOpen()) {
        finish(true); // gone before its disconnect was reported
        return;
    }
    // The index moves on before the step plays. With an approval as the last of two steps, m_next
    // is 2 while waiting, which is where the branch's first step lands.
    const RunStep step = m_script.steps.at(m_next++);
    switch (step.kind) {
    case RunStep::Kind::Delta:
        m_output += step.text;
        sendEvent({{u"event"_s, u"message.delta"_s}, {u"delta"_s, step.text}});
        break;
    case RunStep::Kind::Event:
        sendEvent(step.payload);
        break;
    case RunStep::Kind::Approval:
        sendEvent(step.payload);
        m_questionOpen = true;
        m_state = State::Waiting;
        return;
    case RunStep::Kind::Complete:
        sendEvent({{u"event"_s, u"run.completed"_s}, {u"output"_s, m_output}});
        finish(false);
        return;
    case RunStep::Kind::Fail:
        sendEvent({{u"event"_s, u"run.failed"_s}, {u"error"_s, step.text}});
        finish(false);
        return;
    case RunStep::Kind::Bytes:
        m_response->write(step.raw);
        break;
    case RunStep::Kind::Drop:
        // Skips finish(), which would call end() and close the body in the regular way.
        m_response->abort();
        m_state = State::Ended;
        emit streamClosed(false);
        return;
    }
    scheduleNext();
}

void CoreRun::sendEvent(const QJsonObject &event)
{
    if (m_response)
        m_response->write("data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n");
}

void CoreRun::finish(bool clientLeft)
{
    // Several paths can end a run; only the first one emits the signal.
    if (isOver())
        return;
    m_timer.stop();
    if (clientLeft) {
        m_state = State::Abandoned;
    } else {
        m_state = State::Ended;
        if (m_response)
            m_response->end();
    }
    emit streamClosed(clientLeft);
}

} // namespace devbridge
