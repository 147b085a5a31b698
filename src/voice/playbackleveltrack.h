#pragma once

#include "leveltrack.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace kelvo {

class ClipPlayer;
class LevelMeter;
class SpeechClip;

/// Feeds the loudness of the clip that plays into the LevelMeter every 40 ms, read from
/// the player's real position, and resets the meter once the player ends, fails or is
/// paused. It lives as long as the clip plays.
class PlaybackLevelTrack : public QObject {
    Q_OBJECT
public:
    PlaybackLevelTrack(ClipPlayer &player, const SpeechClip &clip, LevelMeter &meter,
                       QObject *parent = nullptr);
    ~PlaybackLevelTrack() override;

private:
    void sample();
    void finish();

    QPointer<ClipPlayer> m_player;
    LevelMeter &m_meter;
    LevelTrack m_track;
    QTimer m_timer;
    bool m_finished = false;
};

} // namespace kelvo
