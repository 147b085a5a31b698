#pragma once

#include <optional>
#include <span>
#include <vector>

namespace kelvo {

/// Measures, to a fraction of a sample, how far the echo in the microphone lags behind the
/// far end the canceller is given, from the waveforms themselves, a quarter of a second at
/// a time.
///
/// The canceller's linear filter holds only while that lag stays put to within a sample or
/// so: a capture clock that runs a few hundred parts per million off the output's (another
/// device, a sound server's resampling loopback) moves the echo by several samples a second
/// at 48 kHz, and a new output stream moves it by a few ms. Moving the far end by what this
/// measures keeps what the canceller learnt valid. EchoDelayEstimator finds the delay to
/// within a ms or so; this one searches only a few ms around it.
class EchoLagTracker {
public:
    static constexpr double windowMs = 250;
    /// How far around the lag expected the search reaches.
    static constexpr double searchMs = 4;
    /// The longest lag measured.
    static constexpr double maxLagMs = 250;
    /// Correlation the best lag must reach to be believed: below it, the user talks over
    /// the echo, or nothing plays.
    static constexpr double minMatch = 0.6;

    explicit EchoLagTracker(int sampleRate);

    /// One frame of the far end as the canceller got it and the raw microphone of the same
    /// frame. When a window is complete, returns the lag in ms at which the microphone
    /// follows the far end best within searchMs of expectedMs, if it follows well enough;
    /// with nothing expected, only gathers.
    std::optional<double> push(std::span<const float> far, std::span<const float> mic, std::optional<double> expectedMs);
    /// The far end moved against the microphone: what was gathered compares the wrong two.
    void restart();

private:
    [[nodiscard]] std::optional<double> measure(double expectedMs) const;

    int m_sampleRate;
    size_t m_window;       // microphone samples compared
    size_t m_history;      // far end samples kept: the window and the longest lag
    std::vector<float> m_far; // the last m_history samples of the far end, oldest first
    std::vector<float> m_mic; // the window being gathered
};

} // namespace kelvo
