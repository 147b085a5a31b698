#pragma once

#include "blocksource.h"
#include "farendreference.h"
#include "microphone.h"

#include <memory>

namespace kelvo {

class WakeAudioPipeline;

/// The wake stream's microphone: one channel, echo of our own speech cancelled, noise
/// suppressed, in blocks of 4096 samples.
class WakeMicrophone : public BlockSource {
    Q_OBJECT
public:
    ~WakeMicrophone() override;

    /// Opens the device (exactly micId, or the default) and the audio processing.
    /// playing tells what the speech output plays, for the echo canceller.
    static Result<std::unique_ptr<BlockSource>> open(const QString &micId, PlayingAudioSource playing);
    /// The factory the application uses.
    static BlockSourceFactory factory(PlayingAudioSource playing);

    [[nodiscard]] int sampleRate() const override;

private:
    WakeMicrophone() = default;

    Microphone m_microphone;
    std::unique_ptr<WakeAudioPipeline> m_pipeline;
};

} // namespace kelvo
