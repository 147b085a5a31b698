#include "playbackleveltrack.h"

#include "audio/clipplayer.h"
#include "levelmeter.h"
#include "monotonicclock.h"
#include "audio/speechclip.h"

namespace kelvo {

namespace {
constexpr int sampleIntervalMs = 40;
}

PlaybackLevelTrack::PlaybackLevelTrack(ClipPlayer &player, const SpeechClip &clip,
                                       LevelMeter &meter, QObject *parent)
    : QObject(parent), m_player(&player), m_meter(meter)
{
    connect(&player, &ClipPlayer::finished, this, &PlaybackLevelTrack::finish);
    m_timer.setInterval(sampleIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackLevelTrack::sample);

    // A clip that cannot be decoded still plays (or fails) on its own; it just shows no level.
    const DecodedClip *decoded = clip.decoded();
    if (!decoded || player.isFinished())
        return;
    m_track = LevelTrack::fromClip(*decoded);
    m_timer.start();
}

PlaybackLevelTrack::~PlaybackLevelTrack()
{
    finish(); // dropping the track while its clip plays leaves the meter silent, not stuck
}

void PlaybackLevelTrack::sample()
{
    if (!m_player || m_player->isFinished()) {
        finish();
        return;
    }
    m_meter.feedSpeech(m_track.levelAt(m_player->positionMs()), monotonicMs());
}

void PlaybackLevelTrack::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_meter.reset(monotonicMs());
}

} // namespace kelvo
