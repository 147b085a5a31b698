#pragma once

#include "clipplayer.h"

#include <QTimer>

#include <memory>

namespace kelvo {

class SpeechClip;
class SpeechOutput;

/// Plays a clip on the speech output (the system's default audio output).
class AudioClipPlayer : public ClipPlayer {
    Q_OBJECT
public:
    /// output: the stream shared by the clips of a reply; null: one of its own.
    explicit AudioClipPlayer(std::shared_ptr<const SpeechClip> clip, std::shared_ptr<SpeechOutput> output = {},
                             QObject *parent = nullptr);
    ~AudioClipPlayer() override;

    void play() override;
    void pause() override;
    [[nodiscard]] double positionMs() const override;

private:
    void watchForEnd();
    void end();

    std::shared_ptr<const SpeechClip> m_clip;
    std::shared_ptr<SpeechOutput> m_output;
    bool m_started = false;
    double m_durationMs = 0;
    QTimer m_endWatch;
    double m_lastPositionMs = 0;
    int m_stalledTicks = 0;
};

} // namespace kelvo
