#pragma once

#include <span>
#include <vector>

namespace kelvo {

/// Keeps what a 16 kHz stream can carry: a low-pass below 8 kHz for a signal at a higher
/// rate, so that picking every ratio-th sample afterwards folds nothing from above 8 kHz
/// (a fricative's hiss, a fan's whine) into the speech band. Linear phase (a windowed
/// sinc), about 1.4 ms of delay; state carries over from one call to the next. At 16 kHz
/// and below it passes the samples unchanged.
class SpeechBandFilter {
public:
    /// Passes up to about 7 kHz unchanged and takes at least 70 dB off above 9 kHz.
    explicit SpeechBandFilter(int sampleRate);

    /// Filters in place, continuing the previous call's samples.
    void process(std::span<float> samples);
    /// Whether the filter does anything at this rate.
    [[nodiscard]] bool active() const { return !m_taps.empty(); }
    /// How many samples the output lags the input.
    [[nodiscard]] int delaySamples() const { return int(m_taps.size() / 2); }

private:
    std::vector<float> m_taps;
    std::vector<float> m_history; // the last taps − 1 inputs, oldest first
};

} // namespace kelvo
