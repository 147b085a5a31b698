#pragma once

#include "blocksource.h"
#include "microphone.h"

#include <memory>

namespace kelvo {

class PlayedAudio;
class WakeAudioPipeline;

/// The wake stream's microphone: one channel, echo of our own speech cancelled, noise
/// suppressed, in blocks of 4096 samples.
class WakeMicrophone : public BlockSource {
    Q_OBJECT
public:
    ~WakeMicrophone() override;

    /// Opens the device (exactly micId, or the default) and the audio processing.
    /// played: what the speech output plays, the echo canceller's far end (may be null).
    static Result<std::unique_ptr<BlockSource>> open(const QString &micId, std::shared_ptr<const PlayedAudio> played);
    /// The factory the application uses.
    static BlockSourceFactory factory(std::shared_ptr<const PlayedAudio> played);

    [[nodiscard]] int sampleRate() const override;
    /// The processing, for a look at the echo delay it follows.
    [[nodiscard]] const WakeAudioPipeline &pipeline() const { return *m_pipeline; }

private:
    WakeMicrophone() = default;

    Microphone m_microphone;
    std::unique_ptr<WakeAudioPipeline> m_pipeline;
};

} // namespace kelvo
