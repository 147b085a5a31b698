#pragma once

#include "result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class AssistantStatus;
class ClipPlayer;
class Latch;
class LevelMeter;
class PlaybackLevelTrack;
class PlayedAudio;
class SpeechOutput;
class SpeechClip;
class StatusLine;

/// Speaks the pieces of a reply one after another, in the order they were queued, while
/// their clips are synthesized in parallel. stop() silences everything queued so far.
/// Writes the AssistantState ("speaking" while a clip plays) and feeds the LevelMeter.
class SpeechQueue : public QObject {
    Q_OBJECT
public:
    /// Turns one text into an audio clip (the Bridge's text-to-speech).
    using Synthesizer = std::function<QCoro::Task<Result<QByteArray>>(QString text)>;
    /// Makes the player for one clip; the default plays on the system's default output.
    using PlayerFactory = std::function<std::unique_ptr<ClipPlayer>(std::shared_ptr<const SpeechClip>)>;

    /// assistant, statusLine and meter must outlive the queue.
    SpeechQueue(AssistantStatus &assistant, StatusLine &statusLine, LevelMeter &meter,
                std::function<bool()> voiceRepliesOn, Synthesizer synthesize,
                PlayerFactory makePlayer = {}, QObject *parent = nullptr);
    ~SpeechQueue() override;

    /// Queues a text to be spoken; false when it was not accepted (voice replies off).
    bool enqueue(const QString &text);
    /// Silences the clip that plays and discards everything queued so far.
    void stop();
    /// A playback loop is running: a clip plays or more are queued.
    [[nodiscard]] bool playing() const { return m_playing; }
    /// Everything the default player has handed to the audio output, on the monotonic
    /// clock: the wake-word microphone's echo canceller takes it as its far end.
    [[nodiscard]] std::shared_ptr<const PlayedAudio> playedAudio() const { return m_played; }

private:
    struct Entry;

    QCoro::Task<> synthesize(QString text, std::shared_ptr<Entry> entry);
    QCoro::Task<> playLoop(int generation);
    std::shared_ptr<Latch> startClip(const std::shared_ptr<const SpeechClip> &clip);
    void dropPlayer();
    void reportFailure(const QString &message);

    AssistantStatus &m_assistant;
    StatusLine &m_statusLine;
    LevelMeter &m_meter;
    std::function<bool()> m_voiceRepliesOn;
    Synthesizer m_synthesize;
    PlayerFactory m_makePlayer;
    std::shared_ptr<PlayedAudio> m_played;
    std::shared_ptr<SpeechOutput> m_output; // the default player's stream, shared by the clips

    QList<std::shared_ptr<Entry>> m_queue;
    bool m_playing = false;
    int m_generation = 0;
    bool m_voiceOffReported = false; // once per program run, never reset
    std::unique_ptr<ClipPlayer> m_player;
    std::shared_ptr<const SpeechClip> m_playerClip; // what m_player plays
    std::unique_ptr<PlaybackLevelTrack> m_levelTrack;
    std::shared_ptr<Latch> m_playerDone;
};

} // namespace kelvo
