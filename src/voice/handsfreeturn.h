#pragma once

#include "capture.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

class AssistantStatus;
class ConversationController;
class EndpointRecorder;
class LevelMeter;
class SpeechQueue;
class StatusLine;

/// One spoken request after the wake phrase: listens until the user has finished (unless
/// the wake already carried the command), sends the transcript, waits for the reply to be
/// spoken, and gives the microphone back to the wake-word stream. One turn at a time.
class HandsFreeTurn : public QObject {
    Q_OBJECT
public:
    struct Services {
        ConversationController &conversation;
        SpeechQueue &speech;
        AssistantStatus &assistant;
        StatusLine &statusLine;
        LevelMeter &meter;
        const EndpointRecorder &recorder;
        Transcriber transcribe;
        std::function<QString()> micId;
        std::function<double()> clock; ///< ms; monotonicMs() when empty
    };

    static constexpr int speechWaitMs = 60000;
    static constexpr int speechPollMs = 200;

    explicit HandsFreeTurn(Services services, QObject *parent = nullptr);

    /// Pauses (true) and resumes (false) the wake-word stream, which shares the microphone.
    /// Until the wake-word stream exists, nothing needs pausing.
    void setWakePause(std::function<void(bool)> pause) { m_pauseWake = std::move(pause); }

    /// The wake phrase was heard; command is what the Bridge heard after it, maybe empty.
    QCoro::Task<> runHandsFreeTurn(QString command);

    [[nodiscard]] bool running() const { return m_running; }

signals:
    void runningChanged();

private:
    QCoro::Task<Result<QString>> listen();
    void setRunning(bool running);
    [[nodiscard]] double now() const;

    Services m_services;
    std::function<void(bool)> m_pauseWake = [](bool) {};
    bool m_running = false;
};

} // namespace kelvo
