#include "farendreference.h"

#include "clipdecoder.h"

#include <cmath>

namespace kelvo {

void farEndFrame(std::span<float> out, int outRate, const DecodedClip &clip, double endMs)
{
    const qsizetype frames = clip.frames();
    if (outRate <= 0 || clip.sampleRate <= 0 || clip.channels <= 0 || frames == 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const double step = double(clip.sampleRate) / outRate;
    // Position, in clip samples, of out[0].
    const double start = endMs * clip.sampleRate / 1000.0 - double(out.size()) * step;
    for (size_t i = 0; i < out.size(); ++i) {
        const double at = start + double(i) * step;
        const double base = std::floor(at);
        const auto index = qsizetype(base);
        if (index < 0 || index >= frames) {
            out[i] = 0.0f;
            continue;
        }
        const float a = clip.samples[index * clip.channels];
        const float b = index + 1 < frames ? clip.samples[(index + 1) * clip.channels] : 0.0f;
        out[i] = float(a + (b - a) * (at - base));
    }
}

} // namespace kelvo
