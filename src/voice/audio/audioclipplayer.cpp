#include "audioclipplayer.h"

#include "speechclip.h"
#include "speechoutput.h"

namespace kelvo {

namespace {

constexpr int endWatchIntervalMs = 20;
// The output position is the truth about what has been heard, but a sound server that
// stops advancing must not hold the queue forever: after this long without progress the
// clip counts as ended.
constexpr int maxStalledTicks = 3000 / endWatchIntervalMs;
constexpr double endToleranceMs = 5;

} // namespace

AudioClipPlayer::AudioClipPlayer(std::shared_ptr<const SpeechClip> clip, std::shared_ptr<SpeechOutput> output,
                                 QObject *parent)
    : ClipPlayer(parent), m_clip(std::move(clip)), m_output(std::move(output))
{
    if (!m_output)
        m_output = std::make_shared<SpeechOutput>();
    m_endWatch.setInterval(endWatchIntervalMs);
    connect(&m_endWatch, &QTimer::timeout, this, &AudioClipPlayer::watchForEnd);
}

AudioClipPlayer::~AudioClipPlayer()
{
    // A clip dropped while it still sounds is silenced; one heard to its end leaves the
    // stream open for the next.
    if (m_started && !isFinished())
        m_output->stop();
}

void AudioClipPlayer::play()
{
    if (isFinished() || m_started)
        return;
    const DecodedClip *decoded = m_clip ? m_clip->decoded() : nullptr;
    if (!decoded || !m_output->play(*decoded)) {
        finish(); // cannot be played: counts as ended
        return;
    }
    m_started = true;
    m_durationMs = decoded->durationMs();
    connect(m_output.get(), &SpeechOutput::failed, this, &AudioClipPlayer::end);
    m_endWatch.start();
}

void AudioClipPlayer::pause()
{
    if (m_started && !isFinished())
        m_output->stop();
    end();
}

double AudioClipPlayer::positionMs() const
{
    return m_started && !isFinished() ? m_output->clipPositionMs() : m_lastPositionMs;
}

void AudioClipPlayer::watchForEnd()
{
    const double position = m_output->clipPositionMs();
    m_stalledTicks = position > m_lastPositionMs ? 0 : m_stalledTicks + 1;
    m_lastPositionMs = std::max(m_lastPositionMs, position);
    if (position + endToleranceMs >= m_durationMs || m_stalledTicks >= maxStalledTicks)
        end();
}

void AudioClipPlayer::end()
{
    if (isFinished())
        return;
    if (m_started)
        m_lastPositionMs = std::max(m_lastPositionMs, m_output->clipPositionMs());
    m_endWatch.stop();
    m_output->disconnect(this);
    finish();
}

} // namespace kelvo
