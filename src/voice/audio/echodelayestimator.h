#pragma once

#include <optional>
#include <span>
#include <vector>

namespace kelvo {

/// Finds how much later the echo of what we play reaches the microphone than our clocks
/// say it sounded: the lag at which the microphone's loudness follows the far end's best,
/// over the last couple of seconds. Fed one 10 ms frame at a time; no clock of its own.
class EchoDelayEstimator {
public:
    static constexpr int frameMs = 10;

    struct Limits {
        int maxLagMs = 500;     ///< longest delay looked for
        int windowMs = 2000;    ///< how much of the past is compared
        int everyMs = 200;      ///< how often the search runs
        int minActiveMs = 400;  ///< far end heard in the window before a search counts
        double minMatch = 0.65; ///< correlation the best lag must reach to be believed
    };

    EchoDelayEstimator() : EchoDelayEstimator(Limits{}) {}
    explicit EchoDelayEstimator(Limits limits);

    /// One frame: the far end as it sounded at the same moment by our clocks, and the
    /// microphone (before any processing). Any frame length; both of the same moment.
    void push(std::span<const float> farFrame, std::span<const float> micFrame);

    /// The delay last found, in ms (sub-frame, by interpolating around the best lag).
    [[nodiscard]] std::optional<double> delayMs() const { return m_delayMs; }
    /// How well the microphone followed the far end at that lag (correlation, −1…1).
    [[nodiscard]] double match() const { return m_match; }

private:
    void search();

    Limits m_limits;
    int m_lags;      // lags searched: 0 … m_lags − 1 frames
    int m_window;    // frames compared
    std::vector<double> m_far; // loudness per frame, ring of m_window + m_lags
    std::vector<double> m_mic; // ring of the same length, same index
    long long m_frames = 0;
    std::optional<double> m_delayMs;
    double m_match = 0;
};

} // namespace kelvo
