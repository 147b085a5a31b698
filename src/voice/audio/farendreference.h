#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace kelvo {

struct DecodedClip;
class SpeechClip;

/// What the speaker plays at this moment: the clip and how far into it the listener has
/// heard. The echo canceller's far end; we know it sample for sample.
struct PlayingAudio {
    std::shared_ptr<const SpeechClip> clip;
    double positionMs = 0;
};

/// Asks the speech output what it plays now; none between clips.
using PlayingAudioSource = std::function<std::optional<PlayingAudio>()>;

/// Fills out with the clip's first channel, resampled to outRate by linear interpolation,
/// for the out.size() samples that end endMs into the clip. Times before the start or
/// after the end of the clip are silence.
void farEndFrame(std::span<float> out, int outRate, const DecodedClip &clip, double endMs);

} // namespace kelvo
