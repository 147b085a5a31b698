#pragma once

#include "capture.h"
#include "capturerules.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kelvo {

class AssistantStatus;
class ConversationController;
class LevelMeter;
class SpeechQueue;
class EarlyTranscript;
class StatusLine;

/// Records while the user holds the microphone button (or Space in talk mode) and sends
/// the transcript on release. While the user pauses, the recording so far is transcribed
/// ahead, so that a release right after the pause needs no second transcription.
class PushToTalk : public QObject {
    Q_OBJECT
public:
    struct Services {
        ConversationController &conversation; ///< recording flag, connection, send
        SpeechQueue &speech;
        AssistantStatus &assistant;
        StatusLine &statusLine;
        LevelMeter &meter;
        CaptureFactory makeCapture;
        Transcriber transcribe;
        std::function<QString()> micId;
        std::function<double()> clock; ///< ms; monotonicMs() when empty
    };

    static constexpr int tickMs = 40;

    explicit PushToTalk(Services services, QObject *parent = nullptr);
    ~PushToTalk() override;

    /// Button pressed: starts recording unless a capture runs or the client is offline.
    void press();
    /// Button released or left: ends the recording, if one runs.
    void release();
    /// One level tick; the 40 ms timer calls it.
    void tick();

    [[nodiscard]] bool isRecording() const { return m_session != nullptr; }

signals:
    /// A recording ended and its transcript was handled (sent, empty or failed).
    void finished();

private:
    struct Session;

    QCoro::Task<> finish(std::shared_ptr<Session> session);
    void abandon(const QString &message);
    [[nodiscard]] double now() const;

    Services m_services;
    QTimer m_ticker;
    std::shared_ptr<Session> m_session;
};

} // namespace kelvo
