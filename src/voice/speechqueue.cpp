#include "speechqueue.h"

#include "assistantstatus.h"
#include "audio/audioclipplayer.h"
#include "audio/clipplayer.h"
#include "audio/playedaudio.h"
#include "audio/speechoutput.h"
#include "latch.h"
#include "playbackleveltrack.h"
#include "audio/speechclip.h"
#include "statusline.h"

#include <QPointer>

namespace kelvo {

// One queued text: its clip once the text-to-speech has answered, none when it failed.
struct SpeechQueue::Entry {
    Latch answered;
    std::shared_ptr<const SpeechClip> clip;
};

SpeechQueue::SpeechQueue(AssistantStatus &assistant, StatusLine &statusLine, LevelMeter &meter,
                         std::function<bool()> voiceRepliesOn, Synthesizer synthesize,
                         PlayerFactory makePlayer, QObject *parent)
    : QObject(parent), m_assistant(assistant), m_statusLine(statusLine), m_meter(meter),
      m_voiceRepliesOn(std::move(voiceRepliesOn)), m_synthesize(std::move(synthesize)),
      m_makePlayer(std::move(makePlayer)), m_played(std::make_shared<PlayedAudio>())
{
    if (!m_makePlayer) {
        m_makePlayer = [this](std::shared_ptr<const SpeechClip> clip) -> std::unique_ptr<ClipPlayer> {
            if (!m_output)
                m_output = std::make_shared<SpeechOutput>(m_played);
            return std::make_unique<AudioClipPlayer>(std::move(clip), m_output);
        };
    }
}

SpeechQueue::~SpeechQueue()
{
    // Loops and requests still suspended see the queue gone when they resume and end
    // there. The assistant's state is left alone: its owner may already be gone.
    ++m_generation;
    m_queue.clear();
    if (m_player)
        m_player->pause();
    dropPlayer();
}

bool SpeechQueue::enqueue(const QString &text)
{
    if (!m_voiceRepliesOn || !m_voiceRepliesOn())
        return false;
    const int generation = m_generation;
    auto entry = std::make_shared<Entry>();
    m_queue.append(entry);
    // Every request starts now, so the next clip is usually ready when the current one ends.
    synthesize(text, entry);
    if (!m_playing)
        playLoop(generation);
    return true;
}

void SpeechQueue::stop()
{
    ++m_generation;
    // Requests still running are not cancelled; their entries are simply never played.
    m_queue.clear();
    if (m_player)
        m_player->pause();
    dropPlayer();
    m_playing = false;
    if (m_assistant.state() == AssistantState::Speaking)
        m_assistant.setState(AssistantState::Idle);
}

QCoro::Task<> SpeechQueue::synthesize(QString text, std::shared_ptr<Entry> entry)
{
    const QPointer<SpeechQueue> self(this);
    Result<QByteArray> result = co_await m_synthesize(std::move(text));
    if (result.ok()) {
        entry->clip = std::make_shared<const SpeechClip>(std::move(result).value());
    } else if (self && !result.isCancelled()) {
        reportFailure(result.message());
    }
    entry->answered.open();
}

QCoro::Task<> SpeechQueue::playLoop(int generation)
{
    const QPointer<SpeechQueue> self(this);
    m_playing = true;
    while (!m_queue.isEmpty() && generation == m_generation) {
        const std::shared_ptr<Entry> entry = m_queue.takeFirst();
        co_await entry->answered.wait();
        if (!self)
            co_return;
        if (!entry->clip || generation != m_generation)
            continue;

        const std::shared_ptr<Latch> done = startClip(entry->clip);
        co_await done->wait();
        if (!self)
            co_return;
        if (generation == m_generation)
            dropPlayer();
    }
    // A loop overtaken by stop() leaves playing and the state to the newer generation.
    if (generation == m_generation) {
        m_playing = false;
        m_assistant.setState(AssistantState::Idle);
    }
}

std::shared_ptr<Latch> SpeechQueue::startClip(const std::shared_ptr<const SpeechClip> &clip)
{
    auto done = std::make_shared<Latch>();
    m_playerDone = done;
    m_player = m_makePlayer(clip);
    m_playerClip = clip;
    m_assistant.setState(AssistantState::Speaking);
    if (!m_player) {
        done->open();
        return done;
    }
    connect(m_player.get(), &ClipPlayer::finished, done.get(), &Latch::open);
    m_levelTrack = std::make_unique<PlaybackLevelTrack>(*m_player, *clip, m_meter);
    m_player->play();
    return done;
}

void SpeechQueue::dropPlayer()
{
    m_levelTrack.reset(); // resets the LevelMeter if the clip was still sounding
    m_player.reset();
    m_playerClip.reset();
    if (m_playerDone) {
        m_playerDone->open(); // lets a loop of an older generation run out
        m_playerDone.reset();
    }
}

void SpeechQueue::reportFailure(const QString &message)
{
    if (m_voiceOffReported)
        return;
    m_voiceOffReported = true;
    m_statusLine.setStatusMessage(QStringLiteral("Voice off — ") + message);
}

} // namespace kelvo
