#pragma once

#include <span>

namespace kelvo {

struct DecodedClip;

/// Fills out with the clip's first channel, resampled to outRate by linear interpolation,
/// for the out.size() samples that end endMs into the clip. Times before the start or
/// after the end of the clip are silence.
void farEndFrame(std::span<float> out, int outRate, const DecodedClip &clip, double endMs);

} // namespace kelvo
