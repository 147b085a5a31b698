#pragma once

#include "runscript.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
QT_END_NAMESPACE

namespace devbridge {

class ChunkedResponse;

/// One run of the Core: plays its script as server-sent events on the stream that reads
/// it, step by step from a timer, waits for an approval when the script asks for one,
/// and ends with the script or when it is stopped. A run is played only while a client
/// reads its events: when the reader goes away, the run is abandoned and its timer stops.
class CoreRun : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Created,   // nobody has opened the events yet
        Streaming, // playing the script
        Waiting,   // an approval was requested and not answered
        Ended,     // the body has ended (completed, failed, cancelled, or the script ran out)
        Abandoned, // the reader left before the end
    };

    enum class Answer { Accepted, NotWaiting };

    CoreRun(QString id, RunScript script, QObject *parent = nullptr);
    ~CoreRun() override;

    [[nodiscard]] QString id() const { return m_id; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isOver() const { return m_state == State::Ended || m_state == State::Abandoned; }
    [[nodiscard]] bool wasRead() const { return m_state != State::Created; }

    // Starts playing on this response; only once per run (see wasRead()).
    void attach(QHttpServerResponder &&responder);

    // An approval answer the run is waiting for picks the branch that follows; "deny"
    // takes the refusal, anything else the approval. Accepted also for an abandoned run
    // whose question was still open, so a late answer from the client is not an error.
    Answer answer(const QString &choice);

    // Ends the stream with "run.cancelled". A run that nobody reads yet cancels as soon
    // as its events are opened; a run that is over stays as it is.
    void stop();

signals:
    // The body ended or the reader left (clientLeft). Emitted once.
    void streamClosed(bool clientLeft);

private:
    void scheduleNext();
    void playNext();
    void sendEvent(const QJsonObject &event);
    void finish(bool clientLeft);

    QString m_id;
    RunScript m_script;
    qsizetype m_next = 0; // index into m_script.steps
    State m_state = State::Created;
    bool m_stopRequested = false;
    bool m_questionOpen = false;
    QString m_output; // every delta so far
    QTimer m_timer;
    QPointer<ChunkedResponse> m_response;
};

} // namespace devbridge
